"""The headless game driven through its script protocol, one JSON line a command."""

import json
import os
import select
import signal
import subprocess
import time

from .files import REPLY_TIMEOUT, SoakFailure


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
