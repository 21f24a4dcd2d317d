"""The panel's start-up: the options line, the INIT() line, help and bad
options with their statuses, the configuration file, and the main window."""

import re
import subprocess

import pytest

from harness import build_dir
from panel_harness import (FIRST_SAMPLE, LAST_SAMPLE, LAST_WIDGET, PANEL, PRESET_DOMAIN, TITLE, start_panel)

USAGE = (f"Usage: {PANEL} [--foo FOO] [--bar] [--user USER] [--demo] [--gui GUI] [--gui-debug] "
         "[--gui-verbose] [--log LOG]")


def run_panel(args, env=None, sandbox=None):
    e = {"USER": "alice", "HOME": str(sandbox.home) if sandbox else "/nonexistent"}
    e.update(env or {})
    return subprocess.run([str(build_dir() / PANEL), *args], env=e, capture_output=True, text=True, timeout=60)


@pytest.mark.parametrize("args,status,last", [
    (["--help"], 0, "  --help, -h             display this help and exit"),
    (["-h"], 0, "  --help, -h             display this help and exit"),
    (["--nope"], 255, "error: unknown argument --nope"),
    (["--foo"], 255, "error: --foo: 1 required FOO missing"),
    (["--log"], 255, "error: --log: 1 required LOG missing"),
])
def test_help_and_bad_options(args, status, last):
    r = run_panel(args)
    assert r.returncode == status
    lines = r.stdout.splitlines()
    assert lines[0] == USAGE
    assert lines[-1] == last
    if status == 0:
        assert lines[1:4] == ["", "Options:", "  --foo FOO"]
        assert "  --user USER [env: USER]" in lines
        assert "  --gui GUI              Use this gui toolkit [vistrel,konsel,nocui]" in lines
    else:
        assert len(lines) == 2
    # Nothing of the program ran: no window, no configuration file read.
    assert "filename =" not in r.stderr


def test_options_line_and_init_line(sandbox):
    plain = start_panel(sandbox, env={"USER": "alice"}, verbose=False)
    assert plain.stdout_lines()[0] == " false alice"
    assert "brel/gui INIT() args.GuiArg.Gui = nocui" in plain.lines()
    plain.program.kill()

    given = start_panel(sandbox, env={"USER": "alice"}, args=["--foo", "f", "--bar", "--user", "bob", "--demo",
                                                               "--log", "syslog", "stdout"])
    assert given.stdout_lines()[0] == "f true bob"
    given.program.kill()


def test_without_gui_option_the_init_line_names_nothing(sandbox):
    # No --gui, no display: the library picks the console toolkit, which this
    # folder does not have; the panel runs on without a toolkit.
    program = sandbox.start(PANEL, gui=None, env={"USER": "alice", "CF_API_KEY": None})
    lines = program.wait_for_line("buttonWindow() START")
    assert re.compile(r"^brel/gui INIT\(\) args\.GuiArg\.Gui = ?$").match(
        next(l for l in lines if "INIT()" in l))


CONFIG = ("a.example zone-a key-aaaa a@example.com\n"
          "\n"
          "only three words\n"
          "\t  b.example   zone-b  key-b  b@example.com  fifth\r\n"
          "a.example zone-a2 key-a2 a2@example.com\n")


def test_configuration_file_lines_and_dropdown(sandbox):
    panel = start_panel(sandbox, config=CONFIG)
    home = sandbox.home
    lines = panel.app_lines()
    file = f"{home}/.config/brel/cloudflare"
    start = lines.index(f"filename = {file}")
    assert lines[start:start + 7] == [
        f"filename = {file}",
        f"readFileLineByLine() = {file}",
        "readFileLineByLine() = a.example zone-a ******** a@example.com",
        "readFileLineByLine() SKIP = []",
        "readFileLineByLine() SKIP = [only three words]",
        "readFileLineByLine() = b.example zone-b ***** b@example.com",
        "readFileLineByLine() = a.example zone-a2 ****** a2@example.com",
    ]
    tree = panel.tree()
    drop = tree.one("zone")
    entries = [r["S"] for r in panel.program.actions() if r["WidgetId"] == drop and r["ActionType"] == "AddText"]
    assert entries[0] == FIRST_SAMPLE and entries[-1] == LAST_SAMPLE
    assert sorted(entries[1:-1]) == ["a.example", "b.example"]

    # A known domain fills all four entries; the repeated domain's later line won.
    ui = panel.ui
    zones_tab = tree.tab("Zones")
    fields = {name: tree.one(name, zones_tab) for name in ("CF_API_DOMAIN", "CF_API_ZONEID", "CF_API_KEY", "CF_API_EMAIL")}
    ui.set(drop, "a.example")
    panel.wait_line("custom dropdown() a = a.example zone-a2 ****** a2@example.com")
    panel.wait_tree(lambda t: t.nodes[fields["CF_API_EMAIL"]].get("S") == "a2@example.com", "the e-mail entry")
    nodes = {n["id"]: n for n in ui.dump()}
    assert nodes[fields["CF_API_DOMAIN"]]["S"] == "a.example"
    assert nodes[fields["CF_API_ZONEID"]]["S"] == "zone-a2"
    assert nodes[fields["CF_API_KEY"]]["S"] == "******"  # the key shown masked

    # An unknown domain fills the Domain entry and empties the other three.
    ui.set(drop, FIRST_SAMPLE)
    panel.wait_line(f"custom dropdown() config[domain] = nil for domain = {FIRST_SAMPLE}")
    panel.wait_tree(lambda t: t.nodes[fields["CF_API_EMAIL"]].get("S") == "", "the e-mail entry emptied")
    nodes = {n["id"]: n for n in ui.dump()}
    assert nodes[fields["CF_API_DOMAIN"]]["S"] == FIRST_SAMPLE
    assert nodes[fields["CF_API_ZONEID"]]["S"] == "" and nodes[fields["CF_API_KEY"]]["S"] == ""
    assert panel.count_lines("custom dropdown() zone (domain name) = zone " + FIRST_SAMPLE) == 1
    for secret in ("key-aaaa", "key-a2", "key-b"):
        for text in (panel.program.stderr(), panel.program.stdout(),
                     panel.program.actions_path().read_text()):
            assert secret not in text


def test_no_configuration_file_and_no_home(sandbox):
    panel = start_panel(sandbox)
    tree = panel.tree()
    drop = tree.one("zone")
    entries = [r["S"] for r in panel.program.actions() if r["WidgetId"] == drop and r["ActionType"] == "AddText"]
    assert entries == [FIRST_SAMPLE, LAST_SAMPLE]
    assert not any(l.startswith("readFileLineByLine()") for l in panel.lines())
    panel.program.kill()

    homeless = start_panel(sandbox, env={"HOME": None})
    lines = homeless.app_lines()
    i = lines.index("searchPaths() error. exiting here?")
    assert lines[i + 1] == "filename = /.config/brel/cloudflare"


def test_main_window_tabs_groups_and_widgets_in_order(sandbox):
    panel = start_panel(sandbox, env={"CF_API_EMAIL": "me@example.com"})
    tree = panel.tree()
    windows = [i for i in tree.order if tree.nodes[i]["WidgetType"] == "Window"]
    assert len(windows) == 1 and tree.nodes[windows[0]]["Name"] == TITLE
    window = windows[0]
    tabs = [tree.nodes[i]["Name"] for i in tree.nodes[window]["children"]]
    assert tabs == ["Get Zones", "Zones", "debug"]
    url_kinds = lambda t: [(k, n) for k, n in t if not n.startswith("https://") and not n.startswith("http://")]
    assert url_kinds(tree.describe(tree.tab("Get Zones"))) == [
        ("Box", "Get Zones box"), ("Box", "vBox"), ("Group", "Cloudflare API Config"), ("Box", "defaultGroupBox"),
        ("Label", "If you have an API key with access to list all of /n your zone files, enter it here. \n \n"
                  " Alternatively, you can set the enviroment variables: \n env $CF_API_KEY \n env $CF_API_EMAIL\n"),
        ("Grid", "credsGrid"), ("Label", "Auth Key"), ("Textbox", "CF_API_KEY"), ("Label", "Email"),
        ("Textbox", "CF_API_EMAIL"), ("Label", "Cloudflare API"),
        ("Button", "getZones()"), ("Button", f"cloudflare {PRESET_DOMAIN}"),
    ]
    assert url_kinds(tree.describe(tree.tab("Zones"))) == [
        ("Box", "Zones box"), ("Box", "vBox"), ("Group", "zones"), ("Box", "defaultGroupBox"),
        ("Dropdown", "zone"), ("Group", "data"), ("Box", "defaultGroupBox"), ("Grid", "credsGrid"),
        ("Label", "Domain"), ("Textbox", "CF_API_DOMAIN"), ("Label", "Zone ID"), ("Textbox", "CF_API_ZONEID"),
        ("Label", "Auth Key"), ("Textbox", "CF_API_KEY"), ("Label", "Email"), ("Textbox", "CF_API_EMAIL"),
        ("Label", "Cloudflare API"), ("Button", "Load Cloudflare DNS zonefile"),
    ]
    assert tree.describe(tree.tab("debug")) == [
        ("Box", "debug box"), ("Group", "debug"), ("Box", "defaultGroupBox"),
        ("Button", "Load 'konsel'"), ("Button", "Load 'vistrel'"), ("Button", "gui.DebugWindow()"),
        ("Button", "List all Widgets"), ("Button", LAST_WIDGET),
    ]
    # Both key entries are password entries; the e-mail entry shows the variable.
    for key in tree.named("CF_API_KEY"):
        assert tree.nodes[key]["Password"] is True
    email = tree.one("CF_API_EMAIL", tree.tab("Get Zones"))
    assert tree.nodes[email]["S"] == "me@example.com"
    # The margins and pads of the first tab, in their order.
    get_zones = tree.subtree(tree.tab("Get Zones"))
    box, vbox, group_box = get_zones[1], get_zones[2], get_zones[4]
    ops = [(r["ActionType"], r["WidgetId"]) for r in panel.program.actions()
           if r["ActionType"] in ("Pad", "Margin") and r["WidgetId"] in (box, vbox, group_box)]
    assert ops == [("Pad", box), ("Margin", box), ("Pad", vbox), ("Margin", vbox),
                   ("Pad", group_box), ("Margin", group_box)]


def test_closing_the_main_window_ends_with_status_zero(sandbox):
    panel = start_panel(sandbox)
    window = panel.tree().one(TITLE)
    panel.ui.final(f"event {window}")
    assert panel.program.wait_exit() == 0


def test_load_konsel_button_writes_the_title_sequence_each_time(sandbox):
    panel = start_panel(sandbox)
    button = panel.button("Load 'konsel'")
    for n in (1, 2):
        panel.press(button)
        panel.program.wait_for_line(re.compile(r"konsel"), count=n)
    from harness import wait_until
    seq = f"\x1b]0;{TITLE}blah \x07"
    wait_until(lambda: panel.program.stdout().count(seq) == 2, what="two title sequences")
