"""The gallery on the text-console toolkit, driven through tmux: what it
draws, what keys and clicks send, and the terminal given back however the
program ends."""

import os
import re
import signal
import subprocess
import time
from pathlib import Path

import pytest

from conftest import LAST_WIDGET, load_toolkit
from harness import QUIET, SCALE, strip_stamps, wait_until
from tmux import Terminal, find_cell, have_tmux, konsel_env

pytestmark = pytest.mark.skipif(not have_tmux(), reason="tmux is not installed")

TABS = ["Boxes", "Buttons", "Choices", "Text", "Numbers", "Actions"]


@pytest.fixture
def term(sandbox):
    t = Terminal(sandbox)
    yield t
    t.close()


def start(sandbox, term, gui="konsel", extra_env=None):
    sandbox.place("konsel")
    if gui != "konsel":
        sandbox.place(gui)
    argv = [str(sandbox.program("gallery")), "--gui", gui]
    term.start(argv, konsel_env(sandbox, extra_env))
    return term


def ready(term):
    """Waits until the whole gallery is drawn: its last widget is on the
    Actions tab. Leaves the Boxes tab shown with the focus on its entry."""
    term.wait_screen(re.compile(r" Actions\b"))
    term.keys(f"M-{len(TABS)}")
    term.wait_screen(f"[ {LAST_WIDGET} ]")
    term.keys("M-1")
    term.wait_screen("inside the group")
    return term


def show_tab(term, name, marker):
    """Shows tab name (Alt and its number); waits for marker."""
    term.keys(f"M-{TABS.index(name) + 1}")
    term.wait_screen(marker)


def help_bar(term) -> str:
    return term.screen().rstrip("\n").splitlines()[-1]


def focus(term, kind, name):
    """Presses Tab until the help bar names the widget."""
    want = f"{kind}: {name}"
    for _ in range(60):
        bar = help_bar(term)
        if bar.rstrip().endswith(want):
            return
        term.keys("Tab")
        wait_until(lambda: help_bar(term) != bar, what="the focus to move")
    raise AssertionError(f"never reached {want}; help bar: {help_bar(term)}")


def pane(term, line):
    """Waits for a log line in the log pane (time stamps left out)."""
    return term.wait_screen(re.compile(r"\d\d:\d\d:\d\d " + re.escape(line)))


def quit_and_check(term):
    term.keys("F10")
    assert term.wait_exit() == 0
    term.assert_restored()


def test_every_widget_kind_is_drawn(sandbox, term):
    ready(start(sandbox, term))
    screen = term.screen()
    for text in ["left  right", "top", "bottom", "cell 1,1", "cell 3,2", "┌─ a group", "F10 quit"]:
        assert text in screen, text
    # The grid keeps its gaps: (3,1) and (2,2) are empty.
    row1 = next(line for line in screen.splitlines() if "cell 1,1" in line)
    row2 = next(line for line in screen.splitlines() if "cell 1,2" in line)
    assert row1.index("cell 2,1") < row2.index("cell 3,2")
    expected = {
        "Buttons": ["[ plain button ]", "[ button without callback ]", "[ ] first check box"],
        "Choices": ["[         ▾]"],  # nothing chosen until the user picks
        "Text": ["a label", "┌────"],
        "Numbers": ["[|-------------------]   0", "[-   0 +]", "image: image"],
        "Actions": ["changed by the buttons", "[ open a second window ]", "[konsel"],
    }
    for number, tab in enumerate(TABS[1:], 2):
        term.keys(f"M-{number}")
        for text in expected[tab]:  # a slow terminal may still be drawing the tab
            screen = term.wait_screen(text)
        for text in expected[tab]:
            assert text in screen, f"{text!r} on the {tab} tab:\n{screen}"
    quit_and_check(term)


def test_typing_picking_toggling_and_numbers_reach_the_program(sandbox, term):
    ready(start(sandbox, term))
    show_tab(term, "Buttons", "[ plain button ]")
    focus(term, "Checkbox", "first check box")
    term.keys("Space")
    pane(term, "gallery: first check box = true")
    term.wait_screen("[x] first check box")

    term.keys("Right")  # on a check box the arrows move the focus
    term.wait_screen("Checkbox: second check box")
    focus(term, "Tab", "Choices")
    term.keys("Enter")
    term.wait_screen("▾]")
    focus(term, "Dropdown", "drop-down")
    term.keys("Enter")
    term.wait_screen("│alpha")
    term.keys("Down", "Enter")  # the list opens on its first entry: none is chosen yet
    pane(term, "gallery: drop-down = beta")
    focus(term, "Combobox", "combo box")
    term.type("x")
    pane(term, "gallery: combo box = x")
    term.keys("Enter", "Home", "Enter")
    pane(term, "gallery: combo box = one")

    focus(term, "Tab", "Text")
    term.keys("Enter")
    term.wait_screen("a label")
    focus(term, "Textbox", "entry line")
    term.type("héllo wörld")
    pane(term, "gallery: entry line = héllo wörld")
    term.keys("BSpace", "Home", "Delete")
    pane(term, "gallery: entry line = éllo wörl")

    focus(term, "Textbox", "password entry")
    term.type("sécret")
    pane(term, "gallery: password entry changed, characters = 6")
    screen = term.wait_screen("[******")
    assert "sécret" not in screen

    focus(term, "Textbox", "text box")
    term.type("one")
    term.keys("Enter")
    term.type("two")
    pane(term, "gallery: text box = one")  # the log line holds the newline
    term.wait_screen("│two")

    focus(term, "Tab", "Numbers")
    term.keys("Space")
    term.wait_screen("image: image")
    focus(term, "Slider", "slider")
    term.keys("Right", "Right", "End")
    pane(term, "gallery: slider = 100")
    focus(term, "Spinner", "spinner")
    term.keys("Home", "+")
    pane(term, "gallery: spinner = -9")
    quit_and_check(term)
    lines = strip_stamps(term.caught())
    assert "gallery: entry line = héllo wörld" in lines
    assert not any("sécret" in line for line in lines)


def test_clicks_act_on_release(sandbox, term):
    ready(start(sandbox, term))
    x, y = find_cell(term.screen(), " Buttons ")
    term.click(x + 1, y)
    screen = term.wait_screen("[ ] second check box")
    x, y = find_cell(screen, "[ ] second check box")
    term.click(x + 1, y)
    pane(term, "gallery: second check box = true")
    x, y = find_cell(term.screen(), "[ plain button ]")
    term.click(x + 3, y)
    pane(term, "gallery: plain button clicked")
    # Clicks that arrive together act in the order they were made: the
    # first opens the drop-down's list below it, the second picks its second
    # entry (taken the other way round, nothing would be picked).
    x, y = find_cell(term.screen(), " Choices ")
    term.click(x + 1, y)
    x, y = find_cell(term.wait_screen("▾]"), "▾]")
    term.clicks((x, y), (x - 8, y + 3))
    pane(term, "gallery: drop-down = beta")
    quit_and_check(term)


def test_second_window_resize_and_a_view_larger_than_the_screen(sandbox, term):
    ready(start(sandbox, term))
    show_tab(term, "Actions", "[ open a second window ]")
    focus(term, "Button", "open a second window")
    term.keys("Enter")
    term.wait_screen(" second window")
    term.wait_screen("closing this window leaves the program running")
    term.keys("F8")
    pane(term, "gallery: second window closed")
    term.wait_screen(" gallery ")
    assert term.status() is None

    focus(term, "Button", "build many widgets")
    term.keys("Enter")
    term.wait_screen(re.compile(r"rows 1-\d+/50"), timeout=60 * SCALE)
    pane(term, "gallery: built many widgets")
    assert "label 50" not in term.screen()
    term.keys("PPage")  # nothing above: stays
    term.keys("NPage", "NPage")
    term.wait_screen("label 50")
    term.keys("PPage", "PPage")
    term.wait_screen("label 1\n")
    term.wheel(10, 10)
    term.wheel(10, 10)
    term.wait_screen(re.compile(r"rows 7-\d+/50"))
    term.wheel(10, 10, down=False)
    term.wait_screen(re.compile(r"rows 4-\d+/50"))

    term.resize(60, 20)
    screen = term.wait_screen(re.compile(r"rows \d+-\d+/50 \[x\]\s*\n"))
    assert all(len(line) <= 60 for line in screen.splitlines())
    # Two windows now: the list switches back to the gallery.
    term.keys("F3")
    term.wait_screen("windows")
    term.keys("Home", "Enter")
    term.wait_screen(" gallery ")
    quit_and_check(term)


def test_log_lines_go_to_the_pane_then_to_standard_error(sandbox, term):
    ready(start(sandbox, term))
    show_tab(term, "Buttons", "[ plain button ]")
    focus(term, "Button", "plain button")
    term.keys("Enter")
    pane(term, "gallery: plain button clicked")
    assert "plain button clicked" not in term.caught()
    # Standard output is this same terminal, so it is caught too.
    assert os.readlink(f"/proc/{term.pid()}/fd/1").startswith("pipe:")
    # Once, and inside the pane: never written over the widgets.
    lines = term.screen().splitlines()
    rule = next(i for i, line in enumerate(lines) if line.startswith("── log"))
    hits = [i for i, line in enumerate(lines) if "plain button clicked" in line]
    assert len(hits) == 1 and hits[0] > rule, "\n".join(lines)
    term.keys("F4")
    term.wait_screen("gallery: plain button clicked", gone=True)
    quit_and_check(term)
    assert "gallery: plain button clicked" in strip_stamps(term.caught())


@pytest.mark.parametrize("end", ["sigterm", "status 2"])
def test_other_ends_restore_the_terminal(sandbox, term, end):
    ready(start(sandbox, term))
    if end == "sigterm":
        os.kill(term.pid(), signal.SIGTERM)
        assert term.wait_exit() == 128 + signal.SIGTERM
        # The library ends through its Exit, so konsel wrote what the pane caught back.
        lines = strip_stamps(term.caught())
        assert "brel/gui redo() konsel 0 Root guiBinaryTree" in lines
        assert any("[signal SIGTERM]" in line for line in lines), lines[-20:]
    else:
        show_tab(term, "Actions", "[ end abnormally ]")
        focus(term, "Button", "end abnormally")
        term.keys("Enter")
        assert term.wait_exit() == 2
        assert "gallery: abnormal end asked for" in term.caught()
    term.assert_restored()


@pytest.mark.parametrize("end", ["F10", "sigterm", "status 2"])
def test_no_end_waits_on_a_standard_output_nobody_reads(sandbox, term, end):
    sandbox.place("konsel")
    term.start([str(sandbox.program("gallery")), "--gui", "konsel"], konsel_env(sandbox), unread_stdout=True)
    ready(term)
    show_tab(term, "Buttons", "[ fill standard output ]")
    focus(term, "Button", "fill standard output")
    term.keys("Enter")
    pane(term, "gallery: writing 1 MiB to standard output")
    if end == "status 2":
        show_tab(term, "Actions", "[ end abnormally ]")
        focus(term, "Button", "end abnormally")
    began = time.monotonic()
    if end == "F10":
        term.keys("F10")
    elif end == "sigterm":
        os.kill(term.pid(), signal.SIGTERM)
    else:
        term.keys("Enter")
    status = term.wait_exit(timeout=4 * SCALE)
    took = time.monotonic() - began
    assert status == {"F10": 0, "sigterm": 128 + signal.SIGTERM, "status 2": 2}[end]
    assert took < 2 * SCALE, f"the end took {took:.1f} s"
    term.assert_restored()
    err = term.caught()
    assert "gallery: standard output taken" not in err
    assert "standard output is not being read; what did not fit is dropped" in err


def test_vistrel_without_its_qt_platform_falls_back_to_konsel(sandbox, term):
    if not sandbox.built_toolkit("vistrel").exists():
        pytest.skip("vistrel is not built")
    sandbox.place("konsel")
    sandbox.place("vistrel")
    # A display is named, so the program picks vistrel first; Qt has no
    # Wayland plug-in here, which would abort the process (status 134).
    env = konsel_env(sandbox, {"DISPLAY": ":97", "QT_QPA_PLATFORM": "wayland"})
    term.start([str(sandbox.program("gallery"))], env)
    ready(term)
    assert 'vistrel: cannot start: Qt has no platform plug-in for "wayland" (QT_QPA_PLATFORM)' in term.caught()
    quit_and_check(term)


def test_a_long_log_goes_to_a_file_and_the_guard_names_itself(sandbox, term):
    ready(start(sandbox, term))
    # Far more lines than the 50 that stay on standard error.
    show_tab(term, "Buttons", "[ plain button ]")
    focus(term, "Button", "plain button")
    term.keys(*["Enter"] * 70)
    wait_until(lambda: term.screen().count("gallery: plain button clicked") >= 3 or None, what="the clicks logged")
    program = term.pid()
    # The guard shares the program's working folder, which is this test's own.
    cwd = os.readlink(f"/proc/{program}/cwd")
    guards = []
    for proc in Path("/proc").iterdir():
        try:
            if proc.name.isdigit() and os.readlink(proc / "cwd") == cwd \
                    and (proc / "comm").read_text().strip() == "konsel-guard":
                guards.append(proc)
        except OSError:
            continue
    assert len(guards) == 1, guards
    assert (guards[0] / "cmdline").read_bytes().split(b"\0")[0] == b"gallery: konsel terminal guard"
    assert Path(f"/proc/{program}/comm").read_text().strip() == "gallery"
    quit_and_check(term)
    (log,) = term.log_files()
    assert log.name == "gallery.log" and log.stat().st_mode & 0o777 == 0o600
    kept = log.read_text().splitlines()
    assert len(kept) > 50 and "brel/gui redo() konsel 0 Root guiBinaryTree" in strip_stamps(log.read_text())
    err = term.stderr().splitlines()
    note = f"konsel: all {len(kept)} lines logged while it drew are in {log}; the last 20 are above"
    # Clicks still running at the end log after it, straight to standard error.
    at = err.index(note)
    assert err[at - 20:at] == kept[-20:]


@pytest.mark.parametrize("no_color", [False, True])
def test_colour_where_the_terminal_has_it_and_none_with_no_color(sandbox, term, no_color):
    ready(start(sandbox, term, extra_env={"NO_COLOR": "1"} if no_color else None))
    shown = term.tmux("capture-pane", "-p", "-e", "-t", "t")
    cyan = re.compile(r"\x1b\[[0-9;]*\b36[;m]")  # the shown tab's accent
    assert bool(cyan.search(shown)) != no_color, shown[:400]
    quit_and_check(term)


def test_without_a_terminal_the_gallery_runs_on(sandbox):
    sandbox.place("konsel")
    env = sandbox.environment()
    with open(sandbox.root / "stderr.txt", "wb") as err:
        proc = subprocess.Popen(
            ["setsid", str(sandbox.program("gallery")), "--gui", "konsel"],
            cwd=sandbox.cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
        )
    try:
        line = "brel/gui initToolkit() ERROR PluginChannel() returned nil for plugin: konsel"

        def logged():
            assert proc.poll() is None, (sandbox.root / "stderr.txt").read_text()
            text = (sandbox.root / "stderr.txt").read_text(errors="replace")
            return any(line in l for l in text.splitlines())

        wait_until(logged, what="the no-queue line")
        try:
            proc.wait(QUIET * 2)
        except subprocess.TimeoutExpired:
            pass
        assert proc.poll() is None, "the gallery ended without a terminal"
    finally:
        proc.kill()
        proc.wait()


def test_konsel_loaded_after_nocui_draws_the_replay_and_later_changes(sandbox, term):
    extra = {
        "NOCUI_SOCKET": str(sandbox.socket_path("nocui")),
        "NOCUI_ACTIONS": str(sandbox.actions_path("nocui")),
    }
    start(sandbox, term, gui="nocui", extra_env=extra)

    class Shim:
        """What load_toolkit needs of a program, for one run in tmux."""

        def __init__(self):
            from harness import Client

            self.ui = Client(sandbox.socket_path("nocui")).connect()

        def client(self):
            return self.ui

        def wait_for_line(self, line):
            wait_until(lambda: line in strip_stamps(term.caught()), what=repr(line))

    program = Shim()
    program.ui.wait_find(LAST_WIDGET)
    load_toolkit(program, "konsel")
    ready(term)
    term.keys(f"M-{len(TABS)}")
    term.wait_screen("changed by the buttons")
    program.ui.event(program.ui.wait_id("change other widgets"))
    term.wait_screen("changed 1 times")
    program.ui.event(program.ui.wait_id("change other widgets"))
    term.wait_screen("changed 2 times")
    term.keys("F10")
    assert term.wait_exit() == 0
    term.assert_restored()


def test_closing_the_toolkit_gives_the_terminal_back_and_the_program_runs_on(sandbox, term):
    ready(start(sandbox, term))
    show_tab(term, "Actions", "[ close the toolkit named above ]")
    focus(term, "Button", "close the toolkit named above")
    term.keys("Enter")
    wait_until(lambda: term.flags() == "0 0 1", what="the terminal given back")
    # What the pane held is on the real standard error now, and later lines go there directly.
    wait_until(lambda: "gallery: closing toolkit konsel" in strip_stamps(term.caught()), what="the log written back")
    assert term.status() is None
    assert "[ plain button ]" not in term.screen()
    os.kill(term.pid(), signal.SIGTERM)
    term.wait_exit()
    term.assert_restored()
