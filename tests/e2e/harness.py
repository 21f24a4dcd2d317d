"""Runs a program on the library against the headless toolkit and talks to it.

A Sandbox is one temporary HOME and working directory with the toolkits a
test wants placed in the search order; Sandbox.start runs a program there and
gives a Program: its control sockets, its actions files, its output.
"""

import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
from pathlib import Path


def build_dir() -> Path:
    env = os.environ.get("BREL_BUILD_DIR")
    if env:
        return Path(env).resolve()
    return (Path(__file__).resolve().parents[2] / "build").resolve()


def _sanitized(build: Path) -> bool:
    try:
        cache = (build / "CMakeCache.txt").read_text(errors="replace")
    except OSError:
        return False
    m = re.search(r"^BREL_SANITIZE:\w+=(.*)$", cache, re.M)
    return bool(m and m.group(1).strip())


def _scale() -> float:
    env = os.environ.get("BREL_E2E_TIMEOUT_SCALE")
    if env:
        return float(env)
    # Sanitizer builds run several times slower.
    return 4.0 if _sanitized(build_dir()) else 1.0


SCALE = _scale()
# How long to wait for something that should happen. Generous: a wait ends as
# soon as its condition holds, so only a failing test pays for it.
TIMEOUT = 30.0 * SCALE
# How long to watch for something that should not happen.
QUIET = 0.5

HOME_TOOLKITS = "brel/src/brelhub/gui/toolkit"

SANITIZER_MARKS = (
    "ERROR: AddressSanitizer",
    "WARNING: ThreadSanitizer",
    "runtime error:",
    "ERROR: LeakSanitizer",
)

_STAMP = re.compile(r"^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d ")


def strip_stamps(text: str) -> list:
    """The lines of text with the date and time at their start removed."""
    return [_STAMP.sub("", line, count=1) for line in text.splitlines()]


def sanitizer_report(text: str):
    """The first line of a sanitizer report in text, or None."""
    for line in text.splitlines():
        if any(mark in line for mark in SANITIZER_MARKS):
            return line
    return None


def wait_until(condition, timeout=None, what="condition", interval=0.02):
    """Polls condition until it returns something true; returns that value."""
    deadline = time.monotonic() + (TIMEOUT if timeout is None else timeout)
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


def _matches(pattern, line: str) -> bool:
    # A plain string is a whole line; a compiled pattern is searched for.
    if isinstance(pattern, re.Pattern):
        return pattern.search(line) is not None
    return line == pattern


class ProgramExited(AssertionError):
    pass


class Client:
    """One connection to a toolkit's control socket: a line in, a line out."""

    def __init__(self, path: Path, program=None):
        self.path = path
        self.program = program
        self.sock = None
        self.buffer = b""

    def connect(self, timeout=None):
        def attempt():
            if self.program is not None:
                self.program.check_running(f"connecting to {self.path}")
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                s.connect(str(self.path))
            except OSError:
                s.close()
                return None
            return s

        self.sock = wait_until(attempt, timeout, f"the socket {self.path} to accept")
        return self

    def close(self):
        if self.sock is not None:
            self.sock.close()
            self.sock = None

    def command(self, line: str, timeout=None) -> str:
        if self.sock is None:
            self.connect()
        self.sock.sendall(line.encode() + b"\n")
        deadline = time.monotonic() + (TIMEOUT if timeout is None else timeout)
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no answer to {line!r} within the time-out")
            self.sock.settimeout(left)
            try:
                chunk = self.sock.recv(1 << 16)
            except socket.timeout:
                continue
            if not chunk:
                raise ConnectionError(f"socket closed before the answer to {line!r}")
            self.buffer += chunk
        answer, _, self.buffer = self.buffer.partition(b"\n")
        return answer.decode()

    def json(self, line: str):
        answer = self.command(line)
        try:
            return json.loads(answer)
        except ValueError:
            raise AssertionError(f"{line!r} answered {answer!r}, not JSON") from None

    def ok(self, line: str):
        answer = self.command(line)
        assert answer == "ok", f"{line!r} answered {answer!r}"

    def find(self, name: str) -> list:
        return self.json(f"find {name}")

    def wait_find(self, name: str, timeout=None) -> list:
        """The ids named name, once there is at least one."""
        return wait_until(lambda: self.find(name), timeout, f"a widget named {name!r}")

    def wait_id(self, name: str, timeout=None) -> int:
        ids = self.wait_find(name, timeout)
        assert len(ids) == 1, f"{len(ids)} widgets named {name!r}: {ids}"
        return ids[0]

    def dump(self) -> list:
        return self.json("dump")

    def node(self, id_: int) -> dict:
        for n in self.dump():
            if n["id"] == id_:
                return n
        raise AssertionError(f"no node {id_} in the dump")

    def event(self, id_: int):
        self.ok(f"event {id_}")

    def set(self, id_: int, value):
        if isinstance(value, bool):
            value = "true" if value else "false"
        elif isinstance(value, str):
            value = value.replace("\\", "\\\\").replace("\n", "\\n")
        self.ok(f"set {id_} {value}")

    def final(self, line: str):
        """Sends a command that ends the program: its answer may go with it."""
        try:
            answer = self.command(line)
        except ConnectionError:
            return
        assert answer == "ok", f"{line!r} answered {answer!r}"

    def quit(self):
        self.final("quit")


class Program:
    """A running program, its output files and its toolkits' files."""

    def __init__(self, sandbox, argv, env, new_session=False):
        # new_session: the program leads a process group of its own, so a
        # script and everything it started can be signalled together.
        self.sandbox = sandbox
        self.argv = argv
        self.stdout_path = sandbox.root / "stdout.txt"
        self.stderr_path = sandbox.root / "stderr.txt"
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen(
                argv, cwd=sandbox.cwd, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                start_new_session=new_session,
            )
        self.clients = {}

    # --- toolkits -------------------------------------------------------
    def socket_path(self, toolkit="nocui") -> Path:
        return self.sandbox.socket_path(toolkit)

    def actions_path(self, toolkit="nocui") -> Path:
        return self.sandbox.actions_path(toolkit)

    def client(self, toolkit="nocui") -> Client:
        """The connection to toolkit's socket, made once the socket accepts."""
        if toolkit not in self.clients:
            self.clients[toolkit] = Client(self.socket_path(toolkit), self).connect()
        return self.clients[toolkit]

    def actions(self, toolkit="nocui") -> list:
        """The records toolkit has written so far (complete lines only)."""
        try:
            text = self.actions_path(toolkit).read_text(errors="replace")
        except FileNotFoundError:
            return []
        lines = text.split("\n")[:-1]
        return [json.loads(line) for line in lines if line.strip()]

    # --- output ---------------------------------------------------------
    def stdout(self) -> str:
        return self.stdout_path.read_text(errors="replace")

    def stderr(self) -> str:
        return self.stderr_path.read_text(errors="replace")

    def lines(self) -> list:
        """Standard error's lines without their time stamps."""
        return strip_stamps(self.stderr())

    def count(self, pattern) -> int:
        return sum(1 for line in self.lines() if _matches(pattern, line))

    def wait_for_line(self, pattern, timeout=None, count=1) -> list:
        """Waits until count lines match; returns all lines at that point."""

        def seen():
            lines = self.lines()
            if sum(1 for line in lines if _matches(pattern, line)) >= count:
                return lines
            self.check_running(f"the line {pattern!r}")
            return None

        return wait_until(seen, timeout, f"{count} line(s) {pattern!r}")

    # --- process --------------------------------------------------------
    def running(self) -> bool:
        return self.proc.poll() is None

    def check_running(self, waiting_for: str):
        if self.proc.poll() is not None:
            raise ProgramExited(
                f"the program exited with status {self.proc.returncode} while waiting for "
                f"{waiting_for}; its standard error ends:\n{self.tail()}"
            )

    def wait_exit(self, timeout=None) -> int:
        try:
            return self.proc.wait(TIMEOUT if timeout is None else timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not exit; stderr ends:\n{self.tail()}") from None

    def stays_running(self, seconds=QUIET) -> bool:
        """Whether the program is still running after seconds."""
        try:
            self.proc.wait(seconds)
        except subprocess.TimeoutExpired:
            return True
        return False

    def kill(self):
        for c in self.clients.values():
            c.close()
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()

    def tail(self, n=40) -> str:
        try:
            return "\n".join(self.stderr().splitlines()[-n:])
        except OSError:
            return ""

    def sanitizer_report(self):
        """A sanitizer report's first line, from standard error or from the
        report file that a log_path setting sends it to, or None."""
        found = sanitizer_report(self.stderr())
        if found:
            return found
        reports = os.environ.get("BREL_SANITIZER_REPORTS")
        if reports:
            for f in Path(reports).glob(f"report*.{self.proc.pid}"):
                found = sanitizer_report(f.read_text(errors="replace")) or f"report in {f}"
                return found
        return None


class Sandbox:
    """A temporary HOME and working directory for one or more runs."""

    def __init__(self, root: Path, build: Path = None):
        self.root = Path(root)
        self.build = build or build_dir()
        self.home = self.root / "home"
        self.cwd = self.root / "cwd"
        self.home.mkdir(parents=True, exist_ok=True)
        (self.cwd / "toolkit").mkdir(parents=True, exist_ok=True)
        # Socket paths are short (sun_path holds 108 bytes), so not under root.
        self.sockets = Path(tempfile.mkdtemp(prefix="brel-e2e-"))
        self.programs = []

    def toolkit_dir(self, where: str) -> Path:
        if where == "cwd":
            return self.cwd / "toolkit"
        if where == "home":
            return self.home / HOME_TOOLKITS
        raise ValueError(where)

    def built_toolkit(self, name: str) -> Path:
        return self.build / "toolkit" / f"{name}.so"

    def place(self, name="nocui", where="cwd", copy_of=None) -> Path:
        """Puts toolkit name at where: a link to the built plug-in, or a copy
        of the built copy_of (a file of its own, loaded as another object)."""
        d = self.toolkit_dir(where)
        d.mkdir(parents=True, exist_ok=True)
        target = d / f"{name}.so"
        if copy_of is not None:
            shutil.copy(self.built_toolkit(copy_of), target)
        else:
            source = self.built_toolkit(name)
            assert source.exists(), f"{source} is not built"
            target.symlink_to(source)
        return target

    def program(self, name: str) -> Path:
        """The built program name, linked into the working directory: the
        library searches toolkit/ there only when that is the program's own
        folder, as in the build tree. A hard link, so the running program's
        path is this one; a copy where the build is on another file system."""
        target = self.cwd / name
        if not target.exists():
            source = self.build / name
            try:
                os.link(source, target)
            except OSError:
                shutil.copy2(source, target)
        return target

    def socket_path(self, toolkit="nocui") -> Path:
        return self.sockets / f"{toolkit}.sock"

    def actions_path(self, toolkit="nocui") -> Path:
        return self.root / f"{toolkit}-actions.jsonl"

    def environment(self, env=None, toolkits=("nocui",)) -> dict:
        e = dict(os.environ)
        # Nothing of the caller's session decides the toolkit or its files.
        for key in list(e):
            if key == "DISPLAY" or key.startswith("NOCUI"):
                del e[key]
        e["HOME"] = str(self.home)
        for t in toolkits:
            prefix = t.upper()
            e[f"{prefix}_SOCKET"] = str(self.socket_path(t))
            e[f"{prefix}_ACTIONS"] = str(self.actions_path(t))
        for key, value in (env or {}).items():
            if value is None:
                e.pop(key, None)
            else:
                e[key] = value
        return e

    def start(self, program="gallery", args=(), gui="nocui", env=None, toolkits=("nocui",)):
        """Starts program (a name in the build folder or a path) with --gui gui
        (none when gui is None); toolkits name the plug-ins whose socket and
        actions file are set in the environment."""
        path = Path(program)
        if not path.is_absolute():
            path = self.program(program)
        argv = [str(path)]
        if gui is not None:
            argv += ["--gui", gui]
        argv += list(args)
        p = Program(self, argv, self.environment(env, toolkits))
        self.programs.append(p)
        return p

    def close(self):
        """Kills every program; returns the sanitizer reports found."""
        reports = []
        for p in self.programs:
            p.kill()
            found = p.sanitizer_report()
            if found:
                reports.append(f"{' '.join(p.argv)}: {found}\n{p.tail(60)}")
        shutil.rmtree(self.sockets, ignore_errors=True)
        return reports
