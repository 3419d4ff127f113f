#!/usr/bin/env bash
# Installs what is missing, builds the game and the statistics server, starts the server on loopback
# with its database in the game's data folder, and starts the game pointed at it.
#   tools/run.sh [game options]       e.g. tools/run.sh --screen 1080x2340 --safe-area 0,0,1080,2250
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target scratchword scratchword-stats
data=${XDG_DATA_HOME:-$HOME/.local/share}/scratchword
mkdir -p "$data"
port=${SW_STATS_PORT:-8088}
"$build/scratchword-stats" --bind 127.0.0.1 --port "$port" --db "$data/stats.sqlite" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
sleep 0.3
"$build/scratchword" --stats-url "http://127.0.0.1:$port/" "$@"
