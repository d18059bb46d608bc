#!/usr/bin/env bash
# The checks beyond the ordinary test run, each in a build folder of its own
# (clang, so the fuzz targets share the sanitizer build):
#   build-asan  AddressSanitizer + UndefinedBehaviorSanitizer: unit and API
#               tests, then the libFuzzer targets for FUZZ_SECONDS (default 40)
#   build-tsan  ThreadSanitizer: API tests
#   build/      the benchmark on a small store (a smoke run: no timing limits)
# The reliability suite itself (crash loop, faults, bad input, concurrency)
# runs with the ordinary tests. Called by scripts/test.sh; expects the
# packages of scripts/setup.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
JOBS="${JOBS:-$(nproc)}"

step_start=$SECONDS
step() {
  echo "== $* ($((SECONDS - step_start)) s so far)"
}

sanitizer_build() {  # <dir> <cmake options...>
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null
  cmake --build "$dir" -j"$JOBS"
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/tsan.supp"

step "ASan+UBSan build (unit and API tests, fuzz targets)"
sanitizer_build "$ROOT/build-asan" -DCOPPERQUILL_ASAN=ON -DCOPPERQUILL_FUZZ=ON \
  -DCOPPERQUILL_TEST_SUITES="unit;api"
step "unit and API tests under ASan+UBSan"
ctest --test-dir "$ROOT/build-asan" --output-on-failure -j"$JOBS"

step "fuzzing"
"$ROOT/scripts/fuzz.sh" "$ROOT/build-asan" "${FUZZ_SECONDS:-40}"

step "TSan build (API tests)"
sanitizer_build "$ROOT/build-tsan" -DCOPPERQUILL_TSAN=ON -DCOPPERQUILL_TEST_SUITES=api
step "API tests under TSan"
ctest --test-dir "$ROOT/build-tsan" --output-on-failure -j"$JOBS"

step "benchmark smoke run"
cmake -S "$ROOT" -B "$BUILD_DIR" -DCOPPERQUILL_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS" --target copperquill_bench
"$BUILD_DIR/bench/copperquill_bench" --sizes 300 --rounds 5 --starts 2 --wrk-seconds 1
step "done"
