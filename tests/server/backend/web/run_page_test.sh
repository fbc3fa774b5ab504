#!/usr/bin/env bash
# run_page_test.sh BACKEND_EXECUTABLE SCREENSHOT_DIR: installs playwright-core (from the lock
# file) when it is missing, then renders the leaderboard page in Debian's headless Chromium.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"
command -v node >/dev/null || { echo "run_page_test: node is not installed (Debian package nodejs)" >&2; exit 1; }
command -v chromium >/dev/null || { echo "run_page_test: chromium is not installed (Debian package chromium)" >&2; exit 1; }
if [ ! -f node_modules/playwright-core/package.json ]; then
  command -v npm >/dev/null || { echo "run_page_test: npm is needed to install playwright-core" >&2; exit 1; }
  # Only the pinned library: playwright-core never downloads a browser; Debian's chromium is used.
  npm ci --no-audit --no-fund --loglevel=error
fi
exec node page_test.mjs "$@"
