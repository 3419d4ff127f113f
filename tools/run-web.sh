#!/usr/bin/env bash
# Builds the browser game and serves it, with the statistics API, from one server.
#   tools/run-web.sh [--public] [--port N]
# Binds 127.0.0.1 unless --public is given; with --public it binds every interface so that a phone on
# the same network can open the printed address.
set -euo pipefail
cd "$(dirname "$0")/.."
bind=127.0.0.1
port=8088
while [ $# -gt 0 ]; do
  case "$1" in
    --public) bind=0.0.0.0 ;;
    --port) port="$2"; shift ;;
    *) echo "usage: tools/run-web.sh [--public] [--port N]" >&2; exit 2 ;;
  esac
  shift
done
bash tools/web-build.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target scratchword-stats -j "$(nproc)"
data=${SW_WEB_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/scratchword}
mkdir -p "$data"
if [ "$bind" = 0.0.0.0 ]; then
  for ip in $(hostname -I 2>/dev/null); do echo "open on a phone on this network: http://$ip:$port/"; done
else
  echo "open: http://127.0.0.1:$port/ (add --public to reach it from a phone on this network)"
fi
exec "$build/scratchword-stats" --bind "$bind" --port "$port" --db "$data/stats.db" --web "$PWD/build-web/site"
