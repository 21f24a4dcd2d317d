"""scripts/demo: the panel against the sandbox it starts, and the sandbox gone
once the panel ends."""

import os
import re
import signal
import socket
from pathlib import Path

import pytest

from harness import Program, build_dir

DEMO = Path(__file__).resolve().parents[2] / "scripts" / "demo"
ENDPOINT_LINE = re.compile(r"^demo: the sandbox API is at (\S+):(\d+), its sample account is (\S+)$")


def refused(port: int) -> bool:
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) != 0


def test_demo_runs_the_panel_against_its_sandbox(sandbox):
    build = build_dir()
    if not (build / "brel-cloudflare").exists() or not (build / "cf-sandbox").exists():
        pytest.skip("needs brel-cloudflare and cf-sandbox")
    env = sandbox.environment({"BREL_BUILD_DIR": str(build)})
    program = Program(sandbox, [str(DEMO), "--gui", "nocui"], env, new_session=True)
    sandbox.programs.append(program)
    try:
        run_demo(program, sandbox)
    finally:
        # A failed run leaves no sandbox behind: the whole group is told to
        # end, and the script's trap stops the sandbox.
        if program.running():
            os.killpg(program.proc.pid, signal.SIGTERM)
            program.wait_exit()


def run_demo(program, sandbox):
    ui = program.client()
    ui.event(ui.wait_id("getZones()"))
    lines = program.wait_for_line(re.compile(r"^getZones\(\) entry = "))
    found = [m for m in map(ENDPOINT_LINE.match, lines) if m]
    assert len(found) == 1, lines
    host, port, email = found[0].groups()
    port = int(port)
    # The panel asked the sandbox, over HTTPS with the sandbox's CA, with its
    # credentials, and not the home folder's configuration file.
    assert f"getZones() https://{host}:{port}/client/v4/zones" in lines
    assert any(line.startswith("getZones() auth, email *") and line.endswith(f" {email}")
               for line in lines), lines
    assert not any(str(sandbox.home) in line for line in lines)

    ui.quit()
    assert program.wait_exit() == 0
    assert refused(port), "the sandbox outlived the panel"
