"""The debug window on vistrel under Xvfb, used as a developer would: opened
by Ctrl+D, a widget picked in the widget drop-down, a workbench button
pressed, a debug flag toggled. BREL_SCREENSHOTS names a folder for the
screenshots (docs/ is refreshed that way)."""

import re

import pytest

from test_debug_konsel import sandbox, shots_folder  # noqa: F401 (the fixture)


def test_vistrel_ctrl_d_opens_a_usable_debug_window(sandbox):
    from test_vistrel import missing_tools, start

    if missing_tools() or not sandbox.built_toolkit("vistrel").exists():
        pytest.skip("no virtual display or vistrel")
    from xdisplay import Display

    display = Display()
    try:
        sandbox.place("vistrel")
        g = start(sandbox, display)
        p = g.program
        g.widget("load a second toolkit", shown=False)
        g.open_tab("Buttons", "plain button")  # the focus in the gallery's window
        display.key("ctrl+d")
        g.widget("Debug Widgets")
        window = "brelhub/gui debug window"

        def shot(name):
            display.screenshot(shots_folder(sandbox) / f"{name}.png", g.widget(window).box)

        shot("debug-vistrel-tab")
        g.click("Debug Widgets")
        g.open_tab("Widgets", "Add")
        p.wait_for_line("The Widget is set to 0 guiBinaryTree")

        g.open_tab("Debug Tab", "List Window Widgets")
        g.click("List Window Widgets")
        p.wait_for_line(re.compile(r"^brel/gui +\d+ Label test junk$"))
        g.widget("Window Widgets Dropdown")
        g.click("Window Widgets Dropdown")
        display.key("Home", "Down", "Down", "Down", "Return")
        p.wait_for_line("The Widget is set to 3 gallery")

        g.open_tab("Widgets", "Dump()")
        g.click("Dump()")
        p.wait_for_line(re.compile(r"^brel/gui +id += +3$"))
        shot("debug-vistrel-widgets")

        g.open_tab("Debug Tab", "Debug Flags")
        g.click("Debug Flags")
        g.open_tab("Flags", "debug Gui")
        g.widget("the plugin internals)")  # the last: every box has its callback
        box = g.widget("debug Gui")
        display.click(box.x + 8, box.y + box.h // 2)  # on the indicator: the box is wider than its text
        p.wait_for_line("brel/gui Custom() n.widget = debug Gui true")
        shot("debug-vistrel-flags")
    finally:
        display.close()
