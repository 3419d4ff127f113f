#!/usr/bin/env bash
# Installs what is missing, builds the game and the statistics server, starts the server on loopback
# with its database in the game's data folder, and starts the game pointed at it. When a statistics
# server already answers on the port (tools/run-web.sh's, or another run.sh), the game uses that one:
# both scripts share one crowd database, stats.sqlite in the data folder.
#   tools/run.sh [game options]       e.g. tools/run.sh --screen 1080x2340 --safe-area 0,0,1080,2250
#   SW_STATS_PORT=N tools/run.sh      another port than 8088
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target scratchword scratchword-stats
. tools/stats-server-lib.sh
port=${SW_STATS_PORT:-8088}
if stats_server_on "$port"; then
  echo "using the statistics server already running on 127.0.0.1:$port"
else
  # With the browser build present the site is served too, so a later tools/run-web.sh can use this
  # server instead of clashing with it.
  web=()
  [ -f build-web/site/index.html ] && web=(--web "$PWD/build-web/site")
  "$build/scratchword-stats" --bind 127.0.0.1 --port "$port" --db "$(stats_db)" "${web[@]}" &
  server=$!
  trap 'kill $server 2>/dev/null || true' EXIT
  for _ in $(seq 50); do
    stats_server_on "$port" && break
    kill -0 "$server" 2>/dev/null || { echo "the statistics server did not start (see above)" >&2; exit 1; }
    sleep 0.1
  done
fi
"$build/scratchword" --stats-url "http://127.0.0.1:$port/" "$@"
