#!/usr/bin/env bash
# Starts a throwaway PostgreSQL cluster on a loopback port for the statistics
# server's tests, and prints the connection URI to use as SW_PG_URI.
#
#   export SW_PG_URI="$(bash tools/server-pg-setup.sh)"
#   ...
#   bash tools/server-pg-setup.sh --stop DIR     # DIR is printed on stderr
#
# Run as root (Debian 12) it installs PostgreSQL when missing and runs the
# cluster as the postgres user; run as another user it runs the cluster as
# that user. The cluster lives in a fresh temp folder, listens on 127.0.0.1
# only, and requires a random password made for this run.
set -euo pipefail

log() { echo "server-pg-setup: $*" >&2; }

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

find_bin() {
  local dir
  dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  [ -n "$dir" ] && [ -x "$dir/initdb" ] && echo "$dir"
}

if [ "${1:-}" = "--stop" ]; then
  dir=${2:?usage: server-pg-setup.sh --stop DIR}
  bin=$(find_bin) || { log "no PostgreSQL found"; exit 1; }
  [ -f "$dir/data/PG_VERSION" ] || { log "$dir holds no cluster"; exit 1; }
  as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >&2 || true
  rm -rf "$dir"
  exit 0
fi

bin=$(find_bin || true)
if [ -z "$bin" ]; then
  if [ "$(id -u)" != 0 ]; then log "PostgreSQL is not installed (apt-get install postgresql as root)"; exit 1; fi
  log "installing postgresql"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq postgresql >&2 || { apt-get update -qq >&2 && apt-get install -y -qq postgresql >&2; }
  bin=$(find_bin) || { log "PostgreSQL install failed"; exit 1; }
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/sw-pg.XXXXXX")
chmod 700 "$dir"
[ "$(id -u)" = 0 ] && chown postgres: "$dir"

password=$(head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n')
printf '%s\n' "$password" > "$dir/pwfile"
chmod 600 "$dir/pwfile"
[ "$(id -u)" = 0 ] && chown postgres: "$dir/pwfile"
user=$( [ "$(id -u)" = 0 ] && echo postgres || id -un )

as_owner "$bin/initdb" -D "$dir/data" -U "$user" --auth=scram-sha-256 --pwfile="$dir/pwfile" \
  -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
rm -f "$dir/pwfile"
# A free loopback port, found by binding it: a port that merely does not
# answer may still be in TIME_WAIT after a load test, and then PostgreSQL
# cannot listen on it. Another process may still take it before PostgreSQL
# does, so a failed start is retried on a new port.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Durable like a production database (fsync and synchronous commit on), so
# that what the tests and benchmarks see includes the cost of durability.
started=""
for attempt in 1 2 3 4 5; do
  port=$(free_port) || { log "no free port found"; exit 1; }
  if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=on -c synchronous_commit=on -c max_connections=200" \
    start >&2; then
    started=1
    break
  fi
  log "start on port $port failed (attempt $attempt), trying another port"
  as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
done
[ -n "$started" ] || { cat "$dir/server.log" >&2; exit 1; }

PGPASSWORD=$password "$bin/createdb" -h 127.0.0.1 -p "$port" -U "$user" scratchword_test >&2

log "cluster in $dir on 127.0.0.1:$port; stop with: bash tools/server-pg-setup.sh --stop $dir"
echo "postgresql://$user:$password@127.0.0.1:$port/scratchword_test"
