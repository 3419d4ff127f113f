#!/usr/bin/env python3
"""Draws one contact sheet per pack: every level picture with its eight words beneath, the pack's
tile picture first, so a reviewer sees a whole pack at a glance.

Run: python3 tools/content/sheets.py [PACK_ID ...] [--out DIR]
Writes DIR/pack-ID.png (default DIR: build/contact-sheets, which git ignores).
Needs rsvg-convert (librsvg2-bin) and the Noto Sans font (fonts-noto-core).
"""
import base64
import json
import os
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ASSETS = os.path.join(ROOT, 'assets')
from langs import LANGS  # noqa: E402  (the game's own table)
CELL = 220      # picture edge on the sheet
COLS = 6
TEXT_H = 8 * 17 + 12


def data_uri(path):
    with open(path, 'rb') as f:
        return 'data:image/png;base64,' + base64.b64encode(f.read()).decode('ascii')


def cell_svg(x, y, picture, caption, lines, note=''):
    out = [f'<rect x="{x}" y="{y}" width="{CELL}" height="{CELL + TEXT_H}" rx="10" fill="#ffffff"/>',
           f'<image x="{x + 10}" y="{y + 10}" width="{CELL - 20}" height="{CELL - 20}" href="{data_uri(picture)}"/>',
           f'<text x="{x + 12}" y="{y + 26}" font-size="15" font-weight="bold" fill="#333">{escape(caption)}</text>']
    if note:
        out.append(f'<text x="{x + CELL - 12}" y="{y + 26}" font-size="13" text-anchor="end" '
                   f'fill="#a33">{escape(note)}</text>')
    for i, (lang, word) in enumerate(lines):
        ty = y + CELL + 6 + i * 17
        out.append(f'<text x="{x + 12}" y="{ty}" font-size="12" fill="#888">{lang}</text>'
                   f'<text x="{x + 36}" y="{ty}" font-size="15" font-weight="bold" fill="#222">{escape(word)}</text>')
    return ''.join(out)


def sheet(title, cells, out):
    rows = (len(cells) + COLS - 1) // COLS
    width = COLS * (CELL + 12) + 12
    height = 48 + rows * (CELL + TEXT_H + 12)
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'font-family="Noto Sans"><rect width="{width}" height="{height}" fill="#d9dde6"/>'
             f'<text x="14" y="32" font-size="22" font-weight="bold" fill="#222">{escape(title)}</text>']
    for n, cell in enumerate(cells):
        x = 12 + (n % COLS) * (CELL + 12)
        y = 48 + (n // COLS) * (CELL + TEXT_H + 12)
        parts.append(cell_svg(x, y, *cell))
    parts.append('</svg>')
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, 'sheet.svg')
        with open(src, 'w', encoding='utf-8') as f:
            f.write(''.join(parts))
        subprocess.run(['rsvg-convert', '-o', out, src], check=True)


def pack_cells(pack):
    with open(os.path.join(ASSETS, pack['words']), encoding='utf-8') as f:
        lines = f.read().split('\n')
    cells = [(os.path.join(ASSETS, pack['image']), 'tile', [], '')]
    difficulty = pack.get('difficulty') or []
    for n, picture in enumerate(pack['pictures']):
        words = lines[n].split('/') if n < len(lines) else []
        note = f'd {difficulty[n]}' if n < len(difficulty) else ''
        cells.append((os.path.join(ASSETS, picture), f'level {n + 1}', list(zip(LANGS, words)), note))
    return cells


def main():
    args = sys.argv[1:]
    out_dir = os.path.join(ROOT, 'build', 'contact-sheets')
    if '--out' in args:
        i = args.index('--out')
        out_dir = os.path.abspath(args[i + 1])
        del args[i:i + 2]
    only = {int(a) for a in args}
    with open(os.path.join(ASSETS, 'packs.json'), encoding='utf-8') as f:
        packs = json.load(f)
    for pack in packs:
        if only and pack['id'] not in only:
            continue
        title = f'pack {pack["id"]}: {pack.get("theme", "")}' + (' (premium)' if pack['premium'] else '') + \
                f', opens at {pack["minCompleteLevels"]}'
        out = os.path.join(out_dir, f'pack-{pack["id"]}.png')
        sheet(title, pack_cells(pack), out)
        print(out)


if __name__ == '__main__':
    main()
