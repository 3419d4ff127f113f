#!/usr/bin/env bash
# Server soak: the statistics server on loopback under wrk for a bounded time.
#
#   tools/server-soak.sh [SECONDS] [SERVER_BINARY]     (default 120 s, build/scratchword-stats)
#
# Load, all at once for the whole run:
#   - the game's mix, 9 fetches to 1 report over 1,000 levels (wrk, 64 connections, 2 threads);
#     its latency is the p99 checked against the goal (P99_GOAL_MS, default 5);
#   - invalid requests (wrk, 16 connections): bad fields, SQL in a field, a query string,
#     a wrong content type, an oversized body, an unknown path;
#   - SLOW clients sending a valid report one byte a second, and IDLE clients that connect
#     and never send, each replaced when the server closes it.
# Checks, exit status 1 when one fails:
#   - every valid request was answered (no socket errors or timeouts in the valid run),
#     and every answer to it was a 200; every invalid request got a 4xx and nothing else;
#   - p99 of the valid mix under the goal;
#   - memory flat: RSS (from /proc) at the end of the load within 25% + 8 MiB of the RSS
#     after a 5 s warm-up;
#   - slow clients are cut off (runs of 15 s or more, past the server's read timeout);
#   - after a clean stop (SIGTERM) the stored report count is at least the acknowledged
#     reports and exceeds them by no more than the reports that were in flight when wrk
#     stopped (at most one per connection of the valid run).
# Needs wrk and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
server=${2:-build/scratchword-stats}
goal_ms=${P99_GOAL_MS:-5}
slow=${SLOW_CLIENTS:-50}
idle=${IDLE_CLIENTS:-200}
threads=${SERVER_THREADS:-2}
conns=64

work=$(mktemp -d -t sw-server-soak-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# --- the server ---------------------------------------------------------------------------------
"$server" --port 0 --db "$work/stats.sqlite" --threads "$threads" --read-timeout 10 --idle-timeout 60 --report-rate 0 \
  >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
pids+=("$server_pid")
for _ in $(seq 100); do
  grep -q listening "$work/server.out" 2>/dev/null && break
  sleep 0.1
done
port=$(grep -o ':[0-9]*' "$work/server.out" | tail -n 1 | tr -d :)
[ -n "$port" ] || { echo "server-soak: the server did not start" >&2; cat "$work/server.err" >&2; exit 1; }
url="http://127.0.0.1:$port"
rss() { awk '/^VmRSS/ {print $2}' "/proc/$server_pid/status"; }
rss_start=$(rss)

# --- wrk scripts --------------------------------------------------------------------------------
cat >"$work/valid.lua" <<'EOF'
-- The game's mix: 9 fetches to 1 report over 1,000 levels. Answers are told
-- apart by their bodies, since a thread's connections answer out of order.
counts = {fetched = 0, stored = 0, other = 0}
local threads = {}
function setup(thread) table.insert(threads, thread) end
function init(args)
  math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16))
  wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
end
function request()
  local pack, level = math.random(1, 20), math.random(1, 50)
  if math.random(10) == 1 then
    return wrk.format("POST", "/pictures/set_params.php", nil,
      string.format("pack=%d&level=%d&percent=%d", pack, level, math.random(0, 100)))
  end
  return wrk.format("POST", "/pictures/get_params.php", nil, string.format("pack=%d&level=%d", pack, level))
end
function response(status, headers, body)
  if status == 200 and body == '{"ok":true}' then counts.stored = counts.stored + 1
  elseif status == 200 and body:sub(1, 11) == '{"percent":' then counts.fetched = counts.fetched + 1
  else counts.other = counts.other + 1 end
end
function done(summary, latency, requests)
  local f, s, o = 0, 0, 0
  for _, t in ipairs(threads) do
    local c = t:get("counts")
    f, s, o = f + c.fetched, s + c.stored, o + c.other
  end
  io.write(string.format("COUNTS fetched=%d stored=%d other=%d\n", f, s, o))
  io.write(string.format("P99_US %d\nP50_US %d\n", latency:percentile(99), latency:percentile(50)))
  io.write(string.format("ERRORS connect=%d read=%d write=%d timeout=%d status=%d\n", summary.errors.connect,
    summary.errors.read, summary.errors.write, summary.errors.timeout, summary.errors.status))
end
EOF
cat >"$work/invalid.lua" <<'EOF'
-- Requests that must all be refused with a 4xx and change nothing.
local bad = {
  {"/pictures/set_params.php", "pack=-1&level=1&percent=5"},
  {"/pictures/set_params.php", "pack=1&level=1&percent=101"},
  {"/pictures/set_params.php", "pack=1&level=3abc&percent=5"},
  {"/pictures/set_params.php", "pack=1&level=1"},
  {"/pictures/set_params.php", "pack=1'; DROP TABLE level_stats; --&level=1&percent=5"},
  {"/pictures/set_params.php", "pack=1&level=1&percent=5&pack=2"},
  {"/pictures/set_params.php?pack=1", "pack=1&level=1&percent=5"},
  {"/pictures/get_params.php", string.rep("x", 3000)},
  {"/pictures/get_params.php", "\0\1\2\255garbage"},
  {"/nowhere", "pack=1&level=1"},
}
counts = {refused = 0, other = 0}
local threads = {}
function setup(thread) table.insert(threads, thread) end
function request()
  local b = bad[math.random(#bad)]
  local ctype = math.random(8) == 1 and "text/plain" or "application/x-www-form-urlencoded"
  return wrk.format("POST", b[1], {["Content-Type"] = ctype}, b[2])
end
function response(status, headers, body)
  if status >= 400 and status < 500 then counts.refused = counts.refused + 1 else counts.other = counts.other + 1 end
end
function done(summary, latency, requests)
  local r, o = 0, 0
  for _, t in ipairs(threads) do local c = t:get("counts"); r, o = r + c.refused, o + c.other end
  io.write(string.format("INVALID refused=%d other=%d\n", r, o))
end
EOF

# --- slow and idle clients ------------------------------------------------------------------------
cat >"$work/clients.py" <<'EOF'
import selectors, socket, sys, time
port, slow, idle, seconds = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
body = b"pack=7&level=7&percent=7"
req = (b"POST /pictures/set_params.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
       b"Content-Length: %d\r\n\r\n%s" % (len(body), body))
sel = selectors.DefaultSelector()
clients = {}
closed = {"slow": 0, "idle": 0}
answered_slow = 0
def open_one(kind):
    s = socket.create_connection(("127.0.0.1", port))
    s.setblocking(False)
    clients[s] = [kind, 0, time.monotonic()]
    sel.register(s, selectors.EVENT_READ)
for _ in range(slow): open_one("slow")
for _ in range(idle): open_one("idle")
end = time.monotonic() + seconds
next_byte = time.monotonic()
while time.monotonic() < end:
    for key, _ in sel.select(timeout=0.2):
        s = key.fileobj
        try:
            data = s.recv(4096)
        except OSError:
            data = b""
        kind = clients[s][0]
        if data.startswith(b"HTTP/1.1 200") and kind == "slow":
            answered_slow += 1
        sel.unregister(s); s.close(); del clients[s]
        closed[kind] += 1
        open_one(kind)
    if time.monotonic() >= next_byte:
        next_byte += 1.0
        for s, c in list(clients.items()):
            if c[0] == "slow" and c[1] < len(req):
                try:
                    s.send(req[c[1]:c[1] + 1]); c[1] += 1
                except OSError:
                    pass
print("CLIENTS slow_closed_by_server=%d idle_closed_by_server=%d slow_answered=%d open_at_end=%d"
      % (closed["slow"], closed["idle"], answered_slow, len(clients)))
EOF

echo "server-soak: $url, ${seconds}s: valid mix on $conns connections, invalid on 16, $slow slow and $idle idle clients"
python3 "$work/clients.py" "$port" "$slow" "$idle" "$seconds" >"$work/clients.out" 2>&1 &
clients_pid=$!
pids+=("$clients_pid")
wrk -t2 -c"$conns" -d"${seconds}s" --timeout 5s --latency -s "$work/valid.lua" "$url" >"$work/valid.out" 2>&1 &
valid_pid=$!
pids+=("$valid_pid")
wrk -t1 -c16 -d"${seconds}s" --timeout 5s -s "$work/invalid.lua" "$url" >"$work/invalid.out" 2>&1 &
invalid_pid=$!
pids+=("$invalid_pid")
sleep 5
rss_warm=$(rss)
sleep $((seconds > 7 ? seconds - 7 : 1))
rss_end=$(rss)
wait "$valid_pid" "$invalid_pid" "$clients_pid"
rss_after=$(rss)

kill -TERM "$server_pid"
wait "$server_pid" || { echo "server-soak: the server did not stop cleanly" >&2; exit 1; }
stored_db=$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT COALESCE(SUM(count), 0) FROM level_stats").fetchone()[0])' "$work/stats.sqlite")

# --- figures and checks -------------------------------------------------------------------------
num() { grep -o "$1=[0-9]*" "$2" | head -n 1 | cut -d= -f2; }
fetched=$(num fetched "$work/valid.out"); acked=$(num stored "$work/valid.out"); other=$(num other "$work/valid.out")
refused=$(num refused "$work/invalid.out"); wrong=$(num other "$work/invalid.out")
p99_us=$(awk '/^P99_US/ {print $2}' "$work/valid.out"); p50_us=$(awk '/^P50_US/ {print $2}' "$work/valid.out")
rps=$(awk '/^Requests\/sec/ {print $2}' "$work/valid.out")
errors=$(grep '^ERRORS' "$work/valid.out")
echo "valid mix: $rps requests/s, p50 $((p50_us))us, p99 $((p99_us))us (goal ${goal_ms}ms); $fetched fetches and $acked reports answered, $other other; $errors"
echo "invalid:   $refused refused with 4xx, $wrong otherwise; $(grep 'Requests/sec' "$work/invalid.out" | awk '{print $2}') requests/s"
echo "clients:   $(grep CLIENTS "$work/clients.out" | cut -d' ' -f2-)"
echo "memory:    RSS ${rss_start} KiB at start, ${rss_warm} KiB after warm-up, ${rss_end} KiB at the end of the load, ${rss_after} KiB after it"
echo "reports:   $acked acknowledged, $stored_db stored"
echo "server log: $(wc -l <"$work/server.err") lines on stderr"

status=0
fail() { echo "server-soak: FAILED: $*"; status=1; }
[ "$other" -eq 0 ] || fail "$other valid requests got something other than their 200"
echo "$errors" | grep -q 'connect=0 read=0 write=0 timeout=0 status=0' || fail "valid requests went unanswered: $errors"
[ "$wrong" -eq 0 ] || fail "$wrong invalid requests were not refused with a 4xx"
[ "$p99_us" -lt $((goal_ms * 1000)) ] || fail "p99 ${p99_us}us over the goal of ${goal_ms}ms"
[ "$rss_end" -le $((rss_warm * 5 / 4 + 8192)) ] || fail "memory grew from ${rss_warm} to ${rss_end} KiB"
[ "$stored_db" -ge "$acked" ] || fail "acknowledged reports lost: $acked acknowledged, $stored_db stored"
[ "$stored_db" -le $((acked + conns)) ] || fail "more stored than sent: $acked acknowledged, $stored_db stored"
# The server cuts a request off after its read timeout (10 s), so only longer runs can see it.
if [ "$seconds" -ge 15 ]; then
  grep -q 'slow_closed_by_server=[1-9]' "$work/clients.out" || fail "slow clients were never cut off"
fi
[ "$status" -eq 0 ] && echo "server-soak: every check held"
exit $status
