"""A toolkit loaded while a program runs is brought to the state the first
one shows: the widgets the panel disabled, padded or gave margins (and the
gallery's hidden button) look the same in both, the dialog's "Save" stays
disabled until the first edit and the records view's "Master Save" stays
disabled: in a second nocui, in konsel under tmux (whose main window, with
its pads and margins, looks as when konsel was loaded first). vistrel's side:
test_late_vistrel.py and tests/unit/vistrel_late_test.cpp."""

import json
import re

import pytest

from harness import _matches, strip_stamps, wait_until
from panel_harness import PANEL, LAST_WIDGET, TITLE, Panel, start_panel, cf  # noqa: F401
from test_panel_records import DIALOG, ZONE, config_line, load_zone, open_zone_dialog

# Of each look, a new widget's; margin and pad: None until set.
NEW = {"shown": True, "enabled": True, "margin": None, "pad": None, "expand": False}
LOOK_KINDS = {"Show", "Hide", "Enable", "Disable", "Margin", "Unmargin", "Pad", "Unpad"}


def looks(records) -> dict:
    """Each widget's look as a toolkit that took these records in order has it."""
    out = {}
    for r in records:
        kind = r["ActionType"]
        if kind == "Add":
            out.setdefault(r["WidgetId"], dict(NEW))
        if kind not in LOOK_KINDS or r["WidgetId"] not in out:
            continue
        look = out[r["WidgetId"]]
        if kind in ("Show", "Hide"):
            look["shown"] = kind == "Show"
        elif kind in ("Enable", "Disable"):
            look["enabled"] = kind == "Enable"
        elif kind in ("Margin", "Unmargin"):
            look["margin"] = kind == "Margin"
        elif kind == "Pad" and r["Expand"]:
            look["expand"] = True
        elif kind == "Pad":
            look["pad"] = True
        else:
            look["pad"], look["expand"] = False, False
    return out


def open_both(sandbox, cf):
    """The panel on nocui with the zone tab and its dialog open."""
    panel = start_panel(sandbox, env=cf.env(with_credentials=False), config=config_line(cf),
                        toolkits=("nocui", "vistrel"))
    tab = load_zone(panel)
    w = open_zone_dialog(panel, tab)
    return panel, tab, w


def test_a_second_nocui_gets_the_look_the_first_one_shows(sandbox, cf):
    # A copy of nocui under the name the debug tab's button loads; it takes
    # its settings from VISTREL_* (named after its file).
    sandbox.place("vistrel", copy_of="nocui")
    panel, tab, w = open_both(sandbox, cf)
    tree = panel.tree()
    master = tree.one("Master Save", tab)
    grid = tree.one("gridnuts", tree.one(DIALOG))
    # The dialog is built to its end (its grid's Expand is its last look change).
    wait_until(lambda: looks(panel.program.actions())[grid]["expand"] or None, what="the whole dialog")
    panel.press(tree.one("Load 'vistrel'"))
    panel.wait_line("brel/gui Found plugin vistrel as filename toolkit/vistrel.so")
    first = panel.program.actions()
    a = looks(first)
    second = wait_until(lambda: (lambda r: r if a.keys() <= looks(r).keys() else None)(panel.program.actions("vistrel")),
                        what="the replay in the second actions file")
    b = looks(second)
    assert {i: b[i] for i in a} == a
    assert not b[w["Save"]]["enabled"] and not b[master]["enabled"] and not b[w["Delete"]]["enabled"]
    assert b[grid]["expand"] and b[grid]["pad"]
    # The first edit enables Save in both.
    panel.ui.set(w["value"], "192.0.2.1")
    for toolkit in ("nocui", "vistrel"):
        wait_until(lambda: looks(panel.program.actions(toolkit))[w["Save"]]["enabled"] or None,
                   what=f"Save enabled in {toolkit}")


class PanelInTmux:
    """The panel on nocui in a tmux pane, reached through nocui's socket: as
    much of a harness Program as Panel and the zone helpers use."""

    def __init__(self, sandbox, term):
        from harness import Client

        self.sandbox = sandbox
        self.term = term
        self.ui = Client(sandbox.socket_path("nocui")).connect()

    def client(self):
        return self.ui

    def actions(self, toolkit="nocui"):
        path = self.sandbox.actions_path(toolkit)
        lines = path.read_text(errors="replace").split("\n")[:-1] if path.exists() else []
        return [json.loads(line) for line in lines if line.strip()]

    def lines(self):
        return strip_stamps(self.term.caught())

    def wait_for_line(self, pattern, timeout=None, count=1):
        return wait_until(lambda: sum(1 for line in self.lines() if _matches(pattern, line)) >= count or None,
                          timeout, f"{count} line(s) {pattern!r}")


def test_konsel_loaded_late_draws_save_and_master_save_disabled(sandbox, cf):
    from tmux import Terminal, have_tmux, konsel_env

    if not have_tmux():
        pytest.skip("tmux is not installed")
    if not sandbox.built_toolkit("konsel").exists():
        pytest.skip("konsel is not built")
    sandbox.place("nocui")
    sandbox.place("konsel")
    config = sandbox.home / ".config" / "brel" / "cloudflare"
    config.parent.mkdir(parents=True, exist_ok=True)
    config.write_text(config_line(cf))
    config.chmod(0o600)
    env = konsel_env(sandbox, {**{k: v for k, v in cf.env(with_credentials=False).items() if v},
                               "NOCUI_SOCKET": str(sandbox.socket_path("nocui")),
                               "NOCUI_ACTIONS": str(sandbox.actions_path("nocui"))})
    term = Terminal(sandbox, width=120, height=45)
    try:
        out = sandbox.root / "stdout.txt"
        term.start(["sh", "-c", f'exec "$0" --gui nocui > "{out}"', str(sandbox.program(PANEL))], env)
        program = PanelInTmux(sandbox, term)
        program.ui.wait_find(LAST_WIDGET)
        panel = Panel(program)
        tab = load_zone(panel)
        w = open_zone_dialog(panel, tab)
        tree = panel.tree()
        grid = tree.one("gridnuts", tree.one(DIALOG))
        wait_until(lambda: looks(program.actions())[grid]["expand"] or None, what="the whole dialog")
        panel.press(tree.one("Load 'konsel'"))
        # konsel shows the window added last, the dialog. Dim is disabled.
        term.wait_screen("Create a new DNS Resource Record (rr)")
        disabled = re.compile(r"\x1b\[(?:\d+;)*2m\[ (Save|Delete|Master Save) \]")

        def dimmed(*names):
            def seen():
                term.keys("PageDown")
                found = {m.group(1) for m in disabled.finditer(term.tmux("capture-pane", "-p", "-e", "-t", "t"))}
                return found >= set(names) or None
            return seen

        wait_until(dimmed("Save", "Delete"), what="the dialog's Save and Delete, disabled")
        # The first edit enables Save here too.
        panel.ui.set(w["value"], "192.0.2.1")
        wait_until(lambda: not dimmed("Save")() or None, what="Save enabled")
        # The main window, on the zone's tab.
        term.keys("F3")
        term.wait_screen(TITLE)
        term.keys("Home", "Enter")
        term.wait_screen(re.compile(r"example\.com"))
        index = [tree.nodes[i]["Name"] for i in tree.order
                 if tree.nodes[i]["WidgetType"] == "Tab" and tree.nodes[i]["ParentId"] == tree.one(TITLE)].index(ZONE)
        term.keys(f"M-{index + 1}")
        wait_until(dimmed("Master Save"), what="Master Save, disabled")
    finally:
        term.close()


def test_a_second_nocui_gets_the_gallerys_hidden_widget_as_the_first_has_it(sandbox):
    from conftest import LAST_WIDGET as GALLERY_LAST, load_toolkit, nocuitwo_settings_or_skip, place_nocuitwo, \
        start_gallery

    place_nocuitwo(sandbox)
    gallery = start_gallery(sandbox, toolkits=("nocui", "nocuitwo"))
    ui = gallery.client()
    ui.event(ui.wait_id("change other widgets"))  # the first round hides and disables a button
    gallery.wait_for_line("gallery: changed other widgets, round = 1")
    toggled = ui.wait_id("shown and enabled in turn")
    load_toolkit(gallery, "nocuitwo")
    nocuitwo_settings_or_skip(gallery)
    last = ui.wait_id(GALLERY_LAST)
    second = wait_until(lambda: (lambda r: r if last in looks(r) else None)(gallery.actions("nocuitwo")),
                        what="the whole replay in nocuitwo's actions file")
    first = gallery.actions()
    a, b = looks(first), looks(second)
    assert {i: b[i] for i in a} == a
    assert not b[toggled]["shown"] and not b[toggled]["enabled"]
    for kind in ("Hide", "Disable"):
        live = [r for r in first if r["WidgetId"] == toggled and r["ActionType"] == kind]
        replayed = [r for r in second if r["WidgetId"] == toggled and r["ActionType"] == kind]
        assert replayed == live[-1:]


def panel_in_tmux(sandbox, cf, gui, name):
    """The panel on toolkit gui in a tmux pane of its own (name: its folder)."""
    from tmux import Terminal, konsel_env

    config = sandbox.home / ".config" / "brel" / "cloudflare"
    config.parent.mkdir(parents=True, exist_ok=True)
    config.write_text(config_line(cf))
    config.chmod(0o600)
    env = konsel_env(sandbox, {**{k: v for k, v in cf.env(with_credentials=False).items() if v},
                               "NOCUI_SOCKET": str(sandbox.socket_path("nocui")),
                               "NOCUI_ACTIONS": str(sandbox.actions_path("nocui"))})
    term = Terminal(sandbox, width=120, height=45)
    term.dir = sandbox.root / name
    term.dir.mkdir()
    term.socket = sandbox.sockets / f"{name}.sock"
    out = sandbox.root / f"{name}-stdout.txt"
    term.start(["sh", "-c", f'exec "$0" --gui {gui} > "{out}"', str(sandbox.program(PANEL))], env)
    return term


def window_rows(term) -> str:
    """The screen above konsel's log pane."""
    screen = term.wait_screen("── log")
    rows = screen.splitlines()
    return "\n".join(rows[: next(i for i, r in enumerate(rows) if "── log" in r)])


def test_konsel_loaded_late_draws_the_main_window_as_when_loaded_first(sandbox, cf):
    from tmux import have_tmux

    if not have_tmux():
        pytest.skip("tmux is not installed")
    if not sandbox.built_toolkit("konsel").exists():
        pytest.skip("konsel is not built")
    sandbox.place("nocui")
    sandbox.place("konsel")
    first = panel_in_tmux(sandbox, cf, "konsel", "first")
    late = None
    try:
        first.wait_screen("[ cloudflare example.com ]")
        late = panel_in_tmux(sandbox, cf, "nocui", "late")
        program = PanelInTmux(sandbox, late)
        program.ui.wait_find(LAST_WIDGET)
        panel = Panel(program)
        panel.press(panel.tree().one("Load 'konsel'"))
        late.wait_screen("[ cloudflare example.com ]")
        want = window_rows(first)
        try:
            wait_until(lambda: window_rows(late) == want or None, what="the same main window in both")
        except AssertionError:
            assert window_rows(late) == want  # shows where they differ
    finally:
        first.close()
        if late is not None:
            late.close()

