#!/usr/bin/python3
"""Checks the window chrome on a real X server (run under xvfb-run with the Composite extension).

Usage: chrome_x11_check.py DEMO [full|small-work-area]

`full` runs window_frame_demo with xcompmgr for compositing, an xsetroot light desktop, then
without the compositor, then under openbox, and reads the screen, xprop, xwininfo and xdotool.
`small-work-area` expects a 500 px high screen. Prints every failed check and exits 1 on any.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib


sys.dont_write_bytecode = True  # the shared module is imported from the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_check import (DEADLINE, MoveRequests, WindowManager, check, failures, poll,  # noqa
                       run, selection_owned, wait_for)


def png_written(path):
    """Whether the PNG at `path` is whole: a file that exists may still be being written."""
    try:
        with open(path, "rb") as f:
            f.seek(-12, os.SEEK_END)
            return f.read()[4:8] == b"IEND"
    except OSError:
        return False


def read_png(path):
    """Pixels of an 8-bit RGB or RGBA, non-interlaced PNG as rows of (r, g, b) tuples."""
    with open(path, "rb") as f:
        data = f.read()
    pos, chunks, width, height, kind = 8, [], 0, 0, 0
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and kind in (2, 6), "unsupported PNG"
        elif tag == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    raw = zlib.decompress(b"".join(chunks))
    bpp = 3 if kind == 2 else 4
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        filter_type = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if filter_type == 1:
                line[i] = (line[i] + a) & 255
            elif filter_type == 2:
                line[i] = (line[i] + b) & 255
            elif filter_type == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filter_type == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        previous = line
    return rows


class Demo:
    """window_frame_demo running with --stay until closed."""

    def __init__(self, demo, *args, screenshot=None):
        command = [demo, *args, "--stay"]
        if screenshot:
            command += ["--screenshot", screenshot]
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True, env=env)
        line = self.process.stdout.readline().split()
        if len(line) != 7 or line[0] != "window":
            self.close()
            raise RuntimeError(f"the demo printed {line!r}")
        self.id = int(line[1])
        self.x, self.y, self.width, self.height, self.margin = (int(v) for v in line[2:])

    def prop(self, name):
        return run("xprop", "-id", str(self.id), name)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=DEADLINE)


def window_under(x, y):
    out = run("xdotool", "mousemove", str(x), str(y), "getmouselocation", "--shell")
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values.get("WINDOW", "0"))


def grey(pixel):
    return sum(pixel) / 3


def near(pixel, rgb, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, rgb))


def composited_checks(demo, out):
    unlocked_png = os.path.join(out, "unlocked.png")
    w = Demo(demo, "--state", "unlocked", screenshot=unlocked_png)
    try:
        check((w.width, w.height, w.margin) == (916, 656, 58),
              f"unlocked window {w.width}x{w.height} margin {w.margin}")
        check("= 58, 58, 58, 58" in w.prop("_GTK_FRAME_EXTENTS"), "frame extents 58 each side")
        state = w.prop("_NET_WM_STATE")
        check("_NET_WM_STATE_SKIP_TASKBAR" in state and "_NET_WM_STATE_ABOVE" in state,
              f"unpinned window state: {state.strip()}")
        check('"Vorlamen"' in w.prop("WM_NAME"), "title Vorlamen")
        wait_for(lambda: png_written(unlocked_png), "unlocked screenshot written")
        top, left, m = w.y, w.x, w.margin
        cx = left + m + 400
        # Clicks in the margin reach the window beneath; inside the outline they reach ours.
        check(window_under(cx, top + m + 270) == w.id, "a click inside reaches the window")
        check(window_under(cx, top + 10) != w.id, "a click in the margin passes through")
        check(window_under(left + m + 3, top + m + 3) != w.id, "a click in a corner passes through")
    finally:
        w.close()
    pixels = read_png(unlocked_png)
    check(near(pixels[top + m + 100][cx], (0x19, 0x19, 0x19), 2), "#191919 content")
    # The 1 px #FFFFFF1A border over the background.
    border = pixels[top + m][cx]
    check(near(border, (0x30, 0x30, 0x30), 8), f"border pixel {border}")
    below = grey(pixels[top + m + 540 + 12][cx])
    above = grey(pixels[top + m - 13][cx])
    desktop = grey(pixels[5][5])
    check(below < above < desktop + 1, f"shadow below {below}, above {above}, desktop {desktop}")
    # 48 px superellipse corners: the corner pixel is desktop, a point inside the curve is not.
    check(grey(pixels[top + m + 1][left + m + 1]) > 60, "the top-left corner is cut")
    check(near(pixels[top + m + 24][left + m + 24], (0x19, 0x19, 0x19), 2), "inside the corner")
    # A dialog over the command window covers its content only: the margin keeps its shadow.
    trash_png = os.path.join(out, "trash.png")
    d = Demo(demo, "--state", "trash", screenshot=trash_png)
    try:
        wait_for(lambda: png_written(trash_png), "trash screenshot written")
    finally:
        d.close()
    trash = read_png(trash_png)
    check((d.x, d.y, d.margin) == (left, top, m), "the command window sits where the frame did")
    for x, y in ((cx, top + m - 13), (left + m - 13, top + m + 270), (cx, top + m + 540 + 12)):
        check(abs(grey(trash[y][x]) - grey(pixels[y][x])) <= 3,
              f"margin at {x},{y} under a dialog: {trash[y][x]}, without: {pixels[y][x]}")
    locked_png = os.path.join(out, "locked.png")
    l = Demo(demo, "--state", "locked", screenshot=locked_png)
    try:
        check((l.width, l.height) == (676, 188), f"locked window {l.width}x{l.height}")
        check(l.y + l.margin == top + m, "locked and unlocked share the top edge")
        wait_for(lambda: png_written(locked_png), "locked screenshot written")
    finally:
        l.close()
    locked = read_png(locked_png)
    # 32 px arcs: 8 px in along the diagonal is outside an arc of 32, inside a 48 superellipse.
    check(grey(locked[l.y + l.margin + 8][l.x + l.margin + 8]) > 60, "32 px arcs when locked")
    check(near(locked[l.y + l.margin + 36][l.x + l.margin + 100], (0x19, 0x19, 0x19), 2),
          "locked content")

    p = Demo(demo, "--state", "unlocked", "--pinned")
    try:
        state = p.prop("_NET_WM_STATE")
        check("SKIP_TASKBAR" not in state and "_NET_WM_STATE_ABOVE" not in state,
              f"pinned window state: {state.strip()}")
    finally:
        p.close()

    for blur in (True, False):
        if blur:
            run("xprop", "-root", "-f", "_NET_SUPPORTED", "32a", "-set", "_NET_SUPPORTED",
                "_KDE_NET_WM_BLUR_BEHIND_REGION")
        else:
            run("xprop", "-root", "-remove", "_NET_SUPPORTED")
        png = os.path.join(out, f"blur-{blur}.png")
        t = Demo(demo, "--state", "unlocked", "--translucent", screenshot=png)
        try:
            has = "_KDE_NET_WM_BLUR_BEHIND_REGION(CARDINAL)" in t.prop(
                "_KDE_NET_WM_BLUR_BEHIND_REGION")
            check(has == blur, f"blur property {'set' if blur else 'absent'}")
            wait_for(lambda: png_written(png), "blur screenshot written")
        finally:
            t.close()
        centre = read_png(png)[t.y + t.margin + 100][t.x + t.margin + 400]
        check(near(centre, (0x19, 0x19, 0x19), 2) != blur,
              f"{'translucent' if blur else 'opaque'} background: {centre}")


def plain_x11_checks(demo):
    w = Demo(demo, "--state", "unlocked")
    try:
        check((w.width, w.height, w.margin) == (800, 540, 0), "no margin without a compositor")
        shape = run("xwininfo", "-shape", "-id", str(w.id))
        check("No window shape defined" not in shape and "Window is shaped" not in shape
              or "Bounding shape extents" in shape, "the window is cut by its region")
        check("_GTK_FRAME_EXTENTS(" not in w.prop("_GTK_FRAME_EXTENTS"), "no frame extents")
        check(window_under(w.x + 2, w.y + 2) != w.id, "the cut corner passes clicks through")
    finally:
        w.close()


def openbox_checks(demo, out):
    png = os.path.join(out, "framed.png")
    run("xsetroot", "-solid", "#d8d8d8")
    wm = WindowManager()
    try:
        if not wm.ready:
            return
        f = Demo(demo, "--state", "framed", screenshot=png)
        try:
            geometry = run("xwininfo", "-id", str(f.id))
            check("Width: 600" in geometry and "Height: 316" in geometry,
                  "framed client 600 x 316")
            # Managed once openbox has framed it.
            wait_for(lambda: "_NET_FRAME_EXTENTS(CARDINAL)" in f.prop("_NET_FRAME_EXTENTS"),
                     "openbox frames the window")
            before = absolute(run("xwininfo", "-id", str(f.id)))
            strip_x, strip_y = before[0] + 300, before[1] + 8

            def where():
                return absolute(run("xwininfo", "-id", str(f.id)))

            # The press goes to the program, which asks openbox to start its move loop: the
            # pointer moves once that request has gone. Motion before openbox has read it is
            # still lost, so the strip is dragged again until the window moves.
            requests = MoveRequests()
            moved = False
            deadline = time.monotonic() + DEADLINE
            try:
                while not moved and time.monotonic() < deadline:
                    asked = requests.seen()
                    run("xdotool", "mousemove", str(strip_x), str(strip_y), "mousedown", "1")
                    if not wait_for(lambda: requests.seen() > asked,
                                    "a press on the strip asks openbox to move the window"):
                        break
                    for step in range(1, 11):
                        run("xdotool", "mousemove", str(strip_x + 12 * step),
                            str(strip_y + 6 * step))
                    run("xdotool", "mouseup", "1")
                    moved = bool(poll(lambda: where() != before, 3))
            finally:
                requests.close()
            check(moved, "dragging the strip moves the window")
            wait_for(lambda: png_written(png), "framed screenshot written")
        finally:
            f.close()
    finally:
        wm.close()


def absolute(xwininfo_text):
    values = {}
    for line in xwininfo_text.splitlines():
        if "Absolute upper-left" in line:
            key, _, value = line.partition(":")
            values[key.strip()[-1]] = int(value)
    return values.get("X", 0), values.get("Y", 0)


def main():
    demo = sys.argv[1]
    mode = sys.argv[2] if len(sys.argv) > 2 else "full"
    out = os.environ.get("VORLAMEN_SCREENSHOTS") or tempfile.mkdtemp(prefix="vorlamen-chrome-")
    os.makedirs(out, exist_ok=True)
    run("xsetroot", "-solid", "#d8d8d8")
    if mode == "small-work-area":
        w = Demo(demo, "--state", "unlocked")
        w.close()
        check(w.y == 0, f"on a 500 px work area the window starts at the top, not {w.y}")
    else:
        cm = subprocess.Popen(["xcompmgr", "-n"])
        try:
            # A window made before xcompmgr owns the compositing selection is not composited.
            wait_for(lambda: selection_owned("_NET_WM_CM_S0"), "xcompmgr runs")
            composited_checks(demo, out)
        finally:
            cm.terminate()
            cm.wait(timeout=DEADLINE)
        wait_for(lambda: not selection_owned("_NET_WM_CM_S0"), "xcompmgr has ended")
        plain_x11_checks(demo)
        openbox_checks(demo, out)
    if not os.environ.get("VORLAMEN_SCREENSHOTS"):
        shutil.rmtree(out, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
