#!/usr/bin/env python3
"""Writes the hand-made seed inputs of every fuzz target into fuzz/corpus/<target>/.

Run from anywhere; it reads the shipped assets for realistic seeds. Inputs the
fuzzers found later (regressions, minimised crashes) sit beside these and are
kept as they are: this script only (re)writes files named seed-*.
"""
import json
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
ASSETS = os.path.join(ROOT, "assets")


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def read(rel):
    with open(os.path.join(ASSETS, rel), "rb") as f:
        return f.read()


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(w, h, colour_type, depth, rows, palette=None, level=1, crc_ok=True, cut=None):
    raw = b"".join(b"\x01" + r for r in rows)  # SUB filter on every row
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour_type, 0, 0, 0))
    if palette:
        out += chunk(b"PLTE", palette)
    idat = chunk(b"IDAT", zlib.compress(raw, level))
    if not crc_ok:
        idat = idat[:-4] + b"\0\0\0\0"
    out += idat + chunk(b"IEND", b"")
    return out[:cut] if cut else out


def cover_rows(w, h, bpp):
    rows = []
    for y in range(h):
        # an already SUB-filtered row: a ramp, with a cleared band in the middle
        row = bytearray(w * bpp)
        for x in range(0, w * bpp, bpp):
            row[x] = 1 if x else 200
        if bpp == 4 and h // 3 < y < h // 2:
            row[3] = 0
            for x in range(7, w * bpp, 4):
                row[x] = 0
        rows.append(bytes(row))
    return rows


def entry(b=(0,), h1=0, h2=0, lang=0):
    return {"bytes": list(b), "hint1Count": h1, "isHint2": h2, "language": lang}


def compact(o):
    return json.dumps(o, separators=(",", ":"))


def main():
    # save.json
    fresh = {"sheets": [entry() for _ in range(20)], "premiumSheets": [entry() for _ in range(10)]}
    put("save_json", "fresh", compact(fresh))
    cover = png(512, 512, 6, 8, cover_rows(512, 512, 4))
    played = json.loads(compact(fresh))
    played["sheets"][0] = entry(cover, 2, 0, 1)
    played["premiumSheets"][2] = entry(read("cover.png")[:400], 0, 1, 3)
    text = compact(played)
    put("save_json", "played", text)
    put("save_json", "cut-short", text[: len(text) // 2])
    put("save_json", "spaced-reordered", json.dumps({"premiumSheets": [entry()], "x": [1, {"y": None}],
                                                    "sheets": [{"language": 2, "bytes": [255, 0], "isHint2": 1}]},
                                                   indent=2))
    put("save_json", "short-arrays", compact({"sheets": [entry()], "premiumSheets": []}))
    put("save_json", "byte-256", compact({"sheets": [entry((1, 256))], "premiumSheets": []}))
    put("save_json", "big-int", '{"sheets":[{"bytes":[0],"hint1Count":4294967296}]}')
    put("save_json", "float", '{"sheets":[{"bytes":[0.5],"hint1Count":1e3}]}')
    put("save_json", "wrong-types", '{"sheets":{"bytes":"AAA"},"premiumSheets":[null,true,"x"]}')
    put("save_json", "deep", "[" * 5000)
    put("save_json", "escapes", '{"sheets\\u0000":[],"\\ud800":1,"premiumSheets":[{"bytes":[-0,1E2]}]}')

    # prefs.txt
    prefs = ("i\tcoins\t30\ni\tcomplete\t4\ni\tpack1\t4\nf\teraser1\t0.75\ni\tlanguage\t1\ni\tsounds\t1\n"
             "s\tdcoins\t2026-12-23 00:00:00\n")
    put("prefs", "game", prefs)
    put("prefs", "escapes", "s\tname\ttab\\there\\nnew line \\\\ back\ns\tt\\tkey\tx\n")
    put("prefs", "damaged", "i\tcoins\t3x\nf\teraser1\tnan\ni\tcomplete\n\tpack1\t2\nq\tk\tv\ni\tbig\t99999999999\n"
                            "f\tinf\t1e999\ns\tcut\tabc\\")
    put("prefs", "cut-short", prefs[:37])
    put("prefs", "crlf", prefs.replace("\n", "\r\n"))

    # lang.json
    lang = read("lang.json")
    put("lang", "shipped", lang)
    put("lang", "cut-short", lang[: len(lang) // 3])
    put("lang", "short-lists", '{"menuText":["a","b"],"packNames":[],"yesText":[1,null,"x"]}')
    put("lang", "not-object", '["menuText"]')

    # statistics reply
    for name, body in [("full", '{"percent":47.5,"people":12}'), ("people-only", '{"people":3}'),
                       ("html", "<html><body>502 Bad Gateway</body></html>"), ("array", "[1,2]"),
                       ("wrong-type", '{"percent":"47","people":1.5}'), ("huge", '{"percent":1e400,"people":1e20}'),
                       ("big-people", '{"people":18446744073709551615}'), ("negative", '{"percent":-5,"people":-7}'),
                       ("nulls", '{"percent":null,"people":null}'), ("max", '{"people":1999999999,"percent":3.4e38}')]:
        put("netparam", name, body)

    # saved cover PNGs
    put("png", "cover-rgba", cover)
    put("png", "shipped-cover", read("cover.png"))
    put("png", "gray", png(512, 512, 0, 8, [bytes(512)] * 512))
    put("png", "rgb16", png(512, 512, 2, 16, [bytes(512 * 6)] * 512))
    put("png", "palette", png(512, 512, 3, 8, [bytes(512)] * 512, palette=b"\xff\0\0\0\xff\0"))
    put("png", "small", png(16, 16, 6, 8, cover_rows(16, 16, 4)))
    put("png", "lies-huge", png(100000, 100000, 6, 8, [bytes(8)] * 2))
    put("png", "bad-crc", png(512, 512, 6, 8, cover_rows(512, 512, 4), crc_ok=False))
    put("png", "cut-short", cover[: len(cover) // 2])

    # pack catalogue, word list, alphabet list, language file (NUL separated)
    words = read("packs/1/words.txt")
    alphabet = read("alphabet.txt")
    cat = [{"id": 1, "premium": False, "minCompleteLevels": 0, "words": "words.txt",
            "pictures": ["p.png"] * 3, "image": "p.png", "theme": "farm"},
           {"id": 101, "premium": True, "minCompleteLevels": 5, "words": "words.txt", "pictures": ["p.png"]}]
    put("catalogue", "shipped", b"\0".join([json.dumps(cat).encode(), words, alphabet, lang]))
    put("catalogue", "real-catalogue", b"\0".join([read("packs.json"), words, alphabet]))
    hostile = [{"id": 1, "words": "../words.txt", "pictures": ["/etc/passwd", "a/../../b", "", "p.png"],
                "image": "..\\x"}, {"id": 2147483647, "words": "words.txt", "pictures": [1, None]}, 7, None,
               {"id": 1, "minCompleteLevels": -1, "premium": "yes", "words": "./words.txt", "pictures": ["p.png"]}]
    put("catalogue", "hostile-paths", b"\0".join([json.dumps(hostile).encode(), b"A/B\nC", b"A B\n\n", b"{}"]))
    put("catalogue", "odd-words", b"\0".join([json.dumps(cat).encode(),
                                              "ÀÉÎ/\xf0\x9f\x98\x80/ABCDEFGHIJKLMNOPQ/\x01/A//\n\xff\xfe\n".encode("latin-1"),
                                              b"A B  C /x\n\n\n", b"[]"]))

    # level controller: language, level, alphabet list, word list, taps
    taps = bytes([0, 4, 8, 12, 3, 1, 3, 3, 2, 3, 0, 3, 3, 3])
    put("level_words", "english", b"\x01\x00" + alphabet + b"\0" + words + b"\0" + taps)
    put("level_words", "russian-level-2", b"\x00\x02" + alphabet + b"\0" + words + b"\0" + taps)
    put("level_words", "long-word", b"\x01\x00A B C\0" + b"ABCDEFGHIJKLMNOP/ABCDEFGHIJKLMNOP\0" + bytes(range(0, 256, 4)))
    put("level_words", "too-long", b"\x01\x00A B C\0x/ABCDEFGHIJKLMNOPQ\0")
    put("level_words", "astral", b"\x01\x00A B\0x/A\xf0\x9f\x98\x80B\0")
    put("level_words", "no-alphabet", b"\x05\x00\0a/b/c/d/e/f/g/h\0")
    put("level_words", "bad-level", b"\x01\xffA\0x/A\0")
    put("level_words", "empty-alphabet-entries", b"\x01\x00 \n  /x\0x/AB\0\x00\x03\x04\x03")
    put("level_words", "control", b"\x01\x00A\0x/A\tB\0")

    # server form bodies
    for name, body in [("fetch", "pack=101&level=3"), ("report", "pack=101&level=3&percent=47"),
                       ("missing", "pack=1"), ("negative", "pack=-1&level=1"), ("percent-101", "pack=1&level=1&percent=101"),
                       ("junk", "pack=1&level=3abc"), ("escaped", "pa%63k=1&level=%32&percent=+5"),
                       ("sql", "pack=1;DROP TABLE levels;--&level=1"), ("duplicate", "pack=1&pack=2&level=1"),
                       ("overflow", "pack=2147483648&level=1"), ("max", "pack=2147483647&level=2147483647&percent=100"),
                       ("empty", ""), ("broken-escape", "pack=%3&level=1"), ("extra", "pack=1&level=1&x=2")]:
        put("form", name, body)

    # server requests: a flag byte (bit 0 tight limits, bit 1 a web folder), then the stream
    def post(path, body, extra=""):
        return ("POST %s HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n%s"
                "Content-Length: %d\r\n\r\n%s" % (path, extra, len(body), body))
    fetch = post("/pictures/get_params.php", "pack=101&level=3")
    report = post("/pictures/set_params.php", "pack=101&level=3&percent=47")
    put("request", "fetch", "\x00" + fetch)
    put("request", "report", "\x00" + report)
    put("request", "pipelined", "\x00" + fetch + report + fetch)
    put("request", "bad-form", "\x00" + post("/pictures/set_params.php", "pack=1&level=1&percent=101"))
    put("request", "big-body", "\x01" + post("/pictures/set_params.php", "pack=1&level=1&percent=1" + "0" * 40))
    put("request", "continue", "\x00" + post("/pictures/get_params.php", "pack=1&level=1", "Expect: 100-continue\r\n"))
    put("request", "chunked", "\x00POST /pictures/get_params.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
    put("request", "get-page", "\x02GET /index.html HTTP/1.1\r\nHost: x\r\n\r\nHEAD / HTTP/1.0\r\n\r\n")
    put("request", "traversal", "\x02GET /../secret.txt HTTP/1.1\r\nHost: x\r\n\r\nGET /link.txt HTTP/1.1\r\nHost: x\r\n\r\n"
                                "GET /%2e%2e/secret.txt HTTP/1.1\r\nHost: x\r\n\r\n")
    put("request", "query", "\x00" + post("/pictures/get_params.php?pack=1&level=1", ""))
    put("request", "get-form", "\x00GET /pictures/get_params.php HTTP/1.1\r\nHost: x\r\n\r\n")
    put("request", "garbage", "\x00\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03")
    put("request", "encodings", "\x02GET / HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip;q=0.5, br;q=0, *\r\n"
                                "If-None-Match: W/\"x\", \"y\"\r\n\r\nHEAD /index.html HTTP/1.1\r\nHost: x\r\n"
                                "Accept-Encoding: gzip\r\nIf-None-Match: *\r\n\r\n")
    put("request", "forwarded", "\x00" + post("/pictures/set_params.php", "pack=1&level=1&percent=5",
                                               "X-Real-IP: 10.0.0.1\r\nX-Real-IP: 10.0.0.2\r\n"))
    put("request", "operators", "\x00GET /healthz HTTP/1.1\r\nHost: x\r\n\r\nGET /metrics HTTP/1.1\r\nHost: x\r\n\r\n")
    put("request", "two-lengths", "\x00POST /pictures/get_params.php HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n"
                                  "Content-Length: 4\r\n\r\nabcd")

    # comfort.txt: every switch once, a damaged line, a key twice, a missing key.
    put("comfort", "all-off", "largeTiles\t0\nhighContrast\t0\nreducedMotion\t0\n")
    put("comfort", "mixed", "reducedMotion\t1\nlargeTiles\t0\n\nhighContrast\t1\n")
    put("comfort", "damaged", "largeTiles\t1\nhighContrast\tyes\nreducedMotion\t0\n")
    put("comfort", "twice", "largeTiles\t1\nlargeTiles\t0\nhighContrast\t0\nreducedMotion\t0\n")
    put("comfort", "missing", "largeTiles\t1\nhighContrast\t1")
    # store.commit: both files, one, cut short, a folder named, a name with a slash, not a record.
    put("commit_record", "both", "commit\nsave.json\nprefs.txt\nend\n")
    put("commit_record", "one", "commit\nprefs.txt\nend\n")
    put("commit_record", "cut", "commit\nsave.json\npref")
    put("commit_record", "folder", "commit\nbox\nsave.json\nend\n")
    put("commit_record", "slash", "commit\n../save.json\nend\n")
    put("commit_record", "empty", "commit\nend\n")
    put("commit_record", "other", "\x00\x01garbage")
    # HTTP replies (after the byte that picks the body cap): plain, chunked, an error, cut short,
    # over the cap, a 100 before the answer, no status line.
    ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"level\":1}"
    put("http_reply", "ok", "\x08" + ok)
    put("http_reply", "chunked", "\x08HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
    put("http_reply", "429", "\x08HTTP/1.1 429 Too Many Requests\r\nRetry-After: 60\r\nContent-Length: 0\r\n\r\n")
    put("http_reply", "cut", "\x08HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc")
    put("http_reply", "over-cap", "\x00HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n" + "x" * 40)
    put("http_reply", "continue", "\x08HTTP/1.1 100 Continue\r\n\r\n" + ok)
    put("http_reply", "http10", "\x08HTTP/1.0 503 Service Unavailable\r\n\r\nbusy")
    put("http_reply", "garbage", "\x08\x16\x03\x01\x02\x00")

    # The sync record's wire form: empty, one of everything, two devices, a damaged one.
    put("sync_record", "empty", '{"v":1,"clock":0,"solved":{},"levels":{},"coins":{},"bonusDays":[],"settings":{}}')
    put("sync_record", "full", '{"v":1,"clock":7,"solved":{"1":4,"101":1},"levels":{"1":{"level":4,"cover":"iVBORw==",'
                               '"hint1":1,"hint2":0,"lang":1,"ink":0.5,"at":[5,"phone"]}},'
                               '"coins":{"phone":[120,30]},"bonusDays":["2026-12-23"],'
                               '"settings":{"language":{"value":1,"at":[6,"phone"]}}}')
    put("sync_record", "two-devices", '{"v":1,"clock":12,"solved":{"2":10},"levels":{},"coins":{"phone":[60,0],'
                                      '"tablet":[15,60]},"bonusDays":["2026-12-22","2026-12-23"],"settings":{'
                                      '"sounds":{"value":0,"at":[12,"tablet"]}}}')
    put("sync_record", "damaged", '{"v":1,"clock":-3,"solved":{"x":1}')


if __name__ == "__main__":
    main()
