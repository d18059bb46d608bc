#!/usr/bin/env bash
# Installs what is missing, builds, and starts Copperquill. Arguments are passed
# to the program, e.g. ./scripts/run.sh --headless --port 8080
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
exec "$BUILD_DIR/copperquill" "$@"
