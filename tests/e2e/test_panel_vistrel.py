"""The panel's user path through the graphical toolkit against cf-sandbox,
under a virtual X display: credentials typed, "getZones()", a zone picked and
loaded, the dialog used and saved, the dialog and then the main window closed
as a window manager closes them (status 0). Screenshots go to BREL_SCREENSHOTS
when it names a folder. Labelled qt: Qt is not built with the sanitizers."""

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


def panel_geometry(path):
    """vistrel's geometry file, where a name with line breaks (the first tab's
    help label) runs over several lines: those lines go back into the name."""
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
            return [Widget(int(i), k, s == "1", int(x), int(y), int(w), int(h), n) for i, k, s, x, y, w, h, n in rows]

    return PanelGeometry(path)


def window_shot(display, title, path):
    """A screenshot of the X window titled title."""
    ids = [i for i in display.window_ids(title) if display.viewable(i)]
    assert ids, f"no X window titled {title!r}"
    display.tool("import", "-window", str(ids[0]), str(path))


# A record content is whatever the server answered: the grid must draw it as
# its text, not as a red heading and a link (nor load what an <img> names).
HOSTILE_TXT = '<h1 style="color:red">BIG RED</h1><a href="https://example.net/">click me</a><img src="/dev/zero">'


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


def test_vistrel_user_path(sandbox, cf, display):
    if not sandbox.built_toolkit("vistrel").exists():
        pytest.skip("vistrel is not built")
    sandbox.place("vistrel")
    runtime = sandbox.root / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    geometry = panel_geometry(sandbox.root / "geometry.tsv")
    env = {**display.env(), "VISTREL_GEOMETRY": str(geometry.path), "XDG_RUNTIME_DIR": str(runtime),
           "CF_API_ENDPOINT": cf.info["CF_API_ENDPOINT"], "CURL_CA_BUNDLE": cf.info["CURL_CA_BUNDLE"],
           # As a user of the README sets them: the dialog sends these (the
           # typed ones below replace the entries' text, filled from them).
           "CF_API_KEY": cf.key, "CF_API_EMAIL": cf.email}
    if "ASAN_OPTIONS" in os.environ:  # LeakSanitizer's exit check and Qt's threads do not mix
        env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"
    p = sandbox.start(PANEL, gui="vistrel", env=env, toolkits=())
    widget = lambda name, shown=True: geometry.wait(name, shown, p)
    click = lambda name: display.click(*widget(name).centre)
    shots = shots_dir(sandbox)
    add_record(cf, ZONE_ID, {"type": "TXT", "name": "html.example.com", "content": HOSTILE_TXT, "ttl": 1})
    seeded = len(cf.api_requests())

    widget("Dump all Widgets", shown=False)  # the whole main window
    for name, text in (("CF_API_KEY", cf.key), ("CF_API_EMAIL", cf.email)):
        click(name)
        display.key("ctrl+a")
        display.type(text)
    wait_until(lambda: len(cf.api_requests()) == seeded or None, what="nothing sent yet")
    click("getZones()")
    p.wait_for_line("config entry: example.test")
    window_shot(display, TITLE, shots / "panel-vistrel-zones.png")

    click("Zones")
    click("zone")
    # The list: the two samples, then the four zones of the answer.
    display.key("Home", "Down", "Down", "Return")
    p.wait_for_line(re.compile(r"^custom dropdown\(\) a = example\.com " + ZONE_ID + r" \*+ "))
    click("Load Cloudflare DNS zonefile")
    p.wait_for_line(re.compile(r"^getZonefile\(\) worked \{\[\{"))
    wait_until(lambda: len(geometry.named("Load")) == 7 or None, what="seven rows")
    click("example.com")
    widget("Master Save")
    wait_until(lambda: all(w.shown for w in geometry.named("Load")) or None, what="the rows shown")
    window_shot(display, TITLE, shots / "panel-vistrel-records.png")
    # Drawn as its literal text: as wide as that text is, not as the few
    # words rich text would leave of it.
    cell = max(geometry.named("Value"), key=lambda w: w.w)
    assert cell.w >= 4 * len(HOSTILE_TXT), cell

    click("Get Zones")
    click("cloudflare example.com")
    dialog = "cloudflare example.com API"
    widget("Save")
    click("proxy")
    display.key("Home", "Return")  # "On" is the first entry
    p.wait_for_line(re.compile(r"^http PUT data = "))
    click("value")  # the preset 127.0.0.1 is no address for an AAAA record
    display.key("ctrl+a")
    display.type("2001:db8::10")
    p.wait_for_line(re.compile(r"\"content\": \"2001:db8::10\""))  # a line of the body
    click("Save")
    p.wait_for_line("curl() END")
    assert '"proxied": true' in posted(cf)[-1]["body"]
    wait_until(lambda: any(l.startswith("result = ") for l in p.lines()) or None, what="the answer")
    assert posted(cf)[-1]["auth_ok"] is True  # the environment's key, so the record is made
    window_shot(display, dialog, shots / "panel-vistrel-dialog.png")

    helper = sandbox.build / "tests" / "wm_close"
    for title, line in ((dialog, "createRR() don't really exit here"), (TITLE, None)):
        ids = [i for i in display.window_ids(title) if display.viewable(i)]
        assert ids, f"no X window titled {title!r}"
        display.tool(str(helper), str(ids[0]))
        if line:
            p.wait_for_line(line)
            assert p.stays_running()
    assert p.wait_exit() == 0
    assert not any(cf.key in l for l in p.lines())
