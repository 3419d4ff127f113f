#!/usr/bin/env bash
# Rehearses a rolling restart as an operator would run one, from the shipped files, in a temp folder:
# a throwaway PostgreSQL (tools/server-pg-setup.sh), three instances started with the unit file's own
# command line, nginx with deploy/nginx.conf over HTTPS (a self-signed certificate), and wrk through
# nginx (4 threads, 256 connections, 9 fetches to 1 report over every level of assets/packs.json). Under
# that load each instance in turn gets what `systemctl restart` gives it (SIGTERM, SIGKILL after the
# unit's TimeoutStopSec, a new process on the same port) and the next one waits until it is ready
# again. The last line is the figure: `rollout: N of M requests failed`.
#
#   bash deploy/rehearse.sh [path/to/scratchword-stats]
#   WARMUP=5 GAP=3 TAIL=5 THREADS=4 CONNECTIONS=256 bash deploy/rehearse.sh
#
# Differences from production, each because of the rehearsal itself: the load comes from one address,
# so the instances run with --report-rate 0 (the front leaves this machine unlimited too); ports are
# free ones instead of 8091-8093, 80 and 443; the HTTPS server answers any name (wrk sends none).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
server=$(realpath "${1:-$repo/build/scratchword-stats}")
warmup=${WARMUP:-5}
gap=${GAP:-3}
tail=${TAIL:-5}
threads=${THREADS:-4}
connections=${CONNECTIONS:-256}
for tool in nginx wrk openssl curl python3; do
  command -v "$tool" >/dev/null || { echo "rehearse: $tool is missing (bash tools/install-deps.sh)" >&2; exit 1; }
done
[ -x "$server" ] || { echo "rehearse: no server at $server (build it first)" >&2; exit 1; }
. "$here/nginx-stage.sh"

log() { echo "rehearse: $*" >&2; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sw-rehearse.XXXXXX")
chmod 755 "$tmp"
pgdir=""
declare -A pid=()
cleanup() {
  [ -f "$tmp/nginx.pid" ] && kill "$(cat "$tmp/nginx.pid")" 2>/dev/null || true
  for p in "${pid[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  [ -n "${wrk_pid:-}" ] && kill -KILL "$wrk_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "$pgdir" ] && bash "$repo/tools/server-pg-setup.sh" --stop "$pgdir" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

free_ports() {
  python3 -c 'import socket, sys
socks = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in socks: s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in socks))' "$1"
}
read -r http https p1 p2 p3 <<<"$(free_ports 5)"
ports=("$p1" "$p2" "$p3")

log "starting PostgreSQL"
uri=$(bash "$repo/tools/server-pg-setup.sh" 2>"$tmp/pg-setup.log") || { cat "$tmp/pg-setup.log" >&2; exit 1; }
pgdir=$(sed -n 's/.*--stop \(.*\)$/\1/p' "$tmp/pg-setup.log" | tail -n 1)

# The unit's ExecStart, continuation lines joined, with this rehearsal's binary, files and database.
unit=$here/scratchword-stats@.service
exec_start=$(sed -n '/^ExecStart=/,/[^\\]$/p' "$unit" | sed 's/\\$//' | tr '\n' ' ' | sed 's/^ExecStart=//')
timeout_stop=$(sed -n 's/^TimeoutStopSec=\([0-9]*\).*/\1/p' "$unit")
timeout_stop=${timeout_stop:-90}
start_instance() { # PORT
  local port=$1
  local line=${exec_start//%i/$port}
  line=${line//\/usr\/local\/bin\/scratchword-stats/$server}
  line=${line//\/usr\/local\/share\/scratchword\/packs.json/$repo\/assets\/packs.json}
  line=$(sed -E 's/--report-rate [0-9]+/--report-rate 0/' <<<"$line")
  # ${SW_STATS_DB} comes from the unit's environment file; here from this shell's environment.
  local SW_STATS_DB=$uri
  eval "set -- $line"
  "$@" >>"$tmp/instance-$port.log" 2>&1 &
  pid[$port]=$!
}
ready() { # PORT: /readyz where the server has it, else /healthz
  local code
  code=$(curl -s -o /dev/null -m 1 -w '%{http_code}' "http://127.0.0.1:$1/readyz" || true)
  [ "$code" = 404 ] && code=$(curl -s -o /dev/null -m 1 -w '%{http_code}' "http://127.0.0.1:$1/healthz" || true)
  [ "$code" = 200 ]
}
wait_ready() { # PORT
  local i
  for i in $(seq 200); do
    ready "$1" && return 0
    sleep 0.05
  done
  log "instance on port $1 not ready after 10 s"
  return 1
}
for p in "${ports[@]}"; do start_instance "$p"; done
for p in "${ports[@]}"; do wait_ready "$p"; done
log "three instances ready on ${ports[*]}: $exec_start"

mkdir -p "$tmp/site"
echo '<!doctype html><title>Scratchword</title>' >"$tmp/site/index.html"
stage_nginx "$tmp" "$http" "$https" "$tmp/site" "$p1" "$p2" "$p3"
# wrk connects to 127.0.0.1 and sends no name a TLS server could be chosen by: the site's server takes
# the port alone (the catch-all that refuses unknown names keeps plain HTTP).
sed -i -e "/listen \(\[::\]:\)\?$https ssl default_server;/d" -e '/ssl_reject_handshake on;/d' \
  "$tmp/conf/sites/scratchword.conf"
NGINX_WORKERS=${NGINX_WORKERS:-4} nginx -e "$tmp/logs/error.log" -p "$tmp" -c "$tmp/conf/nginx.conf"

# The load: every level of the shipped packs, nine fetches to one report, over HTTPS through nginx.
python3 - "$repo/assets/packs.json" >"$tmp/load.lua" <<'EOF'
import json, sys
levels = [(p["id"], n) for p in json.load(open(sys.argv[1])) for n in range(1, len(p["pictures"]) + 1)]
print("local levels = {" + ",".join("{%d,%d}" % l for l in levels) + "}")
print('''
local requests = {}
local n = 0
function init(args)
  local headers = {["Content-Type"] = "application/x-www-form-urlencoded"}
  math.randomseed(os.time() + math.floor(os.clock() * 1000000))
  for i = 1, 1000 do
    local l = levels[math.random(#levels)]
    if i % 10 == 0 then
      local body = string.format("pack=%d&level=%d&percent=%d", l[1], l[2], math.random(0, 100))
      requests[i] = wrk.format("POST", "/pictures/set_params.php", headers, body)
    else
      requests[i] = wrk.format("POST", "/pictures/get_params.php", headers,
                               string.format("pack=%d&level=%d", l[1], l[2]))
    end
  end
end
function request()
  n = n % #requests + 1
  return requests[n]
end
-- Reports acknowledged, to set against the reports stored.
acked = 0
function response(status, headers, body)
  if status == 200 and body == '{"ok":true}' then acked = acked + 1 end
end
local threads = {}
function setup(thread)
  table.insert(threads, thread)
end
function done(summary, latency, requests)
  local e = summary.errors
  local total = 0
  for _, t in ipairs(threads) do total = total + t:get("acked") end
  io.write(string.format("wrk-summary requests=%d connect=%d read=%d write=%d status=%d timeout=%d acked=%d\\n",
    summary.requests, e.connect, e.read, e.write, e.status, e.timeout, total))
end''')
EOF
curl -s -k -o /dev/null -w '%{http_code}' -H 'Content-Type: application/x-www-form-urlencoded' \
  -d 'pack=1&level=1' "https://127.0.0.1:$https/pictures/get_params.php" | grep -q 200 ||
  { log "nginx does not pass a fetch through"; cat "$tmp/logs/error.log" >&2; exit 1; }

log "load: wrk -t$threads -c$connections through nginx; rolling every instance after ${warmup}s, ${gap}s apart"
wrk -t"$threads" -c"$connections" -d 600s --timeout 5s --latency -s "$tmp/load.lua" \
  "https://127.0.0.1:$https/" >"$tmp/wrk.out" 2>&1 &
wrk_pid=$!
sleep "$warmup"
for p in "${ports[@]}"; do
  started=$(date +%s.%N)
  kill -TERM "${pid[$p]}"
  stopped=""
  for _ in $(seq $((timeout_stop * 20))); do
    kill -0 "${pid[$p]}" 2>/dev/null || { stopped=1; break; }
    sleep 0.05
  done
  [ -n "$stopped" ] || { log "port $p: still running after ${timeout_stop}s, SIGKILL as systemd would"; kill -KILL "${pid[$p]}"; }
  wait "${pid[$p]}" 2>/dev/null && status=0 || status=$?
  start_instance "$p"
  wait_ready "$p"
  log "port $p: exit $status, back and ready after $(python3 -c "import time; print(f'{time.time() - $started:.2f}')")s"
  sleep "$gap"
done
sleep "$tail"
kill -INT "$wrk_pid"
wait "$wrk_pid" || true
wrk_pid=""

sed -n '/Latency Distribution/,/requests in/p' "$tmp/wrk.out" | sed 's/^/rehearse: wrk: /' >&2
grep -E 'Requests/sec' "$tmp/wrk.out" | sed 's/^/rehearse: wrk: /' >&2
summary=$(grep '^wrk-summary' "$tmp/wrk.out") || { cat "$tmp/wrk.out" >&2; exit 1; }
log "$summary"
for p in "${ports[@]}"; do
  grep -h 'level=error' "$tmp/instance-$p.log" | head -n 3 | sed "s/^/rehearse: port $p: /" >&2 || true
done
# What nginx met at the instances and retried on another one (or, past its tries, failed).
sed -n 's/.*\[[a-z]*\] [0-9#]*: \*[0-9]* \([^(,]*\).*/\1/p' "$tmp/logs/error.log" | sort | uniq -c |
  sed 's/^ */rehearse: nginx logged: /' >&2 || true
stored=$(psql --no-psqlrc --quiet --tuples-only --no-align --dbname="$uri" \
  --command='SELECT coalesce(sum(count), 0) FROM level_stats' 2>/dev/null || echo '?')
acked=$(sed -n 's/.*acked=\([0-9]*\).*/\1/p' <<<"$summary")
# Stored may exceed acknowledged by the reports in flight when wrk stopped (at most one a connection);
# beyond that a report was counted twice.
log "reports: $acked acknowledged, $stored stored"
if [[ "$stored" =~ ^[0-9]+$ ]] && [ "$stored" -lt "$acked" ]; then
  log "LOST: $((acked - stored)) acknowledged reports are not in the database"
fi
read -r total failed <<<"$(python3 -c '
import sys
f = dict(kv.split("=") for kv in sys.argv[1].split()[1:])
print(f["requests"], sum(int(f[k]) for k in ("connect", "read", "write", "status", "timeout")))' "$summary")"
echo "rollout: $failed of $total requests failed"
