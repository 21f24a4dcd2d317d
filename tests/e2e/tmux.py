"""Runs a program in a tmux session of its own and reads its screen.

Each Terminal is one tmux server on a private socket, so tests never meet
each other's sessions or the user's. Waits poll capture-pane until the text
appears or the time-out passes; nothing sleeps for a fixed time.
"""

import os
import re
import shlex
import shutil
import signal
import subprocess
import time
from pathlib import Path

from harness import SCALE, TIMEOUT, wait_until


def have_tmux() -> bool:
    return shutil.which("tmux") is not None


class Terminal:
    """A tmux session running a shell script that wraps the program: it saves
    `stty -g` before and after, and the program's exit status."""

    def __init__(self, sandbox, width=120, height=40):
        self.sandbox = sandbox
        self.width = width
        self.height = height
        self.dir = sandbox.root / "tmux"
        self.dir.mkdir(exist_ok=True)
        self.socket = sandbox.sockets / "tmux.sock"
        self.started = False

    def tmux(self, *args, check=True) -> str:
        out = subprocess.run(
            ["tmux", "-S", str(self.socket), *args],
            capture_output=True,
            text=True,
            check=False,
        )
        if check and out.returncode != 0:
            raise AssertionError(f"tmux {' '.join(args)} failed: {out.stderr.strip()}")
        return out.stdout

    def start(self, argv, env, unread_stdout=False):
        """Runs argv with env in the session; standard error goes to a file.
        With unread_stdout, standard output is a pipe whose reader never
        reads (`| sleep 3600`)."""
        script = self.dir / "run.sh"
        exports = "".join(f"export {k}={shlex.quote(v)}\n" for k, v in env.items())
        reader = ""
        redirect = ""
        if unread_stdout:
            fifo = self.dir / "stdout"
            reader = f"rm -f {fifo}; mkfifo {fifo}\nsleep 3600 < {fifo} &\necho $! > {self.dir}/reader\n"
            redirect = f" > {fifo}"
        script.write_text(
            "#!/bin/sh\n"
            f"{exports}"
            f"cd {shlex.quote(str(self.sandbox.cwd))}\n"
            f"stty -g > {self.dir}/stty-before\n"
            f"{reader}"
            f"{' '.join(shlex.quote(a) for a in argv)}{redirect} 2> {self.dir}/stderr &\n"
            f"echo $! > {self.dir}/pid\n"
            "wait $!\n"
            f"echo $? > {self.dir}/status.tmp\n"
            # After a kill the guard process restores the modes a moment
            # after the program is gone: poll for them, with a time-out.
            f"n=0; while [ $n -lt {int(100 * SCALE)} ]; do\n"
            f"  [ \"$(stty -g)\" = \"$(cat {self.dir}/stty-before)\" ] && break\n"
            "  n=$((n + 1)); sleep 0.05\n"
            "done\n"
            f"stty -g > {self.dir}/stty-after\n"
            f"mv {self.dir}/status.tmp {self.dir}/status\n"
            # Keep the pane open so its flags can be read after the end.
            "exec sleep 600\n"
        )
        script.chmod(0o755)
        self.tmux(
            "-f", "/dev/null", "new-session", "-d", "-s", "t",
            "-x", str(self.width), "-y", str(self.height), str(script),
        )
        self.started = True

    # --- the screen -------------------------------------------------------
    def screen(self) -> str:
        return self.tmux("capture-pane", "-p", "-t", "t")

    def wait_screen(self, pattern, timeout=None, gone=False):
        """Waits until the screen shows pattern (a text or compiled regex),
        or no longer shows it when gone; returns the screen, once a second
        look finds it unchanged (a slow program may be drawing it still)."""

        def shows(s):
            found = pattern.search(s) if isinstance(pattern, re.Pattern) else pattern in s
            return bool(found) != gone

        def seen():
            s = self.screen()
            if shows(s):
                for _ in range(20):
                    time.sleep(0.02)
                    again = self.screen()
                    if again == s or not shows(again):
                        break
                    s = again
                return s
            if self.status() is not None and not gone:
                raise AssertionError(
                    f"the program ended (status {self.status()}) before {pattern!r} showed;"
                    f" screen:\n{s}\nstderr:\n{self.stderr()[-3000:]}"
                )
            return None

        try:
            return wait_until(seen, timeout, f"{pattern!r} on the screen", interval=0.05)
        except AssertionError as e:
            raise AssertionError(f"{e}; the screen was:\n{self.screen()}") from None

    def flags(self) -> str:
        return self.tmux("display", "-p", "-t", "t", "#{alternate_on} #{mouse_any_flag} #{cursor_flag}").strip()

    # --- input ------------------------------------------------------------
    def keys(self, *keys):
        self.tmux("send-keys", "-t", "t", *keys)

    def type(self, text: str):
        self.tmux("send-keys", "-t", "t", "-l", text)

    def click(self, x: int, y: int):
        """A left click at column x, row y (from 0) as X10 mouse reports:
        a press, then a release."""
        for button in (0, 3):
            self.send_bytes(mouse_report(button, x, y))

    def clicks(self, *cells):
        """Left clicks at each (column, row) in turn, all in one write, as a
        terminal behind a slow link delivers them."""
        self.send_bytes(b"".join(mouse_report(button, x, y) for x, y in cells for button in (0, 3)))

    def wheel(self, x: int, y: int, down=True):
        """One notch of the mouse wheel at column x, row y."""
        self.send_bytes(mouse_report(65 if down else 64, x, y))

    def send_bytes(self, data: bytes):
        self.tmux("send-keys", "-t", "t", "-H", *(f"{b:02x}" for b in data))

    def resize(self, width: int, height: int):
        self.tmux("resize-window", "-t", "t", "-x", str(width), "-y", str(height))

    # --- the program ------------------------------------------------------
    def pid(self) -> int:
        path = self.dir / "pid"
        wait_until(lambda: path.exists() and path.read_text().strip(), what="the program's pid")
        return int(path.read_text())

    def status(self):
        path = self.dir / "status"
        return int(path.read_text()) if path.exists() else None

    def wait_exit(self, timeout=None) -> int:
        wait_until(lambda: self.status() is not None, timeout, "the program to end")
        return self.status()

    def stderr(self) -> str:
        try:
            return (self.dir / "stderr").read_text(errors="replace")
        except FileNotFoundError:
            return ""

    def log_files(self) -> list:
        """konsel's end-of-run log files (a long log goes there)."""
        folder = self.sandbox.home / ".local" / "state" / "brel"
        return sorted(folder.glob("*.log")) if folder.exists() else []

    def caught(self) -> str:
        """Everything logged: the end-of-run log file, then standard error."""
        return "".join(f.read_text(errors="replace") for f in self.log_files()) + self.stderr()

    def stty(self):
        return (
            (self.dir / "stty-before").read_text().strip(),
            (self.dir / "stty-after").read_text().strip(),
        )

    def assert_restored(self):
        """The terminal as it was found: same modes, main screen, mouse
        reporting off, cursor shown."""
        before, after = self.stty()
        assert before == after, f"stty before {before!r}, after {after!r}"
        wait_until(lambda: self.flags() == "0 0 1", 10 * SCALE, "tmux's flags to read 0 0 1")

    def close(self):
        if self.started:
            self.tmux("kill-server", check=False)
            self.started = False
        reader = self.dir / "reader"
        if reader.exists():
            try:
                os.kill(int(reader.read_text()), signal.SIGKILL)
            except (ProcessLookupError, ValueError):
                pass
            reader.unlink()


def mouse_report(button: int, x: int, y: int) -> bytes:
    """An X10 mouse report: the button code, then column and row from 0."""
    return bytes([0x1B, ord("["), ord("M"), 32 + button, 33 + x, 33 + y])


def window_cell(screen: str, text: str):
    """Column and row of text in the window part of the screen, or None.
    The log pane is left out: it echoes what the program logs (a widget's
    name, an entry it is about to add) before the window shows it, and a
    click is never meant for it."""
    for row, line in enumerate(screen.splitlines()):
        if line.startswith("── log ("):
            break
        col = line.find(text)
        if col >= 0:
            # Columns count characters; box-drawing characters are one wide.
            return col, row
    return None


def find_cell(screen: str, text: str):
    """Column and row of text in the window part of the screen."""
    cell = window_cell(screen, text)
    if cell is None:
        raise AssertionError(f"{text!r} is not in the window:\n{screen}")
    return cell


def konsel_env(sandbox, extra=None) -> dict:
    env = {
        "HOME": str(sandbox.home),
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "TERM": "tmux-256color" if Path("/usr/share/terminfo/t/tmux-256color").exists()
        or Path("/lib/terminfo/t/tmux-256color").exists() else "screen",
    }
    for key, value in os.environ.items():
        if key.endswith("SAN_OPTIONS") or key.startswith("BREL_"):
            env[key] = value
    env.update(extra or {})
    return env


__all__ = ["Terminal", "find_cell", "window_cell", "have_tmux", "konsel_env", "TIMEOUT"]
