"""The graphical toolkit under a virtual X display, driven like a user:
clicks and typing reach the program's log, a window-manager close hides a
window, a second toolkit loads beside it and it loads late beside another."""

import os
import re
from pathlib import Path

import pytest

from conftest import LAST_WIDGET
from harness import SCALE, Sandbox, wait_until
from tmux import Terminal, have_tmux, konsel_env
from xdisplay import Display, Geometry, missing_tools

pytestmark = pytest.mark.skipif(bool(missing_tools()), reason=f"missing {missing_tools()}")

# Where the screenshots go when BREL_SCREENSHOTS names a folder (docs/
# is refreshed that way); otherwise into each test's temporary folder.
SHOTS = os.environ.get("BREL_SCREENSHOTS")

KINDS = {"Window", "Tab", "Box", "Grid", "Group", "Label", "Button", "Checkbox", "Dropdown",
         "Combobox", "Textbox", "Slider", "Spinner", "Image"}


@pytest.fixture(scope="module")
def display():
    d = Display()
    yield d
    d.close()


@pytest.fixture
def sandbox(tmp_path):
    sb = Sandbox(tmp_path)
    if not sb.built_toolkit("vistrel").exists():
        pytest.skip("vistrel is not built")
    sb.place("vistrel")
    yield sb
    reports = sb.close()
    if reports:
        pytest.fail("sanitizer report:\n" + "\n\n".join(reports), pytrace=False)


class Gui:
    """A program with vistrel loaded, on the display."""

    def __init__(self, sandbox, display, program, geometry):
        self.sandbox = sandbox
        self.display = display
        self.program = program
        self.geometry = geometry

    def widget(self, name, shown=True):
        if shown:
            return self.geometry.reveal(self.display, name, self.program)
        return self.geometry.wait(name, shown, self.program)

    def open_tab(self, name, first_widget):
        self.display.click(*self.widget(name).centre)
        return self.widget(first_widget)

    def click(self, name):
        w = self.widget(name)
        # A check box takes clicks on its box and text only, at its left.
        x = w.x + 8 if w.kind == "Checkbox" else w.centre[0]
        self.display.click(x, w.centre[1])

    def shot(self, name, window="gallery"):
        folder = Path(SHOTS) if SHOTS else self.sandbox.root
        folder.mkdir(parents=True, exist_ok=True)
        self.display.screenshot(folder / f"{name}.png", self.widget(window).box)


def vistrel_env(sandbox, display):
    runtime = sandbox.root / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    geometry = sandbox.root / "geometry.tsv"
    env = {**display.env(), "VISTREL_GEOMETRY": str(geometry), "XDG_RUNTIME_DIR": str(runtime)}
    # LeakSanitizer's end-of-run check stops every thread with ptrace, and its
    # tracer crashes on Qt's threads ("Tracer caught signal 11"); the address
    # and undefined-behaviour checks stay on.
    if "ASAN_OPTIONS" in os.environ:
        env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"
    return env, Geometry(geometry)


def start(sandbox, display, gui="vistrel", toolkits=()):
    env, geometry = vistrel_env(sandbox, display)
    program = sandbox.start("gallery", gui=gui, env=env, toolkits=toolkits)
    return Gui(sandbox, display, program, geometry)


@pytest.fixture
def gallery(sandbox, display):
    g = start(sandbox, display)
    g.widget(LAST_WIDGET, shown=False)
    return g


def test_every_kind_is_shown_and_user_actions_reach_the_log(gallery):
    g, p = gallery, gallery.program
    assert {w.kind for w in g.geometry.widgets()} >= KINDS
    g.shot("vistrel-boxes")

    g.open_tab("Text", "entry line")
    g.click("entry line")
    g.display.type("hello")
    p.wait_for_line("gallery: entry line = hello")
    g.click("password entry")
    g.display.type("s3cret")
    # Only its length is logged (as a count or as asterisks).
    p.wait_for_line(re.compile(r"^gallery: password entry changed(, characters = 6| = \*{6})$"))
    g.click("text box")
    g.display.type("abc")
    p.wait_for_line("gallery: text box = abc")
    g.shot("vistrel-text")

    g.open_tab("Choices", "drop-down")
    g.click("drop-down")
    g.display.key("Down", "Return")
    p.wait_for_line(re.compile(r"^gallery: drop-down = (alpha|beta|gamma)$"))
    g.click("combo box")
    g.display.type("xyz")
    p.wait_for_line("gallery: combo box = xyz")

    g.open_tab("Buttons", "plain button")
    g.click("first check box")
    p.wait_for_line("gallery: first check box = true")
    g.click("plain button")
    p.wait_for_line("gallery: plain button clicked")
    g.shot("vistrel-buttons")

    g.open_tab("Numbers", "spinner")
    g.click("spinner")
    g.display.key("Up")
    p.wait_for_line("gallery: spinner = 1")
    g.click("slider")
    p.wait_for_line(re.compile(r"^gallery: slider = [1-9]\d*$"))
    g.shot("vistrel-numbers")

    # The password's value went nowhere in clear, not even to the log view.
    assert "s3cret" not in p.stderr()
    g.display.key("ctrl+l")
    g.widget("stdout", shown=True)


def test_a_window_manager_close_hides_the_second_window_and_the_program_runs_on(gallery):
    g, p = gallery, gallery.program
    g.open_tab("Actions", "open a second window")
    g.click("open a second window")
    g.widget("closing this window leaves the program running")
    ids = g.display.window_ids("second window")
    assert ids, "no X window titled 'second window'"
    visible = [i for i in ids if g.display.viewable(i)]
    assert len(visible) == 1
    helper = g.sandbox.build / "tests" / "wm_close"
    if not helper.exists():
        pytest.skip("wm_close is not built (no Xlib headers)")
    g.display.tool(str(helper), str(visible[0]))
    p.wait_for_line("gallery: second window closed")
    wait_until(lambda: not g.display.viewable(visible[0]), what="the second window to go")
    assert p.stays_running()
    assert g.widget("gallery").shown
    assert not any(line.startswith("StandardExit()") for line in p.lines())


def test_ctrl_q_quits_with_status_zero(gallery):
    g, p = gallery, gallery.program
    g.click("Boxes")
    g.display.key("ctrl+q")
    assert p.wait_exit() == 0
    assert "brel/gui exit [brel/gui toolkit.UserQuit]" in p.lines()


def set_entry(g, name, text):
    """Replaces an entry's text. It has no callback to log it; events are
    taken in order, so a later press reads the text."""
    g.click(name)
    g.display.key("ctrl+a")
    g.display.type(text)


def test_a_second_toolkit_loads_beside_vistrel(sandbox, display):
    sandbox.place("nocui")
    g = start(sandbox, display, toolkits=("nocui",))
    g.widget(LAST_WIDGET, shown=False)
    g.open_tab("Actions", "toolkit to load")
    set_entry(g, "toolkit to load", "nocui")
    g.click(LAST_WIDGET)
    g.program.wait_for_line("gallery: loading toolkit nocui")
    ui = g.program.client()
    ui.wait_find(LAST_WIDGET)
    # Both draw the same tree: what vistrel shows, nocui holds.
    shown_by_vistrel = {w.id for w in g.geometry.widgets()}
    held_by_nocui = {n["id"] for n in ui.dump()}
    assert shown_by_vistrel <= held_by_nocui
    # And a change made now reaches both.
    g.click("change other widgets")
    g.program.wait_for_line("gallery: changed other widgets, round = 1")
    label = ui.wait_id("changed by the buttons")
    wait_until(lambda: ui.node(label)["text"] == "changed 1 times", what="nocui to get the change")


def test_vistrel_loaded_late_gets_the_whole_tree(sandbox, display):
    sandbox.place("nocui")
    g = start(sandbox, display, gui="nocui", toolkits=("nocui",))
    ui = g.program.client()
    ui.wait_find(LAST_WIDGET)
    ui.set(ui.wait_id("entry line"), "typed before vistrel came")
    ui.set(ui.wait_id("toolkit to load"), "vistrel")
    ui.event(ui.wait_id(LAST_WIDGET))
    g.program.wait_for_line("gallery: loading toolkit vistrel")
    g.widget(LAST_WIDGET, shown=False)
    with_widgets = {n["id"] for n in ui.dump() if n["kind"] not in ("Root", "Flag")}
    wait_until(lambda: {w.id for w in g.geometry.widgets()} >= with_widgets, what="vistrel to show every widget")
    g.shot("vistrel-late-load")
    # The replay carried the values: the entry shows what was typed.
    g.open_tab("Text", "entry line")
    g.click("entry line")
    g.display.key("End")
    g.display.type("!")
    g.program.wait_for_line("gallery: entry line = typed before vistrel came!")


@pytest.mark.skipif(not have_tmux(), reason="tmux is not installed")
def test_konsel_loaded_while_vistrel_runs_draws_the_same_tree(sandbox, display):
    if not sandbox.built_toolkit("konsel").exists():
        pytest.skip("konsel is not built")
    sandbox.place("konsel")
    env, geometry = vistrel_env(sandbox, display)
    term = Terminal(sandbox)
    try:
        # In a terminal, for konsel; vistrel on the display.
        term.start([str(sandbox.program("gallery")), "--gui", "vistrel"], konsel_env(sandbox, env))
        g = Gui(sandbox, display, None, geometry)
        g.widget(LAST_WIDGET, shown=False)
        g.open_tab("Actions", "toolkit to load")  # holds "konsel" from the start
        g.click(LAST_WIDGET)
        term.wait_screen(re.compile(r" Actions\b"))
        term.wait_screen("inside the group")
        # A change made now is drawn by both.
        g.click("change other widgets")
        # konsel now holds standard error and shows it in its log pane.
        term.wait_screen(re.compile(r"\d\d:\d\d:\d\d gallery: changed other widgets, round = 1"))
        term.keys(*["Right"] * 5)
        term.wait_screen("changed 1 times")
        g.click("Boxes")
        g.display.key("ctrl+q")
        assert term.wait_exit() == 0
        term.assert_restored()
    finally:
        term.close()
