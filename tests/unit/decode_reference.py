#!/usr/bin/env python3
"""The typed rules of the records decoder applied to Python's json.loads.

decode_reference.py FILE...: one line per file, "NAME<TAB>VERDICT", the
verdict "refused" or what the decode gives, in the form the unit test
cloudflare_decode_peer_test prints for our decoder (texts as hex of their
UTF-8 bytes).
"""
import codecs
import json
import os
import sys
import threading

MAX_DEPTH = 10000
MAX_ERROR_CHAIN = 16
MAX_ERROR_CHAIN_DEPTH = 8
INT64 = (-(1 << 63), (1 << 63) - 1)


class Refused(Exception):
    pass


# Every byte outside a valid sequence becomes one U+FFFD.
codecs.register_error("brel-per-byte", lambda e: ("\ufffd" * (e.end - e.start), e.end))


class Pairs(list):
    """An object: its members in the text's order, repeats kept."""


def refuse_constant(name):
    raise Refused("not JSON: " + name)


def depth(value):
    deepest, stack = 0, [(value, 1)]
    while stack:
        v, d = stack.pop()
        if isinstance(v, (list, Pairs)):
            deepest = max(deepest, d)
            items = [x for _, x in v] if isinstance(v, Pairs) else v
            stack.extend((x, d + 1) for x in items)
    return deepest


def text(s):
    # An unpaired surrogate escape reads as U+FFFD.
    return "".join("\ufffd" if 0xD800 <= ord(c) <= 0xDFFF else c for c in s).encode().hex()


def is_int(v):
    return isinstance(v, int) and not isinstance(v, bool)


def lenient_int(v):
    return v if is_int(v) and INT64[0] <= v <= INT64[1] else 0


def entry(v):
    e = {"id": "", "type": "", "name": "", "content": "", "proxied": False, "proxiable": False, "ttl": 0,
         "priority": None}
    if v is None:
        return e
    if not isinstance(v, Pairs):
        raise Refused("entry")
    for k, x in v:
        if k not in e or x is None:
            continue
        if k in ("id", "type", "name", "content"):
            if not isinstance(x, str):
                raise Refused(k)
            e[k] = text(x)
        elif k in ("proxied", "proxiable"):
            if not isinstance(x, bool):
                raise Refused(k)
            e[k] = x
        elif k == "ttl":
            if not is_int(x) or not INT64[0] <= x <= INT64[1]:
                raise Refused(k)
            e[k] = x
        else:
            if not is_int(x) or not 0 <= x <= 65535:
                raise Refused(k)
            e[k] = x
    return e


def error(v, level, chain, into):
    for k, x in v:
        if k == "code":
            into["code"] = lenient_int(x)
        elif k == "message":
            into["message"] = text(x) if isinstance(x, str) else ""
        elif k == "error_chain" and level <= MAX_ERROR_CHAIN_DEPTH and isinstance(x, list):
            for item in x:
                if isinstance(item, Pairs) and len(chain) < MAX_ERROR_CHAIN:
                    reason = {"code": 0, "message": ""}
                    chain.append(reason)
                    error(item, level + 1, chain, reason)


def decode(root):
    out = {"records": [], "success": None, "errors": [], "info": None}
    if root is None:
        return out
    if not isinstance(root, Pairs):
        raise Refused("top level")
    for k, v in root:
        if k == "result":
            if v is not None and not isinstance(v, list):
                raise Refused("result")
            out["records"] = [entry(x) for x in v or []]
        elif k == "success":
            out["success"] = v if isinstance(v, bool) else None
        elif k == "errors":
            out["errors"] = []
            for item in v if isinstance(v, list) else []:
                if isinstance(item, Pairs):
                    e = {"code": 0, "message": "", "chain": []}
                    error(item, 1, e["chain"], e)
                    out["errors"].append(e)
        elif k == "result_info":
            if isinstance(v, Pairs):
                info = dict.fromkeys(("page", "per_page", "count", "total_count", "total_pages"), 0)
                for ik, iv in v:
                    if ik in info:
                        info[ik] = lenient_int(iv)
                out["info"] = info
            else:
                out["info"] = None
    return out


def flag(b):
    return "true" if b else "false"


def render(d):
    records = " ".join(
        "{%s,%s,%s,%s,%s,%s,%d,%s}" % (r["id"], r["type"], r["name"], r["content"], flag(r["proxied"]),
                                       flag(r["proxiable"]), r["ttl"],
                                       "-" if r["priority"] is None else r["priority"]) for r in d["records"])
    errors = " ".join(
        "(%d,%s,[%s])" % (e["code"], e["message"], " ".join("(%d,%s)" % (c["code"], c["message"]) for c in e["chain"]))
        for e in d["errors"])
    info = "-" if d["info"] is None else ",".join(str(d["info"][k]) for k in (
        "page", "per_page", "count", "total_count", "total_pages"))
    success = "-" if d["success"] is None else flag(d["success"])
    return "ok success=%s records=[%s] errors=[%s] info=%s" % (success, records, errors, info)


def verdict(raw):
    try:
        root = json.loads(raw.decode("utf-8", "brel-per-byte"), object_pairs_hook=Pairs,
                          parse_constant=refuse_constant)
        if depth(root) > MAX_DEPTH:
            raise Refused("too deep")
        return render(decode(root))
    except (Refused, ValueError):
        return "refused"


def main():
    sys.setrecursionlimit(100000)
    sys.set_int_max_str_digits(0)
    lines = []

    def run():
        for path in sys.argv[1:]:
            with open(path, "rb") as f:
                lines.append("%s\t%s" % (os.path.basename(path), verdict(f.read())))

    # The nesting the decoder takes needs a deeper stack than the default.
    threading.stack_size(512 << 20)
    t = threading.Thread(target=run)
    t.start()
    t.join()
    sys.stdout.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main()
