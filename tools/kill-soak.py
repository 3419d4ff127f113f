#!/usr/bin/env python3
"""Kill soak: plays the headless game with random strokes, letters, hints and
level ends, kills it with SIGKILL at random moments, and checks after each
kill that nothing the game promised to keep was lost.

    tools/kill-soak.py [--kills N] [--game PATH] [--assets DIR] [--seed S]

What the engine promises, and so what is checked:

* The files are replaced as one commit (".next" files, a commit record, renames)
  by a background writer: the preferences at the end of every frame that
  changed a key, the save after every stroke, bought hint and solved level. A
  stroke or a hint writes the changed pack's entry into its journal file
  ("save.pack<ID>.journal"); a pause, a quit and a level end fold the journal
  into save.json. A kill may cut the newest commit short, so the files then
  hold an older state; never a broken file, never half a commit. The record
  checked is always save.json with the journal applied, as the next start
  reads it, and after a pause save.json alone (every journal file empty).
* A pause waits until every pending write is on disk before it answers. So a
  state is FINISHED once a later 'pause' command's reply has come back (the
  soak pauses and resumes at random moments; those are its barriers). Replies
  to other commands, 'settle' (which waits for HTTP only) and further frames
  do not wait for the writers: a headless frame takes microseconds, a durable
  write milliseconds, so they promise nothing and are not used as barriers.

After every kill:

1. prefs.txt reads with no damaged line; save.json is the compact form with
   20 and 10 entries, bytes 0..255, and every saved cover is a complete PNG
   (chunk CRCs, 512 x 512 RGBA, the whole image inflates).
2. Nothing finished is lost: each preference key holds a value it had at the
   last barrier or at a reply seen after it (the ink key of the pack may also
   be lower when a stroke was in flight at the kill); "complete" and every
   pack key are never below the barrier's. The save holds every other pack's
   entry exactly as at the barrier, and the current pack's entry, unless a
   level was solved after the barrier, is at least as scratched (cover alpha
   summed), with at least as many hints.
3. On restart the game shows what the files hold: its preferences equal the
   file's, and the level starts with the ink the file stored.

4. The two files describe one moment: the ink key of the pack in play is
   never below what its saved cover shows (ink spent on a cover that does not
   show it is a torn stroke).

The kill table (--table N) aims at the moments where one step changes both
files, and checks after each kill that the files hold the step whole or not at
all:

* hint purchase: the coins spent equal the hints held (30 a letter, 60 the word);
* level end: the pack key, "complete", the reward, the ink key's removal and
  the reset sheet entry all or none;
* quit: coins spent equal hints bought since the last barrier, and a quit that
  ended by itself left the newest preferences;
* stroke end with no later frame: ink and cover old or new together, and after
  a wait without any frame the new ones;
* fold: strokes in the journal, then a pause killed before, during or after
  the fold it makes: the files read exactly as before it.

The figures printed at the end say how often the newest state (the last reply
seen) survived the kill, which is what the writers manage beyond the promise.
Exit status 0 when every check held.
"""

import argparse
import base64
import binascii
import json
import os
import random
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
import packids  # noqa: E402  (the game's pack ids, read from its own source)

COVER = 512
PACKS = (1, 2)  # open on a first start
REPLY_TIMEOUT = 60.0
TABLE_MOMENTS = ("hint", "level_end", "quit", "stroke_end", "fold")
# Rounding of the cover's alpha bytes, dab after dab, against the ink kept as a float.
INK_TOLERANCE = 0.01


class SoakFailure(Exception):
    pass


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


# ---- the two files --------------------------------------------------------------------------

def unescape(s):
    out, i = [], 0
    while i < len(s):
        if s[i] == "\\" and i + 1 < len(s):
            out.append({"t": "\t", "n": "\n", "\\": "\\"}.get(s[i + 1], s[i + 1]))
            i += 2
        else:
            out.append(s[i])
            i += 1
    return "".join(out)


def read_prefs(path):
    """The preferences file as {key: value}; None when absent. Raises on any damaged line."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    if text and not text.endswith("\n"):
        raise SoakFailure("prefs.txt: last line cut short")
    prefs = {}
    for n, line in enumerate(text.split("\n")[:-1], 1):
        parts = line.split("\t", 2)
        if len(parts) != 3 or parts[0] not in ("i", "f", "s"):
            raise SoakFailure("prefs.txt line %d damaged: %r" % (n, line))
        kind, key, value = parts
        try:
            prefs[key] = int(value) if kind == "i" else f32(float(value)) if kind == "f" else unescape(value)
        except ValueError:
            raise SoakFailure("prefs.txt line %d: bad value %r" % (n, line))
    return prefs


def png_alpha_sum(data):
    """Checks a saved cover PNG completely and returns the sum of its alpha channel."""
    data = bytes(data)
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SoakFailure("saved cover: no PNG signature")
    pos, idat, header, ended = 8, [], None, False
    while pos < len(data):
        if pos + 8 > len(data):
            raise SoakFailure("saved cover: chunk cut short")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc) != 4 or struct.unpack(">I", crc)[0] != zlib.crc32(kind + body):
            raise SoakFailure("saved cover: chunk %r damaged" % kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            ended = True
            break
        pos += 12 + length
    if not ended or header is None:
        raise SoakFailure("saved cover: no IHDR or IEND")
    w, h, depth, colour, _, _, interlace = header
    if (w, h, depth, colour, interlace) != (COVER, COVER, 8, 6, 0):
        raise SoakFailure("saved cover: header %r, not %d x %d RGBA8" % (header, COVER, COVER))
    raw = zlib.decompress(b"".join(idat))
    stride = 1 + w * 4
    if len(raw) != stride * h:
        raise SoakFailure("saved cover: %d bytes inflated, not %d" % (len(raw), stride * h))
    # Filters work byte by byte at a distance of one pixel, so the alpha bytes
    # unfilter on their own.
    total, prev = 0, [0] * w
    for y in range(h):
        ftype = raw[y * stride]
        row = raw[y * stride + 4:(y + 1) * stride:4]
        cur = [0] * w
        left = 0
        for x in range(w):
            up = prev[x]
            v = row[x]
            if ftype == 1:
                v += left
            elif ftype == 2:
                v += up
            elif ftype == 3:
                v += (left + up) >> 1
            elif ftype == 4:
                ul = prev[x - 1] if x else 0
                p = left + up - ul
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - ul)
                v += left if pa <= pb and pa <= pc else up if pb <= pc else ul
            elif ftype != 0:
                raise SoakFailure("saved cover: filter %d" % ftype)
            v &= 255
            cur[x] = v
            left = v
        total += sum(cur)
        prev = cur
    return total


def png_alpha_any(data):
    """Sum of the alpha channel of any 8-bit-or-less non-interlaced PNG (the shipped cover is a palette)."""
    data = bytes(data)
    pos, idat, header, palette_alpha = 8, [], None, None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"tRNS":
            palette_alpha = body
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    w, h, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bits = depth * channels
    stride = (w * bits + 7) // 8
    bpp = max(1, bits // 8)
    raw = zlib.decompress(b"".join(idat))
    prev = bytearray(stride)
    total = 0
    for y in range(h):
        ftype = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = prev[i]
            ul = prev[i - bpp] if i >= bpp else 0
            if ftype == 1:
                line[i] = (line[i] + left) & 255
            elif ftype == 2:
                line[i] = (line[i] + up) & 255
            elif ftype == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 255
            elif ftype == 4:
                p = left + up - ul
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - ul)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else ul)) & 255
        prev = line
        for x in range(w):
            if colour == 3:
                bit = x * depth
                index = (line[bit // 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1)
                total += palette_alpha[index] if palette_alpha and index < len(palette_alpha) else 255
            elif colour in (4, 6):
                total += line[x * bpp + bpp - 1]
            else:
                total += 255
    return total


def read_save(path):
    """save.json checked; None when absent."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        text = f.read()
    try:
        record = json.loads(text)
    except ValueError as e:
        raise SoakFailure("save.json does not parse: %s" % e)
    if json.dumps(record, separators=(",", ":")).encode() != text:
        raise SoakFailure("save.json is not the compact form")
    if list(record) != ["sheets", "premiumSheets"] or len(record["sheets"]) != 20 or \
            len(record["premiumSheets"]) != 10:
        raise SoakFailure("save.json: not 20 and 10 entries")
    for e in record["sheets"] + record["premiumSheets"]:
        if list(e) != ["bytes", "hint1Count", "isHint2", "language"]:
            raise SoakFailure("save.json: entry members %r" % list(e))
        if not all(isinstance(b, int) and 0 <= b <= 255 for b in e["bytes"]):
            raise SoakFailure("save.json: a byte outside 0..255")
        e["alpha"] = png_alpha_sum(e["bytes"]) if len(e["bytes"]) >= 16 else None
    return record


def committed_path(folder, name):
    """The file as the next start reads it: a complete commit record ("store.commit", ending with
    "end") is rolled forward at start, so its ".next" files count; anything else is rolled back."""
    record = os.path.join(folder, "store.commit")
    path = os.path.join(folder, name)
    if os.path.exists(record):
        with open(record, "rb") as f:
            lines = f.read().decode("utf-8", "replace").split("\n")
        if lines[:1] == ["commit"] and lines[-2:] == ["end", ""] and name in lines[1:-2] and \
                os.path.exists(path + ".next"):
            return path + ".next"
    return path


PACK_IDS = packids.PACK_IDS


def read_journal(path, pack):
    """One pack's journal file (save.pack<ID>.journal): None when absent or empty, else the entry it
    holds, checked as strictly as save.json."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        text = f.read()
    if not text:
        return None
    lines = text.split(b"\n")
    if len(lines) != 5 or lines[0] != b"sheet %d" % pack or lines[3] != b"end" or lines[4] != b"":
        raise SoakFailure("journal of pack %d damaged: %r" % (pack, text[:80]))
    try:
        h1, h2, lang, count = (int(v) for v in lines[1].split(b" "))
        data = base64.b64decode(lines[2], validate=True)
    except (ValueError, binascii.Error):
        raise SoakFailure("journal of pack %d: bad fields %r" % (pack, lines[1]))
    if len(data) != count:
        raise SoakFailure("journal of pack %d: %d bytes, not %d" % (pack, len(data), count))
    e = {"bytes": list(data), "hint1Count": h1, "isHint2": h2, "language": lang}
    e["alpha"] = png_alpha_sum(data) if len(data) >= 16 else None
    return e


def journal_name(pack):
    return "save.pack%d.journal" % pack


def read_record(folder, resting=False):
    """The save record as the next start reads it: save.json with the journal a kill left behind
    applied (each file as the commit record makes it). resting: a pause has folded the journal, so
    every journal file must be empty and save.json alone the record."""
    save = read_save(committed_path(folder, "save.json"))
    for pack in PACK_IDS:
        e = read_journal(committed_path(folder, journal_name(pack)), pack)
        if e is None:
            continue
        if resting:
            raise SoakFailure("after a pause the journal of pack %d is not folded" % pack)
        if save is None:
            save = {"sheets": [dict(FRESH) for _ in range(packids.SHEETS)],
                    "premiumSheets": [dict(FRESH) for _ in range(packids.PREMIUM_SHEETS)]}
        array, index = packids.sheet_of(pack)
        save[array][index] = e
    return save


FRESH = {"bytes": [0], "hint1Count": 0, "isHint2": 0, "language": 0, "alpha": None}


def folder_report(folder):
    """Every entry of the data folder with its size and first bytes, and the commit record whole: a
    failed check then shows the state it saw."""
    lines = []
    try:
        names = sorted(os.listdir(folder))
    except OSError as e:
        return "  cannot list %s: %s" % (folder, e)
    if not names:
        lines.append("  (empty)")
    for name in names:
        path = os.path.join(folder, name)
        try:
            size = os.lstat(path).st_size
            with open(path, "rb") as f:
                head = f.read(None if name == "store.commit" else 120)
        except OSError as e:
            lines.append("  %s: %s" % (name, e))
            continue
        lines.append("  %s: %d bytes: %r" % (name, size, head))
    return "\n".join(lines)


def entry_of(save, pack):
    if save is None:
        return {"bytes": [0], "hint1Count": 0, "isHint2": 0, "language": 0, "alpha": None}
    array, index = packids.sheet_of(pack)
    return save[array][index]


# ---- the game ---------------------------------------------------------------------------------

class Game:
    def __init__(self, args, data_dir, pack, seed):
        cmd = [args.game, "--headless", "--script", "-", "--data-dir", data_dir, "--seed", str(seed),
               "--lang", "en", "--date", "2026-12-23", "--ads", "none", "--pack", str(pack)]
        if args.assets:
            cmd += ["--assets", args.assets]
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, bufsize=0)
        self.buffer = b""

    def send(self, command):
        self.proc.stdin.write((json.dumps(command) + "\n").encode())

    def reply(self):
        deadline = time.monotonic() + REPLY_TIMEOUT
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.proc.stdout], [], [], left)[0]:
                raise SoakFailure("no reply within %d s" % REPLY_TIMEOUT)
            chunk = os.read(self.proc.stdout.fileno(), 1 << 20)
            if not chunk:
                raise SoakFailure("the game ended (status %s)" % self.proc.wait())
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        answer = json.loads(line)
        if not answer.get("ok"):
            raise SoakFailure("command refused: %s" % line[:300])
        return answer

    def ask(self, command):
        self.send(command)
        return self.reply()

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.status = self.proc.wait()
        for stream in (self.proc.stdin, self.proc.stdout):
            try:
                stream.close()
            except OSError:
                pass


# ---- the soak ----------------------------------------------------------------------------------

class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.dir = args.data_dir or tempfile.mkdtemp(prefix="sw-kill-soak-")
        os.makedirs(self.dir, exist_ok=True)
        self.prefs_path = os.path.join(self.dir, "prefs.txt")
        self.save_path = os.path.join(self.dir, "save.json")
        self.figures = {"kills": 0, "in_stroke": 0, "at_start": 0, "after_reply": 0, "commands": 0,
                        "strokes": 0, "levels_solved": 0, "hints": 0, "barriers": 0,
                        "newest_prefs_survived": 0, "prefs_absent": 0}
        # The finished state: on disk at the last barrier (or found there after a kill).
        self.barrier_prefs = read_prefs(self.prefs_path) or {}
        self.barrier_save = read_record(self.dir)
        self.history = [dict(self.barrier_prefs)]  # preference states seen since the barrier
        self.solved_since_barrier = False
        self.stroke_in_flight = False
        self.unobserved_start = False
        self.pack = PACKS[0]

    # A barrier: pause waits for both writers, so the files now hold the newest state.
    def barrier(self, game):
        game.ask({"op": "pause"})
        self.barrier_prefs = read_prefs(self.prefs_path) or {}
        self.barrier_save = read_record(self.dir, resting=True)
        seen = self.history[-1]
        if self.barrier_prefs != seen:
            raise SoakFailure("after a pause the preferences file %r is not the game's %r" %
                              (self.barrier_prefs, seen))
        self.history = [dict(self.barrier_prefs)]
        self.solved_since_barrier = False
        self.figures["barriers"] += 1
        game.ask({"op": "resume"})

    def observe(self, game):
        state = game.ask({"op": "state"})
        prefs = state["prefs"]
        prefs = {k: (f32(v) if isinstance(v, float) else v) for k, v in prefs.items()}
        last = self.history[-1]
        if prefs.get("pack%d" % self.pack, 0) > last.get("pack%d" % self.pack, 0):
            self.solved_since_barrier = True
        self.history.append(prefs)
        return state

    def play_one(self, game, state):
        level = state.get("level")
        roll = self.rng.random()
        if level is None or not level.get("pool"):
            # Menu or an ended pack: step on, or open a pack through its tile.
            if roll < 0.5:
                game.ask({"op": "tap", "name": "pack:%d" % self.pack})
            game.ask({"op": "step", "seconds": 1.5})
            return
        if roll < 0.55:
            n = self.rng.randint(2, 8)
            points = [[round(self.rng.random(), 3), round(self.rng.random(), 3)] for _ in range(n)]
            game.ask({"op": "drag", "on": "cover", "points": points})
            self.figures["strokes"] += 1
        elif roll < 0.61:
            self.spell(game, level)
        elif roll < 0.70:
            game.ask({"op": "tap", "name": "letter:%d" % self.rng.randrange(len(level["pool"]))})
        elif roll < 0.75:
            game.ask({"op": "tap", "name": "slot:%d" % self.rng.randrange(max(1, len(level["slots"])))})
        elif roll < 0.78:
            game.ask({"op": "tap", "name": "clear"})
        elif roll < 0.84:
            game.ask({"op": "tap", "name": self.rng.choice(["hint1", "hint2"])})
            game.ask({"op": "step", "frames": 2})
            self.figures["hints"] += 1
        elif roll < 0.92:
            for name in ("nextButton", "winButton", "buyCoinsClose"):
                game.ask({"op": "tap", "name": name})
            game.ask({"op": "step", "seconds": 1.5})
        else:
            game.ask({"op": "step", "frames": self.rng.randint(1, 30)})

    def spell(self, game, level):
        game.ask({"op": "tap", "name": "clear"})
        state = game.ask({"op": "state"}).get("level") or level
        used = set()
        filled = [s["filled"] for s in state["slots"]]
        for i, letter in enumerate(state["word"]):
            if i < len(filled) and filled[i]:
                continue  # a hint letter
            for k, tile in enumerate(state["pool"]):
                if k not in used and tile["active"] and tile["label"] == letter:
                    used.add(k)
                    game.ask({"op": "tap", "name": "letter:%d" % k})
                    break
        game.ask({"op": "step", "seconds": 4})
        after = game.ask({"op": "state"}).get("level") or {}
        if after.get("level", 0) > level.get("level", 0):
            self.figures["levels_solved"] += 1

    def check_restart(self, game):
        """The game shows what the files held when it started."""
        state = self.observe(game)
        on_disk = self.barrier_prefs
        shown = self.history[-1]
        # A pack bonus owed (the game was killed at the win panel) is paid as the game starts.
        owed = [k for k in on_disk if k.startswith("bonus") and k[5:].isdigit()]
        for key, value in on_disk.items():
            if key in owed:
                if key in shown:
                    raise SoakFailure("restart: the owed bonus %s was not paid" % key)
                continue
            if key == "coins":
                value = min(value + 30 * len(owed), 2 ** 31 - 1)
            if shown.get(key) != value:
                raise SoakFailure("restart: key %s is %r in the file but %r in the game" % (key, value, shown.get(key)))
        level = state.get("level")
        if level and level.get("pack") == self.pack and "eraser%d" % self.pack in on_disk:
            if f32(level["ink"]) != on_disk["eraser%d" % self.pack]:
                raise SoakFailure("restart: ink %r, file %r" % (level["ink"], on_disk["eraser%d" % self.pack]))
        return state

    def check_after_kill(self):
        prefs = read_prefs(committed_path(self.dir, "prefs.txt"))
        save = read_record(self.dir)
        if prefs is None:
            if self.barrier_prefs:
                raise SoakFailure("prefs.txt lost")
            self.figures["prefs_absent"] += 1
            prefs = {}
        if save is None and self.barrier_save is not None:
            raise SoakFailure("save.json lost")
        ink_key = "eraser%d" % self.pack
        for key in set(prefs) | set().union(*self.history):
            got = prefs.get(key)
            allowed = [h.get(key) for h in self.history]
            if got in allowed:
                continue
            if self.unobserved_start and self.barrier_prefs.get(key) is None:
                continue  # a default the game stored while starting, before any reply
            if key == ink_key and self.stroke_in_flight and got is not None:
                lowest = min((v for v in allowed if v is not None), default=1.0)
                if 0 <= got <= lowest:
                    continue  # the stroke in flight rubbed further
            raise SoakFailure("key %s is %r after the kill; since the last barrier it was only %r" %
                              (key, got, allowed))
        for key, value in self.barrier_prefs.items():
            if (key == "complete" or key.startswith("pack")) and prefs.get(key, 0) < value:
                raise SoakFailure("%s went back from %d to %r" % (key, value, prefs.get(key)))
        if self.history[-1] == prefs:
            self.figures["newest_prefs_survived"] += 1
        # The save: other packs untouched, the current one no less scratched.
        for p in packids.PACK_IDS:
            before, now = entry_of(self.barrier_save, p), entry_of(save, p)
            if p != self.pack:
                if before["bytes"] != now["bytes"] or before["hint1Count"] != now["hint1Count"] or \
                        before["isHint2"] != now["isHint2"]:
                    raise SoakFailure("pack %d's entry changed though it was not played" % p)
                continue
            if self.solved_since_barrier:
                continue
            if before["alpha"] is not None and (now["alpha"] is None or now["alpha"] > before["alpha"]):
                raise SoakFailure("pack %d: a finished stroke was lost (cover alpha %r, at the barrier %r)" %
                                  (p, now["alpha"], before["alpha"]))
            if now["hint1Count"] < before["hint1Count"] or now["isHint2"] < before["isHint2"]:
                raise SoakFailure("pack %d: a bought hint was lost" % p)
        self.check_one_moment(prefs, save, self.pack)
        # What is on disk now is finished.
        self.barrier_prefs = prefs
        self.barrier_save = save
        self.history = [dict(prefs)]
        self.solved_since_barrier = False

    def life(self, n):
        self.pack = self.rng.choice(PACKS)
        game = Game(self.args, self.dir, self.pack, self.rng.randrange(1 << 30))
        self.stroke_in_flight = False
        self.unobserved_start = False
        try:
            mode = self.rng.random()
            if mode < 0.1:
                self.unobserved_start = True
                time.sleep(self.rng.uniform(0, 0.3))  # during start-up
                self.figures["at_start"] += 1
            else:
                game.ask({"op": "step", "seconds": 1.0})  # the pack-open fade
                state = self.check_restart(game)
                for _ in range(self.rng.randint(1, 12)):
                    self.play_one(game, state)
                    self.figures["commands"] += 1
                    state = self.observe(game)
                    if self.rng.random() < 0.2:
                        self.barrier(game)
                if mode < 0.55 and state.get("level") and state["level"].get("pool"):
                    # Mid-stroke: the stroke's frames and its save are under way.
                    points = [[round(self.rng.random(), 3), round(self.rng.random(), 3)]
                              for _ in range(self.rng.randint(2, 8))]
                    game.send({"op": "drag", "on": "cover", "points": points})
                    self.stroke_in_flight = True
                    time.sleep(self.rng.uniform(0, 0.01))
                    self.figures["in_stroke"] += 1
                else:
                    time.sleep(self.rng.uniform(0, 0.015))
                    self.figures["after_reply"] += 1
        finally:
            game.kill()
            self.statuses.append(game.status)
        self.figures["kills"] += 1
        self.check_folder_kept(not self.unobserved_start)
        self.check_after_kill()

    # ---- the two files against each other ----------------------------------------------------

    def pristine_alpha(self):
        if getattr(self, "_pristine", None) is None:
            assets = self.args.assets or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
            with open(os.path.join(assets, "cover.png"), "rb") as f:
                self._pristine = png_alpha_any(f.read())
        return self._pristine

    def ink_from_cover(self, entry):
        """The ink fraction the cover shows: 1 less the alpha rubbed away over a quarter of the cover."""
        if entry["alpha"] is None:
            return 1.0
        removed = (self.pristine_alpha() - entry["alpha"]) / 255.0
        return 1.0 - removed / (COVER * COVER * 0.25)

    def check_one_moment(self, prefs, save, pack):
        """Ink never below what the cover shows (a stroke's ink and its cover land together)."""
        ink = prefs.get("eraser%d" % pack, 1.0)
        shown = self.ink_from_cover(entry_of(save, pack))
        if ink < shown - INK_TOLERANCE:
            raise SoakFailure("pack %d: ink %.4f on disk but the saved cover shows %.4f left: torn stroke" %
                              (pack, ink, shown))

    def check_folder_kept(self, started):
        """The game never removes its data folder or its ".lock" (made by every start that got as far
        as answering): when either is gone, something outside the game emptied the folder, and the
        checks below would blame the game for it."""
        if not os.path.isdir(self.dir):
            raise SoakFailure("the data folder %s was removed by something outside the game" % self.dir)
        if started and not os.path.exists(os.path.join(self.dir, ".lock")):
            raise SoakFailure("the data folder %s was emptied by something outside the game (its .lock "
                              "is gone)" % self.dir)

    def files(self):
        return (read_prefs(committed_path(self.dir, "prefs.txt")) or {},
                read_record(self.dir))

    # ---- the kill table ------------------------------------------------------------------------

    def table_life(self, n):
        moment = TABLE_MOMENTS[n % len(TABLE_MOMENTS)]
        finished = getattr(self, "finished", set())
        self.finished = finished
        if len(finished) == len(PACKS):
            # Both packs played through: start over on an empty folder with coins for the hints.
            for name in os.listdir(self.dir):
                os.remove(os.path.join(self.dir, name))
            with open(self.prefs_path, "w") as f:
                f.write("i\tcoins\t100000\n")
            finished.clear()
        self.pack = self.rng.choice([p for p in PACKS if p not in finished])
        game = Game(self.args, self.dir, self.pack, self.rng.randrange(1 << 30))
        try:
            game.ask({"op": "step", "seconds": 1.0})  # the pack-open fade
            state = game.ask({"op": "state"})
            level = state.get("level")
            if not level or not level.get("pool"):
                self.finished.add(self.pack)
                game.ask({"op": "quit"})
                game.proc.wait()
                return self.table_life(n)  # this pack is finished: the same moment on the other
            if all(s["filled"] for s in level["slots"]) or \
                    {"nextPanel", "winPanel"} & set(state.get("visible", [])):
                # Hints bought before the last kill filled every slot: the level ended as it opened.
                # Let that end reach the disk and play the moment on the next level.
                game.ask({"op": "step", "seconds": 3})
                game.ask({"op": "quit"})
                game.proc.wait()
                return self.table_life(n)
            game.ask({"op": "pause"})  # everything so far on disk: the moment starts from known files
            game.ask({"op": "resume"})
            before = self.files()
            check = getattr(self, "moment_" + moment)(game, state, before)
        finally:
            game.kill()
            self.statuses.append(game.status)
        self.figures["kills"] += 1
        self.figures["table_" + moment] = self.figures.get("table_" + moment, 0) + 1
        self.check_folder_kept(True)
        after = self.files()
        check(after)
        self.check_one_moment(after[0], after[1], self.pack)

    def moment_hint(self, game, state, before):
        name = self.rng.choice(["hint1", "hint2"])
        game.send({"op": "tap", "name": name})
        time.sleep(self.rng.uniform(0, 0.012))

        def check(after):
            e0, e1 = entry_of(before[1], self.pack), entry_of(after[1], self.pack)
            spent = before[0].get("coins", 0) - after[0].get("coins", 0)
            held = 30 * (e1["hint1Count"] - e0["hint1Count"]) + 60 * (e1["isHint2"] - e0["isHint2"])
            if spent != held:
                raise SoakFailure("hint: %d coins spent but %d coins' worth of hints held" % (spent, held))
        return check

    def settled_stroke(self, game):
        """A stroke that has reached the disk (its ink is in the preferences file, so its cover is in
        the journal, by the same commit); returns the files as they then are."""
        points = [[round(self.rng.random(), 3), round(self.rng.random(), 3)] for _ in range(4)]
        game.ask({"op": "drag", "on": "cover", "points": points})
        shown = f32(game.ask({"op": "state"})["level"]["ink"])
        ink = "eraser%d" % self.pack
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            try:
                files = self.files()
                if files[0].get(ink, 1.0) == shown:
                    return files
            except (OSError, SoakFailure):
                pass  # a rename between looking and opening: look again
            time.sleep(0.01)
        raise SoakFailure("a stroke did not reach the disk within 20 s")

    def moment_fold(self, game, state, before):
        # The journal holds the pack's entry (a stroke or two, maybe a hint); then a pause folds it
        # into save.json, and the kill lands before, during or after that fold. The fold changes
        # nothing the files say: they must read exactly as before it.
        for _ in range(self.rng.randint(1, 2)):
            before = self.settled_stroke(game)
        game.send({"op": "pause"})
        time.sleep(self.rng.uniform(0, 0.03))

        def check(after):
            if after[0] != before[0]:
                raise SoakFailure("fold: the preferences changed from %r to %r" % (before[0], after[0]))
            for p in PACK_IDS:
                e0, e1 = entry_of(before[1], p), entry_of(after[1], p)
                if any(e0[k] != e1[k] for k in ("bytes", "hint1Count", "isHint2", "language")):
                    raise SoakFailure("fold: pack %d's entry is not what the journal held" % p)
        return check

    def moment_level_end(self, game, state, before):
        if self.rng.random() < 0.5:
            before = self.settled_stroke(game)  # the end folds a journal that holds this pack
        level = state["level"]
        used, taps = set(), []
        for i, letter in enumerate(level["word"]):
            if level["slots"][i]["filled"]:
                continue
            for k, tile in enumerate(level["pool"]):
                if k not in used and tile["active"] and tile["label"] == letter:
                    used.add(k)
                    taps.append(k)
                    break
        for k in taps[:-1]:
            game.ask({"op": "tap", "name": "letter:%d" % k})
        if taps:
            game.send({"op": "tap", "name": "letter:%d" % taps[-1]})
        game.send({"op": "step", "seconds": 3})
        time.sleep(self.rng.uniform(0, 0.02))
        key, ink = "pack%d" % self.pack, "eraser%d" % self.pack

        def check(after):
            p0, p1 = before[0], after[0]
            e1 = entry_of(after[1], self.pack)
            solved = p1.get(key, 0) - p0.get(key, 0)
            reward = p1.get("coins", 0) - p0.get("coins", 0)
            done = p1.get("complete", 0) - p0.get("complete", 0)
            if solved == 0:
                old = (reward, done, p1.get(ink), e1["bytes"], e1["hint1Count"], e1["isHint2"]) == \
                    (0, 0, p0.get(ink), entry_of(before[1], self.pack)["bytes"],
                     entry_of(before[1], self.pack)["hint1Count"], entry_of(before[1], self.pack)["isHint2"])
                if not old:
                    raise SoakFailure("level end: the pack key is old but other parts of the end landed")
            elif solved == 1:
                new = 1 <= reward <= 6 and done == 1 and ink not in p1 and e1["alpha"] is None and \
                    e1["hint1Count"] == 0 and e1["isHint2"] == 0
                if not new:
                    raise SoakFailure("level end: the pack key is new but reward %d, complete +%d, ink key %r, "
                                      "entry hints %d/%d, cover saved %s" %
                                      (reward, done, p1.get(ink), e1["hint1Count"], e1["isHint2"],
                                       e1["alpha"] is not None))
                self.figures["levels_solved"] += 1
            else:
                raise SoakFailure("level end: the pack key moved by %d" % solved)
        return check

    def moment_quit(self, game, state, before):
        for _ in range(self.rng.randint(1, 4)):
            if self.rng.random() < 0.5:
                points = [[round(self.rng.random(), 3), round(self.rng.random(), 3)] for _ in range(4)]
                game.ask({"op": "drag", "on": "cover", "points": points})
            else:
                game.ask({"op": "tap", "name": self.rng.choice(["hint1", "hint2"])})
        newest = game.ask({"op": "state"})["prefs"]
        game.send({"op": "quit"})
        wait = self.rng.uniform(0, 0.02)
        deadline = time.monotonic() + wait
        while time.monotonic() < deadline and game.proc.poll() is None:
            time.sleep(0.001)
        ended = game.proc.poll()

        def check(after):
            e0, e1 = entry_of(before[1], self.pack), entry_of(after[1], self.pack)
            key = "pack%d" % self.pack
            if after[0].get(key, 0) > before[0].get(key, 0):
                # The hints filled the word and the level ended: its end landed whole.
                if e1["alpha"] is not None or e1["hint1Count"] or e1["isHint2"] or \
                        "eraser%d" % self.pack in after[0]:
                    raise SoakFailure("quit: the level's end landed without its reset entry")
            else:
                spent = before[0].get("coins", 0) - after[0].get("coins", 0)
                held = 30 * (e1["hint1Count"] - e0["hint1Count"]) + 60 * (e1["isHint2"] - e0["isHint2"])
                if spent != held:
                    raise SoakFailure("quit: %d coins spent but %d coins' worth of hints held" % (spent, held))
            if ended is not None:
                if ended != 0:
                    raise SoakFailure("quit ended with status %d" % ended)
                want = {k: (f32(v) if isinstance(v, float) else v) for k, v in newest.items()}
                if after[0] != want:
                    raise SoakFailure("quit ended by itself but left %r, not the newest %r" % (after[0], want))
        return check

    def moment_stroke_end(self, game, state, before):
        points = [[round(self.rng.random(), 3), round(self.rng.random(), 3)] for _ in range(self.rng.randint(2, 8))]
        game.ask({"op": "drag", "on": "cover", "points": points})  # the stroke ends in its last frame
        after_drag = game.ask({"op": "state"})  # no frame runs from here on
        shown = f32(after_drag["level"]["ink"])
        settled = self.rng.random() < 0.4
        ink = "eraser%d" % self.pack
        if settled:
            # No frame runs while this waits: the stroke must reach the disk on its own.
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline:
                try:
                    if self.files()[0].get(ink, 1.0) == shown:
                        break
                except OSError:
                    pass  # a rename between looking and opening: look again
                time.sleep(0.02)
        else:
            time.sleep(self.rng.uniform(0, 0.01))

        def check(after):
            e0, e1 = entry_of(before[1], self.pack), entry_of(after[1], self.pack)
            i0, i1 = before[0].get(ink, 1.0), after[0].get(ink, 1.0)
            old = i1 == i0 and e1["alpha"] == e0["alpha"]
            new = i1 == shown
            if settled and not new:
                raise SoakFailure("stroke end: 20 s after the stroke, with no frame, the ink on disk is %r, "
                                  "not the stroke's %r (before the stroke %r, after it %r)" %
                                  (i1, shown, {k: state["level"].get(k) for k in ("level", "ink", "word")},
                                   {k: after_drag["level"].get(k) for k in ("level", "ink", "word")}))
            if not (old or new):
                raise SoakFailure("stroke end: ink %r is neither the old %r nor the new %r" % (i1, i0, shown))
            if new and i1 < i0 and e1["alpha"] == e0["alpha"]:
                raise SoakFailure("stroke end: the stroke's ink landed without its cover")
        return check

    def report(self):
        # -9: killed; anything else: that game had ended by itself before the kill.
        print("kill-soak: the games of that kill ended with status %s; the data folder holds:\n%s" %
              (", ".join(str(s) for s in self.statuses), folder_report(self.dir)))

    def run(self):
        started = time.monotonic()
        if self.args.table:
            # Coins enough for every hint the table buys.
            if read_prefs(self.prefs_path) is None:
                with open(self.prefs_path, "w") as f:
                    f.write("i\tcoins\t100000\n")
                self.barrier_prefs = read_prefs(self.prefs_path)
                self.history = [dict(self.barrier_prefs)]
            for n in range(self.args.table):
                self.statuses = []
                try:
                    self.table_life(n)
                except SoakFailure as e:
                    print("kill-soak: FAILED at table kill %d (%s): %s (data folder %s kept)" %
                          (n + 1, TABLE_MOMENTS[n % len(TABLE_MOMENTS)], e, self.dir))
                    self.report()
                    return 1
            moments = ", ".join("%d %s" % (self.figures.get("table_" + m, 0), m) for m in TABLE_MOMENTS)
            print("kill-soak: kill table: %s; every kill left the two files at one moment." % moments)
            self.barrier_prefs, self.barrier_save = self.files()
            self.history = [dict(self.barrier_prefs)]
            self.figures["kills"] = 0
        for n in range(self.args.kills):
            self.statuses = []
            try:
                self.life(n)
            except SoakFailure as e:
                print("kill-soak: FAILED at kill %d: %s (data folder %s kept)" % (n + 1, e, self.dir))
                self.report()
                return 1
        f = self.figures
        f["seconds"] = round(time.monotonic() - started, 1)
        if not self.args.kills:
            if not self.args.data_dir and not self.args.keep:
                shutil.rmtree(self.dir, ignore_errors=True)
            return 0
        print("kill-soak: %(kills)d kills (%(in_stroke)d during a stroke, %(after_reply)d after a reply, "
              "%(at_start)d during start-up), %(commands)d actions: %(strokes)d strokes, %(hints)d hint taps, "
              "%(levels_solved)d levels solved, %(barriers)d pause barriers; newest preferences survived "
              "%(newest_prefs_survived)d times; %(seconds)s s. Every check held." % f)
        if not self.args.data_dir and not self.args.keep:
            shutil.rmtree(self.dir, ignore_errors=True)
        return 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Kill soak of the headless game.")
    parser.add_argument("--kills", type=int, default=100)
    parser.add_argument("--table", type=int, default=0,
                        help="first, this many kills at the moments one step changes both files")
    parser.add_argument("--game", default=os.path.join(here, "..", "build", "scratchword"))
    parser.add_argument("--assets", default=None, help="asset folder (default: the game's own)")
    parser.add_argument("--data-dir", default=None, help="data folder (default: a fresh temporary one)")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--keep", action="store_true", help="keep the temporary data folder")
    args = parser.parse_args()
    if not os.access(args.game, os.X_OK):
        print("kill-soak: no game at %s (build it, or name it with --game)" % args.game)
        return 2
    if args.seed is None:
        args.seed = random.randrange(1 << 30)
    print("kill-soak: seed %d" % args.seed)
    return Soak(args).run()


if __name__ == "__main__":
    sys.exit(main())
