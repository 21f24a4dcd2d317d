"""The panel as a process under pressure: a closed pipe on standard output,
core files and dumpability, hostile files at the configuration path, and a
flood of button presses against a server that never answers, under a
thread limit."""

import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
from pathlib import Path

import pytest

from harness import TIMEOUT, Client, Program, Sandbox, build_dir, sanitizer_report, strip_stamps, wait_until
from panel_harness import LAST_WIDGET, PANEL, Panel, sanitized, start_panel

STDOUT_FAILED = re.compile(r"^brel/gui WriteStdout\(\) standard output failed \(Broken pipe\)")


def linked_panel(sb: Sandbox) -> Path:
    """The built panel linked into the working folder: the library looks for
    toolkit/ there only when it is the program's own folder, as in the build
    tree. A copy where the build lies on another file system."""
    target = sb.cwd / PANEL
    if not target.exists():
        try:
            os.link(build_dir() / PANEL, target)
        except OSError:
            shutil.copy2(build_dir() / PANEL, target)
    return target


def proc_status(pid: int) -> dict:
    out = {}
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        key, _, value = line.partition(":")
        out[key] = value.strip()
    return out


def test_a_closed_pipe_on_standard_output_is_one_line_and_the_program_goes_on(sandbox):
    # `brel-cloudflare --gui nocui | true` without the race: the reader is
    # gone before the first line is written.
    sandbox.place("nocui")
    reader, writer = os.pipe()
    os.close(reader)
    stderr_path = sandbox.root / "stderr.txt"
    with open(stderr_path, "wb") as err:
        proc = subprocess.Popen([str(linked_panel(sandbox)), "--gui", "nocui"], cwd=sandbox.cwd,
                                env=sandbox.environment(), stdin=subprocess.DEVNULL, stdout=writer, stderr=err)
    os.close(writer)
    try:
        ui = Client(sandbox.socket_path()).connect()
        ui.wait_find(LAST_WIDGET)  # the whole window was built after the failed line
        lines = lambda: strip_stamps(stderr_path.read_text(errors="replace"))
        wait_until(lambda: any(STDOUT_FAILED.match(l) for l in lines()), what="the standard output line")
        # A button that writes to standard output: still one line, still running.
        ui.event(ui.wait_id("Load 'konsel'"))
        wait_until(lambda: any("plugin konsel" in l for l in lines()) or proc.poll() is not None,
                   what="the button's toolkit load")
        assert proc.poll() is None, f"status {proc.returncode}"
        assert sum(1 for l in lines() if STDOUT_FAILED.match(l)) == 1
        ui.close()
    finally:
        proc.kill()
        proc.wait()
    assert proc.returncode == -9
    assert sanitizer_report(stderr_path.read_text(errors="replace")) is None


def test_the_process_is_not_dumpable_and_writes_no_core(sandbox):
    panel = start_panel(sandbox, verbose=False)
    pid = panel.program.proc.pid
    limits = Path(f"/proc/{pid}/limits").read_text()
    assert re.search(r"^Max core file size\s+0\s+0\s", limits, re.M), limits
    if os.geteuid() != 0:
        # A process that is not dumpable has its /proc files owned by root.
        assert os.stat(f"/proc/{pid}/status").st_uid == 0
    # A signal whose default is a core dump (SIGQUIT: the sanitizers leave it
    # alone) leaves no core file in the working folder.
    os.kill(pid, signal.SIGQUIT)
    assert panel.program.proc.wait(TIMEOUT) == -signal.SIGQUIT
    assert not [p for p in sandbox.cwd.iterdir() if p.name.startswith("core")]


@pytest.mark.parametrize("kind", ["fifo", "urandom", "zero", "directory", "huge"])
def test_a_hostile_configuration_file_is_one_line_and_no_wait(sandbox, kind):
    path = sandbox.home / ".config" / "brel" / "cloudflare"
    path.parent.mkdir(parents=True)
    if kind == "fifo":
        os.mkfifo(path)
        what = "is a FIFO, not a regular file"
    elif kind in ("urandom", "zero"):
        path.symlink_to(f"/dev/{kind}")
        what = "is a character device, not a regular file"
    elif kind == "directory":
        path.mkdir()
        what = "is a directory, not a regular file"
    else:
        with open(path, "wb") as f:
            f.truncate(1 << 30)  # sparse
        what = f"is {1 << 30} bytes; a configuration file may be at most 1048576"
    started = time.monotonic()
    program = start_panel(sandbox, verbose=False, wait=False)
    program.wait_for_line(f"readFileLineByLine() refused: {path} {what}")
    took = time.monotonic() - started
    panel = Panel(program)
    program.client().wait_find(LAST_WIDGET)
    assert panel.app_lines().count(f"readFileLineByLine() refused: {path} {what}") == 1
    assert not [l for l in panel.app_lines() if l.startswith("readFileLineByLine() = ")]
    print(f"{kind}: refused {took:.3f} s after the start")


# --- the flood --------------------------------------------------------------

UNPRIVILEGED = 65534


class SilentServer:
    """Accepts connections and never answers: every query blocks until its
    time-out, so pressed callbacks pile up."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(4096)
        self.held = []
        self.stop = False
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while not self.stop:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.held.append(conn)

    @property
    def endpoint(self) -> str:
        return f"http://127.0.0.1:{self.sock.getsockname()[1]}"

    def close(self):
        self.stop = True
        self.sock.close()
        for c in self.held:
            c.close()


def user_threads(uid: int) -> int:
    n = 0
    for d in Path("/proc").iterdir():
        if d.name.isdigit():
            try:
                n += sum(1 for t in (d / "task").iterdir() if t.stat().st_uid == uid)
            except OSError:
                pass
    return n


@pytest.fixture
def flood_sandbox():
    """A Sandbox an unprivileged user can use when the tests run as root:
    RLIMIT_NPROC does not hold for root, so the panel runs as nobody."""
    root = Path(tempfile.mkdtemp(prefix="brel-flood-"))
    sb = Sandbox(root)
    if os.geteuid() == 0:
        for d in (root, sb.home, sb.cwd, sb.cwd / "toolkit", sb.sockets):
            os.chmod(d, 0o755)
            os.chown(d, UNPRIVILEGED, UNPRIVILEGED)
    yield sb
    sb.close()
    shutil.rmtree(root, ignore_errors=True)


@pytest.mark.parametrize("nproc,starved", [(400, False), (24, True)])
def test_a_flood_of_presses_holds_at_most_64_callback_threads(flood_sandbox, nproc, starved):
    sb = flood_sandbox
    # A copy: the unprivileged user may not reach the build tree (a clone in
    # a folder only root can enter) through a link.
    sb.place("nocui", copy_of="nocui")
    server = SilentServer()
    uid = UNPRIVILEGED if os.geteuid() == 0 else os.geteuid()
    limit = nproc + user_threads(uid)
    prefix = ["prlimit", f"--nproc={limit}", "--"]
    if os.geteuid() == 0:
        prefix = ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups"] + prefix
    env = {"CF_API_KEY": "k" * 37, "CF_API_EMAIL": "flood@example.com", "CF_API_ENDPOINT": server.endpoint,
           "CURL_CA_BUNDLE": None}
    # Sanitizer reports go where the unprivileged program may write.
    reports = sb.root / "reports"
    reports.mkdir()
    os.chmod(reports, 0o777)
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"):
        if name in os.environ:
            env[name] = re.sub(r"log_path=[^:]*", f"log_path={reports}/report", os.environ[name])
    program = Program(sb, prefix + [str(linked_panel(sb)), "--gui", "nocui"], sb.environment(env))
    sb.programs.append(program)
    try:
        ui = program.client()
        button = ui.wait_id("getZones()")
        wait_until(lambda: program.actions() and "Dump all Widgets" in program.actions_path().read_text(),
                   what="the whole window")
        pid = program.proc.pid
        baseline = int(proc_status(pid)["Threads"])
        rss0 = int(proc_status(pid)["VmRSS"].split()[0])

        seconds = float(os.environ.get("BREL_FLOOD_SECONDS", "5"))
        presses, most = 0, baseline
        deadline = time.monotonic() + seconds
        cap = int(os.environ.get("BREL_FLOOD_PRESSES", "0")) or float("inf")
        while time.monotonic() < deadline and presses < cap:
            ui.event(button)
            presses += 1
            if presses % 20 == 0:
                most = max(most, int(proc_status(pid)["Threads"]))
        rss1 = int(proc_status(pid)["VmRSS"].split()[0])
        most = max(most, int(proc_status(pid)["Threads"]))
        print(f"nproc {nproc}: {presses} presses in {time.monotonic() - deadline + seconds:.1f} s, threads {baseline} before, at most {most}; "
              f"RSS {rss0} -> {rss1} KiB")
        assert program.running(), f"status {program.proc.returncode}:\n{program.tail()}"
        assert most <= min(baseline + 64, limit), f"{most} threads with {baseline} before the flood"
        if not sanitized():
            # The waiting presses themselves (a few dozen bytes each) and no
            # more: no thread stacks, no copies. The sanitizers hold freed
            # memory back in their quarantine, so their figure says nothing.
            assert rss1 - rss0 < 64 * 1024 + presses * 64 // 1024
        # getZones() refuses a press while its request runs, so most callbacks
        # end at once and the waiting queue may never grow: at most one line
        # for the crowd. A thread that cannot be made is told once per spell
        # of starvation, and each spell that ended says so; spells may come
        # and go while the flood lasts, but never one a press.
        waiting = program.count(re.compile(r"^brel/gui doCustom\(\) \d+ callbacks wait for one of the 64"))
        assert waiting <= 1
        starved_spells = program.count(re.compile(r"no thread can be started now"))
        ended_spells = program.count(re.compile(r"doCustom\(\) threads start again"))
        assert ended_spells <= starved_spells <= ended_spells + 1
        assert starved_spells <= max(1, presses // 100)

        # The server goes: the queued callbacks fail at once, in turn, and
        # their threads end.
        server.close()
        wait_until(lambda: int(proc_status(pid)["Threads"]) <= baseline + 1, timeout=TIMEOUT * 2,
                   what="the callback threads to end")
        assert program.running()
        assert program.count("getZones()") == presses
        print(f"drained: RSS {int(proc_status(pid)['VmRSS'].split()[0])} KiB")
    finally:
        server.close()
        program.kill()
    assert program.proc.returncode == -9
    found = [f for f in reports.iterdir()]
    assert not found, found[0].read_text(errors="replace")[:4000]
    assert program.sanitizer_report() is None
