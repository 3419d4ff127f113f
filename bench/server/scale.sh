#!/usr/bin/env bash
# Several scratchword-stats instances on one durable PostgreSQL behind nginx,
# as deploy/ runs them: for 1, 2 and 3 instances, the game's mix (nine
# fetches to one report over 10,000 levels) through nginx, beside nginx's own
# fixed 200 through the same front. Loopback only, bounded in time (about
# (1 + 3) x DURATION seconds).
#
#   SW_PG_URI=postgresql://... bash bench/server/scale.sh [path/to/scratchword-stats]
#
# Environment: SW_PG_URI (required; tools/server-pg-setup.sh makes a durable
# throwaway cluster), DURATION (seconds per run, default 10), CONNECTIONS
# (default 256), SERVER_CPUS (taskset list for the instances and nginx,
# default "0-3"), INSTANCE_CPUS (one CPU per instance, e.g. "8 9 10": each
# instance then runs alone on its own; default: on SERVER_CPUS with nginx),
# WRK_CPUS (default "4-7"), INSTANCES (default "1 2 3"). Each instance count is
# measured twice: through nginx, and "direct" (one wrk per instance, the
# connections split between them, figures added up), which shows what the
# instances and the shared database do without the front's own cost.
# Prints one RESULT line per run.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=${1:-$root/build/scratchword-stats}
duration=${DURATION:-10}
conns=${CONNECTIONS:-256}
server_cpus=${SERVER_CPUS:-0-3}
wrk_cpus=${WRK_CPUS:-4-7}
: "${SW_PG_URI:?set SW_PG_URI (bash tools/server-pg-setup.sh makes a cluster)}"
[ -x "$bin" ] || { echo "no server binary at $bin" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed (tools/install-deps.sh)" >&2; exit 1; }
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx_bin" ] || { echo "nginx is not installed (tools/install-deps.sh)" >&2; exit 1; }

# shellcheck source=bench/server/lib.sh
source "$here/lib.sh"

workers=$(taskset -c "$server_cpus" nproc)

# nginx in front: upstream = the given ports (none: answer a fixed 200).
start_nginx() {
  local port=$1; shift
  local upstream="" location
  for p in "$@"; do upstream+="    server 127.0.0.1:$p;"$'\n'; done
  if [ $# -gt 0 ]; then
    location="location / { proxy_pass http://stats; proxy_http_version 1.1; proxy_set_header Connection \"\"; proxy_set_header X-Real-IP \$remote_addr; }"
  else
    location="location / { default_type application/json; return 200 '{\"percent\":50,\"people\":10}'; }"
  fi
  mkdir -p "$work/nginx"
  cat >"$work/nginx/nginx.conf" <<CONF
worker_processes $workers;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 8192; }
http {
  access_log off;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  $( [ $# -gt 0 ] && printf 'upstream stats {\n%s    keepalive 256;\n  }' "$upstream" )
  server { listen 127.0.0.1:$port reuseport; $location }
}
CONF
  taskset -c "$server_cpus" "$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' \
    2>"$work/nginx/stderr" &
  pids+=($!)
  wait_port "$port" || { cat "$work/nginx/stderr" >&2; exit 1; }
}

run_wrk() {
  taskset -c "$wrk_cpus" wrk -t4 -c"$conns" -d"${duration}s" --latency -s "$here/mix.lua" \
    "http://127.0.0.1:$1/" | grep '^RESULT'
}

port=$(free_port)
start_nginx "$port"
echo "nginx fixed 200 (cpus $server_cpus):  $(run_wrk "$port")"
kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true; unset 'pids[-1]'

for n in ${INSTANCES:-1 2 3}; do
  ports=()
  for i in $(seq 1 "$n"); do
    p=$(free_port)
    # One loop thread each, on a CPU of its own when INSTANCE_CPUS names them.
    cpus=$server_cpus
    if [ -n "${INSTANCE_CPUS:-}" ]; then
      read -r -a own <<<"$INSTANCE_CPUS"
      cpus=${own[$((i - 1))]:-$server_cpus}
    fi
    taskset -c "$cpus" "$bin" --port "$p" --db "$SW_PG_URI" --threads 1 --report-rate 0 \
      >"$work/s$i.out" 2>"$work/s$i.err" &
    pids+=($!)
    wait_port "$p" || { cat "$work/s$i.err" >&2; exit 1; }
    ports+=("$p")
  done
  port=$(free_port)
  start_nginx "$port" "${ports[@]}"
  echo "$n instance(s) behind nginx:        $(run_wrk "$port")"
  for i in $(seq 1 "$n"); do
    taskset -c "$wrk_cpus" wrk -t$((4 / n > 0 ? 4 / n : 1)) -c$((conns / n)) -d"${duration}s" --latency \
      -s "$here/mix.lua" "http://127.0.0.1:${ports[$((i - 1))]}/" | grep '^RESULT' >"$work/direct$i" &
  done
  wait $(jobs -p | tail -n "$n")
  cat "$work"/direct* | awk -v n="$n" '
    { for (f = 2; f <= NF; ++f) { split($f, kv, "="); v[kv[1]] += kv[2]; if (kv[1] == "p99_ms" && kv[2] > p99) p99 = kv[2] } }
    END { printf "%d instance(s) direct:              RESULT rps=%.0f p99_ms=%.3f (worst of %d) non200=%d socket_errors=%d\n",
          n, v["rps"], p99, n, v["non200"], v["socket_errors"] }'
  rm -f "$work"/direct*
  # Stop nginx, then the instances (SIGTERM: each must exit 0).
  kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true; unset 'pids[-1]'
  for i in $(seq 1 "$n"); do
    kill -TERM "${pids[-1]}"
    wait "${pids[-1]}" || echo "instance $i did not stop cleanly" >&2
    unset 'pids[-1]'
  done
  grep -h 'level=error' "$work"/s*.err | head -n 3 || true
done
