"""The create-record dialog on nocui against cf-sandbox: defaults, one dialog
at a time, the request shown while editing, saving, failures, reopening."""

import json

from harness import wait_until
from panel_harness import CannedServer, PRESET_DOMAIN, Panel, assert_no_secret, cf, start_panel

ZONE_ID = "6bdf29954954a6c635fdd7d3ffaa2b24"
DIALOG = f"cloudflare {PRESET_DOMAIN} API"


def open_dialog(panel: Panel, count=1):
    panel.press(panel.tree().one(f"cloudflare {PRESET_DOMAIN}"))
    return panel.wait_tree(lambda t: len(t.named(DIALOG)) == count and t.named("Save", t.named(DIALOG)[-1]),
                           "the dialog")


def value(panel: Panel, id_):
    return panel.ui.node(id_)["S"]


def widgets(tree, dialog):
    w = {name: tree.one(name, dialog) for name in ("name", "proxy", "value", "result", "Save")}
    w["type"] = next(i for i in tree.named("type", dialog) if tree.nodes[i]["WidgetType"] == "Combobox")
    # The label above the "curl" text box has the same name.
    w["curl"] = next(i for i in tree.named("curl", dialog) if tree.nodes[i]["WidgetType"] == "Textbox")
    return w


def wait_text(panel, id_, text, what):
    return wait_until(lambda: value(panel, id_) == text or None, what=what)


def body(content="127.0.0.1", proxied="false", type_="AAAA", name="www"):
    return (f'{{"content": {json.dumps(content)}, "name": "{name}", "type": "{type_}", "ttl": 3600, '
            f'"proxied": {proxied}, "comment": "BREL DNS Control Panel"}}')


def shown(url, content="127.0.0.1", proxied="false", type_="AAAA", name="www"):
    return (f"URL: {url}\n{{\n    \"comment\": \"BREL DNS Control Panel\",\n    \"content\": {json.dumps(content)},\n"
            f"    \"name\": \"{name}\",\n    \"proxied\": {proxied},\n    \"ttl\": 3600,\n    \"type\": \"{type_}\"\n}}")


def test_dialog_edit_save_and_reopen(sandbox, cf):
    panel = start_panel(sandbox, env=cf.env())
    tree = open_dialog(panel)
    dialog = tree.one(DIALOG)
    w = widgets(tree, dialog)
    nodes = {n["id"]: n for n in panel.ui.dump()}
    cells = [(tree.nodes[i]["WidgetType"], nodes[i]["S"] or tree.nodes[i]["Name"])
             for i in tree.nodes[tree.one("gridnuts", dialog)]["children"]]
    assert cells == [
        ("Label", "zone"), ("Label", PRESET_DOMAIN), ("Label", "zone ID"), ("Label", ZONE_ID),
        ("Label", "shell env $CF_API_EMAIL"), ("Label", cf.email),
        ("Label", "shell env $CF_API_KEY"), ("Label", "*" * len(cf.key)),
        ("Label", "Record Type"), ("Combobox", "AAAA"), ("Label", "Name (usually the hostname)"), ("Combobox", "www"),
        ("Label", "Cloudflare Proxy"), ("Dropdown", "Off"), ("Label", "Value"), ("Combobox", "127.0.0.1"),
    ]
    assert value(panel, w["curl"]) == "put the curl text here"
    assert value(panel, w["result"]) == "API response will show here"
    save = w["Save"]
    save_records = lambda: [r["ActionType"] for r in panel.program.actions() if r["WidgetId"] == save]
    wait_until(lambda: save_records() == ["Add", "Disable"] or None, what="Save disabled")

    # A second press leaves the one dialog.
    panel.press(tree.one(f"cloudflare {PRESET_DOMAIN}"))
    panel.wait_line("createRR() the cloudflare window already exists")
    assert len(panel.tree().named(DIALOG)) == 1

    # Proxy "On" enables Save and shows the request.
    url = f"https://{cf.info['CF_API_ENDPOINT']}/client/v4/zones/{ZONE_ID}/dns_records"
    panel.ui.set(w["proxy"], "On")
    wait_text(panel, w["curl"], shown(url, proxied="true"), "the request with proxied true")
    assert save_records() == ["Add", "Disable", "Enable"]
    assert f"http PUT url = {url}" in panel.app_lines()

    # A value with double quotes is escaped; Save sends exactly that body. The
    # sample's www is a CNAME, which no other record may join: a name of its own.
    txt = '"v=spf1 -all"'
    panel.ui.set(w["proxy"], "Off")
    panel.ui.set(w["type"], "TXT")
    panel.ui.set(w["name"], "spf")
    panel.ui.set(w["value"], txt)
    wait_text(panel, w["curl"], shown(url, content=txt, type_="TXT", name="spf"), "the request with the quoted value")
    panel.press(save)
    panel.wait_line("curl() END")
    posts = [r for r in cf.api_requests() if r["method"] == "POST"]
    assert len(posts) == 1
    assert posts[0]["path"] == f"/client/v4/zones/{ZONE_ID}/dns_records"
    assert posts[0]["body"] == body(content=txt, type_="TXT", name="spf")
    headers = dict(posts[0]["headers"])
    assert sorted(k for k, _ in posts[0]["headers"] if k in ("Content-Type", "X-Auth-Key", "X-Auth-Email")) == [
        "Content-Type", "X-Auth-Email", "X-Auth-Key"]
    assert headers["Content-Type"] == "application/json" and headers["X-Auth-Email"] == cf.email
    assert posts[0]["auth_ok"] is True
    # The answer, re-indented with sorted keys, in the result box.
    result = wait_until(lambda: (lambda v: v if v.startswith("{\n    \"errors\"") else None)(value(panel, w["result"])),
                        what="the answer in the result box")
    assert '\n    "success": true' in result and '"content": "\\"v=spf1 -all\\""' in result
    assert any(l.startswith("result = {") for l in panel.app_lines())

    # Closing leaves the program running; the next press opens a fresh dialog.
    panel.ui.event(dialog)
    panel.wait_line("createRR() don't really exit here")
    assert panel.program.stays_running()
    tree = open_dialog(panel, count=2)
    second = widgets(tree, tree.named(DIALOG)[-1])
    nodes = {n["id"]: n for n in panel.ui.dump()}
    assert nodes[second["proxy"]]["S"] == "Off" and nodes[second["value"]]["S"] == "127.0.0.1"
    assert nodes[second["curl"]]["S"] == "put the curl text here"
    assert_no_secret(panel.program, cf.key)


def test_refused_record_is_shown_like_an_answer(sandbox, cf):
    panel = start_panel(sandbox, env=cf.env())
    w = widgets(open_dialog(panel), panel.tree().one(DIALOG))
    panel.ui.set(w["value"], "not an address")  # AAAA with this content is refused
    panel.press(w["Save"])
    result = wait_until(lambda: (lambda v: v if v.startswith("{\n") else None)(value(panel, w["result"])),
                        what="the refusal in the result box")
    assert '"success": false' in result


def test_html_answer_leaves_the_result_empty(sandbox):
    html = "<html><body>Bad gateway</body></html>"
    server = CannedServer(html, content_type="text/html")
    try:
        panel = start_panel(sandbox, env={"CF_API_ENDPOINT": server.endpoint, "CF_API_KEY": "k" * 5})
        w = widgets(open_dialog(panel), panel.tree().one(DIALOG))
        panel.press(w["Save"])
        panel.wait_line(f"result = {html}")
        wait_text(panel, w["result"], "", "the result box emptied")
        assert server.seen[0][0] == "POST"
    finally:
        server.close()


def test_no_server_leaves_the_result_empty(sandbox):
    # A port nothing listens on: a server started and stopped again.
    server = CannedServer("")
    endpoint = server.endpoint
    server.close()
    panel = start_panel(sandbox, env={"CF_API_ENDPOINT": endpoint})
    w = widgets(open_dialog(panel), panel.tree().one(DIALOG))
    panel.press(w["Save"])
    panel.wait_line("curl() START")
    wait_text(panel, w["result"], "", "the result box emptied")
    lines = panel.app_lines()
    after = lines[lines.index("curl() START") + 1:]
    assert after and not any(l.startswith("result =") or l == "curl() END" for l in after)
