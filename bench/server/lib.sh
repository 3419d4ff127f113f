# Shared by the server benchmarks: a work folder removed at exit with the
# processes in `pids`, and port helpers. Source it after setting nothing.

work=$(mktemp -d "${TMPDIR:-/tmp}/sw-bench.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free loopback port, found by binding it (a port that merely does not
# answer may still be in TIME_WAIT).
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

wait_port() {
  for _ in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# field NAME LINE: the number after NAME= in a RESULT line.
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }
