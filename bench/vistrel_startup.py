#!/usr/bin/env python3
"""Start-up of the gallery on vistrel under a virtual X display: time from
starting the program to its first window shown, and the resident memory once
the whole gallery is on screen. The same gallery on nocui (no drawing at
all) is measured in the same run as the peer.

    bench/vistrel_startup.py [BUILD_DIR] [RUNS]   (defaults: build, 5)

Prints the median and the range of the runs."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from xdisplay import Display, Geometry  # noqa: E402

LAST_WIDGET = "load a second toolkit"


def rss_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def run_once(build, display, toolkit):
    with tempfile.TemporaryDirectory(prefix="vistrel-bench-") as tmp:
        tmp = Path(tmp)
        geometry = tmp / "geometry.tsv"
        runtime = tmp / "runtime"
        runtime.mkdir(mode=0o700)
        env = {**os.environ, **display.env(), "VISTREL_GEOMETRY": str(geometry), "XDG_RUNTIME_DIR": str(runtime),
               "HOME": str(tmp), "NOCUI_SOCKET": str(tmp / "nocui.sock")}
        start = time.monotonic()
        # From the build folder, where the program finds build/toolkit/.
        proc = subprocess.Popen([str(build / "gallery"), "--gui", toolkit], cwd=build, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shown = None
        try:
            deadline = start + 60
            if toolkit == "vistrel":
                while shown is None and time.monotonic() < deadline:
                    ids = display.window_ids("gallery")
                    if any(display.viewable(i) for i in ids):
                        shown = time.monotonic() - start
                g = Geometry(geometry)
                while not g.named(LAST_WIDGET) and time.monotonic() < deadline:
                    time.sleep(0.05)
            else:
                # nocui draws nothing: wait until the gallery is built (its
                # last button logs nothing, so give it the build time).
                time.sleep(2.5)
            time.sleep(0.5)  # let the last layout and paint settle
            return shown, rss_kib(proc.pid)
        finally:
            proc.kill()
            proc.wait()


def summary(values, unit, scale=1.0):
    vs = sorted(v * scale for v in values)
    return f"median {statistics.median(vs):.1f} {unit} (range {vs[0]:.1f}-{vs[-1]:.1f}, {len(vs)} runs)"


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else "build").resolve()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    for tool in ("Xvfb", "xdotool", "xwininfo"):
        if shutil.which(tool) is None:
            sys.exit(f"needs {tool}")
    display = Display()
    try:
        results = {t: [run_once(build, display, t) for _ in range(runs)] for t in ("vistrel", "nocui")}
    finally:
        display.close()
    print("first window shown (vistrel):", summary([s for s, _ in results["vistrel"]], "ms", 1000))
    print("RSS, gallery on screen (vistrel):", summary([r for _, r in results["vistrel"]], "MB", 1 / 1024))
    print("RSS, gallery built (nocui, peer):", summary([r for _, r in results["nocui"]], "MB", 1 / 1024))


if __name__ == "__main__":
    main()
