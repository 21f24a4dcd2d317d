#!/usr/bin/env python3
"""formatJSON and decoding, process to process beside jq, python and node.

  bench/json_bench.py BUILD_DIR FILE [RUNS]

Each program is run RUNS times (default 5) on FILE, a record list answer from
bench/make_cloudflare_records.py, each run a process of its own with its
output to /dev/null; printed per program: the median wall time with lowest
and highest, the throughput, the median peak RSS (as a multiple of the
input), and the ratio of each peer's median to ours.

  re-indent (sorted keys, 4 spaces):
    ours     BUILD_DIR/bench/format-json FILE
    jq       jq -S --indent 4 .
    python   python3 -m json.tool --sort-keys --indent 4
    node     JSON.parse, keys sorted, JSON.stringify(v, null, 4)
  decode (every record read, their number printed):
    ours     BUILD_DIR/bench/format-json --decode FILE (into DNSRecords)
    jq       jq '.result | length'
    python   json.load, len(result)
    node     JSON.parse, result.length
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

NODE_FORMAT = r"""
const fs = require('fs');
const sort = (v) => Array.isArray(v) ? v.map(sort)
  : (v !== null && typeof v === 'object')
    ? Object.keys(v).sort().reduce((o, k) => { o[k] = sort(v[k]); return o; }, {}) : v;
process.stdout.write(JSON.stringify(sort(JSON.parse(fs.readFileSync(process.argv[1], 'utf8'))), null, 4) + '\n');
"""
NODE_DECODE = "console.log(JSON.parse(require('fs').readFileSync(process.argv[1], 'utf8')).result.length)"
PY_DECODE = "import json, sys; print(len(json.load(open(sys.argv[1], 'rb'))['result']))"


def measure(argv, runs):
    walls, rss = [], []
    with tempfile.NamedTemporaryFile("r", suffix=".time") as t:
        for _ in range(runs):
            start = time.monotonic()
            with open(os.devnull, "w") as null:
                p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", t.name] + argv, stdout=null,
                                   stderr=subprocess.PIPE, text=True)
            walls.append(time.monotonic() - start)
            if p.returncode != 0:
                raise SystemExit(f"{argv} failed: {p.stderr[-1000:]}")
            t.seek(0)
            rss.append(int(t.read().strip().splitlines()[-1]) * 1024)
    return walls, rss


def main():
    build, path = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    size = os.path.getsize(path)
    ours = os.path.join(build, "bench", "format-json")
    groups = {
        "re-indent": {
            "ours": [ours, path],
            "jq": ["jq", "-S", "--indent", "4", ".", path],
            "python": ["/usr/bin/python3", "-m", "json.tool", "--sort-keys", "--indent", "4", path],
            "node": ["node", "-e", NODE_FORMAT, path],
        },
        "decode": {
            "ours": [ours, "--decode", path],
            "jq": ["jq", ".result | length", path],
            "python": ["/usr/bin/python3", "-c", PY_DECODE, path],
            "node": ["node", "-e", NODE_DECODE, path],
        },
    }
    print(f"input {path}: {size} bytes; {runs} runs each; nproc {os.cpu_count()}, load {os.getloadavg()[0]:.1f}")
    for group, programs in groups.items():
        medians = {}
        for name, argv in programs.items():
            walls, rss = measure(argv, runs)
            med = statistics.median(walls)
            medians[name] = med
            peak = statistics.median(rss)
            ratio = "" if name == "ours" else f"  {med / medians['ours']:.1f}x ours"
            print(f"{group:9} {name:6} median {med:.4f} s ({min(walls):.4f}-{max(walls):.4f})  "
                  f"{size / med / 1e6:7.1f} MB/s  peak RSS {peak / 2**20:7.1f} MiB ({peak / size:.2f}x input){ratio}")


if __name__ == "__main__":
    main()
