"""The debug window and tab on a fresh program: the drop-downs before and after
a widget is active, listing the tree, and where the other views open."""

import re

import pytest

from debug_views import DEBUG_TITLE, start_views
from harness import QUIET, wait_until


@pytest.fixture(scope="module")
def views(tmp_path_factory):
    sb, v = start_views(tmp_path_factory.mktemp("debug_window"))
    v.open_debug()
    yield v
    reports = sb.close()
    if reports:
        pytest.fail("sanitizer report:\n" + "\n\n".join(reports), pytrace=False)


# The tests of this module run in order on one program.


def test_check_box_starts_unchecked_and_window_drop_down_is_empty_before_anything_is_active(views):
    assert views.nodes("Seperate windows")[0]["B"] is False
    views.press("List Windows")
    views.wait_nodes("Window Dropdown", 1)
    assert views.program.stays_running(QUIET)  # watching for entries that must not come
    assert views.nodes("Window Dropdown")[0]["choices"] == []


def test_list_children_before_anything_is_active_lists_from_the_root_and_makes_it_active(views):
    views.press("Node.ListChildren(true)")
    lines = views.program.wait_for_line(re.compile(r"^brel/gui +\d+ Button load toolkit 'konsel'$"))
    assert any(re.fullmatch(r"brel/gui +0 Root guiBinaryTree", line) for line in lines)
    assert any(re.fullmatch(r"brel/gui +1 Flag flag", line) for line in lines)
    # The root is active now: a new window drop-down lists its children.
    views.press("List Windows")
    drops = views.wait_nodes("Window Dropdown", 2)
    choices = wait_until(lambda: views.nodes("Window Dropdown")[1]["choices"][-1:] == [DEBUG_TITLE]
                         and views.nodes("Window Dropdown")[1]["choices"], what="the window entries")
    assert choices[:2] == ["flag", "stdout"]
    assert choices[-1] == DEBUG_TITLE and "gallery" in choices
    assert drops[0]["choices"] == []  # an earlier drop-down keeps what it had


@pytest.mark.parametrize(
    "button, kind, title",
    [("Debug Flags", "Tab", "Flags"), ("Runtime Internals", "Tab", "Runtime Internals"),
     ("Channel Demo", "Tab", "Chan")],
)
def test_views_open_as_tabs_of_the_debug_window_while_the_box_is_unchecked(views, button, kind, title):
    views.press(button)
    tab = wait_until(lambda: [n for n in views.nodes(title) if n["kind"] == kind], what=f"the tab {title!r}")[-1]
    assert views.parent_chain(tab["id"])[1:] == [DEBUG_TITLE, "guiBinaryTree"]


@pytest.mark.parametrize(
    "button, title",
    [("Debug Flags", "Debug Flags"), ("Runtime Internals", "Runtime Internals"), ("Channel Demo", "Channel Demo")],
)
def test_views_open_as_windows_once_the_box_is_checked(views, button, title):
    views.ui.set(views.ui.wait_find("Seperate windows")[0], True)
    views.press(button)
    window = wait_until(lambda: [n for n in views.nodes(title) if n["kind"] == "Window"], what=title)[-1]
    assert views.parent_chain(window["id"])[1:] == ["guiBinaryTree"]


def test_separate_window_closes_without_ending_the_program(views):
    views.ui.event(views.nodes("Debug Flags")[-1]["id"])
    views.ui.event(views.ui.wait_find(DEBUG_TITLE)[0])
    assert views.program.stays_running(QUIET)


def test_second_debug_window_takes_the_views_and_two_equal_titles_pick_the_later(views):
    views.open_debug(count=2)
    first, second = views.ui.find(DEBUG_TITLE)
    # The new tab set the views back to tabs, and they go to the newest window.
    views.press("Debug Flags", index=0)
    tab = wait_until(lambda: [n for n in views.nodes("Flags") if n["kind"] == "Tab"
                              and views.parent_chain(n["id"])[1] == DEBUG_TITLE
                              and n["parent"] == second], what="a flags tab in the second window")
    assert tab
    # The third flags view of this program, built to its last widget.
    views.wait_nodes("the plugin internals)", 3)
    views.press("List Windows", index=0)
    drop = wait_until(lambda: (lambda d: d if d["choices"].count(DEBUG_TITLE) == 2 else None)(
        views.nodes("Window Dropdown")[-1]), what="two equal entries")
    views.ui.set(drop["id"], DEBUG_TITLE)
    views.program.wait_for_line(f"The Widget is set to {second} {DEBUG_TITLE}")
    views.program.wait_for_line(f"The Window was set to {DEBUG_TITLE}")
    assert f"The Widget is set to {first} {DEBUG_TITLE}" not in views.program.lines()


def test_widget_drop_down_lists_every_widget_indented_and_an_unknown_pick_clears(views):
    views.press("List Window Widgets", index=0)
    # The tree ends in the flags tab of the second debug window.
    drop = wait_until(lambda: (lambda ds: ds[-1] if ds and ds[-1]["choices"]
                               and ds[-1]["choices"][-1].endswith("Label the plugin internals)") else None)(
        views.nodes("Window Widgets Dropdown")), what="the widget entries")
    assert drop["choices"][0] == "0 Root guiBinaryTree"
    assert "  1 Flag flag" in drop["choices"]
    konsel = [c for c in drop["choices"] if c.endswith("Button load toolkit 'konsel'")]
    assert konsel and all(c.startswith("        ") for c in konsel)  # four levels down
    views.ui.set(drop["id"], "  1 Flag flag")
    views.program.wait_for_line("The Widget is set to 1 flag")
    views.ui.set(drop["id"], "no such entry")
    views.program.wait_for_line("brel/gui setActiveWidget() was sent nil !!!")


def test_list_toolkits_and_plugins(views):
    views.press("List toolkits", index=0)
    views.program.wait_for_line("brel/gui ListToolkits() already loaded toolkit plugin = nocui")
    views.press("List Plugins", index=0)
    views.program.wait_for_line(re.compile(r"^Loaded plugin: nocui \S*nocui\.so$"))


def test_forced_exit_ends_with_status_zero(views):
    views.ui.final(f"event {views.ui.wait_find('Exit()')[0]}")
    assert views.program.wait_exit() == 0
    assert "brel/gui exit []" in views.program.lines()


@pytest.mark.parametrize("how", ["--gui-debug", "button"])
def test_panel_opens_the_debug_window_after_its_main_window(tmp_path, how):
    from harness import Sandbox
    from panel_harness import start_panel

    sb = Sandbox(tmp_path)
    try:
        panel = start_panel(sb, args=["--gui-debug"] if how == "--gui-debug" else [], verbose=False)
        ui = panel.ui
        if how == "button":
            ui.event(ui.wait_id("gui.DebugWindow()"))
        debug = ui.wait_id(DEBUG_TITLE)
        main = [n for n in ui.dump() if n["kind"] == "Window"][0]
        assert main["name"] != DEBUG_TITLE and main["id"] < debug
    finally:
        reports = sb.close()
    assert not reports, reports
