#!/usr/bin/env bash
# Browser tests: the real program, headless, driven by Debian's Chromium.
# Every test file starts its own server on a free port with a fresh data
# folder (see harness.js). Needs a built build/copperquill (and the tests'
# build/copperquill_test_host), /usr/bin/chromium
# and pdftotext (poppler-utils).
set -euo pipefail
cd "$(dirname "$0")/../.."

# Whatever the lock file names and node_modules lacks (the driver, the icon set, the type).
if ! npm ls --all >/dev/null 2>&1; then
  npm ci --no-audit --no-fund
fi

bin="${COPPERQUILL_BIN:-build/copperquill}"
host="${COPPERQUILL_TEST_HOST_BIN:-build/copperquill_test_host}"
for need in "$bin" "$host" "${CHROMIUM_PATH:-/usr/bin/chromium}"; do
  if [ ! -x "$need" ]; then
    echo "e2e: $need is missing (build the program and install chromium first)" >&2
    exit 1
  fi
done
if ! command -v pdftotext >/dev/null; then
  echo "e2e: pdftotext is missing (install poppler-utils)" >&2
  exit 1
fi

if [ "$#" -gt 0 ]; then
  files=("$@")
else
  files=(tests/e2e/*.test.js)
fi
exec node --test --test-concurrency=1 --test-reporter=spec "${files[@]}"
