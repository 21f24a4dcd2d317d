"""Which toolkit the gallery loads, and where it looks for it."""

import re

import pytest

from harness import HOME_TOOLKITS

LOADER_LINE = re.compile(
    r"^brel/gui (plugins/\S+ was not embedded|missing plugin|Found plugin|New\(\) failed)"
)


def loader_lines(program):
    return [line for line in program.lines() if LOADER_LINE.search(line)]


def tried(name, home):
    """The lines of a search for name that finds it nowhere."""
    return [
        f"brel/gui plugins/{name}.so was not embedded in the binary. "
        "Error: no such file in the embedded set",
        f"brel/gui missing plugin {name} as filename toolkit/{name}.so",
        f"brel/gui missing plugin {name} as filename {home}/{HOME_TOOLKITS}/{name}.so",
        f"brel/gui missing plugin {name} as filename /usr/lib/brelkit/{name}.so",
        f"brel/gui missing plugin {name} as filename /usr/local/lib/{name}.so",
    ]


@pytest.mark.parametrize(
    "gui, display, expected",
    [
        (None, None, lambda home: tried("konsel", home) + ["brel/gui New() failed to load konsel"]),
        (None, "", lambda home: tried("konsel", home) + ["brel/gui New() failed to load konsel"]),
        (None, ":99", lambda home: tried("vistrel", home) + tried("konsel", home)),
        ("nosuchkit", ":99", lambda home: tried("nosuchkit", home)),
        ("nosuchkit", None, lambda home: tried("nosuchkit", home)),
    ],
    ids=["display-unset", "display-empty", "display-set", "named-with-display", "named"],
)
def test_toolkits_tried(sandbox, gui, display, expected):
    # nocui is in place, so a fallback to it would show.
    sandbox.place("nocui")
    program = sandbox.start("gallery", gui=gui, env={"DISPLAY": display})
    want = expected(sandbox.home)
    program.wait_for_line(want[-1])
    # Without a toolkit the program goes on (and would show any later try).
    assert program.stays_running()
    assert loader_lines(program) == want


@pytest.mark.parametrize(
    "places, found, missing",
    [
        (["cwd", "home"], "toolkit/nocui.so", []),
        (["home"], "{home}/" + HOME_TOOLKITS + "/nocui.so", ["toolkit/nocui.so"]),
    ],
    ids=["working-directory-first", "home"],
)
def test_first_place_that_has_the_toolkit_wins(sandbox, places, found, missing):
    for where in places:
        sandbox.place("nocui", where)
    program = sandbox.start("gallery")
    program.client().wait_find("gallery")
    found = found.format(home=sandbox.home)
    assert loader_lines(program) == [
        "brel/gui plugins/nocui.so was not embedded in the binary. "
        "Error: no such file in the embedded set",
        *(f"brel/gui missing plugin nocui as filename {path}" for path in missing),
        f"brel/gui Found plugin nocui as filename {found}",
    ]
