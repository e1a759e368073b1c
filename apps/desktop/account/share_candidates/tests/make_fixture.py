#!/usr/bin/python3
"""Writes data/share_ranges.json: for each label and typed text, where a share field finds the
text in the label ignoring case, as byte offsets into the label's UTF-8, or null. The reference is
Python's own str.lower() applied to one character at a time (Python 3.11, Unicode 14), so every
character here is one Unicode 14 already has. With --check, fails when the file differs."""

import json
import pathlib
import sys

FIXTURE = pathlib.Path(__file__).resolve().parent / "data" / "share_ranges.json"

LABELS_AND_QUERIES = [
    ("Sales team", ["SALES", "team", "s t", "sales teams", ""]),
    ("Équipe Été", ["QUIPE", "été", "É", "e"]),
    ("ΟΔΟΣ", ["οδοσ", "ΟΔΟΣ", "ος", "ς"]),
    ("οδος", ["ΟΔΟΣ", "οδος"]),
    ("ΣΟΦΙΑ και ΣΙΣΥΦΟΣ", ["σοφια", "σισυφοσ", "ΚΑΙ Σ"]),
    ("İstanbul", ["i", "i\u0307s", "is", "stan"]),
    ("Straße", ["ß", "SS", "STRASSE", "aß"]),
    ("设计团队", ["团队", "设", "队x"]),
    ("ǅemal Ǉubljana", ["ǆe", "Ǆ", "ǉ"]),
    ("\u212Aelvin \u212Bngstrom", ["ke", "kelvin å", "\u212A"]),
    ("🙂 Friends", ["fri", "🙂", "🙂 F"]),
    ("Ꮳherokee ᏣᎳᎩ", ["ꮳh", "ꮳꮃ", "ᏣᎳᎩ"]),
    ("ᲐᲑᲒ Georgian", ["აბ", "Გ g"]),
    ("Ünïcødé Ⅻ", ["ⅻ", "ünï", "ØD"]),
    ("aaab", ["aab", "ab", "b", "aaaab"]),
    ("", ["", "a"]),
]


def lower_characters(text):
    """Each character's own lowercase, one after the other, with where each character starts."""
    lowered, starts = [], []
    for character in text:
        starts.append(len(lowered))
        lowered.extend(character.lower())
    starts.append(len(lowered))
    return lowered, starts


def find(label, query):
    typed = [c for character in query for c in character.lower()]
    lowered, starts = lower_characters(label)
    offsets = [len(label[:i].encode()) for i in range(len(label) + 1)]
    if not typed:
        return [0, 0] if label else None
    for index in range(len(label)):
        at = starts[index]
        if lowered[at:at + len(typed)] == typed:
            last = at + len(typed) - 1
            end = next(i for i in range(index, len(label)) if starts[i + 1] > last) + 1
            return [offsets[index], offsets[end]]
    return None


def cases():
    rows = []
    for label, queries in LABELS_AND_QUERIES:
        for query in queries:
            rows.append({"label": label, "query": query, "range": find(label, query)})
    lower = [{"text": label, "lower": "".join(c.lower() for c in label)}
             for label, _ in LABELS_AND_QUERIES]
    return {"unicode": "14.0.0", "matches": rows, "lower": lower}


def main():
    text = json.dumps(cases(), ensure_ascii=False, indent=1) + "\n"
    if sys.argv[1:] == ["--check"]:
        if FIXTURE.read_text(encoding="utf-8") != text:
            sys.exit("share_ranges.json is not what make_fixture.py writes; run it again")
        return
    FIXTURE.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
