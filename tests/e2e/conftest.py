import re

import pytest

from harness import SCALE, Sandbox, wait_until

# The gallery's last widget: once nocui has it, every callback of the other
# widgets has been set.
LAST_WIDGET = "load a second toolkit"


@pytest.fixture
def sandbox(tmp_path):
    sb = Sandbox(tmp_path)
    yield sb
    reports = sb.close()
    if reports:
        pytest.fail("sanitizer report:\n" + "\n\n".join(reports), pytrace=False)


def start_gallery(sandbox, **kwargs):
    """The gallery on nocui, once its whole window has reached nocui."""
    if not (sandbox.cwd / "toolkit" / "nocui.so").exists():
        sandbox.place("nocui")
    program = sandbox.start("gallery", **kwargs)
    program.client().wait_find(LAST_WIDGET)
    return program


@pytest.fixture
def gallery(sandbox):
    return start_gallery(sandbox)


def place_nocuitwo(sandbox):
    """nocuitwo in the working directory's toolkit/: the built one, or else a
    copy of nocui (a copy, so the loader opens it as an object of its own)."""
    if sandbox.built_toolkit("nocuitwo").exists():
        return sandbox.place("nocuitwo")
    return sandbox.place("nocuitwo", copy_of="nocui")


def load_toolkit(program, name):
    """Types name into "toolkit to load" and presses "load a second toolkit"."""
    ui = program.client()
    # Events are taken in order, and a value is stored before the next event
    # is taken, so the press reads the name just set.
    ui.set(ui.wait_id("toolkit to load"), name)
    press_last_widget(program, f"gallery: loading toolkit {name}")


def press_last_widget(program, line):
    """Presses the gallery's last widget and waits for its callback's line."""
    ui = program.client()
    ui.event(ui.wait_id(LAST_WIDGET))
    program.wait_for_line(line)


def wait_replayed(program, name):
    """Waits until the library has sent plug-in name the whole tree: the
    replay goes parents first, and the gallery's last widget is its last node."""
    pattern = re.compile(rf"^brel/gui redo\(\) {re.escape(name)} \d+ \w+ {LAST_WIDGET}$")
    program.wait_for_line(pattern)


def nocuitwo_settings_or_skip(program):
    """Waits until nocuitwo has started on its own NOCUITWO_* settings (it
    creates its actions file as it starts)."""
    program.wait_for_line(re.compile(r"^brel/gui Found plugin nocuitwo "))
    wait_until(lambda: program.actions_path("nocuitwo").exists(), 5 * SCALE, "nocuitwo's actions file")
