#!/usr/bin/env python3
"""Reference days for the draft day texts, from Python's datetime (proleptic Gregorian).

Prints one line "day N YYYY-MM-DD" for every day N (days since 1970-01-01) within 400 years on
either side of 1970, then "leap YYYY 0|1" for every year in that range."""

import calendar
import datetime
import sys

EPOCH = datetime.date(1970, 1, 1).toordinal()
FOUR_CENTURIES = 146097  # days in 400 Gregorian years

out = sys.stdout
for n in range(-FOUR_CENTURIES, FOUR_CENTURIES + 1):
    day = datetime.date.fromordinal(EPOCH + n)
    out.write(f"day {n} {day.isoformat()}\n")
for year in range(1570, 2371):
    out.write(f"leap {year} {int(calendar.isleap(year))}\n")
