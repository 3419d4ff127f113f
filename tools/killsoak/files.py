"""The data folder as the next start reads it: the preferences, save.json with the
pack journals applied, and the covers' PNGs checked chunk by chunk."""

import base64
import binascii
import json
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "content"))
import packids  # noqa: E402  (the game's pack ids, read from its own source)

COVER = 512
PACKS = (1, 2)  # open on a first start
REPLY_TIMEOUT = 60.0
TABLE_MOMENTS = ("hint", "level_end", "quit", "stroke_end", "fold")
# Rounding of the cover's alpha bytes, dab after dab, against the ink kept as a float.
INK_TOLERANCE = 0.01


class SoakFailure(Exception):
    pass


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


# ---- the two files --------------------------------------------------------------------------

def unescape(s):
    out, i = [], 0
    while i < len(s):
        if s[i] == "\\" and i + 1 < len(s):
            out.append({"t": "\t", "n": "\n", "\\": "\\"}.get(s[i + 1], s[i + 1]))
            i += 2
        else:
            out.append(s[i])
            i += 1
    return "".join(out)


def read_prefs(path):
    """The preferences file as {key: value}; None when absent. Raises on any damaged line."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    if text and not text.endswith("\n"):
        raise SoakFailure("prefs.txt: last line cut short")
    prefs = {}
    for n, line in enumerate(text.split("\n")[:-1], 1):
        parts = line.split("\t", 2)
        if len(parts) != 3 or parts[0] not in ("i", "f", "s"):
            raise SoakFailure("prefs.txt line %d damaged: %r" % (n, line))
        kind, key, value = parts
        try:
            prefs[key] = int(value) if kind == "i" else f32(float(value)) if kind == "f" else unescape(value)
        except ValueError:
            raise SoakFailure("prefs.txt line %d: bad value %r" % (n, line))
    return prefs


def png_alpha_sum(data):
    """Checks a saved cover PNG completely and returns the sum of its alpha channel."""
    data = bytes(data)
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SoakFailure("saved cover: no PNG signature")
    pos, idat, header, ended = 8, [], None, False
    while pos < len(data):
        if pos + 8 > len(data):
            raise SoakFailure("saved cover: chunk cut short")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc) != 4 or struct.unpack(">I", crc)[0] != zlib.crc32(kind + body):
            raise SoakFailure("saved cover: chunk %r damaged" % kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            ended = True
            break
        pos += 12 + length
    if not ended or header is None:
        raise SoakFailure("saved cover: no IHDR or IEND")
    w, h, depth, colour, _, _, interlace = header
    if (w, h, depth, colour, interlace) != (COVER, COVER, 8, 6, 0):
        raise SoakFailure("saved cover: header %r, not %d x %d RGBA8" % (header, COVER, COVER))
    raw = zlib.decompress(b"".join(idat))
    stride = 1 + w * 4
    if len(raw) != stride * h:
        raise SoakFailure("saved cover: %d bytes inflated, not %d" % (len(raw), stride * h))
    # Filters work byte by byte at a distance of one pixel, so the alpha bytes
    # unfilter on their own.
    total, prev = 0, [0] * w
    for y in range(h):
        ftype = raw[y * stride]
        row = raw[y * stride + 4:(y + 1) * stride:4]
        cur = [0] * w
        left = 0
        for x in range(w):
            up = prev[x]
            v = row[x]
            if ftype == 1:
                v += left
            elif ftype == 2:
                v += up
            elif ftype == 3:
                v += (left + up) >> 1
            elif ftype == 4:
                ul = prev[x - 1] if x else 0
                p = left + up - ul
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - ul)
                v += left if pa <= pb and pa <= pc else up if pb <= pc else ul
            elif ftype != 0:
                raise SoakFailure("saved cover: filter %d" % ftype)
            v &= 255
            cur[x] = v
            left = v
        total += sum(cur)
        prev = cur
    return total


def png_alpha_any(data):
    """Sum of the alpha channel of any 8-bit-or-less non-interlaced PNG (the shipped cover is a palette)."""
    data = bytes(data)
    pos, idat, header, palette_alpha = 8, [], None, None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"tRNS":
            palette_alpha = body
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    w, h, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bits = depth * channels
    stride = (w * bits + 7) // 8
    bpp = max(1, bits // 8)
    raw = zlib.decompress(b"".join(idat))
    prev = bytearray(stride)
    total = 0
    for y in range(h):
        ftype = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = prev[i]
            ul = prev[i - bpp] if i >= bpp else 0
            if ftype == 1:
                line[i] = (line[i] + left) & 255
            elif ftype == 2:
                line[i] = (line[i] + up) & 255
            elif ftype == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 255
            elif ftype == 4:
                p = left + up - ul
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - ul)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else ul)) & 255
        prev = line
        for x in range(w):
            if colour == 3:
                bit = x * depth
                index = (line[bit // 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1)
                total += palette_alpha[index] if palette_alpha and index < len(palette_alpha) else 255
            elif colour in (4, 6):
                total += line[x * bpp + bpp - 1]
            else:
                total += 255
    return total


def read_save(path):
    """save.json checked; None when absent."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        text = f.read()
    try:
        record = json.loads(text)
    except ValueError as e:
        raise SoakFailure("save.json does not parse: %s" % e)
    if json.dumps(record, separators=(",", ":")).encode() != text:
        raise SoakFailure("save.json is not the compact form")
    if list(record) != ["sheets", "premiumSheets"] or len(record["sheets"]) != 20 or \
            len(record["premiumSheets"]) != 10:
        raise SoakFailure("save.json: not 20 and 10 entries")
    for e in record["sheets"] + record["premiumSheets"]:
        if list(e) != ["bytes", "hint1Count", "isHint2", "language"]:
            raise SoakFailure("save.json: entry members %r" % list(e))
        if not all(isinstance(b, int) and 0 <= b <= 255 for b in e["bytes"]):
            raise SoakFailure("save.json: a byte outside 0..255")
        e["alpha"] = png_alpha_sum(e["bytes"]) if len(e["bytes"]) >= 16 else None
    return record


def committed_path(folder, name):
    """The file as the next start reads it: a complete commit record ("store.commit", ending with
    "end") is rolled forward at start, so its ".next" files count; anything else is rolled back."""
    record = os.path.join(folder, "store.commit")
    path = os.path.join(folder, name)
    if os.path.exists(record):
        with open(record, "rb") as f:
            lines = f.read().decode("utf-8", "replace").split("\n")
        if lines[:1] == ["commit"] and lines[-2:] == ["end", ""] and name in lines[1:-2] and \
                os.path.exists(path + ".next"):
            return path + ".next"
    return path


PACK_IDS = packids.PACK_IDS


def read_journal(path, pack):
    """One pack's journal file (save.pack<ID>.journal): None when absent or empty, else the entry it
    holds, checked as strictly as save.json."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        text = f.read()
    if not text:
        return None
    lines = text.split(b"\n")
    if len(lines) != 5 or lines[0] != b"sheet %d" % pack or lines[3] != b"end" or lines[4] != b"":
        raise SoakFailure("journal of pack %d damaged: %r" % (pack, text[:80]))
    try:
        h1, h2, lang, count = (int(v) for v in lines[1].split(b" "))
        data = base64.b64decode(lines[2], validate=True)
    except (ValueError, binascii.Error):
        raise SoakFailure("journal of pack %d: bad fields %r" % (pack, lines[1]))
    if len(data) != count:
        raise SoakFailure("journal of pack %d: %d bytes, not %d" % (pack, len(data), count))
    e = {"bytes": list(data), "hint1Count": h1, "isHint2": h2, "language": lang}
    e["alpha"] = png_alpha_sum(data) if len(data) >= 16 else None
    return e


def journal_name(pack):
    return "save.pack%d.journal" % pack


def read_record(folder, resting=False):
    """The save record as the next start reads it: save.json with the journal a kill left behind
    applied (each file as the commit record makes it). resting: a pause has folded the journal, so
    every journal file must be empty and save.json alone the record."""
    save = read_save(committed_path(folder, "save.json"))
    for pack in PACK_IDS:
        e = read_journal(committed_path(folder, journal_name(pack)), pack)
        if e is None:
            continue
        if resting:
            raise SoakFailure("after a pause the journal of pack %d is not folded" % pack)
        if save is None:
            save = {"sheets": [dict(FRESH) for _ in range(packids.SHEETS)],
                    "premiumSheets": [dict(FRESH) for _ in range(packids.PREMIUM_SHEETS)]}
        array, index = packids.sheet_of(pack)
        save[array][index] = e
    return save


FRESH = {"bytes": [0], "hint1Count": 0, "isHint2": 0, "language": 0, "alpha": None}


def folder_report(folder):
    """Every entry of the data folder with its size and first bytes, and the commit record whole: a
    failed check then shows the state it saw."""
    lines = []
    try:
        names = sorted(os.listdir(folder))
    except OSError as e:
        return "  cannot list %s: %s" % (folder, e)
    if not names:
        lines.append("  (empty)")
    for name in names:
        path = os.path.join(folder, name)
        try:
            size = os.lstat(path).st_size
            with open(path, "rb") as f:
                head = f.read(None if name == "store.commit" else 120)
        except OSError as e:
            lines.append("  %s: %s" % (name, e))
            continue
        lines.append("  %s: %d bytes: %r" % (name, size, head))
    return "\n".join(lines)


def entry_of(save, pack):
    if save is None:
        return {"bytes": [0], "hint1Count": 0, "isHint2": 0, "language": 0, "alpha": None}
    array, index = packids.sheet_of(pack)
    return save[array][index]
