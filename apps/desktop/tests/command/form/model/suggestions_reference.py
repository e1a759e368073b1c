#!/usr/bin/python3
"""Checks the form's suggestion lists against this independent reading of their rules.

Generates 2,000 items of ASCII and Latin-1 text (kinds, candidates with case and spacing
variants, tags, update times), has the test program build the lists through its dump test, and
compares them with lists computed here.
"""
import os
import random
import subprocess
import sys
import tempfile

LETTERS = "abcdeABCDE\u00e9\u00c9\u00f1\u00d1\u00e7\u00c7"


def word(rng, n):
    return "".join(rng.choice(LETTERS) for _ in range(n))


def make_items(rng):
    domains = [word(rng, 3) + ".com", word(rng, 2) + ".io", "x." + word(rng, 2)]
    bases = [word(rng, rng.randint(1, 4)) + "@" + rng.choice(domains) for _ in range(60)]
    odd = ["@a.co", "a@", "a@bco", "a@.b", "a@b.co.", "a b@c.co", "a@b@c.co", "", "plain"]
    tags = [word(rng, rng.randint(1, 3)) for _ in range(40)]
    items = []
    for _ in range(2000):
        kind = rng.choice([0, 0, 0, 1, 2, 3, 3, 4, 5, 6])
        if rng.random() < 0.1:
            candidate = rng.choice(odd)
        else:
            base = rng.choice(bases)
            candidate = "".join(c.upper() if rng.random() < 0.3 else c for c in base)
            candidate = rng.choice(["", " ", "  ", "   "]) + candidate + rng.choice(["", " "])
        item_tags = [rng.choice(tags) for _ in range(rng.randint(0, 3))]
        items.append((kind, candidate, rng.randint(0, 50), item_tags))
    return items


def is_address(text):
    if text.count("@") != 1:
        return False
    at = text.index("@")
    domain = text[at + 1:]
    if at == 0 or not domain or domain[0] == "." or "." not in domain or text.endswith("."):
        return False
    return not any(c.isspace() for c in text)


def reference(items):
    keyed = []
    for order, (_, _, _, item_tags) in enumerate(items):
        for tag in item_tags:
            keyed.append((tag.lower().encode(), len(keyed), tag))
    keyed.sort(key=lambda t: (t[0], t[1]))
    seen = set()
    tags = []
    for _, _, tag in keyed:
        if tag not in seen:
            seen.add(tag)
            tags.append(tag)
    groups = {}
    for kind, candidate, updated, _ in items:
        if kind not in (0, 3, 5):
            continue
        text = candidate.strip()
        if not is_address(text):
            continue
        key = text.lower()
        if key not in groups:
            groups[key] = [text, 0, updated]
        groups[key][1] += 1
        groups[key][2] = max(groups[key][2], updated)
    emails = sorted(groups.values(), key=lambda g: (-g[1], -g[2], g[0].encode()))
    return tags, [(g[0], g[1]) for g in emails]


def main():
    program = sys.argv[1]
    items = make_items(random.Random(62))
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "items.tsv")
        result = os.path.join(folder, "lists.tsv")
        with open(source, "w", encoding="utf-8") as out:
            for kind, candidate, updated, item_tags in items:
                out.write("\t".join([str(kind), candidate, str(updated)] + item_tags) + "\n")
        env = dict(os.environ, VORLAMEN_SUGGESTIONS_IN=source, VORLAMEN_SUGGESTIONS_OUT=result,
                   QT_QPA_PLATFORM="offscreen")
        subprocess.run([program, "--gtest_filter=FormSuggestions.DumpForReference"], env=env,
                       check=True, stdout=subprocess.DEVNULL)
        tags, emails = [], []
        with open(result, encoding="utf-8") as lists:
            for line in lists.read().splitlines():
                parts = line.split("\t")
                if parts[0] == "tag":
                    tags.append(parts[1])
                else:
                    emails.append((parts[1], int(parts[2])))
    want_tags, want_emails = reference(items)
    if tags != want_tags or emails != want_emails:
        print("tags equal:", tags == want_tags, "emails equal:", emails == want_emails)
        print("got emails", emails[:10])
        print("want emails", want_emails[:10])
        return 1
    print(f"{len(tags)} tags and {len(emails)} addresses agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
