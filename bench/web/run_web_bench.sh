#!/usr/bin/env bash
# run_web_bench.sh WEB_ROOT BACKEND ROOMS: the browser build's figures in headless Chromium
# (playwright-core installed into tests/web from its lock file when missing).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
abs() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
export PC_WEB_ROOT="$(abs "$1")" PC_BACKEND="$(abs "$2")" PC_ROOMS="$(abs "$3")"
tests="$here/../../tests/web"
if [ ! -f "$tests/node_modules/playwright-core/package.json" ]; then
  (cd "$tests" && npm ci --no-audit --no-fund --loglevel=error)
fi
cd "$tests"
exec node "$here/web_bench.mjs"
