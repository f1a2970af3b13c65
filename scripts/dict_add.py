#!/usr/bin/env python3
"""Adds Polish/English pairs to resources/DICT.TXT (Windows-1250, CR LF).

Usage: dict_add.py FILE   where FILE holds UTF-8 lines in pairs:
    PLK:"Polish text"
    ENU:"English text"
(blank lines between pairs are ignored; write a line break as <CRLF>).
Or:    dict_add.py --pair "Polish" "English"
Or:    dict_add.py --normalize   rewrites the file as PLK/ENU pairs each followed
by one blank line, keeping the first entry of a Polish text (a line merge of two
branches that both appended entries can lose the blank line between them).
Entries whose Polish text is already in the dictionary are skipped. Safe to run
from several shells at once (the dictionary is locked while it is written).
"""
import fcntl
import os
import sys

DICT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "DICT.TXT")


def read_pairs(path):
    pairs = []
    pl = None
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\r\n")
            if not line.strip():
                continue
            head, _, rest = line.partition(':"')
            if not line.endswith('"') or head.upper() not in ("PLK", "ENU"):
                sys.exit("bad line: %r" % line)
            text = rest[:-1]
            if head.upper() == "PLK":
                pl = text
            else:
                if pl is None:
                    sys.exit("ENU line without PLK: %r" % line)
                pairs.append((pl, text))
                pl = None
    return pairs


def normalize():
    with open(DICT, "r+b") as f:
        fcntl.flock(f, fcntl.LOCK_EX)
        lines = [l for l in f.read().decode("cp1250").split("\r\n") if l.strip()]
        out, known, pl = [], set(), None
        for line in lines:
            if line.startswith("PLK:"):
                if pl is not None:
                    sys.exit("PLK line without ENU: %r" % pl)
                pl = line
            elif line.startswith("ENU:") and pl is not None:
                if pl not in known:
                    known.add(pl)
                    out.append(pl + "\r\n" + line + "\r\n\r\n")
                pl = None
            else:
                sys.exit("unexpected line: %r" % line)
        data = "".join(out).encode("cp1250")
        f.seek(0)
        f.write(data)
        f.truncate()
        fcntl.flock(f, fcntl.LOCK_UN)
    print("%d entries" % len(out))


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--normalize":
        return normalize()
    if len(sys.argv) == 4 and sys.argv[1] == "--pair":
        pairs = [(sys.argv[2], sys.argv[3])]
    elif len(sys.argv) == 2:
        pairs = read_pairs(sys.argv[1])
    else:
        sys.exit(__doc__)
    with open(DICT, "a+b") as f:
        fcntl.flock(f, fcntl.LOCK_EX)
        f.seek(0)
        data = f.read().decode("cp1250")
        known = set()
        lines = data.split("\r\n")
        for i in range(0, len(lines) - 2, 3):
            known.add(lines[i][6:-1])
        out = []
        for pl, en in pairs:
            if pl in known:
                continue
            known.add(pl)
            out.append('PLK: "%s"\r\nENU: "%s"\r\n\r\n' % (pl, en))
        if out:
            f.seek(0, os.SEEK_END)
            f.write("".join(out).encode("cp1250"))
        fcntl.flock(f, fcntl.LOCK_UN)
    print("added %d of %d" % (len(out), len(pairs)))


if __name__ == "__main__":
    main()
