#!/usr/bin/env python3
"""The game's languages as the game itself has them: its table of device languages in
src/state/LangSystem.cpp (primary subtag -> language index), read here so that the content tools and
the browser page never keep a copy of their own.

    from langs import LANGS, DEVICE_LANGUAGES   # ['ru', 'en', ...] by index; {'uk': 0, ...}
    python3 tools/content/langs.py --json       # {"languages": [...], "device": {...}} for the page
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(os.path.dirname(os.path.dirname(HERE)), 'src', 'state', 'LangSystem.cpp')

_TABLE = re.compile(r'std::array<std::pair<const char\*, int>, (\d+)> kDeviceLanguages\{\{(.*?)\}\};', re.S)
_ROW = re.compile(r'\{"([a-z]{2,3})", (\d+)\}')


def read_table(path=SOURCE):
    """(languages by index, device subtag -> index); fails loudly when the table is not as expected."""
    with open(path, encoding='utf-8') as f:
        found = _TABLE.search(f.read())
    if not found:
        raise SystemExit(f'langs: no kDeviceLanguages table in {path}')
    rows = _ROW.findall(found.group(2))
    if len(rows) != int(found.group(1)):
        raise SystemExit(f'langs: kDeviceLanguages declares {found.group(1)} rows, {len(rows)} read')
    device = {code: int(index) for code, index in rows}
    count = max(device.values()) + 1
    # Each language's own code is the first subtag that names it.
    languages = [next((c for c, i in rows if int(i) == n), None) for n in range(count)]
    if None in languages:
        raise SystemExit('langs: a language index without a device language: ' + str(languages))
    return languages, device


LANGS, DEVICE_LANGUAGES = read_table()

if __name__ == '__main__':
    if sys.argv[1:] != ['--json']:
        raise SystemExit('usage: langs.py --json')
    print(json.dumps({'languages': LANGS, 'device': DEVICE_LANGUAGES}))
