"""User events sent through nocui reach the gallery's callbacks."""

import re

import pytest

from harness import wait_until


def gallery_lines(program):
    return [line for line in program.lines() if line.startswith("gallery:")]


def test_button_with_callback_runs_it(gallery):
    ui = gallery.client()
    ui.event(ui.wait_id("plain button"))
    gallery.wait_for_line("gallery: plain button clicked")


def test_button_without_callback_is_skipped(gallery):
    ui = gallery.client()
    ui.event(ui.wait_id("button without callback"))
    gallery.wait_for_line("brel/gui Custom() = nil. SKIPPING")
    assert gallery_lines(gallery) == []


def test_check_box_event_equal_to_its_value_still_runs_the_callback(gallery):
    ui = gallery.client()
    box = ui.wait_id("first check box")
    ui.set(box, False)
    ui.set(box, False)
    gallery.wait_for_line("gallery: first check box = false", count=2)
    ui.set(box, True)
    gallery.wait_for_line("gallery: first check box = true")
    assert gallery_lines(gallery).count("gallery: first check box = false") == 2


@pytest.mark.parametrize(
    "name, value, reported",
    [
        ("entry line", "hello, world", "hello, world"),
        ("text box", "two\nlines with a \\ in them", "two\nlines with a \\ in them"),
        ("drop-down", "beta", "beta"),
        ("combo box", "a value not in the list", "a value not in the list"),
        ("slider", 42, "42"),
        ("spinner", -7, "-7"),
        ("second check box", True, "true"),
    ],
)
def test_value_event_reports_the_new_value(gallery, name, value, reported):
    ui = gallery.client()
    ui.set(ui.wait_id(name), value)
    expected = f"gallery: {name} = {reported}"
    wait_until(lambda: expected in "\n".join(gallery.lines()), what=repr(expected))


def test_event_on_a_label_runs_nothing(gallery):
    ui = gallery.client()
    ui.event(ui.wait_id("a label"))
    # Events are taken in order: once this one's line is out, the label's
    # event has been handled.
    ui.event(ui.wait_id("plain button"))
    lines = gallery.wait_for_line("gallery: plain button clicked")
    assert gallery_lines(gallery) == ["gallery: plain button clicked"]
    assert "brel/gui Custom() = nil. SKIPPING" not in lines
    assert ui.find("a label")


def test_event_for_an_unknown_id_is_reported(gallery):
    ui = gallery.client()
    ui.event(99999)
    gallery.wait_for_line(re.compile(r"^brel/gui watchCallback\(\) UNKNOWN widget id = 99999\b"))
    assert gallery.running()
    assert ui.find("gallery")


def test_callbacks_run_side_by_side(gallery):
    ui = gallery.client()
    slow = ui.wait_id("slow button")
    ui.event(slow)
    ui.event(slow)
    gallery.wait_for_line(re.compile(r"^gallery: slow button end \d+$"), count=2)
    order = [line for line in gallery_lines(gallery) if line.startswith("gallery: slow button")]
    assert sorted(order[:2]) == ["gallery: slow button start 1", "gallery: slow button start 2"]
    assert sorted(order[2:]) == ["gallery: slow button end 1", "gallery: slow button end 2"]


def test_events_are_taken_while_a_callback_builds_widgets(gallery):
    ui = gallery.client()
    ui.event(ui.wait_id("build many widgets"))
    ui.event(ui.wait_id("plain button"))
    gallery.wait_for_line("gallery: built many widgets")
    gallery.wait_for_line("gallery: plain button clicked")
    lines = gallery_lines(gallery)
    assert lines.index("gallery: plain button clicked") < lines.index("gallery: built many widgets")
    assert len(ui.find("label 50")) == 1
