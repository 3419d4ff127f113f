#!/usr/bin/env python3
"""Synthesises the game's sound effects into assets/sounds/ as Ogg Opus (mono, 48 kHz, 48 kbit/s).

Every clip is short, starts and ends at silence (no clicks) and peaks well
below full scale so that nothing sounds harsh on a phone speaker. Noise uses
fixed seeds and the Ogg stream a fixed serial number, so a rebuild gives the
same files. Each clip is synthesised as 16-bit PCM into a temporary WAV and
compressed by opusenc (Debian's opus-tools): a seventh of the WAV's bytes.
Run: python3 tools/content/sounds.py
"""
import glob
import math
import os
import random
import struct
import subprocess
import tempfile
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, 'assets', 'sounds')
RATE = 48000  # Opus codes at 48 kHz: no resampling
BITRATE_KBPS = 48


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def tone(freq, seconds, decay=8.0, attack=0.004, harmonics=((1, 1.0),), glide=0.0):
    """A soft bell-like note: quick attack, exponential decay; glide bends the pitch (octaves)."""
    n = int(RATE * seconds)
    out = []
    phase = [0.0] * len(harmonics)
    for i in range(n):
        t = i / RATE
        f = freq * 2 ** (glide * t / seconds)
        env = min(1.0, t / attack) * math.exp(-decay * t)
        v = 0.0
        for k, (mult, amp) in enumerate(harmonics):
            phase[k] += 2 * math.pi * f * mult / RATE
            v += amp * math.sin(phase[k])
        out.append(v * env)
    return out


def noise(seconds, seed, low, high, attack=0.01, decay=20.0, wobble=0.0):
    """Band-limited noise: two one-pole filters make a band between `low` and `high` Hz."""
    rng = random.Random(seed)
    n = int(RATE * seconds)
    a_high = math.exp(-2 * math.pi * high / RATE)
    a_low = math.exp(-2 * math.pi * low / RATE)
    lp = hp_state = prev = 0.0
    out = []
    for i in range(n):
        t = i / RATE
        x = rng.uniform(-1, 1)
        lp = (1 - a_high) * x + a_high * lp          # removes hiss above `high`
        hp_state = a_low * (hp_state + lp - prev)    # removes rumble below `low`
        prev = lp
        env = min(1.0, t / attack) * math.exp(-decay * t)
        if wobble:  # the grain of a fingertip over foil
            env *= 0.65 + 0.35 * math.sin(2 * math.pi * wobble * t) ** 2
        out.append(hp_state * env)
    return out


def mix(*parts):
    """parts: (start seconds, samples, gain)."""
    length = max(int(start * RATE) + len(s) for start, s, _ in parts)
    out = [0.0] * length
    for start, samples, gain in parts:
        offset = int(start * RATE)
        for i, v in enumerate(samples):
            out[offset + i] += v * gain
    return out


def write(name, samples, peak=0.6):
    # Fade the last 5 ms so every clip ends exactly at zero.
    fade = min(len(samples), int(RATE * 0.005))
    for i in range(fade):
        samples[-1 - i] *= i / fade
    top = max(abs(v) for v in samples) or 1.0
    scale = peak / top
    data = b''.join(struct.pack('<h', int(round(v * scale * 32767))) for v in samples)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, name + '.wav')
        with wave.open(wav, 'wb') as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(data)
        subprocess.run(['opusenc', '--quiet', '--bitrate', str(BITRATE_KBPS), '--serial', '1',
                        wav, os.path.join(OUT, name + '.opus')], check=True)


BELL = ((1, 1.0), (2, 0.25), (3, 0.08))
SOFT = ((1, 1.0), (2, 0.12))


def main():
    os.makedirs(OUT, exist_ok=True)
    for old in glob.glob(os.path.join(OUT, '*.wav')):  # the format before Opus
        os.remove(old)
    # Letter tap: a tiny wooden tick.
    write('click', mix((0, tone(1400, 0.05, decay=90, attack=0.001, harmonics=SOFT), 1.0),
                           (0, noise(0.03, 1, 1500, 6000, attack=0.0005, decay=160), 0.5)), peak=0.5)
    # Menu button: a rounded "pop" that falls a little in pitch.
    write('button', tone(660, 0.09, decay=40, attack=0.002, harmonics=SOFT, glide=-0.4), peak=0.5)
    # Word solved: a bright rising arpeggio, C E G C, ending on a held chord.
    notes = [523.25, 659.25, 783.99, 1046.5]
    parts = [(i * 0.09, tone(f, 0.7 - i * 0.09, decay=5, harmonics=BELL), 0.8) for i, f in enumerate(notes)]
    parts.append((0.27, tone(1318.5, 0.43, decay=6, harmonics=SOFT), 0.3))
    write('win', mix(*parts), peak=0.6)
    # Wrong word: two low, soft notes stepping down; no buzz.
    write('error', mix((0, tone(311.1, 0.16, decay=14, harmonics=((1, 1.0), (3, 0.15))), 1.0),
                           (0.14, tone(233.1, 0.24, decay=10, harmonics=((1, 1.0), (3, 0.15))), 1.0)),
          peak=0.55)
    # Coin lands in the counter: the classic two-note ping.
    write('coin', mix((0, tone(987.8, 0.07, decay=25, harmonics=BELL), 0.9),
                          (0.06, tone(1318.5, 0.3, decay=11, harmonics=BELL), 1.0)), peak=0.5)
    # Coin appears: a short shimmer rising through an octave.
    write('coin_appear', mix((0, tone(880, 0.22, decay=9, harmonics=BELL, glide=1.0), 0.8),
                                 (0.03, tone(1320, 0.19, decay=12, harmonics=SOFT, glide=0.8), 0.35)),
          peak=0.45)
    # Scratching: three variants so repeated strokes do not sound looped.
    write('scratch1', noise(0.14, 11, 1800, 7000, attack=0.012, decay=14, wobble=38), peak=0.35)
    write('scratch2', noise(0.17, 12, 1400, 6000, attack=0.015, decay=11, wobble=31), peak=0.35)
    write('scratch3', noise(0.12, 13, 2200, 8000, attack=0.01, decay=17, wobble=45), peak=0.35)


if __name__ == '__main__':
    main()
