#!/usr/bin/env bash
# Runs the desktop test program (the window, the prompt box, the update) under
# Xvfb and Wine, with a recording xdg-open first on the search path: Wine's
# "start <address>" ends in xdg-open, so the file it writes tells whether a
# browser was opened.
#
# The prefix is the desktop tests' own: Wine's desktop process belongs to the
# prefix's wineserver and draws on the display of the process that started
# it, so tests without a display must not share it. The wineserver is ended
# before Xvfb, so the next test starts a fresh one on its own display.
#   desktop_test.sh <wine> <wine prefix> <test program> <work folder> [test program arguments...]
set -euo pipefail
wine="$1" prefix="$2" program="$3" work="$4"
shift 4
wineserver="$(dirname "$wine")/wineserver"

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
"$wineserver" -k 2>/dev/null || true
PATH="$work/bin:$PATH" timeout 600 xvfb-run -a bash -c '
  status=0
  "$0" "$@" || status=$?
  "'"$wineserver"'" -k 2>/dev/null || true
  exit "$status"' "$wine" "$program" "$@"
