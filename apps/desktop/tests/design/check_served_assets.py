#!/usr/bin/python3
"""Checks served SVGs and built fonts with readers independent of the program.

usage: check_served_assets.py SVG_DIR FONT_DIR
Every SVG must parse with xml.etree and render with rsvg-convert; icons must keep the stored
form's root attributes. The Rubik fonts must be named "Rubik" with weights 400 to 700 and cover
the letters of Portuguese, Turkish and Polish names.
"""

import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

from fontTools.ttLib import TTFont

svg_dir, font_dir = Path(sys.argv[1]), Path(sys.argv[2])
failures = []
for svg in sorted(svg_dir.glob("*.svg")):
    try:
        root = ET.parse(svg).getroot()
    except ET.ParseError as error:
        failures.append(f"{svg.name}: {error}")
        continue
    if svg.name.startswith("icons_"):
        fill = "currentColor" if svg.name.endswith("-filled.svg") else "none"
        expected = {"width": "24", "height": "24", "fill": fill, "stroke": "currentColor"}
        for key, value in expected.items():
            if root.get(key) != value:
                failures.append(f"{svg.name}: {key}={root.get(key)!r}")
        if root.get("stroke-width") not in ("2.25", "3"):
            failures.append(f"{svg.name}: stroke-width={root.get('stroke-width')!r}")
    rendered = subprocess.run(["rsvg-convert", "-w", "32", str(svg)], capture_output=True)
    if rendered.returncode != 0 or not rendered.stdout.startswith(b"\x89PNG"):
        failures.append(f"{svg.name}: rsvg-convert: {rendered.stderr.decode(errors='replace')}")

for weight, style in ((400, "Regular"), (500, "Medium"), (600, "SemiBold"), (700, "Bold")):
    font = TTFont(font_dir / f"Rubik-{style}.ttf")
    if font["name"].getDebugName(1) != "Rubik" or font["name"].getDebugName(16) != "Rubik":
        failures.append(f"Rubik-{style}: family {font['name'].getDebugName(1)!r}")
    if font["OS/2"].usWeightClass != weight:
        failures.append(f"Rubik-{style}: weight {font['OS/2'].usWeightClass}")
    cmap = font.getBestCmap()
    for letter in "ãçõİł":
        if ord(letter) not in cmap:
            failures.append(f"Rubik-{style}: no {letter}")

print("\n".join(failures))
sys.exit(1 if failures else 0)
