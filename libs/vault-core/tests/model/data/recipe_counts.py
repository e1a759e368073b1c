#!/usr/bin/env python3
"""Independent reference for the strength of random-style recipes.

Counts, with Python's exact integers, the passwords of each length 1 to 128 over the recipe's
pool that hold at least one character of every switched-on class, by dynamic programming over the
set of classes seen so far (not by inclusion and exclusion), and prints floor(log2) of the count
(0 when the count is 0 or 1).

Output, one line per case: "<lower><upper><digits><symbols> <avoid> <excluded hex or -> <length> <bits>".
"""
import random

ALPHABETS = ["abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789",
             "!#$%&*+-.:;=?@^_~"]
AMBIGUOUS = "Il1O0o"
MAX_LENGTH = 128


def class_sizes(switches, avoid, excluded):
    sizes = []
    for on, alphabet in zip(switches, ALPHABETS):
        if not on:
            continue
        chars = [c for c in alphabet if c not in excluded and not (avoid and c in AMBIGUOUS)]
        if chars:
            sizes.append(len(chars))
    return sizes


def bits_by_length(sizes):
    full = (1 << len(sizes)) - 1
    counts = {0: 1}
    result = []
    for _ in range(MAX_LENGTH):
        nxt = {}
        for mask, count in counts.items():
            for i, size in enumerate(sizes):
                m = mask | (1 << i)
                nxt[m] = nxt.get(m, 0) + count * size
        counts = nxt
        total = counts.get(full, 0)
        result.append(total.bit_length() - 1 if total > 1 else 0)
    return result


def main():
    rng = random.Random(20240601)
    pool = "".join(ALPHABETS) + "\u00e9\u20ac"
    for flags in range(16):
        switches = [(flags >> (3 - i)) & 1 == 1 for i in range(4)]
        for case in range(3):
            avoid = case == 1
            excluded = "" if case == 0 else "".join(rng.sample(pool, rng.randint(1, 40)))
            for length, bits in enumerate(bits_by_length(class_sizes(switches, avoid, excluded)), 1):
                hex_text = excluded.encode("utf-8").hex() or "-"
                print("".join("1" if s else "0" for s in switches), int(avoid), hex_text, length,
                      bits)


if __name__ == "__main__":
    main()
