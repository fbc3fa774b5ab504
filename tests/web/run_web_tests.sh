#!/usr/bin/env bash
# run_web_tests.sh WEB_ROOT BACKEND ROOMS GAME SHOT_DIR: installs playwright-core (from the lock
# file) when it is missing, then plays the browser build in Debian's headless Chromium: the
# single-player path at phone and desktop sizes, and a browser and a desktop client in one
# private room. Never downloads a browser.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
abs() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
export PC_WEB_ROOT="$(abs "$1")" PC_BACKEND="$(abs "$2")" PC_ROOMS="$(abs "$3")" PC_GAME="$(abs "$4")"
export PC_SHOTS="$(abs "${5:-/tmp/plumecross-web-shots}")"
export PC_GUEST_SCRIPT="$here/race_guest.txt"
for f in "$PC_WEB_ROOT/plumecross.wasm" "$PC_BACKEND" "$PC_ROOMS" "$PC_GAME"; do
  [ -e "$f" ] || { echo "run_web_tests: $f is missing (make web build)" >&2; exit 1; }
done
cd "$here"
command -v chromium >/dev/null || { echo "run_web_tests: chromium is not installed (Debian package chromium)" >&2; exit 1; }
if [ ! -f node_modules/playwright-core/package.json ]; then
  command -v npm >/dev/null || { echo "run_web_tests: npm is needed to install playwright-core" >&2; exit 1; }
  npm ci --no-audit --no-fund --loglevel=error
fi
exec node --test --test-concurrency=1 game_test.mjs online_test.mjs
