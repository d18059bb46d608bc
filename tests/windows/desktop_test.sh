#!/usr/bin/env bash
# Runs the desktop test program (the window, the update) under Xvfb and Wine,
# with a recording xdg-open first on the search path: Wine's "start <address>"
# ends in xdg-open, so the file it writes tells whether a browser was opened.
#   desktop_test.sh <wine> <wine prefix> <test program> <work folder> [test program arguments...]
set -euo pipefail
wine="$1" prefix="$2" program="$3" work="$4"
shift 4

rm -rf "$work"
mkdir -p "$work/bin"
record="$work/browser-opened"
cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$*" >> '$record'
SCRIPT
chmod +x "$work/bin/xdg-open"

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= COPPERQUILL_BOXES_TO_STDERR=1
# The record as the Windows side names it: Wine's Z: drive is this machine's root.
export COPPERQUILL_TEST_BROWSER_RECORD="Z:${record//\//\\}"
PATH="$work/bin:$PATH" timeout 600 xvfb-run -a "$wine" "$program" "$@"
