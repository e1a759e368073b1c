#!/usr/bin/env python3
"""The table of scripts/bench-report: every target of bench/targets.tsv beside its measured median.

    bench/report_table.py TARGETS.tsv RESULTS_FOLDER

RESULTS_FOLDER holds one Google Benchmark JSON file per program run (PROGRAM.json; the keyring
run of device_secrets_bench as device_secrets_bench@keyring.json), each with the repetitions of
that program's benchmarks. For each row the median of the counter over the repetitions is set
against the target; the spread is the lowest and highest repetition. Rows whose benchmark did not
run (skipped, or the program failed) count as neither met nor missed, and so do rows of the
direction "record": a figure kept beside the row that judges it, its first target shown in its
note to rest on a wrong premise. Always exits 0.

The counter column names a counter of the benchmark ("ratio" for the pairs timed in turns), or
"us_per_item" (a million over items_per_second), or "time/OTHER": the benchmark's real time over
that of the benchmark OTHER of the same program, repetition by repetition, for a pair still timed
as two benchmarks (the report runs them interleaved; such rows are marked "separate").
"""

import json
import pathlib
import re
import statistics
import sys

SUFFIXES = ("/manual_time", "/real_time", "/process_time")


def base_name(name):
    """The name without the time kind and the fixed iterations or minimum time it was run with."""
    for suffix in SUFFIXES:
        if name.endswith(suffix):
            name = name[: -len(suffix)]
    return re.sub(r"/(iterations|min_time|repeats):[^/]*", "", name)


def read_targets(path):
    rows = []
    for number, line in enumerate(pathlib.Path(path).read_text().splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) < 4:
            print(f"{path}:{number}: expected 4 tab-separated fields", file=sys.stderr)
            continue
        benchmark, counter, target, direction = fields[:4]
        note = fields[4] if len(fields) > 4 else ""
        if direction not in ("at_most", "at_least", "record"):
            print(f"{path}:{number}: direction is at_most, at_least or record", file=sys.stderr)
            continue
        rows.append((benchmark, counter, float(target), direction, note))
    return rows


def read_results(folder):
    """{(run label, benchmark name): [repetition dicts]} and {(run label, name): error text}."""
    runs = {}
    errors = {}
    for path in sorted(pathlib.Path(folder).glob("*.json")):
        label = path.stem
        try:
            data = json.loads(path.read_text())
        except (OSError, ValueError):
            continue
        for entry in data.get("benchmarks", []):
            if entry.get("run_type", "iteration") != "iteration":
                continue
            key = (label, base_name(entry.get("run_name", entry.get("name", ""))))
            if entry.get("error_occurred"):
                errors[key] = entry.get("error_message", "error")
                continue
            runs.setdefault(key, []).append(entry)
    return runs, errors


UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def seconds(entry):
    return entry["real_time"] * UNIT_SECONDS.get(entry.get("time_unit", "ns"), 1e-9)


def values_of(runs, program, name, counter):
    entries = runs.get((program, name), [])
    if counter.startswith("time/"):
        others = runs.get((program, counter[len("time/"):]), [])
        return [seconds(a) / seconds(b) for a, b in zip(entries, others) if seconds(b) > 0]
    if counter == "us_per_item":
        return [1e6 / e["items_per_second"] for e in entries if e.get("items_per_second")]
    return [e[counter] for e in entries if counter in e]


def figure(value):
    if value == 0:
        return "0"
    if abs(value) >= 100:
        return f"{value:.0f}"
    if abs(value) >= 10:
        return f"{value:.1f}"
    if abs(value) >= 0.1:
        return f"{value:.3g}"
    return f"{value:.2g}"


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 0
    targets = read_targets(sys.argv[1])
    runs, errors = read_results(sys.argv[2])
    lines = []
    met = missed = not_run = records = 0
    for benchmark, counter, target, direction, note in targets:
        program, _, name = benchmark.partition(" ")
        key = (program, name)
        values = values_of(runs, program, name, counter)
        sign = {"at_most": "<=", "at_least": ">=", "record": "was"}[direction]
        if not values:
            why = errors.get(key, "not run")
            lines.append((benchmark, counter, "-", f"{sign} {figure(target)}", "not run", why))
            not_run += 1
            continue
        median = statistics.median(values)
        good = median <= target if direction == "at_most" else median >= target
        if direction == "record":
            result = "record"
            records += 1
        else:
            result = "met" if good else "MISSED"
            met += good
            missed += not good
        spread = f"{figure(min(values))}-{figure(max(values))} (n={len(values)})"
        if counter.startswith("time/"):
            spread += "  separate"
        if note:
            spread += f"  {note}"
        lines.append((benchmark, counter, figure(median), f"{sign} {figure(target)}", result,
                      spread))
    header = ("pair", "counter", "median", "target", "result", "spread")
    widths = [max(len(row[i]) for row in [header, *lines]) for i in range(5)]
    for row in [header, *lines]:
        print("  ".join(cell.ljust(widths[i]) for i, cell in enumerate(row[:5])) + "  " + row[5])
    if not_run:
        print(f"{not_run} not run")
    if records:
        print(f"{records} kept as a record beside the row that judges them")
    print(f"{met} met, {missed} missed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
