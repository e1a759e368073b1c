"""The phone country picker's ranking written again apart from the C++ code, as an independent
reference: reads {"rows": [[code, english, portuguese, calling_code], ...], "queries": [...]}
on standard input and prints, per language and query, the codes in order, one list a line."""
import json
import sys
import unicodedata


def fold(text):
    decomposed = unicodedata.normalize("NFD", text)
    return "".join(c for c in decomposed if not unicodedata.category(c).startswith("M")).lower()


def digits_only(text):
    return text != "" and all("0" <= c <= "9" for c in text)


def rows_for(table, query, language):
    t = fold(query.strip())
    d = t.lstrip("+")
    kept = []
    for position, (code, english, portuguese, calling) in enumerate(table):
        if calling is None:
            continue
        name = fold(english if language == "en" else portuguese)
        calling = str(calling)
        code_typed = t == code.lower()
        if not (t == "" or t in name or code_typed or (digits_only(d) and calling.startswith(d))):
            continue
        if code_typed or (digits_only(d) and calling == d):
            rank = 0
        elif name.startswith(t):
            rank = 1
        else:
            rank = 2
        kept.append((rank, name.encode("utf-8"), position, code))
    kept.sort()
    return [code for _, _, _, code in kept]


def main():
    given = json.load(sys.stdin)
    for language in ("en", "pt"):
        for query in given["queries"]:
            print(" ".join(rows_for(given["rows"], query, language)))


main()
