"""The random soak: random strokes, letters, hints and level ends, a SIGKILL at a
random moment, and the checks that nothing finished was lost."""

import os
import random
import shutil
import tempfile
import time

from .files import (PACKS, TABLE_MOMENTS, SoakFailure, committed_path, entry_of, f32, folder_report, packids,
                    read_prefs, read_record)
from .game import Game
from .table import KillTable


def paid_at_start(prefs):
    """The preferences as a start leaves them: a pack bonus owed (the game was killed at the win
    panel) is paid, 30 coins each, and its key cleared."""
    owed = [k for k in prefs if k.startswith("bonus") and k[5:].isdigit()]
    paid = {k: v for k, v in prefs.items() if k not in owed}
    if owed and "coins" in paid:
        paid["coins"] = min(paid["coins"] + 30 * len(owed), 2 ** 31 - 1)
    return paid


class Soak(KillTable):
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
        expected = paid_at_start(on_disk)
        for key, value in on_disk.items():
            if key not in expected:
                if key in shown:
                    raise SoakFailure("restart: the owed bonus %s was not paid" % key)
                continue
            if shown.get(key) != expected[key]:
                raise SoakFailure("restart: key %s is %r in the file but %r in the game" %
                                  (key, expected[key], shown.get(key)))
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
        if self.unobserved_start:
            # A start pays an owed bonus before any command, in one commit.
            self.history.append(paid_at_start(self.barrier_prefs))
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
