#!/usr/bin/python3
"""Search folding, White_Space and letters-or-digits straight from the Unicode Character Database
text files (Debian's unicode-data), with no ICU and no unicodedata module in the loop.

Prints one line per fact, each field hexadecimal, code point sequences joined by "-" ("" is "_"):
  V major.minor          the version of the data files
  F cp folded            every code point (surrogates excepted) whose folding is not itself
  W first last           a range of White_Space
  A first last           a range of Alphabetic or General Category Nd, Nl or No
  N source folded        NormalizationTest.txt: a source column and the folding of its NFD column
"""

import bz2
import os
import re
import sys

UCD = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"

S_BASE, L_BASE, V_BASE, T_BASE = 0xAC00, 0x1100, 0x1161, 0x11A7
L_COUNT, V_COUNT, T_COUNT = 19, 21, 28
N_COUNT = V_COUNT * T_COUNT
S_COUNT = L_COUNT * N_COUNT


def data_lines(name):
    path = os.path.join(UCD, name)
    opener = open
    if not os.path.exists(path):
        path += ".bz2"
        opener = bz2.open
    with opener(path, "rt", encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def code_range(text):
    first, _, last = text.partition("..")
    return int(first, 16), int(last or first, 16)


category = {}
decomposition = {}
simple_lower = {}
pending_first = None
for fields in data_lines("UnicodeData.txt"):
    cp = int(fields[0], 16)
    name = fields[1]
    if name.endswith(", First>"):
        pending_first = cp
        continue
    start = cp
    if name.endswith(", Last>"):
        start = pending_first
    for c in range(start, cp + 1):
        category[c] = fields[2]
    if fields[5] and not fields[5].startswith("<"):
        decomposition[cp] = [int(x, 16) for x in fields[5].split()]
    if fields[13]:
        simple_lower[cp] = [int(fields[13], 16)]

full_lower = dict(simple_lower)
for fields in data_lines("SpecialCasing.txt"):
    # code; lower; title; upper; (condition;)
    if len(fields) > 4 and fields[4]:
        continue  # conditional mappings are not used
    full_lower[int(fields[0], 16)] = [int(x, 16) for x in fields[1].split()]


def decompose(cp):
    if S_BASE <= cp < S_BASE + S_COUNT:
        index = cp - S_BASE
        jamo = [L_BASE + index // N_COUNT, V_BASE + (index % N_COUNT) // T_COUNT]
        if index % T_COUNT:
            jamo.append(T_BASE + index % T_COUNT)
        return jamo
    if cp in decomposition:
        out = []
        for c in decomposition[cp]:
            out.extend(decompose(c))
        return out
    return [cp]


def fold(code_points):
    out = []
    for cp in code_points:
        for c in decompose(cp):
            if category.get(c, "Cn") in ("Mn", "Mc", "Me"):
                continue
            out.extend(full_lower.get(c, [c]))
    return out


def sequence(code_points):
    return "-".join("%X" % c for c in code_points) or "_"


def ranges(members):
    first = last = None
    for c in sorted(members):
        if last is not None and c == last + 1:
            last = c
            continue
        if first is not None:
            yield first, last
        first = last = c
    if first is not None:
        yield first, last


def property_members(name, wanted):
    members = set()
    for fields in data_lines(name):
        if fields[1] == wanted:
            first, last = code_range(fields[0])
            members.update(range(first, last + 1))
    return members


def main():
    out = []
    with open(os.path.join(UCD, "ReadMe.txt"), encoding="utf-8") as f:
        version = re.search(r"Version (\d+)\.(\d+)", f.read())
    if version:
        out.append("V %s.%s" % version.groups())
    else:
        out.append("V %s" % os.path.basename(os.path.realpath(UCD)))
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        folded = fold([cp])
        if folded != [cp]:
            out.append("F %X %s" % (cp, sequence(folded)))
    for first, last in ranges(property_members("PropList.txt", "White_Space")):
        out.append("W %X %X" % (first, last))
    alnum = property_members("DerivedCoreProperties.txt", "Alphabetic")
    alnum.update(c for c, gc in category.items() if gc in ("Nd", "Nl", "No"))
    for first, last in ranges(alnum):
        out.append("A %X %X" % (first, last))
    for fields in data_lines("NormalizationTest.txt"):
        if fields[0].startswith("@"):
            continue
        source = [int(x, 16) for x in fields[0].split()]
        nfd = [int(x, 16) for x in fields[2].split()]
        out.append("N %s %s" % (sequence(source), sequence(fold(nfd))))
    sys.stdout.write("\n".join(out) + "\n")


main()
