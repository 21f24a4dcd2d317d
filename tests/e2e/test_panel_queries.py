"""The zone and record queries against cf-sandbox: the requests it saw, the
lines and the deep dump, the zone map and drop-down, the records grid, and the
failures (wrong credentials, a silent server)."""

import json
import os
import re

import pytest

from harness import wait_until
from panel_harness import (CannedServer, CfSandbox, FIRST_SAMPLE, LAST_SAMPLE, Panel, assert_no_secret, cf,
                           sanitized, start_panel)

ZONES = {"example.com": "6bdf29954954a6c635fdd7d3ffaa2b24"}


def press_get_zones(panel: Panel, count=1):
    tree = panel.tree()
    panel.press(tree.one("getZones()"))
    return panel.wait_line(re.compile(r"^config entry: "), count=count)


def zone_entries(panel: Panel) -> list:
    drop = panel.tree().one("zone")
    return [r["S"] for r in panel.program.actions() if r["WidgetId"] == drop and r["ActionType"] == "AddText"]


def test_get_zones_fills_the_map_and_the_dropdown(sandbox, cf):
    config = "example.com old-id old-key old@example.com\n"
    panel = start_panel(sandbox, env=cf.env(), config=config)
    press_get_zones(panel)
    wait_until(lambda: len(zone_entries(panel)) == 7, what="the four zones in the drop-down")

    # One GET of the zone list with the two headers, each once.
    requests = cf.api_requests()
    assert [(r["method"], r["path"]) for r in requests] == [("GET", "/client/v4/zones")]
    headers = requests[0]["headers"]
    assert [v for k, v in headers if k == "X-Auth-Email"] == [cf.email]
    assert len([v for k, v in headers if k == "X-Auth-Key"]) == 1
    assert requests[0]["auth_ok"] is True

    lines = panel.app_lines()
    url = f"https://{cf.info['CF_API_ENDPOINT']}/client/v4/zones"
    i = lines.index("getZones()")
    assert lines[i + 1] == f"getZones() {url}"
    assert lines[i + 2] == f"getZones() auth, email {'*' * len(cf.key)} {cf.email}"
    names = [l.split()[1] for l in lines if l.startswith("record: ")]
    assert names == ["example.com", "example.net", "example.org", "example.test"]
    for name in names:
        assert any(re.match(rf"^zonedrop\.AddText: {re.escape(name)} [0-9a-f]{{32}}$", l) for l in lines)
    assert f"record: example.com {ZONES['example.com']}" in lines
    entry_lines = [l for l in lines if l.startswith("getZones() entry = {")]
    assert len(entry_lines) == 4 and entry_lines[0].startswith(f"getZones() entry = {{{ZONES['example.com']} ")
    assert sorted(l for l in lines if l.startswith("config entry: ")) == [
        f"config entry: {n}" for n in names]

    # The deep dump on standard output shows every entry's fields.
    out = panel.program.stdout()
    assert "DNSRecords" in out and "example.test" in out and ZONES["example.com"] in out

    # Old entries stay, the file's domain is there twice, the samples at the ends.
    assert zone_entries(panel) == [FIRST_SAMPLE, "example.com", LAST_SAMPLE] + names

    # The file's record of example.com was replaced by the queried one.
    ui = panel.ui
    ui.set(panel.tree().one("zone"), "example.com")
    panel.wait_line(f"custom dropdown() a = example.com {ZONES['example.com']} {'*' * len(cf.key)} {cf.email}")
    assert_no_secret(panel.program, cf.key)
    assert_no_secret(panel.program, "old-key")


def test_a_second_press_while_the_request_runs_sends_nothing(sandbox, cf):
    panel = start_panel(sandbox, env=cf.env())
    button = panel.tree().one("getZones()")
    cf.fault("slow", ms=1500)
    panel.press(button)
    wait_until(lambda: cf.api_requests() or None, what="the zone list request")
    panel.press(button)
    panel.wait_line("getZones() is still running: press ignored")
    panel.wait_line(re.compile(r"^config entry: example\.test$"))
    wait_until(lambda: len(zone_entries(panel)) == 6, what="the four zones")
    assert len(cf.api_requests()) == 1
    # Disabled while the request ran, enabled again once it ended.
    wait_until(lambda: [r["ActionType"] for r in panel.program.actions()
                        if r["WidgetId"] == button][1:] == ["Disable", "Enable"] or None, what="Disable, Enable")


def test_wrong_credentials_name_the_errors(sandbox, cf):
    env = cf.env()
    env["CF_API_KEY"] = "not-the-key"
    panel = start_panel(sandbox, env=env, config="kept.example z k e\n")
    press_get_zones(panel)
    lines = panel.app_lines()
    errors = [l for l in lines if l.startswith("getZones() the API answered with errors: ")]
    assert len(errors) == 1 and re.search(r"errors: \d+ \S.* \(HTTP status 4\d\d\)$", errors[0]), errors
    assert not any(l.startswith("record: ") for l in lines)
    assert [l for l in lines if l.startswith("config entry: ")] == ["config entry: kept.example"]
    assert cf.api_requests()[0]["auth_ok"] is False


def open_zone(panel: Panel, domain, zone_id, key, email):
    tree = panel.tree()
    zones = tree.tab("Zones")
    for name, value in (("CF_API_DOMAIN", domain), ("CF_API_ZONEID", zone_id), ("CF_API_KEY", key),
                        ("CF_API_EMAIL", email)):
        panel.ui.set(tree.one(name, zones), value)
    panel.press(tree.one("Load Cloudflare DNS zonefile"))


def wait_filled(panel: Panel, zone_id):
    """Until the zone pick has set the Zones tab's last entry (its callback
    sets the four one after the other)."""
    tree = panel.tree()
    zones = tree.tab("Zones")
    for name in ("CF_API_ZONEID", "CF_API_EMAIL"):
        wait_until(lambda: panel.ui.node(tree.one(name, zones))["S"] or None, what=f"{name} filled")
    assert panel.ui.node(tree.one("CF_API_ZONEID", zones))["S"] == zone_id


def rows_of(tree, tab) -> list:
    grid = tree.one("gridnuts", tab)
    cells = [tree.nodes[i] for i in tree.nodes[grid]["children"]]
    texts = [c.get("S") or c["Name"] if c["WidgetType"] == "Label" else c["Name"] for c in cells]
    return [texts[i:i + 6] for i in range(0, len(texts), 6)]


def test_loading_a_zone_shows_its_records(sandbox, cf):
    panel = start_panel(sandbox, env=cf.env())
    open_zone(panel, "example.com", ZONES["example.com"], cf.key, cf.email)
    panel.wait_line(re.compile(r"^getZonefile\(\) worked "))
    tree = panel.wait_tree(lambda t: len(t.named("Load")) == 6, "six Load buttons")
    tab = tree.tab("example.com")
    assert tree.nodes[tab]["Name"] == "example.com"
    assert tree.named(f"more zoneID = {ZONES['example.com']}", tab)
    rows = rows_of(tree, tab)
    assert rows[0] == ["RR type", "hostname", "Proxy", "TTL", "Value", "Save"]
    assert rows[1] == ["A", "example.com", "On", "Auto", "192.0.2.1", "Load"]
    assert rows[4] == ["A", "mail.example.com", "Off", "3600", "192.0.2.25", "Load"]
    assert rows[6] == ["TXT", "example.com", "Off", "3600", '"v=spf1 mx -all"', "Load"]

    save = tree.one("Master Save", tab)
    assert any(r["ActionType"] == "Disable" and r["WidgetId"] == save for r in panel.program.actions())
    assert cf.api_requests()[-1]["path"] == f"/client/v4/zones/{ZONES['example.com']}/dns_records/"

    # A row's Load prints the record's id and nothing else changes.
    grid = tree.one("gridnuts", tab)
    wait_until(lambda: any(r["ActionType"] == "Pad" and r["WidgetId"] == grid for r in panel.program.actions()),
               what="the grid padded")
    lines = panel.app_lines()
    first = next(l for l in lines if l.startswith("getZonefile() worked "))
    record_id = first.split("{[{", 1)[1].split()[0]
    status = tree.one("status", tab)
    wait_until(lambda: panel.ui.node(status)["S"] == "6 records" or None, what="the count")
    # The tab's "New record" and the Zones tab's Load button are enabled again last.
    for button in (tree.one("New record", tab), tree.one("Load Cloudflare DNS zonefile")):
        wait_until(lambda: [r["ActionType"] for r in panel.program.actions() if r["WidgetId"] == button][-1]
                   == "Enable" or None, what="the buttons enabled")
    before = len(panel.program.actions())
    panel.press(tree.named("Load", tab)[0])
    panel.wait_line(f"save stuff to cloudflare for {record_id}")
    panel.press(save)
    panel.wait_line("save stuff to cloudflare")
    assert len(panel.program.actions()) == before
    assert_no_secret(panel.program, cf.key)


def test_a_failed_or_empty_zone_keeps_the_header_row(sandbox, cf):
    panel = start_panel(sandbox, env=cf.env())
    # Empty fields: a tab with an empty name and a URL with two slashes in a row.
    open_zone(panel, "", "", "", "")
    # The sandbox refuses the missing credentials: one line naming the status.
    panel.wait_line(re.compile(r"^getZonefile\(\) the API answered with errors: \d+ .* \(HTTP status 4\d\d\)$"))
    assert not any(l.startswith("getZonefile() worked") for l in panel.app_lines())
    assert any(r["path"] == "/client/v4/zones//dns_records/" for r in cf.api_requests())
    tree = panel.tree()
    tab = tree.tab("")
    assert rows_of(tree, tab) == [["RR type", "hostname", "Proxy", "TTL", "Value", "Save"]]
    # The tab says why; "worked" is printed only when it did.
    failed = [l for l in panel.app_lines() if l.startswith("getZonefile() the API answered with errors: ")]
    status = tree.one("status", tab)
    wait_until(lambda: panel.ui.node(status)["S"] == "Loading failed: " + failed[0] or None, what="the label")
    assert not any(l.startswith("getZonefile() worked") for l in panel.app_lines())


def test_record_without_ttl_shows_zero(sandbox):
    body = json.dumps({"success": True, "errors": [], "result": [
        {"id": "r1", "type": "A", "name": "a.example.com", "content": "192.0.2.7", "proxied": False}]})
    server = CannedServer(body)
    try:
        panel = start_panel(sandbox, env={"CF_API_ENDPOINT": server.endpoint})
        open_zone(panel, "example.com", "zid", "k", "e@example.com")
        tree = panel.wait_tree(lambda t: len(t.named("Load")) == 1, "one Load button")
        assert rows_of(tree, tree.tab("example.com"))[1] == ["A", "a.example.com", "Off", "0", "192.0.2.7", "Load"]
    finally:
        server.close()


@pytest.mark.skipif(sanitized() or os.environ.get("BREL_E2E_SKIP_LARGE") == "1",
                    reason="a large zone: once, in the plain build")
def test_a_zone_of_250_records_over_three_pages(sandbox, cf):
    panel = start_panel(sandbox, env=cf.env(), verbose=False)
    press_get_zones(panel)
    org = next(l.split()[2] for l in panel.app_lines() if l.startswith("record: example.org "))
    open_zone(panel, "example.org", org, cf.key, cf.email)
    lines = panel.wait_line(re.compile(r"^getZonefile\(\) worked "))
    requests = [r["path"] for r in cf.api_requests() if "dns_records" in r["path"]]
    assert requests == [f"/client/v4/zones/{org}/dns_records/"] + [
        f"/client/v4/zones/{org}/dns_records/?page={n}" for n in (2, 3)]
    # The three pages are one list, in the answers' order.
    worked = next(l for l in lines if l.startswith("getZonefile() worked "))
    names = re.findall(r"\{[0-9a-f]+ A+ (host\d+)\.example\.org ", worked)
    assert names == [f"host{i}" for i in range(250)]
    # The grid fills in that order (each row is eight records at 20 ms: the
    # first rows are enough to see it).
    tree = panel.wait_tree(lambda t: len(t.named("Load")) >= 3, "the first rows")
    rows = rows_of(tree, tree.tab("example.org"))
    assert [r[1] for r in rows[1:4]] == [f"host{i}.example.org" for i in range(3)]
    # The tab says how far the rows have come (a text every second at most).
    status = tree.one("status", tree.tab("example.org"))
    texts = lambda: [r["S"] for r in panel.program.actions() if r["WidgetId"] == status and r["ActionType"] == "SetText"]
    wait_until(lambda: len(texts()) >= 3 or None, what="a second progress text")
    progress = texts()
    assert progress[:2] == ["Loading \u2026", "Loading \u2026 0 of 250 records"]
    n = int(re.fullmatch(r"Loading \u2026 (\d+) of 250 records", progress[2]).group(1))
    assert 0 < n < 250


def test_a_silent_server_ends_in_the_time_out_line(sandbox, tmp_path):
    silent = CfSandbox(tmp_path / "silent", args=["--fault", "silent", "--fault-ms", "20000"])
    try:
        env = silent.env()
        env["CF_API_TIMEOUT"] = "1"
        panel = start_panel(sandbox, env=env)
        panel.press(panel.tree().one("getZones()"))
        lines = panel.wait_line(re.compile(r"^getZones\(\) sending the request failed: "))
        failure = next(l for l in lines if l.startswith("getZones() sending the request failed: "))
        assert "imeout" in failure or "timed out" in failure, failure
        assert not any(l.startswith("config entry: ") for l in panel.app_lines())
    finally:
        silent.close()


def test_the_key_is_never_in_clear_with_every_log_switch_on(sandbox, cf):
    panel = start_panel(sandbox, env=cf.env())  # --gui-verbose
    # Switched lines of the library are on: the value lines of SetText among them.
    assert any(l.startswith("brel/gui SetText() value =") for l in panel.lines())
    press_get_zones(panel)
    ui = panel.ui
    tree = panel.tree()
    ui.set(tree.one("zone"), "example.com")
    panel.wait_line(re.compile(r"^custom dropdown\(\) a = example\.com "))
    wait_filled(panel, ZONES["example.com"])
    panel.press(tree.one("Load Cloudflare DNS zonefile"))
    panel.wait_line(re.compile(r"^getZonefile\(\) worked "))
    panel.press(tree.one("cloudflare example.com"))
    dialog = panel.wait_tree(lambda t: t.named("Save", t.named("cloudflare example.com API")[0])
                             if t.named("cloudflare example.com API") else None, "the dialog")
    save = dialog.one("Save", dialog.one("cloudflare example.com API"))
    panel.press(save)
    panel.wait_line("curl() END")
    for name in ("List all Widgets", "Dump all Widgets"):
        panel.press(tree.one(name))
    panel.wait_line(re.compile(r"NODE DUMP END"))
    # The key was typed into the Zones tab's entry too (through the pick).
    key_entry = tree.one("CF_API_KEY", tree.tab("Zones"))
    assert ui.node(key_entry)["S"] == "*" * len(cf.key)
    assert_no_secret(panel.program, cf.key)


def test_an_answer_that_is_not_json_fails_the_query_with_one_line(sandbox):
    server = CannedServer("<html>Bad gateway</html>", content_type="text/html")
    try:
        panel = start_panel(sandbox, env={"CF_API_ENDPOINT": server.endpoint}, config="kept.example z k e\n")
        panel.press(panel.tree().one("getZones()"))
        lines = panel.wait_line(re.compile(r"^getZones\(\) decoding the answer failed: "))
        assert panel.program.stays_running()
        lines = [l for l in panel.app_lines() if l.startswith("getZones()")]
        assert lines[:3] == ["getZones()", f"getZones() {server.endpoint}/client/v4/zones",
                             "getZones() auth, email  "]
        assert lines[3].startswith("getZones() decoding the answer failed: ") and len(lines) == 4
        assert not any(l.startswith("config entry: ") for l in lines)
        assert "DNSRecords" not in panel.program.stdout()
    finally:
        server.close()
