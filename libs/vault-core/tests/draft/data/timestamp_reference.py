#!/usr/bin/env python3
"""Reference times for parse_timestamp: generated RFC 3339 date-times (section 5.6) with their
milliseconds since 1970 as Python's datetime.fromisoformat reads them.

Prints "MILLIS<TAB>TEXT" lines. The texts use "T", "t" and space separators, "Z", "z" and
offsets, fractions of 1 to 9 digits and second 60; fromisoformat is given the same instant
written in the forms it reads (upper-case letters, second 59 plus one second)."""

import calendar
import datetime
import random
import sys

UTC = datetime.timezone.utc
EPOCH = datetime.datetime(1970, 1, 1, tzinfo=UTC)
rng = random.Random(20240229)


def one():
    year = rng.choice([rng.randint(1, 9999), rng.randint(1960, 2100), 2024, 2000, 1900])
    month = rng.randint(1, 12)
    last = calendar.monthrange(year, month)[1]
    day = rng.choice([rng.randint(1, last), last, 1])
    hour, minute = rng.randint(0, 23), rng.randint(0, 59)
    second = rng.choice([rng.randint(0, 59), 0, 59, 60])
    separator = rng.choice("Tt ")
    fraction = ""
    if rng.random() < 0.6:
        fraction = "." + "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 9)))
    kind = rng.random()
    if kind < 0.3:
        zone, zone_for_python = rng.choice(["Z", "z"]), "+00:00"
    else:
        sign = rng.choice("+-")
        zone = f"{sign}{rng.randint(0, 23):02d}:{rng.randint(0, 59):02d}"
        zone_for_python = zone
    date = f"{year:04d}-{month:02d}-{day:02d}"
    text = f"{date}{separator}{hour:02d}:{minute:02d}:{second:02d}{fraction}{zone}"
    python_text = f"{date}T{hour:02d}:{minute:02d}:{min(second, 59):02d}{fraction}{zone_for_python}"
    try:
        instant = datetime.datetime.fromisoformat(python_text)
    except ValueError:
        return None
    millis = (instant - EPOCH) // datetime.timedelta(milliseconds=1)
    if second == 60:
        millis += 1000
    # Surrounding White_Space, ASCII and not, is trimmed.
    padding = rng.choice(["", "", " ", "\t", "\u3000"])
    return millis, padding + text + padding


count = 0
while count < 5000:
    row = one()
    if row is None:
        continue
    millis, text = row
    sys.stdout.write(f"{millis}\t{text}\n")
    count += 1
