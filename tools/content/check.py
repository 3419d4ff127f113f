#!/usr/bin/env python3
"""Checks the built assets against the game's limits before they are committed.

Every word-list line has eight parts of 3..10 UTF-16 units in NFC, upper-case
letters that its language's alphabet line holds; words are distinct per
language over the whole game; every pack has one 512x512 picture per line;
lang.json has eight texts in every list.
Run: python3 tools/content/check.py   (exit status 1 on any problem)
"""
import json
import os
import struct
import sys
import unicodedata

from langs import LANGS

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASSETS = os.path.join(ROOT, 'assets')
LANG_FIELDS = ('menuText packNames premiumPackNames settingsText settingsSoundsOn settingsSoundsOff '
               'settingsLanguage settingsRateApp settingsVkGroup language buycoinsText '
               'buycoinsDescriptionText continueText yesText noText hintText hintDescription1Text '
               'hintDescription2Text unlockDescription endPackText endPackDescription endPackBonus '
               'dailyBonusText dailyBonusDescription networkStat1 networkStat2 networkStat3 '
               'networkStat4 networkStat5 networkStat6').split()
problems = []


def png_size(path):
    with open(path, 'rb') as f:
        head = f.read(24)
    if head[:8] != b'\x89PNG\r\n\x1a\n':
        return None
    return struct.unpack('>II', head[16:24])


def main():
    with open(os.path.join(ASSETS, 'alphabet.txt'), encoding='utf-8') as f:
        alphabet = [set(line.split('/')[0].split(' ')) for line in f.read().split('\n')[:8]]
    if len(alphabet[0]) != 33:
        problems.append('Russian alphabet line must hold 33 letters')
    with open(os.path.join(ASSETS, 'packs.json'), encoding='utf-8') as f:
        packs = json.load(f)
    seen = [set() for _ in LANGS]
    ids = {p['id'] for p in packs}
    if not set(range(1, 13)) <= ids or not {101, 102, 103} <= ids:
        problems.append('packs 1..12 and 101..103 are required')
    for pack in packs:
        with open(os.path.join(ASSETS, pack['words']), encoding='utf-8') as f:
            text = f.read()
        lines = text[:-1].split('\n') if text.endswith('\n') else text.split('\n')
        if len(lines) != len(pack['pictures']):
            problems.append(f'pack {pack["id"]}: {len(lines)} lines, {len(pack["pictures"])} pictures')
        for n, line in enumerate(lines, 1):
            parts = line.split('/')
            if len(parts) != 8:
                problems.append(f'pack {pack["id"]} line {n}: {len(parts)} parts')
                continue
            for g, word in enumerate(parts):
                units = len(word.encode('utf-16-le')) // 2
                if not 3 <= units <= 10 or word != unicodedata.normalize('NFC', word) \
                        or word != word.upper() or not word.isalpha():
                    problems.append(f'pack {pack["id"]} line {n}: bad word {word!r}')
                if not set(word) <= alphabet[g]:
                    problems.append(f'pack {pack["id"]} line {n}: {word} has letters outside alphabet {g}')
                if word in seen[g]:
                    problems.append(f'word {word} (language {g}) used twice')
                seen[g].add(word)
        for picture in pack['pictures'] + [pack['image']]:
            path = os.path.join(ASSETS, picture)
            size = png_size(path) if os.path.exists(path) else None
            if size is None:
                problems.append(f'{picture}: missing or not a PNG')
            elif picture != pack['image'] and size != (512, 512):
                problems.append(f'{picture}: {size}, wants 512x512')
    with open(os.path.join(ASSETS, 'lang.json'), encoding='utf-8') as f:
        lang = json.load(f)
    for field in LANG_FIELDS:
        texts = lang.get(field)
        if not isinstance(texts, list) or len(texts) != 8 or not all(isinstance(t, str) and t for t in texts):
            problems.append(f'lang.json {field}: needs 8 texts')
    for name, size in (('cover.png', (512, 512)), ('brush.png', (64, 64))):
        if png_size(os.path.join(ASSETS, name)) != size:
            problems.append(f'{name}: wants {size}')
    for i in range(len(LANGS)):
        if png_size(os.path.join(ASSETS, 'flags', f'{i}.png')) != (128, 128):
            problems.append(f'flags/{i}.png: wants 128x128')
    for line in problems:
        print(line)
    print(f'{len(packs)} packs checked, {len(problems)} problems')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
