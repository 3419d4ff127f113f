#!/usr/bin/env python3
"""Resident memory of the headless game after 10 and after N solved levels (default 150).

    bench/picture_memory.py [--game build/scratchword] [--levels 150]

Every pack is opened through the preferences (the key's presence opens it), and levels are solved
through the protocol, pack after pack; a pack tile below the screen's edge is first dragged into view.
A run that cannot reach N levels says so and fails. Decoded level pictures are about 1 MiB each, so memory that
grows with the levels played shows here; the goal is RSS after N levels within 1.5 x RSS after 10.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

SCREEN_W, SCREEN_H = 1080, 1920  # the headless game's default screen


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

    def tiles():
        """The pack tiles in view: name -> on-screen rect [x, y, w, h], clipped by the menu's scroll view."""
        return {e["name"]: e["rect"] for e in ask({"op": "layout"}).get("elements", [])
                if e.get("name", "").startswith("pack:")}

    def open_pack(pack):
        """Drags the menu until the pack's tile shows whole, then taps it; False if it never does."""
        name = "pack:%d" % pack
        for _ in range(60):
            shown = tiles()
            whole = max((r[3] for r in shown.values()), default=0)
            rect = shown.get(name)
            if rect is not None and rect[3] >= whole - 1:
                return ask({"op": "tap", "name": name}).get("hit") == name
            # Is it below what shows? Tiles run in the pack list's order, top to bottom.
            if rect is not None:
                below = rect[1] <= min(r[1] for r in shown.values())
            else:
                below = all(ids.index(int(n.split(":")[1])) < ids.index(pack) for n in shown)
            # Screen pixels from the bottom-left: dragging up brings what lies below into view.
            start, end = (SCREEN_H * 0.3, SCREEN_H * 0.5) if below else (SCREEN_H * 0.5, SCREEN_H * 0.3)
            ask({"op": "drag", "points": [[SCREEN_W / 2, start], [SCREEN_W / 2, (start + end) / 2],
                                          [SCREEN_W / 2, end]]})
            ask({"op": "step", "frames": 1})
        return False

    solved, at10, failed = 0, None, False
    for pack in ids:
        if not open_pack(pack):
            print("picture-memory: the tile of pack %d could not be brought on screen and tapped" % pack,
                  file=sys.stderr)
            break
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
            # The word check and the reward take a few seconds; a level counts once its end panel shows.
            shown = []
            for _ in range(40):
                ask({"op": "step", "seconds": 0.5})
                shown = [p for p in ("nextPanel", "winPanel") if p in ask({"op": "state"})["visible"]]
                if shown:
                    break
            if not shown:
                print("picture-memory: level %d of pack %d did not end after its word was spelled" %
                      (level.get("level", -1) + 1, pack), file=sys.stderr)
                failed = True
                break
            solved += 1
            if solved == 10:
                at10 = rss_kib(game.pid)
            if shown == ["winPanel"]:
                ask({"op": "tap", "name": "winButton"})
                ask({"op": "step", "seconds": 2})
                break
            ask({"op": "tap", "name": "nextButton"})
            ask({"op": "step", "seconds": 1.5})
        if failed or solved >= args.levels:
            break
    at_end = rss_kib(game.pid)
    ask({"op": "quit"})
    game.wait()
    if solved < args.levels or at10 is None:
        print("picture-memory: only %d of the %d levels asked for were solved" % (solved, args.levels),
              file=sys.stderr)
        return 2
    print("picture-memory: RSS after 10 levels %.1f MiB, after %d levels %.1f MiB, ratio %.2f (goal <= 1.5)" %
          (at10 / 1024.0, solved, at_end / 1024.0, at_end / float(at10)))
    return 0 if at_end <= 1.5 * at10 else 1


if __name__ == "__main__":
    sys.exit(main())
