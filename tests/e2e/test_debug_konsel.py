"""The debug window on konsel under tmux, used as a developer would: opened
by F2, a widget picked in the widget drop-down, a workbench button pressed,
a debug flag toggled. BREL_SCREENSHOTS names a folder for the captures
(docs/ is refreshed that way)."""

import os
import re
import time
from pathlib import Path

import pytest

from harness import Sandbox, strip_stamps, wait_until
from tmux import Terminal, have_tmux, konsel_env, window_cell

SHOTS = os.environ.get("BREL_SCREENSHOTS")


def shots_folder(sandbox) -> Path:
    folder = Path(SHOTS) if SHOTS else sandbox.root
    folder.mkdir(parents=True, exist_ok=True)
    return folder


@pytest.fixture
def sandbox(tmp_path):
    sb = Sandbox(tmp_path)
    yield sb
    reports = sb.close()
    if reports:
        pytest.fail("sanitizer report:\n" + "\n\n".join(reports), pytrace=False)


def help_bar(term) -> str:
    return term.screen().rstrip("\n").splitlines()[-1]


def focus(term, kind, name):
    """Presses Tab until the help bar names the widget."""
    want = f"{kind}: {name}"
    for _ in range(80):
        bar = help_bar(term)
        if bar.rstrip().endswith(want):
            return
        term.keys("Tab")
        try:
            wait_until(lambda: help_bar(term) != bar, timeout=1.0, what="the focus to move")
        except AssertionError:
            pass  # two neighbours of the same name: the bar stays as it was
    raise AssertionError(f"never reached {want}; help bar: {help_bar(term)}")


def click_text(term, text):
    x, y = wait_until(lambda: window_cell(term.screen(), text), what=f"{text!r} in the window")
    term.click(x + 2, y)


def show_tab(term, name, marker):
    """Clicks the tab's name on the window's tab bar (the second row)."""
    def on_bar():
        bar = term.screen().splitlines()[1]
        m = re.search(rf"(?<!\S){re.escape(name)}(?!\S)", bar)
        return m.start() + 1 if m else None

    x = wait_until(on_bar, what=f"the tab {name!r} on the tab bar")
    term.click(x, 1)
    return term.wait_screen(marker)


def pane(term, line):
    return term.wait_screen(re.compile(r"\d\d:\d\d:\d\d " + re.escape(line)))


@pytest.mark.skipif(not have_tmux(), reason="tmux is not installed")
def test_konsel_f2_opens_a_usable_debug_window(sandbox):
    sandbox.place("konsel")
    term = Terminal(sandbox, width=120, height=40)
    try:
        term.start([str(sandbox.program("gallery")), "--gui", "konsel"], konsel_env(sandbox))
        term.wait_screen(re.compile(r" Actions\b"))
        term.keys("F2")
        term.wait_screen("[ load toolkit 'konsel' ]")
        # The bar names F2 when there is room (it is the first key a narrow
        # bar drops); the key itself just opened the window.
        assert "F2 debug" in help_bar(term) or "F10 quit" in help_bar(term)
        tab = term.screen()

        click_text(term, "[ Debug Widgets ]")
        term.wait_screen(re.compile(r"\bWidgets\b.*$", re.M))
        show_tab(term, "Widgets", "ID =0 guiBinaryTree")

        show_tab(term, "Debug Tab", "[ List Window Widgets ]")
        click_text(term, "[ List Window Widgets ]")
        # Nothing is shown as chosen until one is; the list opens filled.
        focus(term, "Dropdown", "Window Widgets Dropdown")
        term.keys("Enter")
        term.wait_screen("│0 Root guiBinaryTree")
        # Each entry added becomes the drop-down's current text, so a pick made
        # while the list still fills is overwritten by the next entry: wait
        # for the last one (the workbench's junk label) at the list's end.
        def filled():
            term.keys("End")
            time.sleep(0.3)
            return window_cell(term.screen(), "Label test junk")

        wait_until(filled, what="the widget list to fill", interval=0)
        term.keys("Home")
        term.wait_screen("│0 Root guiBinaryTree")
        click_text(term, "3 Window gallery")
        # The pick shows on the Widgets tab; its log line is checked at the
        # end, as the entries still arriving can scroll it out of the pane.
        show_tab(term, "Widgets", "ID =3 gallery")
        focus(term, "Button", "Hide()")
        term.keys("Enter")
        # The gallery's window is hidden: only the debug window is left.
        term.wait_screen("(2 windows: F3)", gone=True)
        widgets = term.screen()

        show_tab(term, "Debug Tab", "[ Debug Flags ]")
        click_text(term, "[ Debug Flags ]")
        term.wait_screen(re.compile(r"\bFlags\b"))
        show_tab(term, "Flags", "the plugin internals)")
        focus(term, "Checkbox", "debug Gui")
        term.keys("Space")
        pane(term, "brel/gui Custom() n.widget = debug Gui true")
        flags = term.wait_screen("[x] debug Gui")

        folder = shots_folder(sandbox)
        (folder / "debug-konsel-tab.txt").write_text(tab)
        (folder / "debug-konsel-widgets.txt").write_text(widgets)
        (folder / "debug-konsel-flags.txt").write_text(flags)
        term.keys("F10")
        assert term.wait_exit() == 0
        term.assert_restored()
        assert "The Widget is set to 3 gallery" in strip_stamps(term.caught())
    finally:
        term.close()
