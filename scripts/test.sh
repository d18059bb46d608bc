#!/usr/bin/env bash
# Installs what is missing, builds, runs every test suite and the browser
# tests; the sanitizer, fuzzing and benchmark smoke checks on request.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"${JOBS:-$(nproc)}"
if [ -f "$ROOT/tests/e2e/run.sh" ]; then
  bash "$ROOT/tests/e2e/run.sh"
fi
# Sanitizer builds, fuzzing and the benchmark smoke run: set
# COPPERQUILL_SANITIZERS=1 (they rebuild everything twice with clang).
if [ "${COPPERQUILL_SANITIZERS:-0}" = 1 ]; then
  bash "$ROOT/scripts/reliability.sh"
fi
