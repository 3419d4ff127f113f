#!/usr/bin/env python3
"""Takes the README's screenshots through the game's script protocol (headless, offscreen renderer).

    python3 tools/screenshots.py [BUILD_DIR] [OUT_DIR]

Each shot runs the game in a fresh data folder; the output goes to docs/ by default.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

build = sys.argv[1] if len(sys.argv) > 1 else "build"
out = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "docs")
game = os.path.join(build, "scratchword")
os.makedirs(out, exist_ok=True)


class Game:
    def __init__(self, *args):
        self.data = tempfile.mkdtemp(prefix="sw-shot-")
        self.p = subprocess.Popen([game, "--headless", "--script", "-", "--data-dir", self.data,
                                   "--stats-url", "http://127.0.0.1:9/", "--ads", "none", *args],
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
        # Half size keeps the repository small; the README shows them at phone size anyway.
        if shutil.which("convert"):
            subprocess.run(["convert", path, "-resize", "50%", path], check=True)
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
g.close()
level_shot("level.png", "en", "1080x1920", "0,0,1080,1920", strokes)
level_shot("level-notch.png", "ru", "1080x2340", "0,0,1080,2250", strokes)
level_shot("level-tablet.png", "es", "1536x2048", "0,0,1536,2048", strokes)
