"""The panel's user path through the graphical toolkit against cf-sandbox,
under a virtual X display, with the credentials in the configuration file
only: the zone picked and loaded, a record created, changed and deleted from
the zone tab's dialog, the dialog and then the main window closed as a window
manager closes them (status 0). Screenshots go to BREL_SCREENSHOTS when it
names a folder. Labelled qt: Qt is not built with the sanitizers."""

import os
import re

import pytest

from harness import wait_until
from panel_harness import PANEL, PRESET_ZONE_ID as ZONE_ID, TITLE, cf, posted, shots_dir  # noqa: F401


@pytest.fixture(scope="module")
def display():
    from xdisplay import Display, missing_tools

    if missing_tools():
        pytest.skip(f"missing {missing_tools()}")
    d = Display()
    yield d
    d.close()


def panel_geometry(path, scale=1):
    """vistrel's geometry file, where a name with line breaks (the first tab's
    help label) runs over several lines: those lines go back into the name.
    Places are Qt's, scale times smaller than the display's pixels."""
    from xdisplay import Geometry, Widget

    class PanelGeometry(Geometry):
        def widgets(self):
            try:
                text = self.path.read_text()
            except FileNotFoundError:
                return []
            rows = []
            for line in text.splitlines():
                fields = line.split("\t", 7)
                if len(fields) == 8 and fields[0].isdigit():
                    rows.append(fields)
                elif rows:
                    rows[-1][7] += "\n" + line
            return [Widget(int(i), k, s == "1", *(int(v) * scale for v in (x, y, w, h)), n)
                    for i, k, s, x, y, w, h, n in rows]

    return PanelGeometry(path)


def window_shot(display, title, path):
    """A screenshot of the X window titled title."""
    ids = [i for i in display.window_ids(title) if display.viewable(i)]
    assert ids, f"no X window titled {title!r}"
    display.tool("import", "-window", str(ids[0]), str(path))


# A record content is whatever the server answered: the grid must draw it as
# its text, not as a red heading and a link (nor load what an <img> names).
HOSTILE_TXT = '<h1 style="color:red">BIG RED</h1><a href="https://example.net/">click me</a><img src="/dev/zero">'
# A value longer than any window is wide: cut in the grid, never a reason to
# scroll sideways.
DKIM_TXT = "v=DKIM1; k=rsa; p=MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA" + "x7Qb3kPq9Zr2mVd5tLw8NcYf" * 16 + "IDAQAB"


def add_record(cf, zone_id, record):
    import json
    import ssl
    import urllib.request

    context = ssl.create_default_context(cafile=cf.info["CURL_CA_BUNDLE"])
    request = urllib.request.Request(
        f"https://{cf.info['CF_API_ENDPOINT']}/client/v4/zones/{zone_id}/dns_records",
        data=json.dumps(record).encode(), method="POST",
        headers={"X-Auth-Key": cf.key, "X-Auth-Email": cf.email, "Content-Type": "application/json"})
    with urllib.request.urlopen(request, context=context, timeout=10) as answer:
        assert json.loads(answer.read())["success"] is True


def start_panel(sandbox, cf, display, scale=1):
    """The panel on vistrel with the zone in the configuration file, and its
    geometry file (in the display's pixels at any scale)."""
    if not sandbox.built_toolkit("vistrel").exists():
        pytest.skip("vistrel is not built")
    sandbox.place("vistrel")
    runtime = sandbox.root / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    config = sandbox.home / ".config" / "brel" / "cloudflare"
    config.parent.mkdir(parents=True, exist_ok=True)
    config.write_text(f"example.com {ZONE_ID} {cf.key} {cf.email}\n")
    geometry = panel_geometry(sandbox.root / "geometry.tsv", scale)
    # No CF_API_* credentials: sandbox.start passes only what it is given.
    env = {**display.env(), "VISTREL_GEOMETRY": str(geometry.path), "XDG_RUNTIME_DIR": str(runtime),
           "CF_API_ENDPOINT": cf.info["CF_API_ENDPOINT"], "CURL_CA_BUNDLE": cf.info["CURL_CA_BUNDLE"],
           "CF_API_KEY": None, "CF_API_EMAIL": None, "CF_API_TOKEN": None}
    if scale != 1:
        env["QT_SCALE_FACTOR"] = str(scale)
    if "ASAN_OPTIONS" in os.environ:  # LeakSanitizer's exit check and Qt's threads do not mix
        env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"
    return sandbox.start(PANEL, gui="vistrel", env=env, toolkits=()), geometry


def open_zone(display, geometry, p):
    """Picks the file's zone, loads it and opens its tab."""
    widget = lambda name, shown=True: geometry.reveal(display, name, p) if shown else geometry.wait(name, False, p)
    click = lambda name: display.click(*widget(name).centre)
    widget("Dump all Widgets", shown=False)  # the whole main window
    click("Zones")
    click("zone")
    # The list: example.net, the file's example.com, example.org.
    display.key("Home", "Down", "Return")
    p.wait_for_line(re.compile(r"^custom dropdown\(\) a = example\.com " + ZONE_ID + r" \*+ "))


def close_all(sandbox, display, p, dialog):
    helper = sandbox.build / "tests" / "wm_close"
    for title, line in ((dialog, "createRR() don't really exit here"), (TITLE, None)):
        ids = [i for i in display.window_ids(title) if display.viewable(i)]
        assert ids, f"no X window titled {title!r}"
        display.tool(str(helper), str(ids[0]))
        if line:
            p.wait_for_line(line)
            assert p.stays_running()
    assert p.wait_exit() == 0


def test_vistrel_user_path(sandbox, cf, display):
    p, geometry = start_panel(sandbox, cf, display)
    widget = lambda name, shown=True: geometry.reveal(display, name, p) if shown else geometry.wait(name, False, p)
    click = lambda name: display.click(*widget(name).centre)
    shots = shots_dir(sandbox)
    add_record(cf, ZONE_ID, {"type": "TXT", "name": "html.example.com", "content": HOSTILE_TXT, "ttl": 1})
    add_record(cf, ZONE_ID, {"type": "TXT", "name": "sel._domainkey.example.com", "content": DKIM_TXT, "ttl": 1})
    seeded = len(cf.api_requests())

    def press(name):
        """Clicks the one shown button called name (the records grid's header
        has a label "Save" too)."""
        b = wait_until(lambda: next(iter([w for w in geometry.named(name) if w.kind == "Button" and w.shown]), None),
                       what=f"the button {name!r}")
        display.click(*b.centre)

    open_zone(display, geometry, p)
    window_shot(display, TITLE, shots / "panel-vistrel-zones.png")
    windows = lambda: sorted(w.box for w in geometry.widgets() if w.kind == "Window" and w.shown)
    before = windows()
    click("Load Cloudflare DNS zonefile")
    p.wait_for_line(re.compile(r"^getZonefile\(\) worked \{\[\{"))
    wait_until(lambda: len(geometry.named("Load")) == 8 or None, what="eight rows")
    click("example.com")
    widget("New record")
    # Rows arriving scroll: no window moved or changed its size.
    assert windows() == before
    window_shot(display, TITLE, shots / "panel-vistrel-records.png")
    # Drawn as its literal text: as wide as that text is, not as the few
    # words rich text would leave of it. Measured to the next column, the
    # rows' Load buttons.
    cell = min(geometry.named("Value"), key=lambda w: w.x)
    loads = geometry.named("Load")
    assert min(w.x for w in loads) - cell.x >= 4 * len(HOSTILE_TXT), (cell, loads)
    # The DKIM key is cut: every row's Load button is whole inside the
    # window, nothing pushed out to a sideways scroll.
    main = next(w for w in geometry.named(TITLE) if w.kind == "Window" and w.shown)
    assert all(w.shown and w.w == loads[0].w and w.x + w.w <= main.x + main.w for w in loads), loads

    click("New record")
    dialog = "cloudflare example.com API"
    widget("Delete")  # the dialog's last widget

    def replace(name, text):
        click(name)
        display.key("ctrl+a")
        display.type(text)

    def pixels(name, kind):
        """The raw pixels of the shown widget called name of that kind."""
        w = next(w for w in geometry.named(name) if w.kind == kind and w.shown)
        x, y, width, height = w.box
        raw = sandbox.root / "crop.rgb"
        display.tool("import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage", f"rgb:{raw}")
        return raw.read_bytes()

    def drawn(press_button):
        """Presses the button, then waits until the outcome line is drawn anew
        and Save is drawn enabled again (as before the press)."""
        # The pointer rests on the button first: a hovered button is drawn
        # differently, and it stays hovered after the click.
        b = next(w for w in geometry.named(press_button) if w.kind == "Button" and w.shown)
        # (--sync would wait for a move that never comes when the pointer is there already)
        display.tool("xdotool", "mousemove", *map(str, b.centre))
        save = wait_until(lambda: (lambda a: a if a == pixels("Save", "Button") else None)(pixels("Save", "Button")),
                          what="Save drawn hovered")
        line = pixels("outcome", "Label")
        display.tool("xdotool", "click", "1")
        wait_until(lambda: pixels("outcome", "Label") != line and pixels("Save", "Button") == save or None,
                   what="the outcome drawn and Save enabled")

    # Create an AAAA record (the type's default) k1 -> 2001:db8::77.
    replace("name", "k1")
    replace("value", "2001:db8::77")
    p.wait_for_line(re.compile(r"\"content\": \"2001:db8::77\""))
    drawn("Save")
    made = [r for r in posted(cf) if '"name": "k1"' in r["body"]]
    assert len(made) == 1 and made[0]["auth_ok"] is True  # the file's key
    window_shot(display, dialog, shots / "panel-vistrel-create.png")

    # Change it: the last entry of "Record" (after "new record" and the six).
    click("record")
    display.key("End", "Return")
    p.wait_for_line(re.compile(r"^http PUT url = .*/dns_records/[0-9a-f]+$"))
    replace("value", "2001:db8::78")
    p.wait_for_line(re.compile(r"\"content\": \"2001:db8::78\""))
    drawn("Save")
    window_shot(display, dialog, shots / "panel-vistrel-change.png")

    # Delete it: asked once more, then sent.
    line = pixels("outcome", "Label")
    press("Delete")
    wait_until(lambda: pixels("outcome", "Label") != line or None, what="the question drawn")
    assert not any(r["method"] == "DELETE" for r in cf.api_requests())
    drawn("Delete")
    methods = [r["method"] for r in cf.api_requests() if "/dns_records" in r["path"]]
    assert methods[-3:] == ["POST", "PUT", "DELETE"]
    window_shot(display, dialog, shots / "panel-vistrel-delete.png")

    close_all(sandbox, display, p, dialog)
    assert not any(cf.key in l for l in p.lines())


def test_vistrel_at_double_scale(sandbox, cf, display):
    """QT_SCALE_FACTOR=2 on the 1600x1000 screen: the main window and the
    zone's dialog are all inside the screen."""
    p, geometry = start_panel(sandbox, cf, display, scale=2)
    add_record(cf, ZONE_ID, {"type": "TXT", "name": "sel._domainkey.example.com", "content": DKIM_TXT, "ttl": 1})
    click = lambda name: display.click(*geometry.reveal(display, name, p).centre)
    open_zone(display, geometry, p)
    click("Load Cloudflare DNS zonefile")
    p.wait_for_line(re.compile(r"^getZonefile\(\) worked \{\[\{"))
    click("example.com")

    windows = lambda: [w for w in geometry.widgets() if w.kind == "Window"]
    alone = len(windows())

    def opened():
        # "New record" is enabled once the rows are all in: pressed until
        # the dialog's window is made.
        if len(windows()) == alone:
            click("New record")
        return len(windows()) > alone

    # The records at double scale, once they are all in: "New record" is
    # enabled then, its caption drawn black rather than grey.
    wait_until(lambda: len(geometry.named("Load")) == 7 or None, what="seven rows")

    def enabled():
        x, y, width, height = geometry.reveal(display, "New record", p).box
        raw = sandbox.root / "crop.rgb"
        display.tool("import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage", f"rgb:{raw}")
        data = raw.read_bytes()
        return any(max(data[i:i + 3]) < 64 for i in range(0, len(data) - 2, 3)) or None

    wait_until(enabled, what="New record enabled", interval=0.2)
    window_shot(display, TITLE, shots_dir(sandbox) / "panel-vistrel-records-scale2.png")
    wait_until(opened, what="the dialog", interval=0.5)
    geometry.reveal(display, "Delete", p)  # the dialog's last widget
    dialog = "cloudflare example.com API"
    shots = shots_dir(sandbox)
    display.screenshot(shots / "panel-vistrel-scale2.png")
    for title in (TITLE, dialog):
        ids = [i for i in display.window_ids(title) if display.viewable(i)]
        assert ids, f"no X window titled {title!r}"
        info = display.tool("xwininfo", "-id", str(ids[0]))
        field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))
        x, y = field("Absolute upper-left X"), field("Absolute upper-left Y")
        assert 0 <= x and x + field("Width") <= 1600, (title, info)
        assert 0 <= y and y + field("Height") <= 1000, (title, info)
    close_all(sandbox, display, p, dialog)
