#!/usr/bin/env python3
"""Per-connection fairness check for scratchword-stats.

Opens N keep-alive connections and keeps one request in flight on each
(nine fetches to one report over 1,000 levels) for D seconds, then prints how
many answers each connection got. wrk's totals can hide a connection that
starves; this cannot. Meant to run beside wrk.

usage: conncheck.py HOST PORT [CONNECTIONS] [SECONDS]
"""
import random
import selectors
import socket
import sys
import time

HEADERS = "Host: {host}\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: {length}\r\n\r\n"


def make_request(host, counter):
    n = random.randrange(1000)
    pack, level = n // 50 + 1, n % 50 + 1
    if counter % 10 == 0:
        path, body = "/pictures/set_params.php", f"pack={pack}&level={level}&percent={random.randrange(101)}"
    else:
        path, body = "/pictures/get_params.php", f"pack={pack}&level={level}"
    head = f"POST {path} HTTP/1.1\r\n" + HEADERS.format(host=host, length=len(body))
    return (head + body).encode()


def main():
    host, port = sys.argv[1], int(sys.argv[2])
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 32
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 5.0
    sel = selectors.DefaultSelector()
    state = []
    for i in range(count):
        s = socket.create_connection((host, port))
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        s.setblocking(False)
        conn = {"sock": s, "buf": b"", "answered": 0, "bad": 0, "sent_at": 0.0, "worst": 0.0, "n": i}
        state.append(conn)
        sel.register(s, selectors.EVENT_READ, conn)

    def send(conn):
        conn["n"] += 1
        conn["sent_at"] = time.monotonic()
        conn["sock"].sendall(make_request(host, conn["n"]))

    for conn in state:
        send(conn)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for key, _ in sel.select(timeout=0.1):
            conn = key.data
            data = conn["sock"].recv(65536)
            if not data:
                sel.unregister(conn["sock"])
                conn["bad"] += 1
                continue
            conn["buf"] += data
            while True:
                head_end = conn["buf"].find(b"\r\n\r\n")
                if head_end < 0:
                    break
                head = conn["buf"][:head_end].decode("latin-1")
                length = 0
                for line in head.split("\r\n")[1:]:
                    name, _, value = line.partition(":")
                    if name.lower() == "content-length":
                        length = int(value)
                if len(conn["buf"]) < head_end + 4 + length:
                    break
                if not head.startswith("HTTP/1.1 200"):
                    conn["bad"] += 1
                conn["buf"] = conn["buf"][head_end + 4 + length:]
                conn["answered"] += 1
                conn["worst"] = max(conn["worst"], time.monotonic() - conn["sent_at"])
                send(conn)
    answered = sorted(c["answered"] for c in state)
    worst = max(c["worst"] for c in state)
    starved = sum(1 for c in state if c["answered"] == 0)
    bad = sum(c["bad"] for c in state)
    print(f"CONNCHECK connections={count} min={answered[0]} median={answered[len(answered) // 2]} "
          f"max={answered[-1]} starved={starved} non200={bad} worst_wait_ms={worst * 1000:.1f}")
    return 1 if starved or bad else 0


if __name__ == "__main__":
    sys.exit(main())
