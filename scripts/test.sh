#!/usr/bin/env bash
# Installs what is missing, builds, runs every test suite, the browser tests,
# then the sanitizer, fuzzing and benchmark smoke checks.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"${JOBS:-$(nproc)}"
if [ -f "$ROOT/tests/e2e/run.sh" ]; then
  bash "$ROOT/tests/e2e/run.sh"
fi
# Sanitizer builds, fuzzing and the benchmark smoke run.
bash "$ROOT/scripts/reliability.sh"
