#!/usr/bin/env python3
"""Silent connections beside a normal player, against a running scratchword-stats.

    python3 bench/server/silent.py PORT [SILENT] [SECONDS]

Opens SILENT connections (default 5000) that never send a byte, then for
SECONDS (default 15) runs a normal player beside them: one fetch every 100 ms
on its own keep-alive connection (opened before the flood) and one on a new
connection each time. Loopback only; every wait is bounded. Prints one line:
how many of the player's fetches were answered 200, refused 503 at once (past
the connection limit) or got nothing within 2 s, and when the server had cut
the silent connections.
"""
import resource
import selectors
import socket
import sys
import time

port = int(sys.argv[1])
silent_count = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 15.0

soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, silent_count + 256)), hard))

BODY = b"pack=1&level=1"
REQUEST = (b"POST /pictures/get_params.php HTTP/1.1\r\nHost: x\r\n"
           b"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
           + str(len(BODY)).encode() + b"\r\n\r\n" + BODY)


def fetch(sock):
    """The status of one fetch on `sock`, 0 when nothing came within 2 s."""
    sock.settimeout(2.0)
    try:
        sock.sendall(REQUEST)
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = sock.recv(4096)
            if not chunk:
                return 0
            data += chunk
        head, _, rest = data.partition(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n"):
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":")[1])
        while len(rest) < length:
            chunk = sock.recv(4096)
            if not chunk:
                break
            rest += chunk
        return int(head.split(b" ")[1])
    except (OSError, ValueError, IndexError):
        return 0


player = socket.create_connection(("127.0.0.1", port), timeout=2)
assert fetch(player) == 200, "the server does not answer"

sel = selectors.DefaultSelector()
silent = []
for _ in range(silent_count):
    try:
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        silent.append(s)
        sel.register(s, selectors.EVENT_READ)
    except OSError:
        break
flood_at = time.monotonic()

kept = {200: 0, 503: 0, 0: 0, "other": 0}
fresh = {200: 0, 503: 0, 0: 0, "other": 0}
cut_times = []
open_silent = len(silent)
deadline = flood_at + seconds
next_fetch = flood_at
while time.monotonic() < deadline:
    for key, _ in sel.select(timeout=0.01):
        # A silent connection became readable: the server closed it (or sent
        # a refusal first, then closed).
        try:
            data = key.fileobj.recv(4096)
        except OSError:
            data = b""
        if not data:
            sel.unregister(key.fileobj)
            key.fileobj.close()
            open_silent -= 1
            cut_times.append(time.monotonic() - flood_at)
    if time.monotonic() >= next_fetch:
        next_fetch += 0.1
        status = fetch(player)
        kept[status if status in kept else "other"] += 1
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=2) as s:
                status = fetch(s)
        except OSError:
            status = 0
        fresh[status if status in fresh else "other"] += 1

cut_times.sort()
half = cut_times[len(cut_times) // 2] if cut_times else float("nan")
print("SILENT silent=%d cut_by_server=%d median_cut_s=%.1f still_open=%d "
      "keepalive_200=%d keepalive_unanswered=%d new_conn_200=%d new_conn_503=%d new_conn_unanswered=%d"
      % (len(silent), len(cut_times), half, open_silent, kept[200], kept[0] + kept[503] + kept["other"],
         fresh[200], fresh[503], fresh[0] + fresh["other"]))
for s in silent:
    s.close()
