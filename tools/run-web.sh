#!/usr/bin/env bash
# Builds the browser game and serves it, with the statistics API, from one server.
#   tools/run-web.sh [--public] [--port N]
# Binds 127.0.0.1 unless --public is given; with --public it binds every interface so that a phone on
# the same network can open the printed address. The crowd database is the one tools/run.sh uses
# (stats.sqlite in the game's data folder); when tools/run.sh's server already serves the site on the
# port, that server is used and this script only builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bind=127.0.0.1
port=${SW_STATS_PORT:-8088}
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
. tools/stats-server-lib.sh
[ -n "${SW_WEB_DATA:-}" ] && export SW_DATA_DIR=$SW_WEB_DATA
if stats_server_on "$port"; then
  if stats_server_has_site "$port" && [ "$bind" = 127.0.0.1 ]; then
    echo "open: http://127.0.0.1:$port/ (served by the statistics server already running there, until it stops)"
    exit 0
  fi
  echo "a statistics server (tools/run.sh's?) already runs on port $port and holds the crowd database," >&2
  echo "but it does not serve the site$( [ "$bind" = 0.0.0.0 ] && echo ' to other machines'): stop it first." >&2
  exit 1
fi
db=$(stats_db)
if [ "$bind" = 0.0.0.0 ]; then
  for ip in $(hostname -I 2>/dev/null); do echo "open on a phone on this network: http://$ip:$port/"; done
else
  echo "open: http://127.0.0.1:$port/ (add --public to reach it from a phone on this network)"
fi
exec "$build/scratchword-stats" --bind "$bind" --port "$port" --db "$db" --web "$PWD/build-web/site"
