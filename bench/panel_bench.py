#!/usr/bin/env python3
"""The control panel's user-facing figures, on the real binary and the real
20 ms pause per record per plug-in:

  startup   process start until the headless toolkit has the main window's
            last widget; beside it the least the design allows (the pauses
            before that record: records sent up to it, less one, x 20 ms) and
            the resident set size with the main window open
  startup-konsel, startup-vistrel
            the same last widget reaching konsel's screen (its tab opened
            with one click) and Qt
  zone      a zone of N records (cf-sandbox, one zone seeded from a file): the
            click on "Load Cloudflare DNS zonefile" until the last row's
            widgets and the grid's final Pad have reached the toolkit, as a
            ratio to records sent in that span x 20 ms

  zone-konsel  the same zone on konsel under tmux, the configuration file
            holding its credentials: Enter on "Load Cloudflare DNS zonefile"
            until the zone tab's layout (the "rows a-b/T" of konsel's window
            line, the tab shown) has its last row

  bench/panel_bench.py [--build build] [--runs 5] [--records 1000] [--pause-ms MS] [--panel NAME]
                       [startup] [startup-konsel] [startup-vistrel] [zone] [zone-konsel]

--pause-ms sets BREL_SEND_PAUSE_MS for the panel (default: unset, 20 ms).

Each figure is the median of --runs runs, with the lowest and highest.
"""

import argparse
import json
import os
import statistics
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))

PAUSE = 0.020


def rss_kib(pid) -> int:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def spread(values, unit=""):
    med = statistics.median(values)
    return f"median {med:.3f}{unit} (min {min(values):.3f}, max {max(values):.3f}, n={len(values)})"


def actions(path):
    try:
        text = Path(path).read_text(errors="replace")
    except FileNotFoundError:
        return []
    return [json.loads(l) for l in text.split("\n")[:-1] if l.strip()]


class Follower:
    """Reads a growing record log incrementally, so polling stays cheap."""

    def __init__(self, path, skip=0):
        self.path, self.offset, self.partial, self.count = Path(path), 0, b"", 0
        self.skip = skip

    def new(self):
        return [json.loads(line) for line in self.new_lines()]

    def new_lines(self):
        """The complete lines written since the last call, unparsed."""
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return []
        self.offset += len(data)
        lines = (self.partial + data).split(b"\n")
        self.partial = lines.pop()
        out = []
        for line in lines:
            if line.strip():
                self.count += 1
                if self.count > self.skip:
                    out.append(line)
        return out


def startup_once(harness, panel_harness, root):
    sb = harness.Sandbox(root)
    sb.place("nocui")
    t0 = time.monotonic()
    program = sb.start(panel_harness.PANEL, env={"CF_API_KEY": None, "CF_API_EMAIL": None})
    path = program.actions_path()

    def shown():
        recs = actions(path)
        return recs if any(r["ActionType"] == "Add" and r["Name"] == panel_harness.LAST_WIDGET for r in recs) else None

    recs = harness.wait_until(shown, timeout=120, interval=0.002)
    elapsed = time.monotonic() - t0
    # Records up to and including the last widget's Add, less InitToolkit and
    # the replay of the library's three nodes (sent as one batch, no pauses).
    # The pause after the last one comes after it has arrived: n - 1 pauses
    # precede it.
    n = next(i for i, r in enumerate(recs) if r["Name"] == panel_harness.LAST_WIDGET) + 1 - 4
    time.sleep(0.5)  # let the watchdog settle; the window is complete
    rss = rss_kib(program.proc.pid)
    sb.close()
    return elapsed, n, rss


def startup_konsel_once(harness, panel_harness, root):
    import re
    from tmux import Terminal, konsel_env

    sb = harness.Sandbox(root)
    sb.place("konsel")
    term = Terminal(sb, width=120, height=60)
    try:
        env = konsel_env(sb, {})
        t0 = time.monotonic()
        term.start([str(sb.program(panel_harness.PANEL)), "--gui", "konsel"], env)
        # The debug tab is the last tab and holds the last widget, which is
        # where the other toolkits' figures stop too: as soon as its header is
        # there, it is opened (one click) and the figure stops when the last
        # widget shows on it.
        bar = re.compile(r"Get Zones\s+Zones\s+debug")
        screen = term.wait_screen(bar, timeout=120)
        for row, line in enumerate(screen.splitlines()):
            m = bar.search(line)
            if m:
                term.click(m.end() - 3, row)
                break
        term.wait_screen(panel_harness.LAST_WIDGET, timeout=120)
        elapsed = time.monotonic() - t0
        time.sleep(0.5)
        rss = rss_kib(term.pid())
        return elapsed, rss
    finally:
        term.close()
        sb.close()


def startup_vistrel_once(harness, panel_harness, root, display):
    from xdisplay import Geometry

    sb = harness.Sandbox(root)
    sb.place("vistrel")
    runtime = Path(root) / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    geometry = Geometry(Path(root) / "geometry.tsv")
    env = {**display.env(), "VISTREL_GEOMETRY": str(geometry.path), "XDG_RUNTIME_DIR": str(runtime)}
    t0 = time.monotonic()
    program = sb.start(panel_harness.PANEL, gui="vistrel", env=env, toolkits=())

    def shown():
        try:
            return panel_harness.LAST_WIDGET in geometry.path.read_text()
        except FileNotFoundError:
            return False

    harness.wait_until(shown, timeout=120, interval=0.005)
    elapsed = time.monotonic() - t0
    time.sleep(0.5)
    rss = rss_kib(program.proc.pid)
    sb.close()
    return elapsed, rss


def zone_file(records, path):
    recs = [{"type": "A", "name": f"host{i}", "content": f"192.0.2.{i % 254 + 1}", "ttl": 1 if i % 3 == 0 else 300,
             "proxied": i % 2 == 0} for i in range(records)]
    Path(path).write_text(json.dumps({"zones": [{"name": "example.com", "id": "zid", "records": recs}]}))


def pause_env(pause_ms):
    return {} if pause_ms is None else {"BREL_SEND_PAUSE_MS": str(pause_ms)}


def zone_once(harness, panel_harness, root, records, pause_ms=None):
    data = Path(root) / "zone.json"
    Path(root).mkdir(parents=True, exist_ok=True)
    zone_file(records, data)
    cf = panel_harness.CfSandbox(root, args=["--data", str(data), "--records-per-page", "1000"])
    sb = harness.Sandbox(Path(root) / "panel")
    try:
        panel = panel_harness.start_panel(sb, env={**cf.env(), **pause_env(pause_ms)}, verbose=False)
        tree = panel.tree()
        zones = tree.tab("Zones")
        for name, value in (("CF_API_DOMAIN", "example.com"), ("CF_API_ZONEID", "zid"),
                            ("CF_API_KEY", cf.key), ("CF_API_EMAIL", cf.email)):
            panel.ui.set(tree.one(name, zones), value)
        load = tree.one("Load Cloudflare DNS zonefile")
        follow = Follower(panel.program.actions_path(), skip=len(actions(panel.program.actions_path())))
        t0 = time.monotonic()
        panel.press(load)
        grid = {}
        sent = [0]

        def done():
            # Only the two lines looked for are parsed: parsing all of the
            # 80,000 lines of a 10,000-record zone took longer than the panel
            # took to send them with the pause at 0.
            for line in follow.new_lines():
                sent[0] += 1
                if not grid and b'"Name":"gridnuts"' in line:
                    r = json.loads(line)
                    if r["ActionType"] == "Add":
                        grid["id"] = r["WidgetId"]
                        grid["pad"] = b'{"ActionType":"Pad","WidgetType":"Grid","WidgetId":%d,' % r["WidgetId"]
                if grid and line.startswith(grid["pad"]):
                    return True
            return None

        harness.wait_until(done, timeout=records * 0.5 + 60, interval=0.005)
        elapsed = time.monotonic() - t0
        sent = sent[0]
        sb.close()
        return elapsed, sent
    finally:
        cf.close()


def zone_konsel_once(harness, panel_harness, root, records, pause_ms=None):
    import re
    from test_panel_toolkits import focus, pick
    from tmux import Terminal, konsel_env

    data = Path(root) / "zone.json"
    Path(root).mkdir(parents=True, exist_ok=True)
    zone_file(records, data)
    cf = panel_harness.CfSandbox(root, args=["--data", str(data), "--records-per-page", "1000"])
    sb = harness.Sandbox(Path(root) / "panel")
    sb.place("konsel")
    config = sb.home / ".config" / "brel" / "cloudflare"
    config.parent.mkdir(parents=True, exist_ok=True)
    config.write_text(f"example.com zid {cf.key} {cf.email}\n")
    term = Terminal(sb, width=120, height=45)
    try:
        env = konsel_env(sb, {"CF_API_ENDPOINT": cf.info["CF_API_ENDPOINT"],
                              "CURL_CA_BUNDLE": cf.info["CURL_CA_BUNDLE"], **pause_env(pause_ms)})
        out = Path(root) / "stdout.txt"
        term.start(["sh", "-c", f'exec "$0" --gui konsel > "{out}"', str(sb.program(panel_harness.PANEL))], env)
        term.wait_screen(re.compile(r"Get Zones\s+Zones\s+debug"), timeout=120)
        term.wait_screen("[ cloudflare example.com ]", timeout=120)
        focus(term, "Tab: Zones")
        term.keys("Enter")
        pick(term, "Dropdown: zone", 1)
        term.wait_screen(re.compile(r"Email\s+\[" + re.escape(cf.email)))
        focus(term, "Button: Load Cloudflare DNS zonefile")
        t0 = time.monotonic()
        term.keys("Enter")
        term.wait_screen(re.compile(r"debug\s+example\.com"), timeout=60)
        focus(term, "Tab: example.com")
        term.keys("Enter")
        # The layout's height, as konsel's window line shows it, until it has
        # not grown for 3 s (at the default pause a row comes every 160 ms).
        window_line = re.compile(r"rows \d+-\d+/(\d+)")
        seen, last_change, height = [], time.monotonic(), 0
        while time.monotonic() - last_change < 3 or height < records:
            m = window_line.search(term.screen().splitlines()[0])
            h = int(m.group(1)) if m else 0
            if h != height:
                height, last_change = h, time.monotonic()
                seen.append((last_change - t0, h))
            if time.monotonic() - t0 > records * 0.5 + 60:
                raise AssertionError(f"the layout stopped at {height} rows")
        return seen[-1][0], height
    finally:
        term.close()
        sb.close()
        cf.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=str(HERE.parent / "build"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--records", type=int, default=1000)
    ap.add_argument("--panel", default="brel-cloudflare",
                    help="the program: brel-cloudflare-nopause (built by bench/) has the send pause at 0, "
                         "so zone gives the panel's own cost per record")
    ap.add_argument("--pause-ms", type=int, default=None)
    ap.add_argument("what", nargs="*", default=["startup", "zone"])
    args = ap.parse_args()
    os.environ["BREL_BUILD_DIR"] = str(Path(args.build).resolve())
    import harness  # noqa: E402  (reads BREL_BUILD_DIR)
    import panel_harness  # noqa: E402

    panel_harness.PANEL = args.panel
    print(f"build: {args.build}, nproc {os.cpu_count()}, load {os.getloadavg()[0]:.1f}")
    with tempfile.TemporaryDirectory(prefix="panel-bench-") as tmp:
        if "startup" in args.what:
            runs = [startup_once(harness, panel_harness, Path(tmp) / f"s{i}") for i in range(args.runs)]
            times = [r[0] for r in runs]
            least = [(r[1] - 1) * PAUSE for r in runs]
            print(f"startup nocui: {spread(times, ' s')}; records to the last widget {runs[0][1]}, "
                  f"least {least[0]:.3f} s; ratio {spread([t / l for t, l in zip(times, least)])}")
            print(f"RSS with the main window open (nocui): {spread([r[2] / 1024 for r in runs], ' MiB')}")
        if "startup-konsel" in args.what:
            runs = [startup_konsel_once(harness, panel_harness, Path(tmp) / f"k{i}") for i in range(args.runs)]
            print(f"startup konsel (last widget on the screen): {spread([r[0] for r in runs], ' s')}")
            print(f"RSS with the main window open (konsel): {spread([r[1] / 1024 for r in runs], ' MiB')}")
        if "startup-vistrel" in args.what:
            from xdisplay import Display
            display = Display()
            try:
                runs = [startup_vistrel_once(harness, panel_harness, Path(tmp) / f"v{i}", display)
                        for i in range(args.runs)]
            finally:
                display.close()
            print(f"startup vistrel (last widget built): {spread([r[0] for r in runs], ' s')}")
            print(f"RSS with the main window open (vistrel): {spread([r[1] / 1024 for r in runs], ' MiB')}")
        if "zone" in args.what:
            runs = [zone_once(harness, panel_harness, Path(tmp) / f"z{i}", args.records, args.pause_ms)
                    for i in range(args.runs)]
            times = [r[0] for r in runs]
            pause = PAUSE if args.pause_ms is None else args.pause_ms / 1000
            ratio = f"; ratio to records x pause {spread([t / (s * pause) for t, s in runs])}" if pause else ""
            print(f"zone of {args.records} records (pause {pause * 1000:g} ms, nocui): click to last row "
                  f"{spread(times, ' s')}; records sent {runs[0][1]}{ratio}")
            print(f"  per DNS record {spread([t / args.records * 1e6 for t, _ in runs], ' us')}; "
                  f"per record sent {spread([t / s * 1e6 for t, s in runs], ' us')}")
        if "zone-konsel" in args.what:
            runs = [zone_konsel_once(harness, panel_harness, Path(tmp) / f"zk{i}", args.records, args.pause_ms)
                    for i in range(args.runs)]
            pause = PAUSE if args.pause_ms is None else args.pause_ms / 1000
            print(f"zone of {args.records} records (pause {pause * 1000:g} ms, konsel): Enter to last row in the "
                  f"layout {spread([r[0] for r in runs], ' s')}; layout height {runs[0][1]} rows")


if __name__ == "__main__":
    main()
