#!/usr/bin/env bash
# web-run.sh BUILD WEB_BUILD: serves the browser build on 127.0.0.1 the way a deployment does:
# plumecross-backend serves the game under /play/ (and its API on the same origin), and
# plumecross-rooms takes desktop players over UDP and browsers over WebSocket. Prints the
# address to open; Ctrl-C stops both.
set -euo pipefail
build="$1" web="$2"
port="${PORT:-8090}" rooms_port="${ROOMS_PORT:-47800}" ws_port="${WS_PORT:-47802}"
webroot="$(cd "$web/web" && pwd)"
data="$(cd "$build" && pwd)/web-run"
mkdir -p "$data"
pids=()
stop() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap stop EXIT INT TERM

"$build/server/rooms/plumecross-rooms" --bind 127.0.0.1 --port "$rooms_port" --websocket-port "$ws_port" \
  --stats-interval 0 &
pids+=($!)
page="http://127.0.0.1:$port/play/"
"$build/server/backend/plumecross-backend" --bind 127.0.0.1 --port "$port" \
  --database "sqlite:$data/backend.db" --web-root "$webroot" &
pids+=($!)
if [ "$ws_port" != 47802 ]; then
  case "$page" in *\?*) page="$page&" ;; *) page="$page?" ;; esac
  page="${page}roomsWebSocketPort=$ws_port"
fi
sleep 1
echo
echo "plumecross in the browser: open $page"
echo "(room service: UDP $rooms_port for desktop players, WebSocket $ws_port for browsers; Ctrl-C stops)"
wait
