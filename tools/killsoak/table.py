"""The kill table: kills aimed at the moments one step changes both files, each
checked to leave the step whole or not at all."""

import os
import time

from .files import (COVER, INK_TOLERANCE, PACK_IDS, PACKS, TABLE_MOMENTS, SoakFailure, committed_path, entry_of,
                    f32, png_alpha_any, read_prefs, read_record)
from .game import Game


class KillTable:
    """The table's moments and checks; mixed into the soak, whose state they share."""

    # ---- the two files against each other ----------------------------------------------------

    def pristine_alpha(self):
        if getattr(self, "_pristine", None) is None:
            assets = self.args.assets or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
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
