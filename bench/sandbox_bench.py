#!/usr/bin/env python3
"""What cf-sandbox itself costs: the time per request on a kept connection,
and the CPU it spends serving a whole 50,000-record listing.

    python3 bench/sandbox_bench.py [--build build] [--requests 2000] [--node]
    python3 bench/sandbox_bench.py --clients [--runs 5] [--rtt-ms 0] [--baseline BINARY]
                                   [--sandbox BINARY] [--also-off] [--sdk DIR]
    python3 bench/sandbox_bench.py --idle

Latency: one client on one kept connection sends --requests GETs of one zone
and of one 100-record page, over HTTP and over HTTPS; the median and the 99th
percentile are the client's round trip, so they bound what the sandbox adds,
and the sandbox's CPU per request is read from /proc.
Listing: a zone of 50,000 records from a --data file, every page read over
HTTPS on one connection (gzip offered and decoded, as clients do), at 100 and
5,000 records a page, with the sandbox's compression on and off; the
sandbox's CPU (user + system, from /proc) beside the listing's wall time.
--node lists the same zone once more with the TypeScript SDK
(tools/cf-sdk-check, after its npm install).

--clients: the same 50,000-record zone listed whole, 100 records a page on
one HTTPS connection, by each client as a process of its own, --runs times:
ours (build/bench/list-records), Debian's python3-cloudflare, Python's
http.client offering gzip, and the TypeScript SDK with --sdk (a folder
holding node_modules/cloudflare). The sandbox's CPU from /proc over the
listing's wall time: the Python clients time their own page loop (their
imports left out), ours is timed as a whole process. --rtt-ms puts
bench/delay_relay.py between client and sandbox; --baseline lists the same
way against a second sandbox binary (another build) in the same run, and
--also-off once more against this build with --compression off. Then the
time from start to ready of each binary, with the sample account and with
the 50,000-record file.

--idle: the sandbox's CPU and voluntary context switches per second while 0,
1 and 8 kept connections wait between requests.
"""

import argparse
import http.client
import json
import os
import ssl
import statistics
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]


class Sandbox:
    def __init__(self, binary, *args):
        self.proc = subprocess.Popen([str(binary), "--port", "0", *args], stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.info = {}
        while "CF_SANDBOX_READY" not in self.info:
            line = self.proc.stdout.readline().decode()
            if not line:
                sys.exit("cf-sandbox did not start")
            k, _, v = line.strip().partition("=")
            self.info[k] = v
        self.port = int(self.info["CF_SANDBOX_PORT"])
        self.ca = self.info["CURL_CA_BUNDLE"]
        self.headers = {"X-Auth-Email": self.info["CF_API_EMAIL"], "X-Auth-Key": self.info["CF_API_KEY"],
                        "Accept-Encoding": "gzip"}

    def connect(self):
        if self.ca:
            return http.client.HTTPSConnection("127.0.0.1", self.port,
                                               context=ssl.create_default_context(cafile=self.ca))
        return http.client.HTTPConnection("127.0.0.1", self.port)

    def cpu_ms(self):
        # Every thread's time on a CPU in nanoseconds (/proc's stat counts in clock ticks of 10 ms); the
        # server's threads live as long as it does, so none is missed by having ended.
        total = 0
        for task in Path(f"/proc/{self.proc.pid}/task").iterdir():
            try:
                total += int((task / "schedstat").read_text().split()[0])
            except (FileNotFoundError, ProcessLookupError):
                pass
        return total / 1e6

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def get(conn, headers, path):
    conn.request("GET", "/client/v4" + path, headers=headers)
    r = conn.getresponse()
    body = r.read()
    if r.getheader("Content-Encoding") == "gzip":
        body = zlib.decompress(body, 31)
    return json.loads(body)


def zone_id(conn, headers, name):
    return get(conn, headers, f"/zones?name={name}")["result"][0]["id"]


def latency(binary, requests):
    rows = []
    for scheme, args in (("HTTP", ["--http"]), ("HTTPS", [])):
        sb = Sandbox(binary, *args)
        conn = sb.connect()
        org = zone_id(conn, sb.headers, "example.org")
        for what, path in (("one zone", f"/zones/{org}"), ("a 100-record page", f"/zones/{org}/dns_records")):
            for _ in range(50):
                get(conn, sb.headers, path)
            times = []
            cpu = sb.cpu_ms()
            for _ in range(requests):
                t = time.perf_counter()
                get(conn, sb.headers, path)
                times.append((time.perf_counter() - t) * 1e6)
            cpu = (sb.cpu_ms() - cpu) * 1000 / requests
            times.sort()
            rows.append((scheme, what, statistics.median(times), times[int(len(times) * 0.99)], cpu))
        conn.close()
        sb.close()
    print(f"Round trip on one kept connection, {requests} requests each (µs):")
    print("| scheme | request | median | p99 | sandbox CPU per request |")
    print("|---|---|---|---|---|")
    for scheme, what, median, p99, cpu in rows:
        print(f"| {scheme} | {what} | {median:.0f} | {p99:.0f} | {cpu:.0f} |")


def listing(binary, data, node):
    print("\nA 50,000-record zone listed over HTTPS on one connection:")
    print("| client | per page | compression | wall (ms) | sandbox CPU (ms) | CPU / wall |")
    print("|---|---|---|---|---|---|")
    for compression in ("gzip", "off"):
        for per_page in (100, 5000):
            sb = Sandbox(binary, "--data", str(data), "--compression", compression)
            conn = sb.connect()
            zone = zone_id(conn, sb.headers, "big.example")
            before, t = sb.cpu_ms(), time.perf_counter()
            page, count = 1, 0
            while True:
                answer = get(conn, sb.headers, f"/zones/{zone}/dns_records?per_page={per_page}&page={page}")
                count += len(answer["result"])
                if page >= answer["result_info"]["total_pages"]:
                    break
                page += 1
            wall, cpu = (time.perf_counter() - t) * 1000, sb.cpu_ms() - before
            assert count == 50000, count
            print(f"| python http.client | {per_page} | {compression} | {wall:.0f} | {cpu:.0f} | "
                  f"{cpu / wall:.0%} |")
            conn.close()
            sb.close()
    if not node:
        return
    script = ROOT / "tools" / "cf-sdk-check" / "list.mjs"
    for compression in ("gzip", "off"):
        sb = Sandbox(binary, "--data", str(data), "--compression", compression)
        env = dict(os.environ, NODE_EXTRA_CA_CERTS=sb.ca, CF_API_ENDPOINT=sb.info["CF_API_ENDPOINT"],
                   CF_API_EMAIL=sb.info["CF_API_EMAIL"], CF_API_KEY=sb.info["CF_API_KEY"], LIST_ZONE="big.example")
        before = sb.cpu_ms()
        out = json.loads(subprocess.run(["node", str(script)], env=env, check=True, capture_output=True,
                                        text=True).stdout)
        cpu = sb.cpu_ms() - before
        print(f"| TypeScript SDK {out['sdk']} | 100 | {compression} | {out['ms']} | "
              f"{cpu:.0f} | {cpu / out['ms']:.0%} |")
        sb.close()


PYTHON_CLOUDFLARE = r"""
import os, sys, time, CloudFlare
cf = CloudFlare.CloudFlare(email=os.environ["CF_API_EMAIL"], key=os.environ["CF_API_KEY"],
                           base_url="https://" + os.environ["CF_API_ENDPOINT"] + "/client/v4", raw=True)
t = time.perf_counter()
n, page = 0, 1
while True:
    r = cf.zones.dns_records.get(sys.argv[1], params={"page": page})
    n += len(r["result"])
    if page >= r["result_info"]["total_pages"]:
        break
    page += 1
print(n, (time.perf_counter() - t) * 1000)
"""

HTTP_CLIENT = r"""
import http.client, json, os, ssl, sys, time, zlib
host, port = os.environ["CF_API_ENDPOINT"].rsplit(":", 1)
conn = http.client.HTTPSConnection(host, int(port),
                                   context=ssl.create_default_context(cafile=os.environ["CURL_CA_BUNDLE"]))
headers = {"X-Auth-Email": os.environ["CF_API_EMAIL"], "X-Auth-Key": os.environ["CF_API_KEY"],
           "Accept-Encoding": "gzip"}
t = time.perf_counter()
n, page = 0, 1
while True:
    conn.request("GET", f"/client/v4/zones/{sys.argv[1]}/dns_records?page={page}", headers=headers)
    r = conn.getresponse()
    body = r.read()
    if r.getheader("Content-Encoding") == "gzip":
        body = zlib.decompress(body, 31)
    answer = json.loads(body)
    n += len(answer["result"])
    if page >= answer["result_info"]["total_pages"]:
        break
    page += 1
print(n, (time.perf_counter() - t) * 1000)
"""

SDK_CLIENT = r"""
const Cloudflare = require('cloudflare').default;
const e = process.env;
const client = new Cloudflare({ apiEmail: e.CF_API_EMAIL, apiKey: e.CF_API_KEY,
                                baseURL: `https://${e.CF_API_ENDPOINT}/client/v4`, maxRetries: 0 });
(async () => {
  const t = performance.now();
  let n = 0;
  for await (const r of client.dns.records.list({ zone_id: process.argv[1] })) n++;
  console.log(n, performance.now() - t);
})();
"""

BIG_ZONE = "0" * 31 + "b"


def startup(binaries, data, runs):
    """Start to CF_SANDBOX_READY, with the sample account and with the 50,000-record file."""
    print(f"\nStart to ready, {runs} runs, medians (ms):")
    print("| sandbox | sample account | 50,000 records |")
    print("|---|---|---|")
    for label, binary, *_ in binaries:
        row = []
        for args in ([], ["--data", str(data)]):
            times = []
            for _ in range(runs):
                t = time.perf_counter()
                sb = Sandbox(binary, *args)
                times.append((time.perf_counter() - t) * 1000)
                sb.close()
            row.append(f"{statistics.median(times):.1f}")
        print(f"| {label} | {row[0]} | {row[1]} |")


def idle(binary, seconds=5):
    """The sandbox's CPU and wake-ups per second while kept connections wait."""
    sb = Sandbox(binary, "--http")

    def stats():
        wakes = 0
        for task in Path(f"/proc/{sb.proc.pid}/task").iterdir():
            for line in (task / "status").read_text().splitlines():
                if line.startswith("voluntary_ctxt_switches"):
                    wakes += int(line.split()[1])
        return sb.cpu_ms(), wakes

    print(f"\nIdle kept connections over {seconds} s (HTTP):")
    print("| kept connections | sandbox CPU per second (ms) | wake-ups per second |")
    print("|---|---|---|")
    for count in (0, 1, 8):
        conns = [sb.connect() for _ in range(count)]
        for c in conns:
            c.request("GET", "/__sandbox/health")
            c.getresponse().read()
        time.sleep(0.2)
        (cpu, wakes), t = stats(), time.perf_counter()
        time.sleep(seconds)
        (cpu2, wakes2), dt = stats(), time.perf_counter() - t
        print(f"| {count} | {(cpu2 - cpu) / dt:.2f} | {(wakes2 - wakes) / dt:.0f} |")
        for c in conns:
            c.close()
    sb.close()


def clients(build, binaries, data, runs, rtt_ms, sdk):
    sys.path.insert(0, str(ROOT / "bench"))
    from delay_relay import Relay  # noqa: E402

    argvs = {
        "ours": [str(build / "bench" / "list-records"), BIG_ZONE],
        "python3-cloudflare": ["/usr/bin/python3", "-c", PYTHON_CLOUDFLARE, BIG_ZONE],
        "http.client, gzip": ["/usr/bin/python3", "-c", HTTP_CLIENT, BIG_ZONE],
    }
    if sdk:
        argvs["TypeScript SDK"] = ["node", "-e", SDK_CLIENT, BIG_ZONE]
    print(f"\n50,000 records, 100 a page, HTTPS, one connection, round trip {rtt_ms:g} ms; {runs} runs, medians; "
          f"cores {sorted(os.sched_getaffinity(0))}, load {os.getloadavg()[0]:.1f}")
    print("| client | sandbox | wall (ms) | sandbox CPU (ms) | CPU / wall |")
    print("|---|---|---|---|---|")
    for label, binary, *extra in binaries:
        sb = Sandbox(binary, "--data", str(data), *extra)
        relay = Relay("127.0.0.1", sb.port, rtt_ms).start() if rtt_ms > 0 else None
        env = dict(os.environ, CF_API_ENDPOINT=f"127.0.0.1:{relay.port if relay else sb.port}",
                   CURL_CA_BUNDLE=sb.ca, REQUESTS_CA_BUNDLE=sb.ca, NODE_EXTRA_CA_CERTS=sb.ca,
                   CF_API_EMAIL=sb.info["CF_API_EMAIL"], CF_API_KEY=sb.info["CF_API_KEY"])
        if sdk:
            env["NODE_PATH"] = str(Path(sdk).resolve() / "node_modules")
        for name, argv in argvs.items():
            walls, cpus, shares = [], [], []
            for _ in range(runs):
                before, t = sb.cpu_ms(), time.perf_counter()
                out = subprocess.run(argv, env=env, check=True, capture_output=True, text=True).stdout.split()
                wall = (time.perf_counter() - t) * 1000
                cpu = sb.cpu_ms() - before
                assert out[0] == "50000", out
                if len(out) > 1:
                    wall = float(out[1])
                walls.append(wall)
                cpus.append(cpu)
                shares.append(cpu / wall)
            print(f"| {name} | {label} | {statistics.median(walls):.0f} | {statistics.median(cpus):.0f} | "
                  f"{statistics.median(shares):.1%} |", flush=True)
        if relay:
            relay.close()
        sb.close()


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default=str(ROOT / "build"))
    p.add_argument("--requests", type=int, default=2000)
    p.add_argument("--node", action="store_true")
    p.add_argument("--clients", action="store_true")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--rtt-ms", type=float, default=0)
    p.add_argument("--baseline", help="a second cf-sandbox binary, listed against in the same run")
    p.add_argument("--sandbox", help="the cf-sandbox binary (default: the one in --build)")
    p.add_argument("--also-off", action="store_true", help="with --clients: once more with --compression off")
    p.add_argument("--idle", action="store_true", help="only the cost of idle kept connections")
    p.add_argument("--sdk")
    a = p.parse_args()
    binary = Path(a.sandbox) if a.sandbox else Path(a.build) / "cf-sandbox"
    if a.idle:
        idle(binary)
        return
    if a.clients:
        binaries = ([("baseline", Path(a.baseline))] if a.baseline else []) + [("this build", binary)]
        if a.also_off:
            binaries.append(("this build, --compression off", binary, "--compression", "off"))
        with tempfile.TemporaryDirectory() as tmp:
            data = Path(tmp) / "big.json"
            records = [{"type": "A", "name": f"h{i}", "content": f"10.{i >> 16}.{(i >> 8) & 255}.{i & 255}",
                        "ttl": 3600} for i in range(50000)]
            data.write_text(json.dumps({"zones": [{"name": "big.example", "id": BIG_ZONE, "records": records}]}))
            clients(Path(a.build), binaries, data, a.runs, a.rtt_ms, a.sdk)
            startup(binaries, data, a.runs)
        return
    latency(binary, a.requests)
    with tempfile.TemporaryDirectory() as tmp:
        data = Path(tmp) / "big.json"
        records = [{"type": "A", "name": f"h{i}", "content": f"10.{i >> 16}.{(i >> 8) & 255}.{i & 255}",
                    "ttl": 3600} for i in range(50000)]
        data.write_text(json.dumps({"zones": [{"name": "big.example", "records": records}]}))
        listing(binary, data, a.node)


if __name__ == "__main__":
    main()
