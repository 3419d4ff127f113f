#!/usr/bin/env bash
# Checks the shipped nginx files: nginx -t on them, then nginx started from them in a temp prefix (free
# ports, a self-signed certificate) in front of one scratchword-stats instance, and what a player and an
# operator meet: the redirect, HSTS, compressed siblings with Vary, the refused unknown host, the
# private endpoints, a report limit over one address and over one IPv6 /64, the upstream retry past
# stopped instances.
#   bash deploy/check-nginx.sh [path/to/scratchword-stats]
# Exit 0 all passed, 1 a check failed, 77 nginx or openssl missing (skipped).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
server=${1:-$here/../build/scratchword-stats}
command -v nginx >/dev/null && command -v openssl >/dev/null && command -v curl >/dev/null ||
  { echo "nginx, openssl or curl missing: skipped"; exit 77; }
. "$here/nginx-stage.sh"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/sw-nginx-check.XXXXXX")
pids=()
cleanup() {
  [ -f "$tmp/nginx.pid" ] && kill "$(cat "$tmp/nginx.pid")" 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

free_ports() { # N free loopback ports, found by binding them
  python3 -c 'import socket, sys
socks = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in socks: s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in socks))' "$1"
}
read -r http https u1 u2 u3 probe <<<"$(free_ports 6)"

chmod 755 "$tmp" # nginx's workers read the site as nobody
mkdir -p "$tmp/site"
printf '<!doctype html><title>Scratchword</title>\n' > "$tmp/site/index.html"
gzip -k -9 "$tmp/site/index.html"
printf 'not really brotli' > "$tmp/site/index.html.br"

# The test alone takes the client address from X-Forwarded-For, to play players at other addresses,
# and has a server that shows the limit key an address gets.
stage() {
  extra="set_real_ip_from 127.0.0.1; set_real_ip_from ::1; real_ip_header X-Forwarded-For;
    server { listen 127.0.0.1:$probe; location / { return 200 \"[\$scratchword_limit_key]\"; } }"
  stage_nginx "$tmp" "$http" "$https" "$tmp/site" "$u1" "$u2" "$u3" "$extra"
}
stage

failed=0
check() { # NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: expected [$2], got [$3]"; failed=1; fi
}

nginx -t -q -e "$tmp/logs/error.log" -p "$tmp" -c "$tmp/conf/nginx.conf" || { echo "FAIL nginx -t"; exit 1; }
echo "ok   nginx -t"

# One instance on the first upstream port; the other two stay stopped.
"$server" --bind 127.0.0.1 --port "$u1" --db "$tmp/stats.sqlite" --threads 2 --report-rate 0 --sync-rate 0 \
  --trusted-proxy 127.0.0.1 >"$tmp/server.log" 2>&1 &
pids+=($!)
# A port found free may be taken before nginx binds it (on a busy machine, by another program's
# outgoing connection, or on an address the probe did not try): then again on other ports.
for attempt in 1 2 3; do
  nginx -e "$tmp/logs/error.log" -p "$tmp" -c "$tmp/conf/nginx.conf" && break
  [ "$attempt" -lt 3 ] || { echo "FAIL nginx would not start"; exit 1; }
  read -r http https probe <<<"$(free_ports 3)"
  stage
done
for _ in $(seq 50); do
  curl -s -o /dev/null "http://127.0.0.1:$u1/healthz" && [ -f "$tmp/nginx.pid" ] && break
  sleep 0.1
done

site=(--resolve "scratchword.example:$https:127.0.0.1" --cacert "$tmp/conf/tls.crt")
base=https://scratchword.example:$https
form=(-H 'Content-Type: application/x-www-form-urlencoded')

check "http redirects to https" "301 https://scratchword.example/pictures/x" \
  "$(curl -s -o /dev/null -w '%{http_code} %{redirect_url}' -H 'Host: scratchword.example' "http://127.0.0.1:$http/pictures/x")"
check "an unknown host gets no answer" "000" \
  "$(curl -s -o /dev/null -w '%{http_code}' -H 'Host: other.example' "http://127.0.0.1:$http/" || true)"
check "TLS handshake refused for an unknown name" "000" \
  "$(curl -s -o /dev/null -w '%{http_code}' -k --resolve "other.example:$https:127.0.0.1" "https://other.example:$https/" || true)"
headers=$(curl -s -D - -o /dev/null "${site[@]}" -H 'Accept-Encoding: gzip' "$base/")
check "site over TLS" "200" "$(sed -n '1s/^HTTP\/[0-9.]* \([0-9]*\).*/\1/p' <<<"$headers")"
check "HSTS on the site" "1" "$(grep -ci '^strict-transport-security: max-age=63072000' <<<"$headers")"
check "gzip sibling with Vary" "gzip|Accept-Encoding" \
  "$(tr -d '\r' <<<"$headers" | awk -F': ' 'tolower($1)=="content-encoding"{e=$2} tolower($1)=="vary"{v=$2} END{print e "|" v}')"
if [ -f "$tmp/conf/snippets/scratchword-brotli.conf" ]; then
  check "brotli sibling where the module is installed" "br" \
    "$(curl -s -D - -o /dev/null "${site[@]}" -H 'Accept-Encoding: br, gzip' "$base/" | tr -d '\r' |
       awk -F': ' 'tolower($1)=="content-encoding"{print $2}')"
fi

fetch() { curl -s "${site[@]}" "${form[@]}" "$@" -d 'pack=1&level=1' "$base/pictures/get_params.php"; }
statuses=$(for _ in $(seq 12); do curl -s -o /dev/null -w '%{http_code}\n' "${site[@]}" "${form[@]}" \
  -d 'pack=1&level=1' "$base/pictures/get_params.php"; done | sort | uniq -c | awk '{print $2 "x" $1}' | paste -sd' ')
check "fetches answered with two of three instances stopped" "200x12" "$statuses"
check "HSTS on the API" "1" \
  "$(curl -s -D - -o /dev/null "${site[@]}" "${form[@]}" -d 'pack=1&level=1' "$base/pictures/get_params.php" |
     grep -ci '^strict-transport-security')"

report_statuses() { # ADDRESS... : one report from each, all at once; how many were limited (429)
  printf '%s\n' "$@" | xargs -P 40 -I{} curl -s -o /dev/null -w '%{http_code}\n' "${site[@]}" "${form[@]}" \
    -H "X-Forwarded-For: {}" -d 'pack=1&level=2&percent=50' "$base/pictures/set_params.php" | grep -c '^429$' || true
}
limited() { # COUNT: 40 at once against 10 a second with bursts of 20 leave 19 refused, fewer if slow
  [ "$1" -ge 12 ] && [ "$1" -le 19 ] && echo limited || echo "not limited ($1 of 40 refused)"
}
many() { local i; for i in $(seq 40); do printf "$1 " "$i"; done; }
# shellcheck disable=SC2046
check "one address is limited" "limited" "$(limited "$(report_statuses $(many '198.51.100.7%.0s'))")"
# shellcheck disable=SC2046
check "one IPv6 /64 is limited as one address" "limited" "$(limited "$(report_statuses $(many '2001:db8:7:9::%x'))")"
# shellcheck disable=SC2046
check "this machine is not limited" "0" "$(report_statuses $(many '127.0.0.1%.0s'))"

# 70 requests from one address held open (head sent, body not yet): past 64 in progress, 503.
held=$(python3 - "$https" "$tmp/conf/tls.crt" <<'EOF2'
import socket, ssl, sys, time
context = ssl.create_default_context(cafile=sys.argv[2])
held, refused = [], 0
for _ in range(70):
    s = context.wrap_socket(socket.create_connection(("127.0.0.1", int(sys.argv[1]))),
                            server_hostname="scratchword.example")
    s.sendall(b"POST /pictures/get_params.php HTTP/1.1\r\nHost: scratchword.example\r\n"
              b"X-Forwarded-For: 198.51.100.9\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              b"Content-Length: 15\r\n\r\n")
    held.append(s)
    time.sleep(0.005)
time.sleep(0.3)
for s in held:
    s.settimeout(0.05)
    try:
        refused += s.recv(64).startswith(b"HTTP/1.1 503")
    except (socket.timeout, ssl.SSLError):
        pass
print(refused)
EOF2
)
check "requests held open by one address are limited" "6" "$held"

key() { curl -s -H "X-Forwarded-For: $1" "http://127.0.0.1:$probe/"; }
check "limit key of a full IPv6 address" "[2001:db8:7:9::/64]" "$(key 2001:db8:7:9:1:2:3:4)"
check "limit key of a compressed IPv6 address" "[2001:db8::/64]" "$(key 2001:db8::5:6)"
check "another /64 has another key" "[2001:db8:7:a::/64]" "$(key 2001:db8:7:a:1:2:3:4)"
check "loopback is unlimited" "[]" "$(key 127.0.0.1)"

# Sync records: a body far over the form endpoints' 1k, whole both ways; the
# front's own cap and limit; the code nowhere in nginx's log.
code=K7QM-3XPA-9DVT-EH2C
head -c 300000 /dev/urandom > "$tmp/record"
sync() { curl -s "${site[@]}" -H "X-Sync-Code: $code" "$@" "$base/sync/record"; }
check "a sync record written through the front" "201" \
  "$(sync -o /dev/null -w '%{http_code}' -X PUT -H 'If-None-Match: *' --data-binary @"$tmp/record")"
sync -o "$tmp/record.back"
check "a sync record read back whole" "same" "$(cmp -s "$tmp/record" "$tmp/record.back" && echo same)"
head -c $((17 * 1024 * 1024)) /dev/zero > "$tmp/record.large"
check "a sync record over 16 MB refused by the front" "413" \
  "$(sync -o /dev/null -w '%{http_code}' -X PUT -H 'If-Match: "1"' --data-binary @"$tmp/record.large")"
sync_limited=$(seq 20 | xargs -P 20 -I{} curl -s -o /dev/null -w '%{http_code}\n' \
  "${site[@]}" -H "X-Sync-Code: $code" -H 'X-Forwarded-For: 198.51.100.20' "$base/sync/record" | grep -c '^429$' || true)
check "sync requests from one address are limited" "yes" "$([ "$sync_limited" -ge 5 ] && echo yes || echo "$sync_limited")"
check "the code is not in nginx's log" "0" "$(cat "$tmp"/logs/* | grep -c -i -e "$code" -e "${code//-/}" || true)"

private() { curl -s -o /dev/null -w '%{http_code}' "${site[@]}" -H "X-Forwarded-For: $1" "$base$2"; }
check "/ops/ refused to others" "403" "$(private 203.0.113.5 /ops/)"
check "/healthz refused to others" "403" "$(private 203.0.113.5 /healthz)"
check "/healthz from this machine" "200" "$(private 127.0.0.1 /healthz)"
check "/metrics refused to all" "403" "$(private 127.0.0.1 /metrics)"

# Without the brotli module the site's configuration still loads (the .gz siblings then serve alone).
rm -f "$tmp/conf/snippets/scratchword-brotli.conf"
sed -i '/brotli/d' "$tmp/conf/nginx.conf"
check "nginx -t without the brotli module" "0" \
  "$(nginx -t -q -e "$tmp/logs/error.log" -p "$tmp" -c "$tmp/conf/nginx.conf" >/dev/null 2>&1; echo $?)"

if [ "$failed" = 0 ]; then echo "nginx config: all checks passed"; else echo "nginx config: checks failed"; fi
exit "$failed"
