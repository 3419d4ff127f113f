#!/usr/bin/env python3
"""Writes the scratch cover (assets/cover.png) and the brush mask (assets/brush.png).

Only the standard library: pixels are computed here and stored with zlib.
The noise uses a fixed seed so that a rebuild gives the same files.
Run: python3 tools/content/textures.py
"""
import math
import os
import random
import shutil
import struct
import subprocess
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASSETS = os.path.join(ROOT, 'assets')
COVER_SIZE = 512
BRUSH_SIZE = 64


def write_png(path, width, height, channels, rows):
    """rows: one bytes object per row, `channels` bytes per pixel (3 = RGB, 4 = RGBA)."""
    color_type = {3: 2, 4: 6}[channels]
    raw = b''.join(b'\x00' + row for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    header = struct.pack('>IIBBBBB', width, height, 8, color_type, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header)
                + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def sparkle(x, y, cx, cy, size):
    """Brightness of a four-point star centred on (cx, cy), 0 outside."""
    dx, dy = abs(x - cx), abs(y - cy)
    if dx > size or dy > size:
        return 0.0
    arm = max(0.0, 1 - (dx / size)) * max(0.0, 1 - dy * 6 / size) \
        + max(0.0, 1 - (dy / size)) * max(0.0, 1 - dx * 6 / size)
    return min(1.0, arm)


def cover():
    rng = random.Random(20240611)
    size = COVER_SIZE
    # Sparkles sit on a loose grid so the motif reads as a pattern, not as dirt.
    stars = []
    step = 96
    for gy in range(0, size + step, step):
        for gx in range(0, size + step, step):
            ox = (gy // step % 2) * step / 2
            stars.append((gx + ox + rng.uniform(-10, 10), gy + rng.uniform(-10, 10), rng.uniform(7, 12)))
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            # Brushed-metal sheen: a slow diagonal wave of light.
            t = (x + y) / (2 * size)
            sheen = 0.5 + 0.5 * math.cos(t * math.pi * 2.2 - 0.6)
            base = 172 + 40 * sheen
            # Fine diagonal hatching, every 12 px, one pixel lighter.
            if (x - y) % 12 == 0:
                base += 7
            elif (x - y) % 12 == 1:
                base += 3
            glint = 0.0
            for cx, cy, s in stars:
                if abs(x - cx) <= s and abs(y - cy) <= s:
                    glint = max(glint, sparkle(x, y, cx, cy, s))
            base += glint * 34
            base += rng.uniform(-5, 5)
            v = max(0, min(255, int(base)))
            # A faint cool tint keeps the foil from looking like plain grey.
            row += bytes((max(0, v - 4), max(0, v - 1), min(255, v + 5)))
        rows.append(bytes(row))
    path = os.path.join(ASSETS, 'cover.png')
    write_png(path, size, size, 3, rows)
    # The noise makes the lossless file large; quantising it costs nothing visible.
    if shutil.which('pngquant'):
        subprocess.run(['pngquant', '--quality', '70-95', '--speed', '1', '--strip',
                        '--force', '--output', path, path])


def brush():
    size = BRUSH_SIZE
    radius = size / 2
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            r = math.hypot(x + 0.5 - radius, y + 0.5 - radius) / radius
            # Smooth fall-off: alpha 1 in the middle, 0 with a flat tangent at the rim.
            a = (1 - r * r) ** 2 if r < 1 else 0.0
            row += bytes((255, 255, 255, int(round(a * 255))))
        rows.append(bytes(row))
    write_png(os.path.join(ASSETS, 'brush.png'), size, size, 4, rows)


if __name__ == '__main__':
    os.makedirs(ASSETS, exist_ok=True)
    cover()
    brush()
