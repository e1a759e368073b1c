#!/usr/bin/python3
"""Checks the window shadow raster and the animation curves against a second implementation.

Written from the algorithm's description alone, in plain Python floats: the shadow raster must
match within 1 in every alpha byte, and each timing curve, solved here by 60 halvings, within
1e-4. Usage: reference_check.py PATH_TO_GEOMETRY_DUMP
"""
import math
import subprocess
import sys


def profile_table():
    table = []
    for i in range(1024):
        z = (8 * i / 1024 - 4) / math.sqrt(2)
        a = abs(z)
        t = 1 / (1 + 0.3275911 * a)
        e = t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027
                                                                        + t * 1.061405429))))
        e *= math.exp(-a * a)
        table.append(0.5 * (2 - e if z < 0 else e))
    table.append(3.1686053e-5)
    return table


def reference_shadow(w, h, s):
    m = math.ceil(58 * s)
    large = min(w / s, h / s) >= 96
    r = min((48 if large else 32) * s, w / 2, h / 2)
    o = 18 * s
    sigma = max(20 * s, 0.5)
    hw, hh = w / 2, h / 2
    table = profile_table()

    def norm(a, b):
        a, b = max(a, 0.0), max(b, 0.0)
        return (a ** 4 + b ** 4) ** 0.25 if large else math.sqrt(a * a + b * b)

    width, height = w + 2 * m, h + 2 * m
    out = bytearray(width * height)
    for i in range(height):
        y = i + 0.5 - m
        q1 = abs(y - hh) + r - hh
        q2 = abs(y - o - hh) + r - hh
        row = i * width
        for j in range(width):
            x = j + 0.5 - m
            qx = abs(x - hw) + r - hw
            if min(max(qx, q1), 0) + norm(qx, q1) - r < 0:
                continue
            t = (min(max(qx, q2), 0) + norm(qx, q2) - r) / sigma
            if t <= -4:
                out[row + j] = 179
            elif t < 4:
                # Python's round() rounds halves to even; the raster rounds them away from zero.
                index = math.floor((t + 4) / 8 * 1024 + 0.5)
                out[row + j] = min(255, max(0, math.floor(255 * 0.7 * table[index] + 0.5)))
    return width, height, -m, out


def check_shadow(dump, w, h, s):
    raw = subprocess.run([dump, "shadow", str(w), str(h), str(s)], check=True,
                         stdout=subprocess.PIPE).stdout
    header, _, pixels = raw.partition(b"\n")
    width, height, x, y = (int(v) for v in header.split())
    ref_w, ref_h, ref_origin, ref = reference_shadow(w, h, s)
    if (width, height, x, y) != (ref_w, ref_h, ref_origin, ref_origin):
        return [f"shadow {w}x{h}@{s}: raster {width}x{height} at {x},{y}, "
                f"expected {ref_w}x{ref_h} at {ref_origin},{ref_origin}"]
    worst = max((abs(a - b), k) for k, (a, b) in enumerate(zip(pixels, ref)))
    if len(pixels) != len(ref) or worst[0] > 1:
        k = worst[1]
        return [f"shadow {w}x{h}@{s}: pixel {k % width},{k // width} is {pixels[k]}, "
                f"expected {ref[k]}"]
    return []


def reference_bezier(x1, y1, x2, y2, x):
    def at(t, a, b):
        u = 1 - t
        return 3 * u * u * t * a + 3 * u * t * t * b + t ** 3

    low, high = 0.0, 1.0
    for _ in range(60):
        mid = (low + high) / 2
        if at(mid, x1, x2) < x:
            low = mid
        else:
            high = mid
    return at((low + high) / 2, y1, y2)


def check_bezier(dump, curve):
    out = subprocess.run([dump, "bezier", *(str(v) for v in curve), "200"], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    problems = []
    for line in out.splitlines():
        x, y = (float(v) for v in line.split())
        expected = reference_bezier(*curve, x)
        if abs(y - expected) > 1e-4:
            problems.append(f"bezier {curve} at {x}: {y}, expected {expected}")
    return problems


def main():
    dump = sys.argv[1]
    problems = []
    problems += check_shadow(dump, 400, 300, 1)
    problems += check_shadow(dump, 80, 300, 1)
    problems += check_shadow(dump, 560, 72, 1.25)
    problems += check_bezier(dump, (0.2, 0.8, 0.2, 1))
    problems += check_bezier(dump, (0.34, 1.3, 0.64, 1))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
