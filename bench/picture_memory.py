#!/usr/bin/env python3
"""Resident memory of the headless game after 10 and after N solved levels (default 150).

    bench/picture_memory.py [--game build/scratchword] [--levels 150]

Every pack is opened through the preferences (the key's presence opens it), and levels are solved
through the protocol, pack after pack. Decoded level pictures are about 1 MiB each, so memory that
grows with the levels played shows here; the goal is RSS after N levels within 1.5 x RSS after 10.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", default=os.path.join(here, "..", "build", "scratchword"))
    parser.add_argument("--levels", type=int, default=150)
    args = parser.parse_args()
    data = tempfile.mkdtemp(prefix="sw-picture-memory-")
    packs = json.load(open(os.path.join(here, "..", "assets", "packs.json")))
    ids = [p["id"] for p in (packs["packs"] if isinstance(packs, dict) else packs)]
    with open(os.path.join(data, "prefs.txt"), "w") as f:
        f.write("i\tcoins\t100\n" + "".join("i\tpack%d\t0\n" % i for i in ids))
    game = subprocess.Popen([args.game, "--headless", "--script", "-", "--data-dir", data, "--lang", "en",
                             "--ads", "none", "--seed", "1", "--stats-url", "http://127.0.0.1:9/"],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def ask(cmd):
        game.stdin.write(json.dumps(cmd) + "\n")
        game.stdin.flush()
        return json.loads(game.stdout.readline())

    solved, at10 = 0, None
    for pack in ids:
        ask({"op": "tap", "name": "pack:%d" % pack})
        ask({"op": "step", "seconds": 1})
        while solved < args.levels:
            level = ask({"op": "state"}).get("level")
            if not level or not level.get("pool"):
                break
            used = set()
            for i, letter in enumerate(level["word"]):
                for k, tile in enumerate(level["pool"]):
                    if k not in used and tile["active"] and tile["label"] == letter:
                        used.add(k)
                        ask({"op": "tap", "name": "letter:%d" % k})
                        break
            ask({"op": "step", "seconds": 3})
            solved += 1
            if solved == 10:
                at10 = rss_kib(game.pid)
            if "winPanel" in ask({"op": "state"})["visible"]:
                ask({"op": "tap", "name": "winButton"})
                ask({"op": "step", "seconds": 2})
                break
            ask({"op": "tap", "name": "nextButton"})
            ask({"op": "step", "seconds": 1.5})
        if solved >= args.levels:
            break
    at_end = rss_kib(game.pid)
    ask({"op": "quit"})
    game.wait()
    print("picture-memory: RSS after 10 levels %.1f MiB, after %d levels %.1f MiB, ratio %.2f (goal <= 1.5)" %
          (at10 / 1024.0, solved, at_end / 1024.0, at_end / float(at10)))
    return 0 if at_end <= 1.5 * at10 else 1


if __name__ == "__main__":
    sys.exit(main())
