#!/usr/bin/env python3
"""What cf-sandbox itself costs: the time per request on a kept connection,
and the CPU it spends serving a whole 50,000-record listing.

    python3 bench/sandbox_bench.py [--build build] [--requests 2000] [--node]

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
TICK = os.sysconf("SC_CLK_TCK")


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
        fields = Path(f"/proc/{self.proc.pid}/stat").read_text().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) * 1000 / TICK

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


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default=str(ROOT / "build"))
    p.add_argument("--requests", type=int, default=2000)
    p.add_argument("--node", action="store_true")
    a = p.parse_args()
    binary = Path(a.build) / "cf-sandbox"
    latency(binary, a.requests)
    with tempfile.TemporaryDirectory() as tmp:
        data = Path(tmp) / "big.json"
        records = [{"type": "A", "name": f"h{i}", "content": f"10.{i >> 16}.{(i >> 8) & 255}.{i & 255}",
                    "ttl": 3600} for i in range(50000)]
        data.write_text(json.dumps({"zones": [{"name": "big.example", "records": records}]}))
        listing(binary, data, a.node)


if __name__ == "__main__":
    main()
