#!/usr/bin/env python3
"""Writes a Cloudflare-style DNS record list answer: make_cloudflare_records.py OUT [COUNT].

Deterministic (fixed seed), about 14 MB for the default 30,000 records, with
the members the real API sends for each record, under reserved example names
and documentation addresses.
"""
import json
import random
import sys


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 30000
    rng = random.Random(20240102)
    zone_id = "%032x" % rng.getrandbits(128)
    records = []
    for i in range(count):
        kind = ("A", "AAAA", "CNAME", "TXT", "MX")[i % 5]
        content = {
            "A": "192.0.2.%d" % (i % 254 + 1),
            "AAAA": "2001:db8::%x" % i,
            "CNAME": "target%d.example.com" % i,
            "TXT": "\"v=spf1 include:_spf.example.com ~all\" <%d>" % i,
            "MX": "mail%d.example.com" % (i % 10),
        }[kind]
        records.append({
            "id": "%032x" % rng.getrandbits(128),
            "zone_id": zone_id,
            "zone_name": "example.com",
            "name": "host%d.example.com" % i,
            "type": kind,
            "content": content,
            "proxiable": kind in ("A", "AAAA", "CNAME"),
            "proxied": kind == "A" and i % 2 == 0,
            "ttl": 1 if i % 3 == 0 else 3600,
            "locked": False,
            "meta": {"auto_added": False, "managed_by_apps": False, "source": "primary"},
            "comment": None if i % 4 else "host %d & co" % i,
            "tags": [],
            "created_on": "2024-01-02T03:04:05.%06dZ" % (i % 1000000),
            "modified_on": "2024-01-02T03:04:05.%06dZ" % (i % 1000000),
        })
    answer = {
        "result": records,
        "success": True,
        "errors": [],
        "messages": [],
        "result_info": {"page": 1, "per_page": count, "count": count, "total_count": count, "total_pages": 1},
    }
    with open(out, "w") as f:
        json.dump(answer, f)


if __name__ == "__main__":
    main()
