"""The control panel under the headless toolkit, against cf-sandbox.

CfSandbox runs build/cf-sandbox on a free loopback port and reads the lines it
prints (port, endpoint, CA file, credentials, request log). start_panel runs
build/brel-cloudflare with --gui nocui (and --gui-verbose, so every log switch
is on while the tests look for the key) in the Sandbox's temporary HOME and
waits for the whole main window. Tree reads the window from nocui's record
log.
"""

import http.server
import json
import os
import subprocess
import threading
from pathlib import Path

import pytest

from harness import _STAMP, SCALE, Sandbox, build_dir, wait_until

PANEL = "brel-cloudflare"
# The main window's last widget: once nocui has it, the window is complete.
LAST_WIDGET = "Dump all Widgets"
TITLE = "Cloudflare DNS Control Panel"
PRESET_DOMAIN = "example.com"
# cf-sandbox's id of example.com in its sample account.
PRESET_ZONE_ID = "6bdf29954954a6c635fdd7d3ffaa2b24"
FIRST_SAMPLE = "example.net"
LAST_SAMPLE = "example.org"


def sanitized() -> bool:
    return SCALE > 1.0


class CfSandbox:
    """One cf-sandbox process and what it printed at start."""

    def __init__(self, root: Path, args=()):
        self.state = Path(root) / "cf-sandbox"
        self.state.mkdir(parents=True, exist_ok=True)
        argv = [str(build_dir() / "cf-sandbox"), "--port", "0", "--state-dir", str(self.state), *args]
        self.stderr_file = open(self.state / "stderr.txt", "wb")
        env = dict(os.environ)
        if "TSAN_OPTIONS" in env:
            # The sandbox is a test tool on the system's HTTP library, which is
            # not built for the thread sanitizer: its reports are about that
            # library's uninstrumented code, not about the panel.
            env["TSAN_OPTIONS"] += ":report_bugs=0"
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=self.stderr_file, env=env)
        self.info = {}
        while "CF_SANDBOX_READY" not in self.info:
            line = self.proc.stdout.readline().decode()
            if not line:
                raise AssertionError(f"cf-sandbox ended before it was ready: "
                                     f"{(self.state / 'stderr.txt').read_text(errors='replace')}")
            key, _, value = line.strip().partition("=")
            self.info[key] = value
        self.key = self.info["CF_API_KEY"]
        self.email = self.info["CF_API_EMAIL"]

    def env(self, with_credentials=True) -> dict:
        e = {
            "CF_API_ENDPOINT": self.info["CF_API_ENDPOINT"],
            "CURL_CA_BUNDLE": self.info["CURL_CA_BUNDLE"] or None,
        }
        if with_credentials:
            e["CF_API_KEY"] = self.key
            e["CF_API_EMAIL"] = self.email
        return e

    def requests(self) -> list:
        """Every request the sandbox has logged so far (the key masked)."""
        try:
            text = Path(self.info["CF_SANDBOX_LOG"]).read_text(errors="replace")
        except FileNotFoundError:
            return []
        return [json.loads(line) for line in text.splitlines() if line.strip()]

    def _open(self, path, method="GET", headers=None):
        import ssl
        import urllib.request
        host = self.info["CF_API_ENDPOINT"]
        scheme = "http" if host.startswith("http://") else "https"
        host = host.split("://", 1)[-1]
        ctx = ssl.create_default_context(cafile=self.info["CURL_CA_BUNDLE"]) if scheme == "https" else None
        req = urllib.request.Request(f"{scheme}://{host}{path}", method=method, headers=headers or {},
                                     data=b"" if method == "POST" else None)
        with urllib.request.urlopen(req, context=ctx, timeout=10) as answer:
            assert answer.status == 200
            return answer.read()

    def fault(self, mode, **params):
        """Arms one of the sandbox's faults (slow, silent, 429, html, broken)."""
        import urllib.parse
        self._open("/__sandbox/faults?" + urllib.parse.urlencode(dict(mode=mode, **params)), method="POST")

    def records(self, zone_id) -> list:
        """The zone's records as the sandbox holds them now (its first page)."""
        body = self._open(f"/client/v4/zones/{zone_id}/dns_records?per_page=1000",
                          headers={"X-Auth-Key": self.key, "X-Auth-Email": self.email})
        return json.loads(body)["result"]

    def api_requests(self) -> list:
        return [r for r in self.requests() if not r["path"].startswith("/__sandbox")]

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        self.stderr_file.close()


class CannedServer:
    """A plain-HTTP loopback server that answers every request with one fixed
    body, for answers cf-sandbox does not give (a record without "ttl")."""

    def __init__(self, body: str, content_type="application/json"):
        self.seen = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def _answer(self):
                length = int(self.headers.get("Content-Length") or 0)
                outer.seen.append((self.command, self.path, self.rfile.read(length).decode()))
                data = body.encode()
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            do_GET = _answer
            do_POST = _answer

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    @property
    def endpoint(self) -> str:
        return f"http://127.0.0.1:{self.server.server_address[1]}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Tree:
    """The widget tree as nocui received it: every Add record, and the latest
    value of each widget from the records that followed."""

    def __init__(self, records):
        self.nodes = {}
        self.order = []
        for r in records:
            if r["ActionType"] == "Add" and r["WidgetId"] not in self.nodes:
                self.nodes[r["WidgetId"]] = dict(r, children=[])
                self.order.append(r["WidgetId"])
                parent = self.nodes.get(r["ParentId"])
                if parent is not None and r["WidgetId"] != r["ParentId"]:
                    parent["children"].append(r["WidgetId"])
            elif r["ActionType"] in ("SetText", "AddText", "Set") and r["WidgetId"] in self.nodes:
                self.nodes[r["WidgetId"]]["S"] = r["S"]

    def named(self, name, under=None) -> list:
        ids = self.subtree(under) if under is not None else self.order
        return [i for i in ids if self.nodes[i]["Name"] == name]

    def one(self, name, under=None) -> int:
        ids = self.named(name, under)
        assert len(ids) == 1, f"{len(ids)} widgets named {name!r}"
        return ids[0]

    def subtree(self, top) -> list:
        out, stack = [], [top]
        while stack:
            i = stack.pop()
            out.append(i)
            stack.extend(reversed(self.nodes[i]["children"]))
        return out

    def describe(self, top) -> list:
        """(kind, name) of each node below top, depth first."""
        return [(self.nodes[i]["WidgetType"], self.nodes[i]["Name"]) for i in self.subtree(top)[1:]]

    def tab(self, name) -> int:
        tabs = [i for i in self.order if self.nodes[i]["WidgetType"] == "Tab" and self.nodes[i]["Name"] == name]
        assert tabs, f"no tab {name!r}"
        return tabs[-1]


class Panel:
    """A running panel and the ways to reach it."""

    def __init__(self, program):
        self.program = program
        self.ui = program.client()

    def tree(self) -> Tree:
        return Tree(self.program.actions())

    def wait_tree(self, condition, what):
        return wait_until(lambda: (lambda t: t if condition(t) else None)(self.tree()), what=what)

    def press(self, id_):
        self.ui.event(id_)

    def button(self, name, under=None) -> int:
        return self.tree().one(name, under)

    def stdout_lines(self) -> list:
        return self.program.stdout().splitlines()

    def lines(self) -> list:
        return self.program.lines()

    def app_lines(self) -> list:
        """The panel's own log lines: stamped lines of standard error without
        the library's ("brel/gui", "init()"). Lines without a stamp are the
        rest of a value that holds line breaks (the tree listings print the
        first tab's label), so they are left out too."""
        out = []
        for line in self.program.stderr().splitlines():
            if not _STAMP.match(line):
                continue
            text = _STAMP.sub("", line, count=1)
            if not text.startswith("brel/gui") and not text.startswith("init()"):
                out.append(text)
        return out

    def count_lines(self, pattern) -> int:
        return self.program.count(pattern)

    def wait_line(self, pattern, count=1):
        return self.program.wait_for_line(pattern, count=count)


def start_panel(sandbox: Sandbox, env=None, args=(), verbose=True, config=None, wait=True,
                toolkits=("nocui",)) -> Panel:
    """The panel on nocui in sandbox's HOME, once its main window is complete.
    config: the text of ~/.config/brel/cloudflare (none: no file); toolkits:
    the plug-ins whose socket and actions file are set (Sandbox.start)."""
    if not (sandbox.cwd / "toolkit" / "nocui.so").exists():
        sandbox.place("nocui")
    if config is not None:
        path = sandbox.home / ".config" / "brel" / "cloudflare"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(config)
        path.chmod(0o600)  # as a file that holds keys should be; other modes get a warning line
    base = {"CF_API_KEY": None, "CF_API_EMAIL": None, "CF_API_ENDPOINT": None, "CURL_CA_BUNDLE": None}
    base.update(env or {})
    argv = list(args) + (["--gui-verbose"] if verbose else [])
    program = sandbox.start(PANEL, args=argv, env=base, toolkits=toolkits)
    if not wait:
        return program
    program.client().wait_find(LAST_WIDGET)
    return Panel(program)


def assert_no_secret(program, secret: str):
    """The secret appears in none of the program's outputs."""
    texts = {"stdout": program.stdout(), "stderr": program.stderr()}
    if program.actions_path().exists():
        texts["actions"] = program.actions_path().read_text(errors="replace")
    texts["dump"] = program.client().command("dump") if program.running() else ""
    for where, text in texts.items():
        assert secret not in text, f"the key is in clear in the {where}"


@pytest.fixture
def cf(tmp_path):
    s = CfSandbox(tmp_path)
    yield s
    s.close()


def posted(cf) -> list:
    """The record creation requests cf has seen."""
    return [r for r in cf.api_requests() if r["method"] == "POST"]


def shots_dir(sandbox) -> Path:
    """Where captures go: BREL_SCREENSHOTS when set (docs/ is refreshed that
    way), else the test's own folder."""
    folder = Path(os.environ["BREL_SCREENSHOTS"]) if os.environ.get("BREL_SCREENSHOTS") else sandbox.root
    folder.mkdir(parents=True, exist_ok=True)
    return folder
