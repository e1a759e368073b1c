#!/usr/bin/python3
"""An independent writer of the CSV export, for the tests.

  csv_export_reference.py < MANIFEST

MANIFEST is a JSON list of [item JSON file, otpauth link or null, shown title or null] triples,
in export order; the shown title stands in the title cell of an item whose title is blank. The
item files are read with their member order kept. Prints the export file of those items.
"""

import csv
import io
import json
import sys


class Obj(list):
    """A JSON object as its list of [key, value] members, in order."""


def load(path):
    with open(path, "rb") as f:
        return json.loads(f.read().decode("utf-8"),
                          object_pairs_hook=lambda pairs: Obj([list(p) for p in pairs]))


def plain(value):
    if isinstance(value, Obj):
        return {k: plain(v) for k, v in value}
    if isinstance(value, list):
        return [plain(v) for v in value]
    return value


def get(obj, key, default=None):
    for k, v in obj:
        if k == key:
            return v
    return default


_MISSING = object()


def remove(obj, key):
    """Swap removal: the last member takes the removed one's place."""
    for i, (k, v) in enumerate(obj):
        if k == key:
            last = obj.pop()
            if i < len(obj):
                obj[i] = last
            return v
    return _MISSING


def compact(value):
    return json.dumps(plain(value), separators=(",", ":"), ensure_ascii=False)


def text(value):
    if value is None or value is _MISSING:
        return ""
    if isinstance(value, str):
        return value
    if isinstance(value, list) and not isinstance(value, Obj) and \
            not any(isinstance(e, Obj) for e in value):
        return "\n".join(text(e) for e in value)
    return compact(value)


def civil_from_days(z):
    z += 719468
    era = z // 146097
    doe = z - era * 146097
    yoe = (doe - doe // 1460 + doe // 36524 - doe // 146096) // 365
    y = yoe + era * 400
    doy = doe - (365 * yoe + yoe // 4 - yoe // 100)
    mp = (5 * doy + 2) // 153
    d = doy - (153 * mp + 2) // 5 + 1
    m = mp + 3 if mp < 10 else mp - 9
    return (y + 1 if m <= 2 else y), m, d


def date_text(ms):
    seconds = ms // 1000
    days, rest = divmod(seconds, 86400)
    y, m, d = civil_from_days(days)
    year = "%04d" % y if y >= 0 else "-%04d" % -y
    return "%s-%02d-%02dT%02d:%02d:%02dZ" % (year, m, d, rest // 3600, rest // 60 % 60, rest % 60)


def is_int64(value):
    return isinstance(value, int) and not isinstance(value, bool) and \
        -2 ** 63 <= value < 2 ** 63


def flatten(prefix, obj, extra):
    for key, value in obj:
        name = key if not prefix else prefix + "_" + key
        if value is None:
            continue
        if isinstance(value, Obj):
            flatten(name, value, extra)
            continue
        if len(name) > 2 and name.endswith("_at") and is_int64(value):
            t = date_text(value)
        else:
            t = text(value)
        if t:
            extra.append((name, t))


def make_row(item, otpauth, shown_title):
    content = remove(item, "content")
    kind = remove(content, "kind")
    kind = kind if isinstance(kind, str) else ""
    cells = [""] * 13
    cells[0] = kind
    if kind == "login":
        cells[2] = text(remove(content, "urls"))
        cells[3] = text(remove(content, "username"))
        cells[4] = text(remove(content, "password"))
        for key in ("username", "password", "urls", "totp", "passkeys"):
            remove(content, key)
    cells[5] = otpauth or ""
    cells[1] = get(item, "title")
    if shown_title is not None:
        cells[1] = shown_title
    cells[6] = get(item, "notes")
    cells[7] = "1" if get(item, "favorite") else ""
    cells[8] = ",".join(get(item, "tags"))
    # A line feed inside a field is followed by one space, so the line reads as a continuation.
    cells[9] = "\n".join((get(f, "label") + ": " + get(f, "value")).replace("\n", "\n ")
                         for f in get(item, "fields"))
    cells[10] = date_text(get(item, "created_at"))
    cells[11] = date_text(get(item, "updated_at"))
    archived = get(item, "archived_at")
    cells[12] = date_text(archived) if archived is not None else ""
    extra = []
    flatten(kind, content, extra)
    for key in ("id", "title", "content", "notes", "tags", "favorite", "fields", "created_at",
                "updated_at", "archived_at"):
        remove(item, key)
    flatten("", item, extra)
    return cells, extra


COLUMNS = ["type", "title", "url", "username", "password", "otpauth", "notes", "favorite", "tags",
           "fields", "created", "updated", "archived"]


def guard(cell):
    stripped = cell.lstrip("'")
    return "'" + cell if stripped and stripped[0] in "=+-@\t\r" else cell


def write_record(out, fields):
    buffer = io.StringIO()
    csv.writer(buffer, lineterminator="\r\n").writerow(fields)
    line = buffer.getvalue()
    assert line.endswith("\r\n")
    out.write(line[:-2] + "\n")


def main():
    manifest = json.load(sys.stdin)
    items = [(load(path), otpauth, shown) for path, otpauth, shown in manifest]
    # The account's own code items stay out of the file.
    rows = [make_row(item, otpauth, shown) for item, otpauth, shown in items
            if get(get(item, "content", Obj()), "kind") != "account"]
    names = []
    for _, extra in rows:
        for name, _ in extra:
            if name not in names:
                names.append(name)
    out = io.StringIO()
    write_record(out, COLUMNS + names)
    for cells, extra in rows:
        first = {}
        for name, t in extra:
            first.setdefault(name, t)
        write_record(out, [guard(c) for c in cells] + [guard(first.get(n, "")) for n in names])
    sys.stdout.buffer.write(out.getvalue().encode("utf-8"))


if __name__ == "__main__":
    main()
