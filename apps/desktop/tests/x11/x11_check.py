"""What the desktop's X11 checks share: failed checks, waiting for a condition, windows by
their X geometry, a window manager of their own, the XEmbed tray of trayer, and a program
answering lines on its standard output.

Every wait here is for a condition the X server or the program reports, bounded by DEADLINE;
none is a fixed pause.
"""
import ctypes
import ctypes.util
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

# The bound of every wait: a wait ends as soon as its condition holds, so this is reached only
# by a failing check; it is set for a machine busy on every core running sanitised builds. The
# C++ checks use the same (platform/testing/x11_wait.h).
DEADLINE = 90

failures = []


def check(condition, what):
    """Records `what` as failed unless `condition`; gives the condition back."""
    if not condition:
        failures.append(what)
        print("FAILED:", what, flush=True)
    return condition


def run(*command):
    """The command's standard output and error, whatever its status; empty when it did not end
    within DEADLINE (it is then killed), as xdotool's --sync waits can."""
    try:
        return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              check=False, timeout=DEADLINE).stdout
    except subprocess.TimeoutExpired:
        return ""


def poll(predicate, seconds=DEADLINE):
    """The first true value of `predicate` within `seconds`, else its last value."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    return predicate()


def wait_for(predicate, what, seconds=DEADLINE):
    """`poll`, recording `what` as failed when the condition never held."""
    value = poll(predicate, seconds)
    check(value, what)
    return value


def child_windows(window):
    tree = run("xwininfo", "-children", "-id", str(window))
    return [line.split()[0] for line in tree.splitlines() if line.strip().startswith("0x")]


def is_window_id(word):
    """Whether `word` reads as an X window id, in decimal or in 0x hexadecimal."""
    try:
        int(str(word), 0)
        return True
    except ValueError:
        return False


def window_ids(name="^Vorlamen$"):
    """The ids of the visible windows whose title matches `name`. xdotool writes the errors of a
    window going away while it searches among them; those words are left out."""
    found = run("xdotool", "search", "--onlyvisible", "--name", name).split()
    return [word for word in found if is_window_id(word)]


def window_box(window):
    """(x, y, width, height) of `window` on the screen, or None when it is gone."""
    if not is_window_id(window):
        return None  # xwininfo would wait for a window to be picked with the pointer
    values = {}
    for line in run("xwininfo", "-id", str(window)).splitlines():
        key, _, value = line.strip().partition(":")
        if key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            values[key] = int(value)
    if len(values) != 4:
        return None
    return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"],
            values["Height"])


def viewable(window):
    return "IsViewable" in run("xwininfo", "-id", str(window))


def centre(box):
    x, y, width, height = box
    return (x + width // 2, y + height // 2)


def visible_windows(name="^Vorlamen$"):
    """(width, height) of every visible window whose title matches `name`."""
    sizes = []
    for window in window_ids(name):
        box = window_box(window)
        if box is not None:
            sizes.append(box[2:])
    return sizes


def save_still_screen(path):
    """Writes the screen to `path` as a PNG once two grabs in a row are the same: a window or a
    menu just shown may still be drawing. True once written."""
    last = None

    def still():
        nonlocal last
        picture = subprocess.run(["import", "-window", "root", "png:-"], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, check=False).stdout
        same = bool(picture) and picture == last
        last = picture
        return same

    if not wait_for(still, f"the screen stops changing for {path}"):
        return False
    with open(path, "wb") as f:
        f.write(last)
    return True


def click(x, y, button=1):
    run("xdotool", "mousemove", str(x), str(y), "click", str(button))


def selection_owned(name):
    """Whether a client owns the selection `name` on the display of $DISPLAY."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XGetSelectionOwner.restype = ctypes.c_ulong
    xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        return False
    try:
        atom = xlib.XInternAtom(display, name.encode(), 0)
        return xlib.XGetSelectionOwner(display, atom) != 0
    finally:
        xlib.XCloseDisplay(display)


def window_property(name, window=None):
    """xprop's line for the property `name` of `window`, or of the root window without one."""
    return run("xprop", *(["-root"] if window is None else ["-id", str(window)]), name)


def root_property_names():
    """The names of the properties the root window has."""
    return {line.split("(")[0].split(":")[0].strip() for line in run("xprop", "-root").splitlines()
            if line and not line[0].isspace()} - {""}


def supporting_window():
    """The id of the window a running window manager names on the root for its check, or None.
    A window manager that ended leaves the property behind, naming a window that is gone: the
    window itself must name itself too."""
    words = window_property("_NET_SUPPORTING_WM_CHECK").split()
    if "id" not in words or not is_window_id(words[-1]):
        return None
    window = int(words[-1], 0)
    own = window_property("_NET_SUPPORTING_WM_CHECK", window).split()
    return window if own and is_window_id(own[-1]) and int(own[-1], 0) == window else None


class WindowManager:
    """openbox on $DISPLAY, started by this check and running until closed. `ready` tells
    whether it owns the screen: it ran its start-up command, which it does once it manages
    windows, and it holds the screen's WM_S0 selection and names its check window."""

    def __init__(self):
        self.root_properties = root_property_names()
        self.folder = tempfile.mkdtemp(prefix="vorlamen-openbox-")
        started = os.path.join(self.folder, "started")
        self.process = subprocess.Popen(["openbox", "--sm-disable", "--startup",
                                         "touch " + started], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.ready = wait_for(lambda: os.path.exists(started) and selection_owned("WM_S0") and
                              supporting_window() is not None, "openbox owns the screen")

    def close(self):
        """Ends it and waits until the screen has no window manager, then takes away what it
        left on the root window (_NET_SUPPORTED, _NET_ACTIVE_WINDOW and the like), which would
        name a window manager, and its choices, to the programs that come next."""
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(timeout=DEADLINE)
        wait_for(lambda: not selection_owned("WM_S0"), "openbox has left the screen")
        for name in root_property_names() - self.root_properties:
            run("xprop", "-root", "-remove", name)
        shutil.rmtree(self.folder, ignore_errors=True)


class MoveRequests:
    """Counts the requests to move a window that programs send to the root window
    (_NET_WM_MOVERESIZE), as the window manager reads them."""

    def __init__(self):
        from Xlib import X, display  # only the checks that count moves need python3-xlib
        self.display = display.Display()
        self.atom = self.display.intern_atom("_NET_WM_MOVERESIZE")
        self.client_message = X.ClientMessage
        self.display.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.display.sync()
        self.count = 0

    def seen(self):
        while self.display.pending_events():
            event = self.display.next_event()
            if event.type == self.client_message and event.client_type == self.atom:
                self.count += 1
        return self.count

    def close(self):
        self.display.close()


def ping(window):
    """Sends _NET_WM_PING to `window` and waits for its program's answer on the root window; true
    once it came. The program has then read every event the X server sent it before."""
    from Xlib import X, display, protocol  # noqa: python3-xlib, for the checks that need it
    connection = display.Display()
    try:
        root = connection.screen().root
        # Qt sends its answer for the root's structure; the X protocol calls it substructure.
        root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
        protocols = connection.intern_atom("WM_PROTOCOLS")
        net_wm_ping = connection.intern_atom("_NET_WM_PING")
        target = connection.create_resource_object("window", int(window))
        stamp = int(time.monotonic() * 1000) & 0x7FFFFFFF
        target.send_event(protocol.event.ClientMessage(
            window=target, client_type=protocols,
            data=(32, [net_wm_ping, stamp, target.id, 0, 0])), event_mask=0)
        connection.flush()
        deadline = time.monotonic() + DEADLINE
        while time.monotonic() < deadline:
            while connection.pending_events():
                event = connection.next_event()
                if (event.type == X.ClientMessage and event.client_type == protocols and
                        list(event.data[1][:3]) == [net_wm_ping, stamp, target.id]):
                    return True
            time.sleep(0.02)
        return False
    finally:
        connection.close()


def window_manager_round_trip():
    """Asks the window manager for the frame extents of a window of this check's and waits for
    them; true once they came. It has then handled every request that reached it before."""
    from Xlib import X, display, protocol  # noqa: python3-xlib, for the checks that need it
    connection = display.Display()
    try:
        root = connection.screen().root
        probe = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                   event_mask=X.PropertyChangeMask)
        extents = connection.intern_atom("_NET_FRAME_EXTENTS")
        root.send_event(protocol.event.ClientMessage(
            window=probe, client_type=connection.intern_atom("_NET_REQUEST_FRAME_EXTENTS"),
            data=(32, [0, 0, 0, 0, 0])),
            event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        connection.flush()
        answered = poll(lambda: probe.get_full_property(extents, X.AnyPropertyType) is not None)
        probe.destroy()
        connection.flush()
        return bool(answered)
    finally:
        connection.close()


class Trayer:
    """trayer's XEmbed tray at the screen's top left, running until closed."""

    def __init__(self):
        self.process = subprocess.Popen(["trayer", "--edge", "top", "--align", "left",
                                         "--widthtype", "pixel", "--width", "64", "--height",
                                         "32"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.panels = wait_for(self._windows, "trayer maps its panel") or []
        # A program started before trayer owns the tray selection finds no tray at all.
        self.ready = wait_for(lambda: selection_owned("_NET_SYSTEM_TRAY_S0"),
                              "trayer owns the tray selection")

    @staticmethod
    def _windows():
        return [word for word in run("xdotool", "search", "--class", "trayer").split()
                if is_window_id(word)]

    def docked_icon(self):
        """The screen box of the icon trayer docked, or None while there is none. Its windows
        are looked up each time: the panel that docks icons may come after the first."""
        self.panels = self._windows()
        for child in [c for panel in self.panels for c in child_windows(panel)]:
            inner = child_windows(child)
            icon = inner[0] if inner else child
            box = window_box(icon)
            if box is not None and box[2] > 1 and viewable(icon):
                return box
        return None

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=DEADLINE)


class LineProgram:
    """A program started with `args` whose standard output is read line by line on a thread;
    with `answers`, its standard input takes one request line at a time."""

    def __init__(self, args, env=None, answers=False):
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE if answers else None,
                                        stdout=subprocess.PIPE, text=True, env=env)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def next_line(self, seconds):
        try:
            line = self.lines.get(timeout=seconds)
        except queue.Empty:
            return None
        self.seen.append(line)
        return line

    def saw(self, wanted):
        """Whether `wanted` came so far, reading what has arrived."""
        while not self.lines.empty():
            self.seen.append(self.lines.get())
        return wanted in self.seen

    def expect(self, starts, seconds=DEADLINE):
        """The next line starting with `starts` within `seconds`, else None (recorded)."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            line = self.next_line(max(0.01, deadline - time.monotonic()))
            if line is not None and line.startswith(starts):
                return line
        check(False, f"the program prints {starts!r}")
        return None

    def ask(self, request, seconds=DEADLINE):
        """Sends `request` and gives its answer line (the one starting with the request's verb).
        At every screenshot ("shot ...") the program's layout check runs too: what it names is
        recorded as failed."""
        self.process.stdin.write(request + "\n")
        self.process.stdin.flush()
        answer = self.expect(request.split(" ", 1)[0] + " ", seconds)
        if request.startswith("shot "):
            self.expect_layout(request.split(" ", 1)[1])
        return answer

    def expect_layout(self, state):
        """Records each finding of the program's layout check (tests/layout/layout_check.h)
        for what the window shows now, named by `state`."""
        self.process.stdin.write("layout\n")
        self.process.stdin.flush()
        deadline = time.monotonic() + DEADLINE
        answer = None
        while answer is None and time.monotonic() < deadline:
            line = self.next_line(max(0.01, deadline - time.monotonic()))
            if line is not None and (line.startswith("layout ") or line == "unknown layout"):
                answer = line
        check(answer is not None, f"{os.path.basename(state)}: the layout check answers")
        if answer is not None and answer.startswith("layout findings"):
            for finding in answer.split(" | ")[1:]:
                check(False, f"{os.path.basename(state)}: {finding}")

    def element(self, name):
        """The box (x, y, width, height) the program answers for element `name`, or None."""
        line = self.ask("element " + name)
        words = line.split() if line else []
        return None if len(words) < 6 or words[2] == "none" else tuple(map(int, words[2:6]))

    def text(self, name):
        """The text the program answers for element `name` ("text NAME =TEXT"), or None."""
        line = self.ask("text " + name)
        return line.split("=", 1)[1] if line and "=" in line else None

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
        try:
            return self.process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return self.process.wait()


