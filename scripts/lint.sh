#!/usr/bin/env bash
# Lints the page's modules (web/) and the browser tests (tests/e2e) with
# ESLint, the version package-lock.json pins (a development package, which
# `npm ci` installs and `npm ci --omit=dev` leaves out; see eslint.config.js
# for the rules), then checks how the modules are served: every module of
# web/src is listed in web/resources.list, reached from the entry module,
# and no markup carries an inline event handler (scripts/check_web_modules.js).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
if [ ! -x node_modules/.bin/eslint ]; then
  npm ci --no-audit --no-fund
fi
node_modules/.bin/eslint --max-warnings 0 web tests/e2e scripts eslint.config.js
node scripts/check_web_modules.js
