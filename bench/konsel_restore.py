#!/usr/bin/env python3
"""How often konsel gives the terminal back, by the way the program ends.

Runs the gallery on konsel in tmux N times for each end (quit key, SIGTERM,
SIGKILL, SIGSEGV, the status-2 button) and counts the runs after which
the terminal's modes (stty -g) are as before and tmux reports the main screen,
mouse reporting off and the cursor shown ("0 0 1").

    python3 bench/konsel_restore.py [--runs N] [--build build]
"""

import argparse
import os
import signal
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from harness import Sandbox, wait_until  # noqa: E402
from tmux import Terminal, konsel_env  # noqa: E402

# No SIGINT: the wrapper starts the program in the background of a
# non-interactive shell, which ignores SIGINT for it (and konsel keeps the
# dispositions it found).
ENDS = ["status 2", "F10 key", "SIGTERM", "SIGKILL", "SIGSEGV"]


def one_run(build: Path, end: str) -> bool:
    with tempfile.TemporaryDirectory() as root:
        sb = Sandbox(Path(root), build)
        sb.place("konsel")
        term = Terminal(sb)
        try:
            term.start([str(sb.program("gallery")), "--gui", "konsel"], konsel_env(sb))
            term.wait_screen(" Actions")
            if end == "F10 key":
                term.keys("F10")
            elif end == "status 2":
                term.keys("Left")
                term.wait_screen("[ end abnormally ]")
                for _ in range(60):
                    bar = term.screen().rstrip().splitlines()[-1]
                    if bar.endswith("Button: end abnormally"):
                        break
                    term.keys("Tab")
                    wait_until(lambda: term.screen().rstrip().splitlines()[-1] != bar, what="the focus to move")
                term.keys("Enter")
            else:
                os.kill(term.pid(), getattr(signal, end))
            term.wait_exit()
            try:
                term.assert_restored()
                return True
            except AssertionError:
                return False
        finally:
            term.close()
            sb.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--build", default=str(Path(__file__).resolve().parents[1] / "build"))
    args = ap.parse_args()
    build = Path(args.build).resolve()
    print("| End | Restored |")
    print("|---|---|")
    for end in ENDS:
        ok = sum(one_run(build, end) for _ in range(args.runs))
        print(f"| {end} | {ok}/{args.runs} |", flush=True)


if __name__ == "__main__":
    main()
