#!/usr/bin/env python3
"""Listing a zone's records over HTTPS: our client beside the peers, in one run.

  bench/list_bench.py [--build build] [--runs 5] [--records 10000] [--rtt-ms 20]
                      [--sdk DIR]

One cf-sandbox (HTTPS, its own certificate, 100 records a page, the zone
seeded from a file this script writes) behind bench/delay_relay.py, which
delays each direction by half the round trip and charges a new connection
the round trip of its handshake. Each client lists every page of the zone,
--runs times, each run a process of its own:

  ours        build/bench/list-records (the panel's API client)
  python      Debian's python3-cloudflare, its page loop as its README gives it
  curl+jq     one curl for the first page, one curl for all the others (curl
              keeps its connection across the URLs of one invocation), jq
              printing every record
  sdk         the TypeScript SDK's auto-paging (--sdk: a folder holding
              node_modules/cloudflare, for example tools/cf-sdk-check after
              its npm install); left out without it

For each: wall time and peak RSS (median, lowest, highest), the connections
the relay saw per listing, and the records listed (checked against the zone).
The floor is one round trip per page: pages x rtt.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from delay_relay import Relay  # noqa: E402

PYTHON_CLIENT = r"""
import os, sys, CloudFlare
cf = CloudFlare.CloudFlare(email=os.environ["CF_API_EMAIL"], key=os.environ["CF_API_KEY"],
                           base_url="https://" + os.environ["CF_API_ENDPOINT"] + "/client/v4", raw=True)
n, page = 0, 1
while True:
    r = cf.zones.dns_records.get(sys.argv[1], params={"page": page})
    n += len(r["result"])
    info = r["result_info"]
    if info["page"] >= info["total_pages"]:
        break
    page += 1
print(n)
"""

CURL_CLIENT = r"""
set -euo pipefail
url="https://$CF_API_ENDPOINT/client/v4/zones/$1/dns_records"
get() { curl -sS --fail --cacert "$CURL_CA_BUNDLE" -H "X-Auth-Email: $CF_API_EMAIL" -H "X-Auth-Key: $CF_API_KEY" "$@"; }
first=$(get "$url")
pages=$(jq '.result_info.total_pages' <<<"$first")
{ printf '%s\n' "$first"; if [ "$pages" -gt 1 ]; then get "$url?page=[2-$pages]"; fi; } | jq -c '.result[]' | wc -l
"""

SDK_CLIENT = r"""
const Cloudflare = require('cloudflare').default;
const e = process.env;
const client = new Cloudflare({ apiEmail: e.CF_API_EMAIL, apiKey: e.CF_API_KEY,
                                baseURL: `https://${e.CF_API_ENDPOINT}/client/v4`, maxRetries: 0 });
(async () => {
  let n = 0;
  for await (const r of client.dns.records.list({ zone_id: process.argv[1] })) n++;
  console.log(n);
})();
"""


def spread(values, unit="", digits=3):
    med = statistics.median(values)
    return f"{med:.{digits}f}{unit} ({min(values):.{digits}f}-{max(values):.{digits}f})"


def start_sandbox(build, data, root):
    out = Path(root) / "sandbox.out"
    (Path(root) / "state").mkdir()
    proc = subprocess.Popen([str(Path(build) / "cf-sandbox"), "--port", "0", "--data", str(data),
                             "--state-dir", str(Path(root) / "state")],
                            stdout=open(out, "w"), stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        text = out.read_text() if out.exists() else ""
        if "CF_SANDBOX_READY=1" in text:
            info = dict(l.split("=", 1) for l in text.splitlines() if "=" in l)
            return proc, info
        if proc.poll() is not None:
            break
        time.sleep(0.02)
    proc.kill()
    raise SystemExit("cf-sandbox did not start: " + (out.read_text() if out.exists() else ""))


def run_once(argv, env):
    """Wall seconds, peak RSS in MiB, standard output."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as t:
        start = time.monotonic()
        p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", t.name] + argv, env=env,
                           capture_output=True, text=True)
        wall = time.monotonic() - start
        if p.returncode != 0:
            raise SystemExit(f"{argv[0]} failed ({p.returncode}): {p.stderr[-2000:]}")
        rss_kib = int(t.read().strip().splitlines()[-1])
    return wall, rss_kib / 1024, p.stdout.strip()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=str(HERE.parent / "build"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--records", type=int, default=10000)
    ap.add_argument("--rtt-ms", type=float, default=20.0)
    ap.add_argument("--sdk", help="folder with node_modules/cloudflare")
    ap.add_argument("--only", nargs="*", help="clients to run (ours python curl+jq sdk)")
    args = ap.parse_args()
    build = Path(args.build).resolve()
    per_page = 100
    pages = -(-args.records // per_page)
    with tempfile.TemporaryDirectory(prefix="list-bench-") as root:
        data = Path(root) / "zone.json"
        recs = [{"type": "A", "name": f"host{i}", "content": f"192.0.2.{i % 254 + 1}",
                 "ttl": 1 if i % 3 == 0 else 300, "proxied": i % 2 == 0} for i in range(args.records)]
        data.write_text(json.dumps({"zones": [{"name": "example.com", "id": "0" * 31 + "1", "records": recs}]}))
        sandbox, info = start_sandbox(build, data, root)
        zone = "0" * 31 + "1"
        relay = Relay("127.0.0.1", int(info["CF_SANDBOX_PORT"]), args.rtt_ms).start()
        try:
            env = {**os.environ, "CF_API_ENDPOINT": f"127.0.0.1:{relay.port}", "CURL_CA_BUNDLE": info["CURL_CA_BUNDLE"],
                   "REQUESTS_CA_BUNDLE": info["CURL_CA_BUNDLE"], "NODE_EXTRA_CA_CERTS": info["CURL_CA_BUNDLE"],
                   "CF_API_KEY": info["CF_API_KEY"], "CF_API_EMAIL": info["CF_API_EMAIL"]}
            clients = {
                "ours": [str(build / "bench" / "list-records"), zone],
                "python": ["/usr/bin/python3", "-c", PYTHON_CLIENT, zone],
                "curl+jq": ["bash", "-c", CURL_CLIENT, "curl-jq", zone],
            }
            if args.sdk:
                env["NODE_PATH"] = str(Path(args.sdk).resolve() / "node_modules")
                clients["sdk"] = ["node", "-e", SDK_CLIENT, zone]
            if args.only:
                clients = {k: v for k, v in clients.items() if k in args.only}
            floor = pages * args.rtt_ms / 1000
            print(f"{args.records} records, {pages} pages of {per_page}, HTTPS, relay round trip {args.rtt_ms:g} ms, "
                  f"floor (one round trip per page) {floor:.3f} s; {args.runs} runs; nproc {os.cpu_count()}, "
                  f"load {os.getloadavg()[0]:.1f}")
            for name, argv in clients.items():
                walls, rss, conns = [], [], []
                for _ in range(args.runs):
                    before = relay.count()
                    wall, peak, out = run_once(argv, env)
                    if out != str(args.records):
                        raise SystemExit(f"{name} listed {out!r}, not {args.records}")
                    walls.append(wall)
                    rss.append(peak)
                    conns.append(relay.count() - before)
                ratio = f"  x floor {spread([w / floor for w in walls], '', 2)}" if floor > 0 else ""
                print(f"{name:8} wall {spread(walls, ' s')}{ratio}  "
                      f"peak RSS {spread(rss, ' MiB', 1)}  connections {statistics.median(conns):g}")
        finally:
            relay.close()
            sandbox.terminate()
            sandbox.wait()


if __name__ == "__main__":
    main()
