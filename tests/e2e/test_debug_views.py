"""The views the debug tab opens, on one program: the widget workbench, the
flags, the run-time internals, the queue demonstration and the task-group
test; and the abnormal end on a program of its own."""

import re

import pytest

from debug_views import DEBUG_TITLE, start_views
from harness import QUIET, wait_until


@pytest.fixture(scope="module")
def views(tmp_path_factory):
    sb, v = start_views(tmp_path_factory.mktemp("debug_views"))
    v.open_debug()
    yield v
    reports = sb.close()
    if reports:
        pytest.fail("sanitizer report:\n" + "\n\n".join(reports), pytrace=False)


def record_kinds(views, widget_id):
    return [r["ActionType"] for r in views.program.actions() if r["WidgetId"] == widget_id]


# --- workbench (the tests of this module run in order on one program) -------


def test_workbench_first_opening_makes_the_root_active(views):
    views.press("Debug Widgets")
    views.ui.wait_find("test junk")
    views.wait_text("undef", r"^ID =0 guiBinaryTree$", index=0)
    views.wait_text("undef", r"^widget.Type = Root$", index=1)
    tab = [n for n in views.nodes("Widgets") if n["kind"] == "Tab"]
    assert tab and views.parent_chain(tab[0]["id"])[1] == DEBUG_TITLE
    # The root is active, so the window drop-down lists its children now.
    views.press("List Windows")
    drop = views.wait_choices("Window Dropdown", lambda c: c[-1:] == [DEBUG_TITLE], "the window entries")
    assert drop["choices"] == ["flag", "stdout", "gallery", DEBUG_TITLE]


def test_add_untouched_creates_nothing_but_sets_the_cell_to_zero(views):
    views.press("Add")
    lines = views.program.wait_for_line("brel/gui make what type?")
    assert "New Name = floe (0,0)" in lines
    assert "New Type = Dialog" in lines
    assert "New X    = 0" in lines and "New Y    = 0" in lines
    assert "activeWidget.NextW    = 0" in lines and "activeWidget.NextH    = 0" in lines


def test_grid_experiment_then_add_a_label_at_two_three(views):
    views.press("Grid")
    grid = views.wait_nodes("tmp grid", 1)[0]
    views.wait_text("undef", rf"^ID ={grid['id']} tmp grid$", index=0)
    spinners = [n["id"] for n in views.nodes("tmp spinner")]
    views.ui.set(spinners[0], 2)
    views.ui.set(spinners[1], 3)
    views.ui.set(views.nodes("tmp dropdown")[0]["id"], "Label")
    views.ui.set(views.nodes("newthing")[0]["id"], "box")
    views.press("Add")
    label = views.wait_nodes("box (2,3)", 1)[0]
    assert label["kind"] == "Label" and label["parent"] == grid["id"] and label["cell"] == [2, 3]


def test_records_buttons_send_without_changing_the_tree(views):
    grid = views.nodes("tmp grid")[0]["id"]
    for button in ("Margin()", "Pad()", "Move(junk)", "Delete()"):
        views.press(button)
    # Each press is a task of its own: the records come in any order.
    wanted = {"Margin", "Pad", "Move", "Delete"}
    wait_until(lambda: wanted <= set(record_kinds(views, grid)), what="the four records")
    # Still in the tree: a new widget drop-down lists it.
    views.press("List Window Widgets")
    views.wait_choices("Window Widgets Dropdown", lambda cs: any(c.endswith(f"{grid} Grid tmp grid") for c in cs),
                       "the deleted grid in the widget entries")


# --- flags ------------------------------------------------------------------


def test_flags_debug_gui_prints_only_when_turned_on(views):
    views.press("Debug Flags")
    # The view's last widget: every box before it has its callback by then.
    views.ui.wait_find("the plugin internals)")
    box = views.ui.wait_find("debug Gui")[0]
    views.ui.set(box, True)
    views.program.wait_for_line("brel/gui Custom() n.widget = debug Gui true")
    views.ui.set(box, False)
    views.press("Dump Flags")
    lines = views.program.wait_for_line("brel/gui Debug        = false")
    assert "brel/gui Custom() n.widget = debug Gui false" not in lines


def toolkit_flags(views, value):
    return [r for r in views.program.actions()
            if r["ActionType"] == "Set" and r["WidgetType"] == "Flag" and r["S"] == "Toolkit" and r["B"] == value]


def test_flags_toolkit_box_sends_the_flag_and_all_on_shows_every_switch(views):
    views.ui.set(views.ui.wait_find("debug Toolkit")[0], True)
    wait_until(lambda: toolkit_flags(views, True), what="the Toolkit flag record")
    views.press("All On")
    # "Toolkit" is the last flag All On passes on.
    wait_until(lambda: len(toolkit_flags(views, True)) == 2, what="All On's flags")
    views.press("Dump Flags")
    views.program.wait_for_line("brel/gui Debug        = true")
    # The dump's lines arrive one by one: each switch's line is waited for.
    for name in ("DebugError", "DebugChange", "DebugDump", "DebugTabs", "DebugPlugin", "DebugNode"):
        views.program.wait_for_line(re.compile(rf"^brel/gui {name} += true$"))
    # The boxes keep what they showed.
    assert views.nodes("debug Gui")[0]["B"] is False
    views.press("All Off")
    wait_until(lambda: toolkit_flags(views, False), what="All Off's flags")
    views.press("Dump Flags")
    views.program.wait_for_line("brel/gui DebugError   = false")


# --- run-time internals ------------------------------------------------------


def stat(text, label):
    m = re.search(rf"^{re.escape(label)} (\d+)", text, re.M)
    assert m, f"no {label!r} in {text!r}"
    return int(m.group(1))


def test_internals_views_write_only_their_own_box_and_statistics_do_not_decrease(views):
    # One after the other: two views built at once would interleave their ids.
    views.press("Runtime Internals")
    wait_until(lambda: len(views.nodes("outputBox")) == 1, what="the first output box")
    views.press("Runtime Internals")
    wait_until(lambda: len(views.nodes("outputBox")) == 2, what="two output boxes")
    views.press("ReadMemStats()", index=0)
    first = views.wait_text("outputBox", r"debug-gc: false\n$", index=0)
    assert len(first.splitlines()) == 20
    assert views.text_of("outputBox", index=1) == "outputBox"  # untouched
    views.press("ReadMemStats()", index=0)
    wait_until(lambda: views.text_of("outputBox", index=0) != first, what="a second snapshot")
    second = views.text_of("outputBox", index=0)
    for label in ("total-alloc:", "mallocs:"):
        assert stat(second, label) >= stat(first, label)
    views.press("ReadGCStats()", index=1)
    gc = views.wait_text("outputBox", r"PauseQuantiles: \[\] ", index=1)
    assert gc.startswith("LastGC: ")
    views.press("malloc_trim()", index=1)
    trimmed = views.wait_text("outputBox", r"After", index=1)
    assert stat(trimmed.split("After")[1], "num-gc:") == stat(trimmed.split("After")[0], "num-gc:") + 1
    views.press("NumThreads()", index=1)
    threads = views.wait_text("outputBox", r"NumThreads\(\) = \d+\n$", index=1)
    assert "gui::watchCallback()" in threads
    assert views.text_of("outputBox", index=0) == second


# --- queue demonstration ------------------------------------------------------


def stdout_lines(views):
    return views.program.stdout().splitlines()


def test_queue_buttons_before_init_change_nothing(views):
    views.press("Channel Demo")
    views.press("debugWG.Done()")
    views.program.wait_for_line("debugWG.Done() debugNumberChan is not made yet: press init() first")
    views.press("close chan")
    views.program.wait_for_line("close() debugNumberChan is not made yet: press init() first")


def test_queue_readers_read_two_and_four_and_senders_end_after_two_more(views):
    views.press("init()")
    views.program.wait_for_line("making debugNumberChan channel")
    views.press("init()")
    views.program.wait_for_line("debugNumberChan already made")
    views.press("printInt(2) x2 (<- chan)")
    views.program.wait_for_line(re.compile(r"^START printInt routine2 read debugNumberChan\(\)$"))
    views.press("sendNumber(2) (chan <- 2, 4)")
    lines = views.program.wait_for_line(re.compile(r"^printInt\(\) routine\d read \d from channel$"), count=2)
    read = sorted(int(re.match(r"printInt\(\) routine\d read (\d)", line).group(1))
                  for line in lines if re.match(r"printInt\(\) routine\d read", line))
    assert read == [2, 4]
    assert views.program.stays_running(QUIET)
    assert views.program.count(re.compile(r"^END   debugNumberChan")) == 0
    views.press("debugWG.Done()")
    views.program.wait_for_line("ran debugWG.Done()")
    assert views.program.stays_running(QUIET)
    assert views.program.count(re.compile(r"^END   debugNumberChan")) == 0
    views.press("debugWG.Done()")
    views.program.wait_for_line("END   debugNumberChan sendNumber() done 2")
    views.program.wait_for_line("END   debugNumberChan sendNumber() done 4")


def test_queue_close_ends_the_waiting_readers_and_refuses_later_sends(views):
    views.press("init()")
    views.program.wait_for_line("debugNumberChan already made", count=2)
    views.press("printInt(2) x2 (<- chan)")
    views.program.wait_for_line(re.compile(r"^START printInt routine2"), count=2)
    views.press("close chan")
    wait_until(lambda: {"END printInt() routine1 read debugNumberChan",
                        "END printInt() routine2 read debugNumberChan"} <= set(stdout_lines(views)),
               what="both readers' END lines")
    views.press("close chan")
    views.program.wait_for_line("close() debugNumberChan is already closed")
    views.press("sendNumber(1) (chan <- 7)")
    views.program.wait_for_line("sendNumber() debugNumberChan is closed: 7 was not sent")


def test_task_group_catches_the_error_with_its_frames(views):
    # All Off above turned debugError off: its lines need it on.
    errors_on = len([r for r in views.program.actions() if r["ActionType"] == "Set" and r["S"] == "Error" and r["B"]])
    views.ui.set(views.ui.wait_find("debug Error")[0], True)
    wait_until(lambda: len([r for r in views.program.actions()
                            if r["ActionType"] == "Set" and r["S"] == "Error" and r["B"]]) > errors_on,
               what="debugError on")
    views.press("testTaskGroup()")
    lines = views.program.wait_for_line("brel/gui panic? after sleep(5)")
    assert "brel/gui startTheThing() == about to panic now" in lines
    caught = lines.index("brel/gui ExampleCatcher() caught unrecoverable error: test panic from the task group")
    frames = []
    for line in lines[caught + 1:]:
        if not line.startswith("brel/gui \t"):
            break
        frames.append(line[len("brel/gui \t"):])
    assert frames and "startTheThing" in frames[0]
    assert any("TaskGroup" in f for f in frames)
    assert lines.index("brel/gui panic?") < lines.index("brel/gui panic? after sleep(5)")


# --- the abnormal end ----------------------------------------------------------


def test_abnormal_end_writes_value_and_all_stacks_with_status_two(tmp_path):
    sb, v = start_views(tmp_path)
    try:
        v.open_debug()
        v.press("Runtime Internals")
        v.press('SetCrashDetail("all")')
        v.program.wait_for_line("SetCrashDetail() crash reports now show every thread")
        fatal = v.ui.wait_find('Fatal("test")')[0]
        v.ui.final(f"event {fatal}")
        assert v.program.wait_exit() == 2
        err = v.program.stderr()
        assert "fatal error: test" in err
        assert "all threads:" in err and "gui::watchCallback()" in err
    finally:
        reports = sb.close()
    assert not reports, reports
