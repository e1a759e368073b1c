#!/usr/bin/python3
"""Builds the desktop program's built-in assets into a folder of the build tree.

Inputs: the npm packages pinned in package-lock.json (node_modules beside this file), the Debian
font and flag packages of scripts/debian-packages.txt, and our own drawings under drawings/.
Outputs, under --out: fonts, icons, flags, brand marks, card brands, browsers, kind glyphs,
illustrations, the theme file, the licence texts, assets.qrc (for rcc) and asset_licences.inc
(the rows of the About page's licence list). Nothing is fetched.
"""

import argparse
import json
import math
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
MODULES = HERE / "node_modules"
DRAWINGS = HERE / "drawings"
JETBRAINS = Path("/usr/share/fonts/truetype/jetbrains-mono")
ISO_FLAGS = Path("/usr/share/iso-flags-svg/country-4x3")

try:
    from fontTools.merge import Merger
    from fontTools.pens.boundsPen import BoundsPen
    from fontTools.pens.svgPathPen import SVGPathPen
    from fontTools.pens.transformPen import TransformPen
    from fontTools.ttLib import TTFont
except ImportError:
    sys.exit("build_assets: fontTools is missing: run scripts/install-packages")

# The region codes of the flag table, in table order.
REGIONS = (
    "AC AD AE AF AG AI AL AM AO AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ "
    "BR BS BT BW BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM DO "
    "DZ EC EE EG EH ER ES ET FI FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GT GU "
    "GW GY HK HN HR HT HU ID IE IL IM IN IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN KP KR KW "
    "KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO MP MQ MR MS MT "
    "MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL PM PR PS PT "
    "PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV SX SY SZ TA "
    "TC TD TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG US UY UZ VA VC VE VG VI VN VU WF WS XK "
    "YE YT ZA ZM ZW"
).split()

# Regions pictured with another region's flag.
FLAG_OF = {code: "FR" for code in "BL GF GP MF PM RE WF YT".split()}
FLAG_OF.update({"BQ": "NL", "SH": "GB", "AC": "GB", "TA": "GB"})

ICONS = (
    "archive arrow-down-up arrow-up-right building-2 book-open check chevron-down chevron-left "
    "chevron-right circle-check circle-question-mark clock code command credit-card dices download "
    "ellipsis ellipsis-vertical eye eye-off file-text fingerprint-pattern rotate-ccw-clock info "
    "key-round laptop layers life-buoy list loader-circle lock log-in mail message-square monitor "
    "network pin plus puzzle rectangle-ellipsis receipt-text scroll-text send-horizontal settings-2 "
    "share share-2 shield shield-alert shield-check shield-off smartphone space sparkles star "
    "tablet trash triangle-alert upload user user-round users wifi x"
).split()

RUBIK_WEIGHTS = ((400, "Regular"), (500, "Medium"), (600, "SemiBold"), (700, "Bold"))
MONO_WEIGHTS = ("Regular", "Medium", "SemiBold")

# Card brands: our file name, the simple-icons slug (None: a neutral tile with the name).
CARD_BRANDS = (
    ("visa", "visa", None),
    ("mastercard", "mastercard", None),
    ("amex", "americanexpress", None),
    ("elo", None, "Elo"),
    ("hipercard", None, "Hipercard"),
    ("diners", "dinersclub", None),
    ("discover", "discover", None),
    ("jcb", "jcb", None),
    ("unionpay", None, "UnionPay"),
    ("maestro", None, "Maestro"),
)

ILLUSTRATIONS = (
    ("waving", 380, 420),
    ("spare-key", 28, 28),
    ("spare-keys", 38, 31),
    ("welcome", 380, 420),
    ("lost-and-found", 380, 420),
    ("onboarding-welcome", 600, 320),
    ("onboarding-import", 568, 258),
    ("onboarding-extension", 568, 160),
    ("onboarding-touch-id", 568, 384),
    ("onboarding-shortcut", 568, 338),
    ("onboarding-secret-key-copy", 568, 298),
    ("onboarding-recovery-code", 568, 298),
)

# The theme's colours grouped by value; keys marked "*" in the design's table are our own.
THEME_COLORS = (
    ("#191919", "background primary.foreground button.background success.foreground "
                "warning.foreground info.foreground list.background sidebar.primary.foreground "
                "key.foreground"),
    ("#F7F5F3", "foreground secondary.foreground button.foreground accent.foreground "
                "popover.foreground group_box.foreground link switch.thumb.background tile"),
    ("#3A3633", "border"),
    ("#6E6862", "input.border switch.background scrollbar.thumb.background"),
    ("#FFF04B", "ring caret key key.mark attention.ring"),
    ("#FFF04B4D", "selection.background"),
    ("#19191999", "overlay"),
    ("#19191900", "title_bar.border window.border list.active.border scrollbar.background"),
    ("#FF705E", "primary.background sidebar.primary.background kind.login"),
    ("#FF9A8C", "primary.hover.background"),
    ("#F0563F", "primary.active.background"),
    ("#2F2C2A", "secondary.background button.hover.background muted.background "
                "accent.background list.hover.background list.active.background "
                "sidebar.accent.background skeleton.background"),
    ("#4A4541", "secondary.hover.background"),
    ("#232120", "secondary.active.background button.active.background popover.background "
                "group_box.background sidebar.background card"),
    ("#A8A29B", "muted.foreground"),
    ("#C7C1BA", "link.hover subtle.foreground kind.account"),
    ("#C81E3A", "base.red danger.background"),
    ("#5FD6B8", "base.green success.background kind.identity"),
    ("#FFC53D", "base.yellow warning.background"),
    ("#8FB0FF", "base.blue base.cyan info.background kind.credit_card"),
    ("#FFFFFF", "danger.foreground"),
    ("#8F8880", "scrollbar.thumb.hover.background disabled.foreground"),
    ("#FF8FA0", "error"),
    ("#FFF799", "key.hover"),
    ("#F2DE1F", "key.active"),
    ("#C6A3FF", "kind.secure_note"),
    ("#FF9EDB", "kind.api_key"),
    ("#6CCFF6", "kind.wifi"),
    ("#8F7F3A", "attention.border"),
    ("#FFFFFF1A", "frame.border"),
)


def theme_text():
    colors = {}
    for value, keys in THEME_COLORS:
        for key in keys.split():
            colors[key] = value
    assert len(colors) == 79, len(colors)
    document = {
        "$schema": "vorlamen/theme-set/v1",
        "name": "Vorlamen",
        "author": "Dunmorvel Labs",
        "themes": [{
            "is_default": True,
            "name": "Vorlamen",
            "mode": "dark",
            "font.family": "Rubik",
            "font.size": 16,
            "mono_font.family": "JetBrains Mono",
            "mono_font.size": 16,
            "radius": 12,
            "radius.lg": 32,
            "window.radius": 32,
            "shadow": False,
            "colors": colors,
        }],
    }
    return (json.dumps(document, indent=2, ensure_ascii=False) + "\n").replace("\n", "\r\n")


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    path.write_bytes(data)


def rsvg(svg_path, png_path, width, height):
    png_path.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-o", str(png_path),
                    str(svg_path)], check=True)


def build_fonts(out):
    files = MODULES / "@fontsource" / "rubik" / "files"
    for weight, style in RUBIK_WEIGHTS:
        parts = []
        for subset in ("latin", "latin-ext"):
            font = TTFont(files / f"rubik-{subset}-{weight}-normal.woff2")
            font.flavor = None
            part = out / "tmp" / f"rubik-{subset}-{weight}.ttf"
            part.parent.mkdir(parents=True, exist_ok=True)
            font.save(part)
            parts.append(str(part))
        merged = Merger().merge(parts)
        # The packaged subsets name their family "Rubik Light"; the design asks for "Rubik".
        names = merged["name"]
        names.names = [n for n in names.names if n.nameID not in (1, 2, 4, 6, 16, 17)]
        for name_id, text in ((1, "Rubik"), (2, "Regular" if weight == 400 else style),
                              (4, f"Rubik {style}"), (6, f"Rubik-{style}"), (16, "Rubik"),
                              (17, style)):
            names.setName(text, name_id, 3, 1, 0x409)
            names.setName(text, name_id, 1, 0, 0)
        merged["OS/2"].usWeightClass = weight
        target = out / "fonts" / f"Rubik-{style}.ttf"
        target.parent.mkdir(parents=True, exist_ok=True)
        merged.save(target)
    for style in MONO_WEIGHTS:
        shutil.copyfile(JETBRAINS / f"JetBrainsMono-{style}.ttf",
                        out / "fonts" / f"JetBrainsMono-{style}.ttf")
    shutil.rmtree(out / "tmp")


class Outliner:
    """Turns a text into SVG path data in Rubik Bold, so no renderer needs a font."""

    def __init__(self, font_path):
        self.font = TTFont(font_path)
        self.glyphs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.units = self.font["head"].unitsPerEm

    def width(self, text, size):
        scale = size / self.units
        return sum(self.font["hmtx"][self.cmap[ord(c)]][0] for c in text) * scale

    def path(self, text, size, x, baseline):
        scale = size / self.units
        commands = []
        for c in text:
            name = self.cmap[ord(c)]
            pen = SVGPathPen(self.glyphs)
            self.glyphs[name].draw(TransformPen(pen, (scale, 0, 0, -scale, x, baseline)))
            commands.append(pen.getCommands())
            x += self.font["hmtx"][name][0] * scale
        return "".join(commands)

    def right_edge(self, text, size, x):
        """Where the ink of `text` set from `x` ends: its last glyph's outline, not its advance."""
        scale = size / self.units
        right = x
        for c in text:
            name = self.cmap[ord(c)]
            pen = BoundsPen(self.glyphs)
            self.glyphs[name].draw(pen)
            if pen.bounds is not None:
                right = max(right, x + pen.bounds[2] * scale)
            x += self.font["hmtx"][name][0] * scale
        return right

    def centred(self, text, size, cx, baseline):
        return self.path(text, size, cx - self.width(text, size) / 2, baseline)


def simple_icon(slug):
    svg = (MODULES / "simple-icons" / "icons" / f"{slug}.svg").read_text()
    return re.search(r' d="([^"]+)"', svg).group(1)


def simple_icon_colors():
    data = json.loads((MODULES / "simple-icons" / "data" / "simple-icons.json").read_text())
    icons = data if isinstance(data, list) else data["icons"]
    return {icon["slug"]: "#" + icon["hex"] for icon in icons}


def mark_svg(width, height, path_data, color, box):
    """A simple-icons mark (24 x 24 view box) scaled into `box` px, centred."""
    scale = box / 24
    x = (width - box) / 2
    y = (height - box) / 2
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}"><path fill="{color}" '
            f'transform="translate({x:g} {y:g}) scale({scale:g})" d="{path_data}"/></svg>\n')


def name_tile_svg(width, height, name, outliner, size):
    radius = height * 0.12
    text = outliner.centred(name, size, width / 2, height / 2 + size * 0.35)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}"><rect width="{width}" height="{height}" '
            f'rx="{radius:g}" fill="#2F2C2A"/><path fill="#F7F5F3" d="{text}"/></svg>\n')


def key_path():
    svg = (DRAWINGS / "brand" / "key.svg").read_text()
    return re.search(r' d="([^"]+)"', svg).group(1)


def logo_svg(outliner, dark):
    # The view box ends past the word's ink by the badge's inset at the left (4), so that no
    # renderer cuts the last letter and the mark keeps even margins.
    height = 140
    width = math.ceil(outliner.right_edge("vorlamen", 80, 160) + 4)
    key = key_path()
    text = outliner.path("vorlamen", 80, 160, 98)
    if dark:
        badge = ""
        key_fill, text_fill = "#FFF04B", "#F7F5F3"
    else:
        badge = '<circle cx="70" cy="70" r="66" fill="#FF705E"/>'
        key_fill, text_fill = "#FFF04B", "#191919"
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">{badge}<path fill="{key_fill}" '
            f'transform="translate(22 29.5) scale(0.264)" d="{key}"/>'
            f'<path fill="{text_fill}" d="{text}"/></svg>\n')


# The authentication window writes a title onto these three, in the card's dark colour, at these
# boxes (left, top, width, height): each gets a light shape under its title.
TITLE_BOXES = {
    "waving": (222, 34, 146, 48),
    "welcome": (168, 352, 124, 24),
    "lost-and-found": (84, 300, 212, 44),
}


# The onboarding writes onto these in the card's dark colour: a key cap under "Ctrl" and a sign
# under the account-key step's word (boxes as above), and an envelope under the recovery step's
# label, drawn in the label's own frame (its text is centred at x 100 on a baseline at 17.3).
KEY_CAPS = {"onboarding-shortcut": (180, 250, 96, 62)}
SIGNS = {"onboarding-secret-key-copy": (172, 254, 224, 22)}
ENVELOPES = {"onboarding-recovery-code": "translate(273.7 185.3) rotate(-11)"}
# Where the key mark's centre sits, as a share of the width, when not in the middle: the
# envelope takes the right half.
KEY_CENTRES = {"onboarding-recovery-code": 0.3}


def illustration_svg(name, width, height):
    """Our illustrations: the key mark among soft shapes in the theme's colours."""
    small = min(width, height)
    key_scale = small * 0.5 / 364.1
    kx = width * KEY_CENTRES.get(name, 0.5) - 364.1 * key_scale / 2
    ky = height / 2 - 306.8 * key_scale / 2
    parts = [f'<rect width="{width}" height="{height}" rx="{small * 0.08:g}" fill="#232120"/>']
    if small >= 100:
        seed = sum(ord(c) for c in name)
        colors = ("#FF705E", "#C6A3FF", "#8FB0FF", "#5FD6B8", "#FF9EDB", "#6CCFF6")
        for i in range(5):
            cx = width * (0.12 + 0.19 * i)
            cy = height * (0.2 + 0.6 * ((seed * (i + 3)) % 7) / 7)
            r = small * (0.05 + 0.02 * ((seed + i) % 3))
            parts.append(f'<circle cx="{cx:g}" cy="{cy:g}" r="{r:g}" '
                         f'fill="{colors[(seed + i) % len(colors)]}"/>')
    if name in TITLE_BOXES:
        left, top, box_width, box_height = TITLE_BOXES[name]
        parts.append(f'<rect x="{left - 10}" y="{top - 8}" width="{box_width + 20}" '
                     f'height="{box_height + 16}" rx="12" fill="#F7F5F3"/>')
    if name in KEY_CAPS:
        left, top, box_width, box_height = KEY_CAPS[name]
        parts.append(f'<rect x="{left}" y="{top + 6}" width="{box_width}" height="{box_height}" '
                     f'rx="12" fill="#A8A29B"/><rect x="{left}" y="{top}" width="{box_width}" '
                     f'height="{box_height}" rx="12" fill="#F7F5F3"/>')
    if name in SIGNS:
        left, top, box_width, box_height = SIGNS[name]
        parts.append(f'<rect x="{left - 14}" y="{top - 10}" width="{box_width + 28}" '
                     f'height="{box_height + 20}" rx="8" fill="#F7F5F3"/>')
    if name in ENVELOPES:
        parts.append(f'<g transform="{ENVELOPES[name]}"><rect x="-16" y="-58" width="232" '
                     f'height="96" rx="8" fill="#F7F5F3"/><path d="M-16 -52 L100 -6 L216 -52" '
                     f'fill="none" stroke="#A8A29B" stroke-width="3" stroke-linejoin="round"/>'
                     f'</g>')
    count = 2 if name == "spare-keys" else 1
    for i in range(count):
        dx = (i - (count - 1) / 2) * small * 0.3
        parts.append(f'<path fill="#FFF04B" transform="translate({kx + dx:g} {ky:g}) '
                     f'scale({key_scale:g})" d="{key_path()}"/>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">{"".join(parts)}</svg>\n')


def app_icon_svg():
    scale = 360 / 364.1
    y = (512 - 306.8 * scale) / 2
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">'
            '<rect width="512" height="512" rx="112" fill="#191919"/>'
            f'<path fill="#FFF04B" transform="translate(76 {y:g}) scale({scale:g})" '
            f'd="{key_path()}"/></svg>\n')


def lock_versions():
    lock = json.loads((HERE / "package-lock.json").read_text())
    return {name.removeprefix("node_modules/"): entry["version"]
            for name, entry in lock["packages"].items() if name}


def dpkg_version(package):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True,
                            text=True)
    return result.stdout.strip() or "unknown"


def build_licences(out):
    versions = lock_versions()
    rows = (
        ("Rubik", versions["@fontsource/rubik"], "OFL-1.1", "rubik.txt",
         MODULES / "@fontsource" / "rubik" / "LICENSE"),
        ("JetBrains Mono", dpkg_version("fonts-jetbrains-mono"), "OFL-1.1",
         "jetbrains-mono.txt", Path("/usr/share/doc/fonts-jetbrains-mono/copyright")),
        ("Lucide", versions["lucide-static"], "ISC AND MIT", "lucide.txt",
         MODULES / "lucide-static" / "LICENSE"),
        ("Simple Icons", versions["simple-icons"], "CC0-1.0", "simple-icons.txt",
         MODULES / "simple-icons" / "LICENSE.md"),
        ("Flags (iso-flags-svg)", dpkg_version("iso-flags-svg"), "public domain",
         "iso-flags.txt", Path("/usr/share/doc/iso-flags-svg/copyright")),
    )
    lines = []
    for name, version, licence, file_name, source in rows:
        shutil.copyfile(source, out / "licences" / file_name)
        lines.append(f'{{"{name}", "{version}", "{licence}", ":/vorlamen/licences/{file_name}"}},')
    write(out / "asset_licences.inc", "\n".join(lines) + "\n")


def build(out):
    if not MODULES.is_dir():
        sys.exit("build_assets: the npm packages are missing: run scripts/install-packages")
    for folder in ("licences", "icons", "brand", "kinds"):
        (out / folder).mkdir(parents=True, exist_ok=True)
    build_fonts(out)
    outliner = Outliner(out / "fonts" / "Rubik-Bold.ttf")

    for name in ICONS:
        # Stored as published: the rewrites rely on stroke-width="2" as written there.
        shutil.copyfile(MODULES / "lucide-static" / "icons" / f"{name}.svg",
                        out / "icons" / f"{name}.svg")
    # The pinned window's pin: the outline pin with its head filled.
    pin = (MODULES / "lucide-static" / "icons" / "pin.svg").read_text()
    write(out / "icons" / "pin-filled.svg", pin.replace('fill="none"', 'fill="currentColor"', 1))

    for code in REGIONS:
        if code == "XK":
            source = DRAWINGS / "flags" / "XK.svg"
        else:
            source = ISO_FLAGS / f"{FLAG_OF.get(code, code).lower()}.svg"
        rsvg(source, out / "flags" / f"{code}.png", 48, 36)

    colors = simple_icon_colors()
    for file_name, slug, label in CARD_BRANDS:
        if slug:
            svg = mark_svg(780, 500, simple_icon(slug), colors[slug], 340)
        else:
            svg = name_tile_svg(780, 500, label, outliner, 150 if len(label) < 6 else 120)
        write(out / "card-brands" / f"{file_name}.svg", svg)

    for png, slug in (("chrome", "googlechrome"), ("brave", "brave")):
        svg_path = out / "tmp-browser.svg"
        write(svg_path, mark_svg(64, 64, simple_icon(slug), colors[slug], 60))
        rsvg(svg_path, out / "browsers" / f"{png}.png", 64, 64)
    write(svg_path, name_tile_svg(64, 64, "Edge", outliner, 20))
    rsvg(svg_path, out / "browsers" / "edge.png", 64, 64)
    svg_path.unlink()
    write(out / "browsers" / "arc.svg", mark_svg(82, 68, simple_icon("arc"), colors["arc"], 64))

    shutil.copyfile(DRAWINGS / "brand" / "key.svg", out / "brand" / "key.svg")
    write(out / "brand" / "logo.svg", logo_svg(outliner, dark=False))
    write(out / "brand" / "logo-dark.svg", logo_svg(outliner, dark=True))

    for glyph in sorted((DRAWINGS / "kinds").glob("*.svg")):
        shutil.copyfile(glyph, out / "kinds" / glyph.name)

    for name, width, height in ILLUSTRATIONS:
        write(out / "illustrations" / f"{name}.svg", illustration_svg(name, width, height))

    icon_svg = out / "tmp-app-icon.svg"
    write(icon_svg, app_icon_svg())
    rsvg(icon_svg, out / "app-icon.png", 512, 512)
    icon_svg.unlink()

    write(out / "theme" / "vorlamen.json", theme_text())
    build_licences(out)

    files = sorted(p.relative_to(out).as_posix() for p in out.rglob("*")
                   if p.is_file() and p.suffix in (".svg", ".png", ".ttf", ".json", ".txt"))
    entries = "\n".join(f"    <file>{f}</file>" for f in files)
    write(out / "assets.qrc",
          f'<RCC>\n  <qresource prefix="/vorlamen">\n{entries}\n  </qresource>\n</RCC>\n')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True, type=Path)
    args = parser.parse_args()
    if args.out.exists():
        shutil.rmtree(args.out)
    args.out.mkdir(parents=True)
    build(args.out)
    (args.out / "stamp").write_text("built\n")


if __name__ == "__main__":
    main()
