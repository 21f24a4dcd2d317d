"""The panel's user path through the console toolkit against cf-sandbox, with
the credentials in the configuration file only: the zone picked and loaded, a
record created, changed and deleted from the zone tab's dialog, the main
window closed (status 0), konsel under tmux (the graphical toolkit's path is
test_panel_vistrel.py). Captures go to BREL_SCREENSHOTS when it names a
folder."""

import os
import re
import time

import pytest

from harness import SCALE, strip_stamps, wait_until
from panel_harness import PANEL, PRESET_ZONE_ID as ZONE_ID, cf, posted, sanitized, shots_dir  # noqa: F401


def konsel_path(sandbox, cf, width=120, height=45, extra_env=None):
    from tmux import Terminal, have_tmux, konsel_env

    if not have_tmux():
        pytest.skip("tmux is not installed")
    if not sandbox.built_toolkit("konsel").exists():
        pytest.skip("konsel is not built")
    sandbox.place("konsel")
    term = Terminal(sandbox, width=width, height=height)
    try:
        config = sandbox.home / ".config" / "brel" / "cloudflare"
        config.parent.mkdir(parents=True, exist_ok=True)
        config.write_text(f"example.com {ZONE_ID} {cf.key} {cf.email}\n")
        # No CF_API_* credentials: konsel_env passes only what it is given.
        env = konsel_env(sandbox, {"CF_API_ENDPOINT": cf.info["CF_API_ENDPOINT"],
                                   "CURL_CA_BUNDLE": cf.info["CURL_CA_BUNDLE"], **(extra_env or {})})
        # Standard output (the deep dump of the zone list) goes to a file: on the
        # console it would write across konsel's screen.
        out = sandbox.root / "stdout.txt"
        term.start(["sh", "-c", f'exec "$0" --gui konsel > "{out}"', str(sandbox.program(PANEL))], env)
        yield term
    finally:
        term.close()


def help_bar(term) -> str:
    return term.screen().rstrip("\n").splitlines()[-1]


def focus(term, want):
    """Presses Tab until the help bar names the widget ("Kind: name"), for
    as long as the program may take to enable it. Rows of "Load" buttons
    name the same widget, so a bar that stays the same only waits a moment."""
    seen = []
    end = time.monotonic() + 30 * SCALE
    while time.monotonic() < end:
        bar = help_bar(term)
        seen.append(bar.rstrip()[-30:])
        if bar.rstrip().endswith(want):
            return
        term.keys("Tab")
        try:
            wait_until(lambda: help_bar(term) != bar, timeout=0.5, what="the focus to move")
        except AssertionError:
            pass
    raise AssertionError(f"never reached {want}; help bar: {help_bar(term)}\nlast seen: {seen[-12:]}\n{term.screen()}")


_HIGHLIGHT = re.compile(r"│\x1b\[0;7m(?:\x1b\[\d+m)*(\S+)")


def highlighted(term):
    """The row and entry under the open list's highlight (drawn in reverse
    video), or None."""
    for row, line in enumerate(term.tmux("capture-pane", "-p", "-e", "-t", "t").splitlines()):
        m = _HIGHLIGHT.search(line)
        if m:
            return row, m.group(1)
    return None


def choose(term, entry):
    """In the open list, moves the highlight from the first entry down to
    entry, one Down at a time, each waited for by its row (entries repeat)."""
    term.keys("Home")
    wait_until(lambda: (highlighted(term) or (None, None))[0] is not None or None, what="the list's highlight")
    for _ in range(50):
        row, text = highlighted(term)
        if text == entry:
            return
        term.keys("Down")
        wait_until(lambda was=row: (highlighted(term) or (was,))[0] != was or None,
                   what=f"the highlight to leave {text}")
    raise AssertionError(f"{entry} is not in the list:\n{term.screen()}")


def replace_text(term, widget, old, new, label):
    """Types new over old in the combo box (each key is an edit), until the
    row labelled label shows it: on a loaded machine a Tab of focus() may
    still be on its way when the bar shows the widget, and the keys then go
    to the next one (whose text the program writes again)."""
    shown = re.compile(re.escape(label) + r"\s+\[" + re.escape(new) + r"\s")
    for _ in range(3):
        focus(term, widget)
        term.keys("End", *["BSpace"] * len(old))
        term.type(new)
        try:
            return term.wait_screen(shown, timeout=5 * SCALE)
        except AssertionError:
            continue
    raise AssertionError(f"{widget} never showed {new!r}:\n{term.screen()}")


def pick(term, widget, downs):
    """Opens the list of the widget and picks the entry downs below the first."""
    focus(term, widget)
    term.keys("Enter")
    term.keys("Home", *["Down"] * downs, "Enter")


def save(term, label="[ Save ]"):
    from tmux import find_cell
    term.click(*find_cell(term.screen(), label))


def test_konsel_user_path(sandbox, cf):
    # A wide terminal: the captures show the panel at 200x60 (the 120x40 and
    # 80x24 ones come from the tests below).
    for term in konsel_path(sandbox, cf, 200, 60):
        term.wait_screen("[ cloudflare example.com ]", timeout=60 * SCALE)
        # The debug tab comes last: the drop-down has its entries by then.
        term.wait_screen(re.compile(r"Get Zones\s+Zones\s+debug"), timeout=60 * SCALE)

        # The zone from the configuration file: example.net, example.com, example.org.
        focus(term, "Tab: Zones")
        term.keys("Enter")
        pick(term, "Dropdown: zone", 1)
        term.wait_screen(ZONE_ID[-20:])
        screen = term.wait_screen(re.compile(r"Email\s+\[" + re.escape(cf.email)))
        assert "[" + "*" * 20 in screen and cf.key[:12] not in screen
        focus(term, "Button: Load Cloudflare DNS zonefile")
        term.keys("Enter")
        term.wait_screen(re.compile(r"\bexample\.com\s*$", re.M), timeout=30 * SCALE)
        focus(term, "Tab: example.com")
        term.keys("Enter")
        term.wait_screen('"v=spf1 mx -all"', timeout=30 * SCALE)  # the last row
        # The status line's last word (not its "Loading … 0 of 6 records"),
        # then the grid padded: the load's last change.
        term.wait_screen(re.compile(r"^6 records\s*$", re.M), timeout=30 * SCALE)
        screen = term.wait_screen(re.compile(r"│ RR type\s+hostname"), timeout=30 * SCALE)
        (shots_dir(sandbox) / "panel-konsel-zone.txt").write_text(screen)

        focus(term, "Button: New record")
        term.keys("Enter")
        term.wait_screen("Create a new DNS Resource Record (rr)")
        term.keys("F4")  # the log pane off: the screen is the dialog's
        term.wait_screen("── log", gone=True)
        screen = term.wait_screen("[ Delete ]", timeout=30 * SCALE)  # the whole dialog
        assert "API key from the configuration file" in screen

        # Create: an AAAA record (the type's default) k1 → 2001:db8::77.
        replace_text(term, "Combobox: Name (usually the hostname)", "www", "k1", "Name (usually the hostname)")
        replace_text(term, "Combobox: Value", "127.0.0.1", "2001:db8::77", "Value")
        term.wait_screen('"content": "2001:db8::77"')
        save(term)
        screen = term.wait_screen("Created AAAA k1.example.com \u2192 2001:db8::77", timeout=30 * SCALE)
        (shots_dir(sandbox) / "panel-konsel-create.txt").write_text(screen)
        # The warning the defaults earned (127.0.0.1 for AAAA) went with the edit.
        assert "The API would refuse" not in screen
        made = [r for r in posted(cf) if '"name": "k1"' in r["body"]]
        assert len(made) == 1 and made[0]["auth_ok"] is True

        # Change: the new record is the last entry of "Record" (after "new record" and the six).
        pick(term, "Dropdown: Record", 7)
        # The fill of the picked record ends with the request rebuilt from it
        # (the name in full): an edit before then would be written over.
        term.wait_screen("││URL: PUT https://")
        term.wait_screen('"name": "k1.example.com"', timeout=30 * SCALE)
        replace_text(term, "Combobox: Value", "2001:db8::77", "2001:db8::78", "Value")
        term.wait_screen('"content": "2001:db8::78"')
        save(term)
        screen = term.wait_screen("Updated AAAA k1.example.com \u2192 2001:db8::78", timeout=30 * SCALE)
        (shots_dir(sandbox) / "panel-konsel-change.txt").write_text(screen)

        # Delete: asked once more, then sent.
        save(term, "[ Delete ]")
        term.wait_screen("press Delete again to delete AAAA k1.example.com")
        save(term, "[ Delete ]")
        screen = term.wait_screen("Deleted AAAA k1.example.com", timeout=30 * SCALE)
        (shots_dir(sandbox) / "panel-konsel-delete.txt").write_text(screen)
        methods = [r["method"] for r in cf.api_requests() if "/dns_records" in r["path"]]
        assert methods[-3:] == ["POST", "PUT", "DELETE"]

        term.keys("F4")
        term.keys("F8")  # closes the dialog; the program runs on
        term.wait_screen("[ New record ]")
        assert term.status() is None
        term.keys("F8")  # closes the main window: the standard exit
        assert term.wait_exit() == 0
        term.assert_restored()
        lines = strip_stamps(term.caught())
        assert "createRR() don't really exit here" in lines
        assert any(l.startswith("getZonefile() worked {[{") for l in lines)
        assert not any(cf.key in l for l in lines)


def test_konsel_dialog_at_80x24(sandbox, cf):
    """The smallest usual terminal: frames whole, the wheel over the request
    box scrolls it, and Tab from the last field reaches Save, scrolled into
    view; Esc closes the dialog."""
    from tmux import find_cell

    for term in konsel_path(sandbox, cf, 80, 24):
        # The whole window first: once its pads and margins are in, the
        # button is below the 24 rows until the focus brings it into view.
        term.wait_screen(re.compile(r"Get Zones\s+Zones\s+debug"), timeout=60 * SCALE)
        focus(term, "Button: cloudflare example.com")
        term.keys("Enter")
        term.wait_screen("Create a new DNS Resource Record (rr)", timeout=30 * SCALE)
        # The whole dialog first (its records come 20 ms apart): the program
        # disables Save just after adding it, and an edit before that would
        # have its Enable overtaken by that Disable. Dim is disabled.
        disabled_save = re.compile(r"\x1b\[(?:\d+;)*2m\[ Save \]")

        def save_disabled():
            term.keys("PageDown")
            return disabled_save.search(term.tmux("capture-pane", "-p", "-e", "-t", "t")) or None

        wait_until(save_disabled, 30 * SCALE, "the dialog's Save, disabled")
        term.keys("PageUp", "PageUp")
        term.wait_screen("zone ID")
        focus(term, "Combobox: Value")
        term.type("0")  # the request is built, and Save enabled, on the first change
        screen = term.wait_screen("URL: https://")
        # The wheel over the request box scrolls the box, not the page.
        page = re.search(r"rows \d+-\d+/\d+", screen.splitlines()[0])
        term.wheel(*find_cell(screen, "URL: https://"))
        screen = term.wait_screen("URL: https://", gone=True)
        assert re.search(r"rows \d+-\d+/\d+", screen.splitlines()[0]).group(0) == page.group(0), screen
        # Tab on from the last field (over the request and answer boxes) to Save,
        # enabled a moment after the request is shown.
        focus(term, "Button: Save")
        screen = term.wait_screen("[ Save ]", timeout=30 * SCALE)
        assert help_bar(term).rstrip().endswith("Button: Save"), help_bar(term)
        (shots_dir(sandbox) / "panel-konsel-dialog-80x24.txt").write_text(screen)
        for line in screen.splitlines()[1:-1]:
            # A frame that opens on a row also closes on it: none is cut.
            if line.lstrip().startswith(("│", "┌", "└")):
                assert line.rstrip()[-1] in "│┐┘", line
        term.keys("Escape")
        screen = term.wait_screen(" Cloudflare DNS Control Panel")
        for line in screen.splitlines()[1:-1]:
            if line.lstrip().startswith(("│", "┌", "└")):
                assert line.rstrip()[-1] in "│┐┘", line
        assert term.status() is None
        term.keys("F10")
        assert term.wait_exit() == 0
        term.assert_restored()


@pytest.mark.skipif(sanitized() or os.environ.get("BREL_E2E_SKIP_LARGE") == "1",
                    reason="a large zone: once, in the plain build")
def test_konsel_large_zone_reads_as_a_list(sandbox, cf):
    """example.org's 250 records at 120x40: rows packed, at least 20 on the
    screen with the log pane and 30 without (12 before); PgDn keeps the
    header on screen; `/` finds host200. Records 5 ms apart, not 20, so the
    whole zone is there in seconds (each row is six records)."""
    for term in konsel_path(sandbox, cf, 120, 40, {"BREL_SEND_PAUSE_MS": "5"}):
        term.wait_screen(re.compile(r"Get Zones\s+Zones\s+debug"), timeout=60 * SCALE)
        focus(term, "Textbox: Auth Key")
        term.type(cf.key)
        focus(term, "Textbox: Email")
        term.type(cf.email)
        focus(term, "Button: getZones()")
        term.keys("Enter")
        focus(term, "Tab: Zones")
        term.keys("Enter")
        focus(term, "Dropdown: zone")
        wait_until(lambda: "zonedrop.AddText: example.test" in term.screen() or None, what="the zones added")
        term.keys("Enter")
        term.wait_screen("│example.test")
        choose(term, "example.org")
        term.keys("Enter")
        term.wait_screen(re.compile(r"Email\s+\[" + re.escape(cf.email)))
        focus(term, "Button: Load Cloudflare DNS zonefile")
        term.keys("Enter")
        focus(term, "Tab: example.org")
        term.keys("Enter")
        rows = lambda: sum(1 for line in term.screen().splitlines() if re.search(r"host\d+\.example\.org", line))
        wait_until(lambda: rows() >= 20 or None, 60 * SCALE, "20 record rows with the log pane shown")
        term.keys("F4")
        wait_until(lambda: rows() >= 30 or None, 60 * SCALE, "30 record rows without the log pane")

        # PgDn (from a Load button: the focus is in the grid) pages the rows
        # under a header that stays. A PgDn before the next rows came may
        # stop short, so it is pressed again once it has been seen to.
        def paged():
            term.keys("PageDown")
            try:
                return term.wait_screen("host0.example.org", timeout=2 * SCALE, gone=True)
            except AssertionError:
                return None

        screen = wait_until(paged, 60 * SCALE, "a page down")
        assert re.search(r"│RR type\s+hostname\s+Proxy\s+TTL\s+Value", screen), screen
        assert rows() >= 30, screen

        # Search: / host200 Enter scrolls to it, once it has come.
        def found():
            term.type("/host200")
            term.keys("Enter")
            try:
                return term.wait_screen("host200.example.org", timeout=2 * SCALE)
            except AssertionError:
                return None

        screen = wait_until(found, 60 * SCALE, "host200 found")
        assert re.search(r"│RR type\s+hostname", screen), screen
        # The capture: the whole zone in (the grid padded, its last change),
        # scrolled to the match under the header.
        screen = term.wait_screen(re.compile(r"│ RR type\s+hostname"), timeout=60 * SCALE)
        (shots_dir(sandbox) / "panel-konsel-large-zone.txt").write_text(screen)
        term.keys("F10")
        assert term.wait_exit() == 0
        term.assert_restored()
