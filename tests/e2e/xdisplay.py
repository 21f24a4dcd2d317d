"""A virtual X display for the graphical toolkit's tests, the input tools
that drive it, and the geometry file vistrel keeps of its widgets.

Xvfb picks a free display number itself (-displayfd); xdotool moves, clicks
and types; wm_close (built by the tests) closes a window as a window manager
would; ImageMagick's import takes screenshots.
"""

import os
import shutil
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

from harness import TIMEOUT, wait_until

TOOLS = ("Xvfb", "xdotool", "xwininfo", "import")


def missing_tools():
    return [t for t in TOOLS if shutil.which(t) is None]


class Display:
    def __init__(self, size="1600x1000"):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{size}x24", "-nolisten", "tcp"],
            pass_fds=(write,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    raise AssertionError("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()

    def env(self) -> dict:
        return {"DISPLAY": self.name}

    def tool(self, *argv, check=True) -> str:
        done = subprocess.run(
            list(argv), env={**os.environ, **self.env()}, capture_output=True, text=True, timeout=TIMEOUT
        )
        if check and done.returncode != 0:
            raise AssertionError(f"{argv} failed with {done.returncode}: {done.stderr}")
        return done.stdout

    def click(self, x, y):
        self.tool("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")

    def type(self, text):
        self.tool("xdotool", "type", "--delay", "30", text)

    def key(self, *keys):
        self.tool("xdotool", "key", "--delay", "30", *keys)

    def window_ids(self, title) -> list:
        out = self.tool("xdotool", "search", "--name", f"^{title}$", check=False)
        return [int(line) for line in out.split()]

    def viewable(self, window_id) -> bool:
        out = self.tool("xwininfo", "-id", str(window_id), check=False)
        return "Map State: IsViewable" in out

    def screenshot(self, path: Path, box=None):
        argv = ["import", "-window", "root"]
        if box is not None:
            x, y, w, h = box
            argv += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        self.tool(*argv, str(path))

    def close(self):
        self.proc.kill()
        self.proc.wait()


@dataclass
class Widget:
    id: int
    kind: str
    shown: bool
    x: int
    y: int
    w: int
    h: int
    name: str

    @property
    def centre(self):
        return self.x + self.w // 2, self.y + self.h // 2

    @property
    def box(self):
        return self.x, self.y, self.w, self.h


class Geometry:
    """The widgets as vistrel last wrote them to its geometry file."""

    def __init__(self, path: Path):
        self.path = path

    def widgets(self) -> list:
        try:
            text = self.path.read_text()
        except FileNotFoundError:
            return []
        out = []
        for line in text.splitlines():
            id_, kind, shown, x, y, w, h, name = line.split("\t", 7)
            out.append(Widget(int(id_), kind, shown == "1", int(x), int(y), int(w), int(h), name))
        return out

    def named(self, name) -> list:
        return [w for w in self.widgets() if w.name == name]

    def wait(self, name, shown=True, program=None) -> Widget:
        """The one widget called name, once it is listed (and shown, unless
        shown is False) and has stayed in place for a moment."""

        def found():
            if program is not None:
                program.check_running(f"the widget {name!r}")
            ws = [w for w in self.named(name) if w.shown or not shown]
            return ws[0] if len(ws) == 1 else None

        w = wait_until(found, what=f"the widget {name!r} in {self.path}")
        # Until its window shows, and while its row is laid out anew: wait
        # until the widget stops moving.
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            time.sleep(0.15)
            again = found()
            if again == w:
                return w
            w = again or w
        return w

    def reveal(self, display, name, program=None) -> Widget:
        """The one widget called name, scrolled into view first when its page
        has scrolled it out: a window keeps its first size, and what arrives
        later is further down its page. Scrolls with the wheel over the
        window's right edge (the page's scroll bar), where no widget takes
        the wheel for itself."""
        def one():
            if program is not None:
                program.check_running(f"the widget {name!r}")
            ws = self.named(name)
            shown = [v for v in ws if v.shown]
            if len(shown) == 1:
                return shown[0]
            return ws[0] if len(ws) == 1 else None

        w = wait_until(one, what=f"the widget {name!r} in {self.path}")
        deadline = time.monotonic() + TIMEOUT
        while not w.shown and time.monotonic() < deadline:
            window = self.window_of(w)
            if window is None:
                break
            if window.x <= w.x + w.w // 2 < window.x + window.w:
                # Up or down, over the vertical scroll bar.
                x, y = window.x + window.w - 6, window.y + window.h // 2
                button = "4" if w.y < y else "5"
            else:
                # Left or right, over the horizontal one.
                x, y = window.x + window.w // 2, window.y + window.h - 6
                button = "6" if w.x < x else "7"
            display.tool("xdotool", "mousemove", "--sync", str(x), str(y), "click", "--repeat", "3", button)
            try:
                w = wait_until(lambda: (lambda now: now if now and now != w else None)(one()), timeout=2,
                               what=f"{name!r} scrolled")
            except AssertionError:
                break  # not on a page that scrolls: wait() below says so
        return self.wait(name, program=program)

    def window_of(self, w):
        """The shown window w is most likely in: made before it (ids grow),
        the latest such, preferring one level with it or above it."""
        windows = [v for v in self.widgets() if v.kind == "Window" and v.shown and v.id < w.id]
        level = [v for v in windows
                 if v.x <= w.x + w.w // 2 < v.x + v.w or v.y <= w.y + w.h // 2 < v.y + v.h]
        return max(level or windows, key=lambda v: v.id, default=None)
