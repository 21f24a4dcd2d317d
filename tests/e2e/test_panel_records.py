"""Records created, changed and deleted from a zone tab's dialog against
cf-sandbox, with the credentials from each place they can come from (the
configuration file, the environment, typed; a Global key or a token), and the
outcome shown in the dialog: success, refusal, no server, a second press while
a request runs."""

import json
import re

import pytest

from harness import wait_until
from panel_harness import CfSandbox, Panel, assert_no_secret, start_panel

ZONE = "example.com"
ZONE_ID = "6bdf29954954a6c635fdd7d3ffaa2b24"
DIALOG = f"cloudflare {ZONE} API"


@pytest.fixture(scope="module")
def cf(tmp_path_factory):
    s = CfSandbox(tmp_path_factory.mktemp("cf"))
    yield s
    s.close()


def endpoint_env(cf) -> dict:
    return cf.env(with_credentials=False)


def value(panel, id_):
    return panel.ui.node(id_)["S"]


def wait_value(panel, id_, want, what):
    return wait_until(lambda: value(panel, id_) == want or None, what=what)


def kinds(panel, id_) -> list:
    return [r["ActionType"] for r in panel.program.actions() if r["WidgetId"] == id_]


def load_zone(panel: Panel, via_get_zones=False):
    """Picks the zone in the Zones tab (after "getZones()" when asked) and
    loads it; returns its tab once the records are all there."""
    tree = panel.tree()
    if via_get_zones:
        panel.press(tree.one("getZones()"))
        panel.wait_line(re.compile(r"^config entry: example\.test$"))
    zones = tree.tab("Zones")
    panel.ui.set(tree.one("zone"), ZONE)
    wait_value(panel, tree.one("CF_API_ZONEID", zones), ZONE_ID, "the zone picked")
    panel.wait_line(re.compile(r"^custom dropdown\(\) a = "))
    # The pick sets the four entries in order: the e-mail entry is the last.
    wait_until(lambda: [r for r in panel.program.actions()
                        if r["WidgetId"] == tree.one("CF_API_EMAIL", zones) and r["ActionType"] == "SetText"]
               or None, what="the e-mail entry set")
    panel.press(tree.one("Load Cloudflare DNS zonefile"))
    tree = panel.wait_tree(lambda t: t.named("status", t.tab(ZONE)) if ZONE in
                           [t.nodes[i]["Name"] for i in t.order if t.nodes[i]["WidgetType"] == "Tab"] else None,
                           "the zone tab")
    tab = tree.tab(ZONE)
    wait_until(lambda: re.fullmatch(r"\d+ records?|Loading failed: .*", value(panel, tree.one("status", tab)) or "")
               or None, what="the load's end")
    return tab


def open_zone_dialog(panel: Panel, tab, count=1):
    new_record = panel.tree().one("New record", tab)
    wait_until(lambda: kinds(panel, new_record)[-1] == "Enable" or None, what="New record enabled")
    panel.press(new_record)
    tree = panel.wait_tree(lambda t: len(t.named(DIALOG)) == count and t.named("Delete", t.named(DIALOG)[-1]),
                           "the dialog")
    dialog = tree.named(DIALOG)[-1]
    w = {name: tree.one(name, dialog) for name in ("record", "proxy", "ttl", "priority", "value", "name",
                                                   "warning", "outcome", "result", "Save", "Delete")}
    w["type"] = next(i for i in tree.named("type", dialog) if tree.nodes[i]["WidgetType"] == "Combobox")
    w["curl"] = next(i for i in tree.named("curl", dialog) if tree.nodes[i]["WidgetType"] == "Textbox")
    w["labels"] = [i for i in tree.nodes[tree.one("gridnuts", dialog)]["children"]][4:8]
    return w


def fill(panel, w, **fields):
    for name, v in fields.items():
        panel.ui.set(w[name], v)


def save(panel, w, cf, method="POST"):
    """Presses Save and waits for its outcome line; returns it and the request."""
    before = len([r for r in cf.api_requests() if r["method"] == method])
    wait_until(lambda: kinds(panel, w["Save"])[-1] == "Enable" or None, what="Save enabled")
    panel.press(w["Save"])
    outcome = wait_until(lambda: value(panel, w["outcome"]) or None, what="the outcome line")
    sent = [r for r in cf.api_requests() if r["method"] == method]
    return outcome, sent[before] if len(sent) > before else None


def header_forms(request) -> set:
    names = {k.lower() for k, _ in request["headers"]}
    forms = set()
    if "x-auth-key" in names or "x-auth-email" in names:
        forms.add("key")
    if "authorization" in names:
        forms.add("token")
    return forms


def config_line(cf, key=None, email=None) -> str:
    return f"{ZONE} {ZONE_ID} {key or cf.key} {email or cf.email}\n"


CREATED = [
    # type, name, value, priority, body members beyond the fixed ones, outcome
    ("A", "a1", "192.0.2.77", None, {"proxied": False}, "Created A a1.example.com \u2192 192.0.2.77"),
    ("AAAA", "a2", "2001:db8::77", None, {"proxied": False}, "Created AAAA a2.example.com \u2192 2001:db8::77"),
    ("CNAME", "c1", "target.example.net", None, {"proxied": False},
     "Created CNAME c1.example.com \u2192 target.example.net"),
    ("MX", "m1", "mail.example.com", "10", {"priority": 10}, "Created MX m1.example.com \u2192 mail.example.com"),
    ("TXT", "t1", '"v=spf1 -all"', None, {}, 'Created TXT t1.example.com \u2192 "v=spf1 -all"'),
]


def test_the_zone_tab_dialog_creates_every_type_with_the_files_credentials(sandbox, cf):
    panel = start_panel(sandbox, env=endpoint_env(cf), config=config_line(cf))
    # The preset zone is the file's first entry.
    assert panel.tree().named(f"cloudflare {ZONE}")
    tab = load_zone(panel)
    w = open_zone_dialog(panel, tab)
    labels = [value(panel, i) or panel.tree().nodes[i]["Name"] for i in w["labels"]]
    assert labels == ["Email from the configuration file", cf.email, "API key from the configuration file",
                      "*" * len(cf.key)]
    for type_, name, content, priority, members, outcome in CREATED:
        fill(panel, w, type=type_, name=name, value=content, **({"priority": priority} if priority else {}))
        wait_until(lambda: f'"type": "{type_}"' in (value(panel, w["curl"]) or "") and
                   f'"content": {json.dumps(content)}' in value(panel, w["curl"]) or None, what="the request")
        assert value(panel, w["warning"]) == ""
        line, request = save(panel, w, cf)
        assert line == outcome, (type_, line)
        body = json.loads(request["body"])
        want = {"content": content, "name": name, "type": type_, "ttl": 3600, "comment": "BREL DNS Control Panel",
                **members}
        assert body == want
        assert header_forms(request) == {"key"}
        # The answer box holds the answer, re-indented.
        assert '"success": true' in value(panel, w["result"])
        # The next edit clears the line.
        fill(panel, w, name=name + "x")
        wait_value(panel, w["outcome"], "", "the outcome cleared")
    assert_no_secret(panel.program, cf.key)


def test_change_and_delete_a_record(sandbox, cf):
    panel = start_panel(sandbox, env=endpoint_env(cf), config=config_line(cf))
    tab = load_zone(panel)
    w = open_zone_dialog(panel, tab)
    entries = [r["S"] for r in panel.program.actions() if r["WidgetId"] == w["record"] and r["ActionType"] == "AddText"]
    assert entries[0] == "new record"
    # A loaded MX brings its priority along: no warning, and it is sent.
    fill(panel, w, record="MX example.com mail.example.com")
    wait_value(panel, w["priority"], "10", "the MX record's priority in the form")
    wait_until(lambda: '"priority": 10' in (value(panel, w["curl"]) or "") or None, what="the priority shown")
    wait_value(panel, w["warning"], "", "no warning for the loaded MX")
    # A changed priority comes back with the answer: picked again, the form has it.
    fill(panel, w, priority="20")
    wait_until(lambda: '"priority": 20' in (value(panel, w["curl"]) or "") or None, what="the new priority shown")
    line, request = save(panel, w, cf, method="PUT")
    assert line == "Updated MX example.com \u2192 mail.example.com" and json.loads(request["body"])["priority"] == 20
    fill(panel, w, record="new record")
    fill(panel, w, priority="")
    wait_value(panel, w["priority"], "", "the priority emptied")
    fill(panel, w, record="MX example.com mail.example.com")
    wait_value(panel, w["priority"], "20", "the changed priority in the form")
    pick = next(e for e in entries if e.startswith("A mail.example.com "))
    fill(panel, w, record=pick)
    wait_value(panel, w["value"], "192.0.2.25", "the record's value in the form")
    # The pick's last field (an A has no priority): the form is filled, and
    # the edits below are not undone by it.
    wait_value(panel, w["priority"], "", "the MX priority gone from the form")
    record_id = next(r["id"] for r in cf.records(ZONE_ID) if r["name"] == "mail.example.com" and r["type"] == "A")
    url = f"https://{cf.info['CF_API_ENDPOINT']}/client/v4/zones/{ZONE_ID}/dns_records/{record_id}"
    wait_until(lambda: (value(panel, w["curl"]) or "").startswith(f"URL: PUT {url}\n") or None, what="PUT shown")

    fill(panel, w, value="192.0.2.26", ttl="5 min")
    # Both edits shown before Save: each runs on a task of its own.
    wait_until(lambda: '"content": "192.0.2.26"' in value(panel, w["curl"]) and
               '"ttl": 300' in value(panel, w["curl"]) or None, what="the new value and TTL shown")
    line, request = save(panel, w, cf, method="PUT")
    assert line == "Updated A mail.example.com \u2192 192.0.2.26"
    assert request["path"] == f"/client/v4/zones/{ZONE_ID}/dns_records/{record_id}"
    assert json.loads(request["body"])["ttl"] == 300
    # The list offers the record as it now reads, and shows it; the old text
    # (the drop-down cannot drop it) picks the record as it is now.
    new_text = "A mail.example.com 192.0.2.26"
    wait_value(panel, w["record"], new_text, "the changed record shown under its new text")
    added = [r["S"] for r in panel.program.actions() if r["WidgetId"] == w["record"] and r["ActionType"] == "AddText"]
    assert added.count(new_text) == 1 and added.count(pick) == 1
    fill(panel, w, record=pick)
    wait_value(panel, w["record"], new_text, "the old text leads to the record of now")
    wait_until(lambda: (value(panel, w["curl"]) or "").startswith(f"URL: PUT {url}\n") or None, what="PUT again")
    assert value(panel, w["value"]) == "192.0.2.26"

    # Delete asks once more on its own line, then sends DELETE.
    panel.press(w["Delete"])
    wait_value(panel, w["outcome"], "press Delete again to delete A mail.example.com", "the question")
    assert not [r for r in cf.api_requests() if r["method"] == "DELETE"]
    panel.press(w["Delete"])
    wait_value(panel, w["outcome"], "Deleted A mail.example.com", "the deletion")
    deletes = [r for r in cf.api_requests() if r["method"] == "DELETE"]
    assert [r["path"] for r in deletes] == [f"/client/v4/zones/{ZONE_ID}/dns_records/{record_id}"]
    assert not any(r["id"] == record_id for r in cf.records(ZONE_ID))
    # The deleted record's entries pick nothing: the form creates, and says why.
    wait_value(panel, w["record"], "new record", "the drop-down back on a new record")
    for text in (new_text, pick):
        fill(panel, w, record=text)
        wait_value(panel, w["outcome"], f"Already deleted: {text}", "the deleted entry named")
        assert value(panel, w["record"]) == "new record"
        wait_until(lambda: (value(panel, w["curl"]) or "").startswith("URL: https://") or None, what="POST shown")
        assert kinds(panel, w["Delete"])[-1] == "Disable"
    assert_no_secret(panel.program, cf.key)


def credential_cases(cf):
    token = cf.info.get("CF_API_TOKEN", "")
    return {
        # name: (environment, configuration file, typed (key, email) or None, header form, labels)
        "environment key": ({"CF_API_KEY": cf.key, "CF_API_EMAIL": cf.email}, None, None, "key",
                            ["shell env $CF_API_EMAIL", "shell env $CF_API_KEY"]),
        "environment token": ({"CF_API_TOKEN": token}, None, None, "token",
                              ["shell env $CF_API_EMAIL (not used with a token)", "shell env $CF_API_TOKEN"]),
        "SDK names": ({"CLOUDFLARE_API_TOKEN": token}, None, None, "token",
                      ["shell env $CF_API_EMAIL (not used with a token)", "shell env $CLOUDFLARE_API_TOKEN"]),
        "file token": ({}, config_line(cf, key=token, email="-"), None, "token",
                       ["Email (none: the key is an API token)", "API token from the configuration file"]),
        "typed key": ({}, None, (cf.key, cf.email), "key",
                      ["Email from the main window", "API key from the main window"]),
        "typed token": ({}, None, (token, ""), "token",
                        ["Email (none: the key is an API token)", "API token from the main window"]),
        # May read the zone, may not write: the refusal is the outcome line.
        "read-only token": ({}, config_line(cf, key=cf.info.get("CF_API_TOKEN_READONLY", ""), email="-"), None,
                            "token", ["Email (none: the key is an API token)", "API token from the configuration file"]),
    }


@pytest.mark.parametrize("case", ["environment key", "environment token", "SDK names", "file token", "typed key",
                                  "typed token", "read-only token"])
def test_credentials_from_each_place(sandbox, cf, case):
    if not cf.info.get("CF_API_TOKEN"):
        pytest.skip("this cf-sandbox has no API tokens")
    env, config, typed, form, labels = credential_cases(cf)[case]
    # Seven panels: a short pause between records keeps the table quick (the
    # default pause is what the other tests run with).
    panel = start_panel(sandbox, env={**endpoint_env(cf), **env, "BREL_SEND_PAUSE_MS": "2"}, config=config)
    if typed is not None:
        tree = panel.tree()
        get_zones = tree.tab("Get Zones")
        panel.ui.set(tree.one("CF_API_KEY", get_zones), typed[0])
        panel.ui.set(tree.one("CF_API_EMAIL", get_zones), typed[1])
    tab = load_zone(panel, via_get_zones=config is None)
    w = open_zone_dialog(panel, tab)
    shown = [value(panel, i) or panel.tree().nodes[i]["Name"] for i in w["labels"]]
    assert [shown[0], shown[2]] == labels
    name = "cred-" + case.replace(" ", "-").lower()
    fill(panel, w, type="A", name=name, value="192.0.2.9")
    wait_until(lambda: name in (value(panel, w["curl"]) or "") or None, what="the request")
    line, request = save(panel, w, cf)
    if case == "read-only token":
        assert line.startswith("Refused: 10000 "), line
    else:
        assert line == f"Created A {name}.example.com \u2192 192.0.2.9"
    # Exactly one of the two header forms, for the zone list too.
    for r in [request, [r for r in cf.api_requests() if r["method"] == "GET"][-1]]:
        assert header_forms(r) == {form}, r["headers"]
    # The pause was read once, at start-up, and said so.
    assert [l for l in panel.lines() if "BREL_SEND_PAUSE_MS" in l] == [
        "brel/gui sendAction() BREL_SEND_PAUSE_MS = pause of 2 ms after each record"]
    for secret in (cf.key, cf.info["CF_API_TOKEN"], cf.info.get("CF_API_TOKEN_READONLY") or cf.key):
        assert_no_secret(panel.program, secret)


def test_outcomes_warning_refusal_busy_and_reopening(sandbox, cf):
    config = config_line(cf)
    panel = start_panel(sandbox, env=endpoint_env(cf), config=config)
    tab = load_zone(panel)
    w = open_zone_dialog(panel, tab)

    # Before Save the dialog names what the API would refuse; Save still sends.
    fill(panel, w, type="AAAA", name="bad", value="192.0.2.1")
    wait_value(panel, w["warning"], "The API would refuse this: an IPv4 address for AAAA", "the warning")
    line, request = save(panel, w, cf)
    assert request is not None and line.startswith("Refused: "), line
    fill(panel, w, type="MX", name="mx2", value="mail.example.com", priority="")
    wait_value(panel, w["warning"], "The API would refuse this: no priority for MX (0 to 65535)", "the MX warning")
    assert kinds(panel, w["proxy"])[-1] == "Disable" and kinds(panel, w["priority"])[-1] == "Enable"

    # A slow answer: Save is disabled while it runs, a second press sends nothing.
    fill(panel, w, type="A", name="slow", value="192.0.2.10")
    wait_value(panel, w["warning"], "", "the warning cleared")
    wait_until(lambda: '"name": "slow"' in value(panel, w["curl"]) or None, what="the request")
    posts = len([r for r in cf.api_requests() if r["method"] == "POST"])
    cf.fault("slow", ms=1500)
    panel.press(w["Save"])
    wait_until(lambda: kinds(panel, w["Save"])[-1] == "Disable" or None, what="Save disabled")
    panel.press(w["Save"])
    panel.wait_line("Save: the dialog's last request is still running")
    wait_value(panel, w["outcome"], "Created A slow.example.com \u2192 192.0.2.10", "the slow outcome")
    assert len([r for r in cf.api_requests() if r["method"] == "POST"]) == posts + 1
    wait_until(lambda: kinds(panel, w["Save"])[-1] == "Enable" or None, what="Save enabled again")
    assert_no_secret(panel.program, cf.key)

    # Saved, closed, opened again: the first request's answer stays out of the new dialog.
    fill(panel, w, name="reopen")
    cf.fault("slow", ms=1500)
    panel.press(w["Save"])
    wait_until(lambda: kinds(panel, w["Save"])[-1] == "Disable" or None, what="Save disabled")
    dialog = panel.tree().named(DIALOG)[-1]
    panel.ui.event(dialog)
    panel.wait_line("createRR() don't really exit here")
    w2 = open_zone_dialog(panel, tab, count=2)
    assert w2["result"] != w["result"]
    wait_until(lambda: value(panel, w["outcome"]).startswith("Created A reopen") or None, what="the first answer")
    assert value(panel, w2["result"]) == "API response will show here"
    assert value(panel, w2["outcome"]) == ""



def test_no_server_is_an_outcome_line(sandbox, tmp_path):
    gone = CfSandbox(tmp_path / "gone")
    env = gone.env(with_credentials=False)
    config = f"{ZONE} {ZONE_ID} {gone.key} {gone.email}\n"
    panel = start_panel(sandbox, env=env, config=config)
    tab = load_zone(panel)
    w = open_zone_dialog(panel, tab)
    gone.close()
    fill(panel, w, type="A", name="nobody", value="192.0.2.12")
    wait_until(lambda: '"name": "nobody"' in (value(panel, w["curl"]) or "") or None, what="the request")
    panel.press(w["Save"])
    line = wait_until(lambda: value(panel, w["outcome"]) or None, what="the outcome line")
    assert line.startswith("No answer: "), line
    assert value(panel, w["result"]) == ""
