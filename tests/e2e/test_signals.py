"""A termination signal ends the program through the library's orderly exit:
the exit line, status 128 + the signal, and every toolkit's exit handler run
(nocui flushes its record log and removes its socket)."""

import json
import os
import signal

import pytest

from harness import wait_until


def _ended_in_order(program, sig):
    assert program.wait_exit() == 128 + sig
    assert f"brel/gui exit [signal {signal.Signals(sig).name}]" in program.lines()
    assert not program.socket_path().exists(), "the socket file was left behind"
    text = program.actions_path().read_text()
    assert text.endswith("\n"), "the record log ends in half a record"
    return [json.loads(line) for line in text.splitlines()]


def test_sigterm_during_a_build_flushes_the_record_log_and_removes_the_socket(gallery):
    ui = gallery.client()
    ui.event(ui.wait_id("build many widgets"))
    wait_until(
        lambda: any(r["Name"] == "label 1" for r in gallery.actions()),
        what="the build to reach the record log",
    )
    os.kill(gallery.proc.pid, signal.SIGTERM)
    records = _ended_in_order(gallery, signal.SIGTERM)
    # Every record sent before the end is there, in order, none lost in between.
    labels = [r["Name"] for r in records if r["Name"].startswith("label ")]
    assert labels == [f"label {i}" for i in range(1, len(labels) + 1)]
    assert records[-1]["Name"] == labels[-1]


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGHUP])
def test_interrupt_and_hang_up_end_the_same_way(gallery, sig):
    os.kill(gallery.proc.pid, sig)
    records = _ended_in_order(gallery, sig)
    assert records[-1]["Name"] == "load a second toolkit"  # the whole window, nothing after
