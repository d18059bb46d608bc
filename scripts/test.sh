#!/usr/bin/env bash
# Checks the include directions (scripts/check_layers.sh), installs what is
# missing for building and testing, lints the front end and checks the C++
# style (scripts/check_format.sh), builds everything,
# runs every test suite and the browser tests, then the Debian package's
# install test, then the sanitizer builds,
# fuzzing and the benchmark smoke run, then the Windows edition: cross-built
# with its tests, which run under Wine.
# COPPERQUILL_SANITIZERS=0 skips the sanitizer part, COPPERQUILL_WINDOWS=0
# the Windows part and COPPERQUILL_DEB=0 the Debian package's install test,
# for a quick local run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
install_debian_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
# The include directions: a second, before anything is built.
"$ROOT/scripts/check_layers.sh"
install_npm_packages
# The page's modules and the browser tests, and the C++ style, before
# anything is built.
bash "$ROOT/scripts/lint.sh"
bash "$ROOT/scripts/check_format.sh"
configure_and_build -DCOPPERQUILL_TESTS=ON
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"${JOBS:-$(nproc)}"
# The browser suite twice: on every core, then held to two, so that its
# waits hold on a machine of either kind.
if [ -f "$ROOT/tests/e2e/run.sh" ]; then
  bash "$ROOT/tests/e2e/run.sh"
  if command -v taskset >/dev/null && [ "$(nproc)" -gt 2 ]; then
    echo "Browser tests again, held to two cores"
    taskset -c 0,1 bash "$ROOT/tests/e2e/run.sh"
  fi
fi
# The Debian package: built, installed, started, upgraded and removed.
if [ "${COPPERQUILL_DEB:-1}" != 0 ]; then
  bash "$ROOT/tests/packaging/deb_test.sh"
fi
# Sanitizer builds, fuzzing and the benchmark smoke run (two more clang
# builds: about 12 minutes on two cores).
if [ "${COPPERQUILL_SANITIZERS:-1}" != 0 ]; then
  bash "$ROOT/scripts/reliability.sh"
fi
if [ "${COPPERQUILL_WINDOWS:-1}" != 0 ]; then
  WINDOWS_TESTS=1 "$ROOT/scripts/windows.sh"
  ctest --test-dir "${WINDOWS_BUILD_DIR:-$ROOT/build-windows}" --output-on-failure
fi
