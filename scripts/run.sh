#!/usr/bin/env bash
# Installs what building and running Copperquill needs (only what is missing),
# builds the program alone, and starts it. Arguments are passed to the
# program, e.g. ./scripts/run.sh --headless --port 8080
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
install_debian_packages "${RUN_PACKAGES[@]}"
install_npm_packages --omit=dev
# A new build folder leaves the tests out (their packages are test.sh's); one
# that test.sh configured keeps them, unbuilt here, for the next test run.
options=()
[ -f "$BUILD_DIR/CMakeCache.txt" ] || options+=(-DCOPPERQUILL_TESTS=OFF)
configure_and_build "${options[@]}" -- copperquill
exec "$BUILD_DIR/copperquill" "$@"
