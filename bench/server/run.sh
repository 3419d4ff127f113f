#!/usr/bin/env bash
# Throughput of scratchword-stats against nginx answering a fixed 200, in the
# same wrk run shape: wrk -t4 -c256 (CONNECTIONS, WRK_THREADS), nine fetches to
# one report over 10,000 levels (REPORTS=0: fetches only), loopback only,
# bounded in time (about 3 x DURATION seconds). The disk's own fdatasync
# latency is measured in the same run (FSYNC line), since a report's
# latency follows it.
#
#   bash bench/server/run.sh [path/to/scratchword-stats]
#
# Environment: DURATION (seconds per run, default 10), THREADS (server event
# loops, default: one per CPU), DB (database, default a fresh SQLite file in a
# temp folder; a postgresql:// URI measures the shared store), SERVER_CPUS and
# WRK_CPUS (taskset CPU lists, e.g. "0,1" and "4-7": both servers then run on
# SERVER_CPUS only, nginx with one worker per CPU and the server with one loop per CPU),
# SERVER_ARGS (more server options, e.g. "--sync normal"), BUSY_DISK=1 (a
# dd oflag=direct loop writes beside the database through every run, the
# fdatasync probe included). Needs wrk, and
# nginx for the baseline (skipped when missing). Prints one RESULT line per
# run, a CONNCHECK line (answers per connection during the server run) and
# a verdict against the goals. Fetches only (REPORTS=0): p99 within 1.5 x
# nginx's. The mix on SQLite: p99 at most nginx's p99 + the disk's fdatasync
# p99 + 2 ms, and >= 0.8 x nginx's requests/s; on PostgreSQL (DB=postgresql://)
# >= 0.5 x nginx's requests/s.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=${1:-$root/build/scratchword-stats}
duration=${DURATION:-10}
[ -x "$bin" ] || { echo "no server binary at $bin (build first, or pass its path)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)" >&2; exit 1; }

# shellcheck source=bench/server/lib.sh
source "$here/lib.sh"

pin_server=()
pin_wrk=()
workers=auto
if [ -n "${SERVER_CPUS:-}" ]; then
  pin_server=(taskset -c "$SERVER_CPUS")
  workers=$(taskset -c "$SERVER_CPUS" nproc)
  THREADS=${THREADS:-$workers}
fi
[ -n "${WRK_CPUS:-}" ] && pin_wrk=(taskset -c "$WRK_CPUS")



conns=${CONNECTIONS:-256}
wrk_threads=${WRK_THREADS:-4}

if [ "${BUSY_DISK:-}" = 1 ]; then
  (while :; do dd if=/dev/zero of="$work/busy" bs=1M count=64 oflag=direct status=none || break; done) &
  pids+=($!)
  echo "BUSY_DISK a dd oflag=direct loop runs beside the database"
fi

# fdatasync of a small append in the folder the database lives in, 300 times.
fsync_line=$(python3 - "$work" <<'PY'
import os, sys, time
path = os.path.join(sys.argv[1], "fsync-probe")
fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
times = []
for _ in range(300):
    os.write(fd, b"x" * 512)
    t = time.perf_counter(); os.fdatasync(fd); times.append((time.perf_counter() - t) * 1000)
os.close(fd); os.unlink(path)
times.sort()
print("FSYNC fdatasync_p50_ms=%.3f fdatasync_p99_ms=%.3f" % (times[len(times) // 2], times[int(len(times) * 0.99)]))
PY
)
echo "$fsync_line"
fsync_p99=$(field fdatasync_p99_ms "$fsync_line")

nginx_rps=""
nginx_bin=$(command -v nginx || ls /usr/sbin/nginx 2>/dev/null || true)
if [ -n "$nginx_bin" ]; then
  port=$(free_port)
  mkdir -p "$work/nginx/logs"
  cat >"$work/nginx/nginx.conf" <<CONF
worker_processes $workers;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_requests 1000000;
  keepalive_timeout 60s;
  client_body_temp_path $work/nginx/body;
  server {
    listen 127.0.0.1:$port reuseport;
    location / { default_type application/json; return 200 '{"percent":50,"people":10}'; }
  }
}
CONF
  "${pin_server[@]}" "$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' 2>"$work/nginx/stderr" &
  pids+=($!)
  wait_port "$port" || { echo "nginx did not start:" >&2; cat "$work/nginx/stderr" >&2; exit 1; }
  out=$("${pin_wrk[@]}" wrk -t"$wrk_threads" -c"$conns" -d"${duration}s" --latency -s "$here/mix.lua" "http://127.0.0.1:$port/" | grep '^RESULT')
  echo "nginx fixed 200:    $out"
  nginx_rps=$(field rps "$out")
  nginx_p99=$(field p99_ms "$out")
  kill "${pids[-1]}"
  wait "${pids[-1]}" 2>/dev/null || true
  unset 'pids[-1]'
else
  echo "nginx not installed: no baseline (apt-get install nginx-light)"
fi

port=$(free_port)
db=${DB:-$work/stats.sqlite}
args=(--port "$port" --db "$db" --report-rate 0)
[ -n "${THREADS:-}" ] && args+=(--threads "$THREADS")
# shellcheck disable=SC2206
[ -n "${SERVER_ARGS:-}" ] && args+=($SERVER_ARGS)
"${pin_server[@]}" "$bin" "${args[@]}" >"$work/server.out" 2>"$work/server.err" &
server=$!
pids+=($server)
wait_port "$port" || { echo "server did not start:" >&2; cat "$work/server.err" >&2; exit 1; }
head -n 1 "$work/server.out"

check=""
if command -v python3 >/dev/null; then
  python3 "$here/conncheck.py" 127.0.0.1 "$port" 16 "$duration" >"$work/conncheck.out" 2>&1 &
  check=$!
fi
out=$("${pin_wrk[@]}" wrk -t"$wrk_threads" -c"$conns" -d"${duration}s" --latency -s "$here/mix.lua" "http://127.0.0.1:$port/" | grep '^RESULT')
echo "scratchword-stats:  $out"
conn_ok=1
if [ -n "$check" ]; then
  wait "$check" || conn_ok=0
  cat "$work/conncheck.out"
fi
# Group commit as it went: reports per commit, from the server's own counters.
if command -v curl >/dev/null; then
  curl -s "http://127.0.0.1:$port/metrics" | awk '
    /^sw_batch_reports_sum/ { s = $2 } /^sw_batch_reports_count/ { c = $2 }
    /^sw_commit_seconds_sum/ { t = $2 }
    END { if (c > 0) printf "BATCHES commits=%d reports=%d reports_per_commit=%.1f mean_commit_ms=%.3f\n", c, s, s / c, t / c * 1000 }'
fi
kill -TERM "$server"
wait "$server" || { echo "server did not stop cleanly" >&2; conn_ok=0; }
pids=("${pids[@]/$server}")
grep -v 'level=info' "$work/server.err" | head -n 5 || true

rps=$(field rps "$out")
p99=$(field p99_ms "$out")
non200=$(field non200 "$out")
verdict=PASS
[ "$non200" = 0 ] || verdict=FAIL
[ "$conn_ok" = 1 ] || verdict=FAIL
if [ -z "$nginx_rps" ]; then
  echo "VERDICT none rps=$rps p99_ms=$p99 (no nginx baseline)"
  [ "$verdict" = PASS ]
  exit
fi
ratio=$(awk -v a="$rps" -v b="$nginx_rps" 'BEGIN { printf "%.2f", a / b }')
if [ "${REPORTS:-}" = 0 ]; then
  goal="p99 <= 1.5 x nginx p99 ($nginx_p99 ms)"
  awk -v p="$p99" -v n="$nginx_p99" 'BEGIN { exit !(p <= 1.5 * n) }' || verdict=FAIL
elif [[ "$db" == postgres* ]]; then
  goal="ratio >= 0.5"
  awk -v r="$ratio" 'BEGIN { exit !(r >= 0.5) }' || verdict=FAIL
else
  budget=$(awk -v n="$nginx_p99" -v f="$fsync_p99" 'BEGIN { printf "%.3f", n + f + 2 }')
  goal="ratio >= 0.8, p99 <= nginx p99 + fdatasync p99 + 2 ms = $budget ms"
  awk -v r="$ratio" -v p="$p99" -v b="$budget" 'BEGIN { exit !(r >= 0.8 && p <= b) }' || verdict=FAIL
fi
echo "VERDICT $verdict rps=$rps nginx_rps=$nginx_rps ratio=$ratio p99_ms=$p99 nginx_p99_ms=$nginx_p99 (goal: $goal)"
[ "$verdict" = PASS ]
