"""How the gallery ends: on a quit, on closing its main window, and not on
closing a window of its own."""

import re

from conftest import load_toolkit, place_nocuitwo, start_gallery, wait_replayed


def test_quit_exits_with_status_zero(gallery):
    gallery.client().quit()
    assert gallery.wait_exit() == 0
    assert "brel/gui exit [brel/gui toolkit.UserQuit]" in gallery.lines()


def test_closing_the_main_window_lists_every_toolkit_and_exits(sandbox):
    place_nocuitwo(sandbox)
    gallery = start_gallery(sandbox, toolkits=("nocui", "nocuitwo"))
    load_toolkit(gallery, "nocuitwo")
    wait_replayed(gallery, "nocuitwo")
    ui = gallery.client()
    ui.final(f"event {ui.wait_id('gallery')}")
    assert gallery.wait_exit() == 0
    lines = gallery.lines()
    start = lines.index("StandardExit() the standard window close is ending the process")
    tail = lines[start:]
    assert tail[1] == "StandardExit() attempt to exit each toolkit plugin"
    for index, (line, name) in enumerate(zip(tail[2:4], ["nocui", "nocuitwo"])):
        assert re.fullmatch(
            rf"{index} aplug\{{name={name} filename=toolkit/{name}\.so queue=0x[0-9a-f]+\}}", line
        ), line
    assert tail[4] == "brel/gui exit [0]"


def test_closing_a_second_window_keeps_the_program_running(gallery):
    ui = gallery.client()
    ui.event(ui.wait_id("open a second window"))
    # Its label comes last, after the window's callback has been set.
    ui.wait_find("closing this window leaves the program running")
    ui.event(ui.wait_id("second window"))
    gallery.wait_for_line("gallery: second window closed")
    assert gallery.stays_running()
    assert ui.find("gallery")
    assert not any(line.startswith("StandardExit()") for line in gallery.lines())
