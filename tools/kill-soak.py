#!/usr/bin/env python3
"""Kill soak: plays the headless game with random strokes, letters, hints and
level ends, kills it with SIGKILL at random moments, and checks after each
kill that nothing the game promised to keep was lost.

    tools/kill-soak.py [--kills N] [--game PATH] [--assets DIR] [--seed S]

Its parts are in tools/killsoak/: files (the data folder as the next start reads it), game (the
headless game on its script protocol), table (the kill table) and soak (the random soak).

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
import os
import random
import sys

from killsoak.soak import Soak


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
