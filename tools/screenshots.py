#!/usr/bin/env python3
"""Takes the README's screenshots through the game's script protocol (headless, offscreen renderer).

    python3 tools/screenshots.py [BUILD_DIR] [OUT_DIR]

Each shot runs the game in a fresh data folder; the output goes to docs/ by default. The level-end shot
shows the crowd panel when the build has the statistics server (BUILD_DIR/scratchword-stats): it is
started on a free loopback port with a throwaway database and two players' figures.
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

build = sys.argv[1] if len(sys.argv) > 1 else "build"
out = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "docs")
game = os.path.join(build, "scratchword")
os.makedirs(out, exist_ok=True)


class Game:
    def __init__(self, *args, prefs="", stats="http://127.0.0.1:9/"):
        self.data = tempfile.mkdtemp(prefix="sw-shot-")
        if prefs:
            with open(os.path.join(self.data, "prefs.txt"), "w") as f:
                f.write(prefs)
        self.p = subprocess.Popen([game, "--headless", "--script", "-", "--data-dir", self.data,
                                   "--stats-url", stats, "--ads", "none", *args],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True)

    def send(self, **cmd):
        self.p.stdin.write(json.dumps(cmd) + "\n")
        self.p.stdin.flush()
        return json.loads(self.p.stdout.readline())

    def shot(self, name):
        path = os.path.join(out, name)
        reply = self.send(op="screenshot", path=path)
        if not reply.get("ok"):
            sys.exit("screenshot failed: %s" % reply)
        # Half size keeps the repository small; the README shows them at phone size anyway. Without
        # ImageMagick (tools/install-deps.sh installs it) the shot stays at full size.
        if shutil.which("convert") and subprocess.run(["convert", path, "-resize", "50%", "-strip", path],
                                                      stderr=subprocess.DEVNULL).returncode != 0:
            print("kept at full size (no ImageMagick):", path)
        print("wrote", path)

    def tap_letters(self, count):
        level = self.send(op="state")["level"]
        word = level["word"]
        used = set()
        for ch in word[:count]:
            for i, tile in enumerate(level["pool"]):
                if i not in used and tile["label"] == ch:
                    used.add(i)
                    self.send(op="tap", name="letter:%d" % i)
                    break

    def spell(self):
        level = self.send(op="state")["level"]
        self.tap_letters(len(level["word"]))

    def close(self):
        self.send(op="quit")
        self.p.wait()


def level_shot(name, lang, screen, safe, strokes):
    g = Game("--lang", lang, "--seed", "4", "--screen", screen, "--safe-area", safe, "--pack", "1")
    g.send(op="step", seconds=0.5)
    for s in strokes:
        g.send(op="drag", on="cover", points=s)
    g.tap_letters(2)
    g.send(op="step", seconds=0.5)
    g.shot(name)
    g.close()


strokes = [[[0.30, 0.55], [0.45, 0.62], [0.60, 0.58], [0.70, 0.50]],
           [[0.35, 0.40], [0.50, 0.45], [0.62, 0.40]]]
g = Game("--lang", "en", "--seed", "4")
g.send(op="step", frames=3)
g.shot("menu.png")
g.send(op="tap", name="settingsButton")
g.send(op="step", frames=3)
g.shot("settings.png")
g.send(op="tap", name="settingsClose")
# Escape on the menu asks whether to quit.
g.send(op="key", key="escape")
g.send(op="step", frames=3)
g.shot("quit.png")
g.close()
level_shot("level.png", "en", "1080x1920", "0,0,1080,1920", strokes)
level_shot("level-notch.png", "ru", "1080x2340", "0,0,1080,2250", strokes)
level_shot("level-tablet.png", "es", "1536x2048", "0,0,1536,2048", strokes)


def stats_server():
    """The statistics server on a free loopback port with a crowd of players on pack 1's last two levels."""
    binary = os.path.join(build, "scratchword-stats")
    if not os.access(binary, os.X_OK):
        return None, "http://127.0.0.1:9/"
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    db = os.path.join(tempfile.mkdtemp(prefix="sw-shot-stats-"), "stats.db")
    server = subprocess.Popen([binary, "--bind", "127.0.0.1", "--port", str(port), "--db", db, "--report-rate", "0"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    url = "http://127.0.0.1:%d/" % port
    for _ in range(100):  # up to 5 s for it to listen
        try:
            for level in (9, 10):
                for percent in (12, 25, 31, 38, 40, 44, 47, 52, 55, 58, 61, 63, 66, 70, 71, 78, 85, 93):
                    urllib.request.urlopen(url + "pictures/set_params.php", timeout=2,
                                           data=("pack=1&level=%d&percent=%d" % (level, percent)).encode()).read()
            return server, url
        except OSError:
            time.sleep(0.05)
    server.kill()
    return None, "http://127.0.0.1:9/"


# A level's end with the crowd panel, then the pack's last level and its win panel. Eight levels of
# pack 1 are solved already.
server, stats = stats_server()
g = Game("--lang", "en", "--seed", "4", "--pack", "1", "--date", "2026-12-23", stats=stats,
         prefs="i\tcoins\t120\ni\tcomplete\t8\ni\tpack1\t8\ni\tlanguage\t1\ni\tsounds\t1\n"
               "s\tdcoins\t2026-12-23 00:00:00\n")
g.send(op="step", seconds=0.6)
g.send(op="settle", timeout=5)
g.send(op="drag", on="cover", points=strokes[0])
g.spell()
g.send(op="step", seconds=4)
g.send(op="settle", timeout=5)
g.send(op="step", seconds=1)  # the histogram's bars have grown
g.shot("level-end.png")
# The share card of that level, with the crowd's mark: the game's own PNG, copied as it is.
g.send(op="tap", name="shareButton")
card = g.send(op="state").get("share", {}).get("where", "")
if card:
    shutil.copy(card, os.path.join(out, "share-card.png"))
    print("wrote", os.path.join(out, "share-card.png"))
g.send(op="tap", name="nextButton")
g.send(op="step", seconds=1)
g.send(op="settle", timeout=5)
g.spell()
g.send(op="step", seconds=4)
g.shot("win.png")
g.close()
if server:
    server.kill()

# A house ad: the interstitial on the third move on sells one of our own packs or the album.
g = Game("--lang", "pt", "--seed", "4", "--pack", "1", "--ads", "fill", "--date", "2026-12-23",
         prefs="i\tcoins\t120\ni\tlanguage\t3\ni\tsounds\t1\ns\tdcoins\t2026-12-23 00:00:00\n")
g.send(op="step", seconds=1)
for _ in range(3):
    g.spell()
    g.send(op="step", seconds=4)
    g.send(op="tap", name="nextButton")
    g.send(op="step", seconds=1)
g.shot("ad.png")
g.close()

# A desktop window (1920 x 1080): the portrait game in the middle, the background to the edges.
level_shot("level-wide.png", "fr", "1920x1080", "0,0,1920,1080", strokes)

# A tablet held sideways (2048 x 1536, 2 pixels per CSS pixel, Portuguese): the level spread
# across the screen, the picture on the left and the rows on the right.
g = Game("--lang", "pt", "--seed", "4", "--screen", "2048x1536", "--safe-area", "0,0,2048,1536",
         "--touch", "--pixel-ratio", "2", "--pack", "1")
g.send(op="step", seconds=0.5)
for s in strokes:
    g.send(op="drag", on="cover", points=s)
g.tap_letters(2)
g.send(op="step", seconds=0.5)
g.shot("level-tablet-landscape.png")
g.close()

# A phone held sideways (2532 x 1170, 3 pixels per CSS pixel, notch on the left): the game waits
# under the turn screen.
g = Game("--lang", "it", "--seed", "4", "--screen", "2532x1170", "--safe-area", "141,63,2250,1107",
         "--touch", "--pixel-ratio", "3", "--pack", "1")
g.send(op="step", seconds=0.5)
g.shot("level-sideways.png")
g.close()
