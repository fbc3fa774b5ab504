#!/usr/bin/env bash
# web-run.sh BUILD WEB_BUILD: serves the browser build on 127.0.0.1 the way a deployment does:
# plumecross-backend serves the game under /play/ (and its API on the same origin), and
# plumecross-rooms takes desktop players over UDP and browsers over WebSocket. Prints the
# address to open; Ctrl-C stops both.
set -euo pipefail
build="$1" web="$2"
port="${PORT:-8090}" rooms_port="${ROOMS_PORT:-47800}" ws_port="${WS_PORT:-47802}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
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
if "$build/server/backend/plumecross-backend" --help | grep -q 'web-root'; then
  "$build/server/backend/plumecross-backend" --bind 127.0.0.1 --port "$port" \
    --database "sqlite:$data/backend.db" --web-root "$webroot" &
  pids+=($!)
else
  # A backend without the /play/ route: a static server holds the page, the backend lets it call.
  static_port=$((port + 1))
  "$build/server/backend/plumecross-backend" --bind 127.0.0.1 --port "$port" \
    --database "sqlite:$data/backend.db" --cors-origins "http://127.0.0.1:$static_port" &
  pids+=($!)
  node "$root/tools/serve-web.mjs" "$webroot" "$static_port" &
  pids+=($!)
  page="http://127.0.0.1:$static_port/play/?backendUrl=http://127.0.0.1:$port"
fi
if [ "$ws_port" != 47802 ]; then
  case "$page" in *\?*) page="$page&" ;; *) page="$page?" ;; esac
  page="${page}roomsWebSocketPort=$ws_port"
fi
sleep 1
echo
echo "plumecross in the browser: open $page"
echo "(room service: UDP $rooms_port for desktop players, WebSocket $ws_port for browsers; Ctrl-C stops)"
wait
