#!/usr/bin/env python3
"""The pack ids as the game itself has them: the save record's counts in src/state/SaveRecord.h
(ordinary packs 1..kSheetCount, premium packs kFirstPremiumId+1..kFirstPremiumId+kPremiumSheetCount),
read here so that the tools never keep a copy of their own.

    from packids import PACK_IDS, sheet_of   # [1, ..., 20, 101, ..., 110]; ('sheets', 0) for pack 1
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(os.path.dirname(os.path.dirname(HERE)), 'src', 'state', 'SaveRecord.h')


def read_counts(path=SOURCE):
    with open(path, encoding='utf-8') as f:
        text = f.read()
    found = {}
    for name in ('kSheetCount', 'kPremiumSheetCount', 'kFirstPremiumId'):
        m = re.search(r'static constexpr int ' + name + r' = (\d+);', text)
        if not m:
            raise SystemExit(f'packids: no {name} in {path}')
        found[name] = int(m.group(1))
    return found['kSheetCount'], found['kPremiumSheetCount'], found['kFirstPremiumId']


SHEETS, PREMIUM_SHEETS, FIRST_PREMIUM = read_counts()
PACK_IDS = list(range(1, SHEETS + 1)) + list(range(FIRST_PREMIUM + 1, FIRST_PREMIUM + PREMIUM_SHEETS + 1))


def sheet_of(pack):
    """The save file's array and index for a pack id."""
    return ('sheets', pack - 1) if pack < FIRST_PREMIUM else ('premiumSheets', pack - FIRST_PREMIUM - 1)
