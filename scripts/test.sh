#!/usr/bin/env bash
# Installs what is missing, builds, runs every test suite, then the browser
# tests when they exist.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"${JOBS:-$(nproc)}"
if [ -f "$ROOT/tests/e2e/run.sh" ]; then
  bash "$ROOT/tests/e2e/run.sh"
fi
