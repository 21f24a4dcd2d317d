"""The sandbox refuses what the API refuses, with the API's codes: one row per
rule, over a real HTTPS connection to one sandbox process."""

import pytest

from sandbox_server import codes

# The sample's example.com holds: @ A, @ AAAA, www CNAME, mail A, @ MX, @ TXT.
ZONE = "example.com"


@pytest.fixture(scope="module")
def zone(sandbox):
    return sandbox.zone_id(ZONE)


def create(sandbox, zone, body, auth="key"):
    return sandbox.request("POST", f"/zones/{zone}/dns_records", body, auth=auth)


def srv(**data):
    full = {"priority": 10, "weight": 5, "port": 5060, "target": "sip.example.com"}
    full.update(data)
    return {k: v for k, v in full.items() if v is not None}


# (id, body, expected codes: the outer one, then those nested in it; empty
# when accepted)
RULES = [
    ("A needs IPv4", {"type": "A", "name": "r-a", "content": "2001:db8::1"}, [9005]),
    ("A accepted", {"type": "A", "name": "r-a", "content": "192.0.2.10"}, []),
    ("AAAA needs IPv6", {"type": "AAAA", "name": "r-aaaa", "content": "192.0.2.1"}, [9006]),
    ("CNAME content an address", {"type": "CNAME", "name": "r-c1", "content": "192.0.2.1"}, [9007]),
    ("CNAME content not a host", {"type": "CNAME", "name": "r-c2", "content": "not a host"}, [9007]),
    ("NS content not a host", {"type": "NS", "name": "r-ns", "content": "ns!.example.net"}, [1004, 9100]),
    ("PTR content not a host", {"type": "PTR", "name": "r-ptr", "content": "a..b"}, [1004, 9100]),
    ("MX without priority", {"type": "MX", "name": "r-mx", "content": "mx.example.net"}, [1004, 9100]),
    ("MX priority above 65535", {"type": "MX", "name": "r-mx", "content": "mx.example.net", "priority": 65536},
     [1004, 9100]),
    ("MX priority below 0", {"type": "MX", "name": "r-mx", "content": "mx.example.net", "priority": -1},
     [1004, 9100]),
    ("MX content not a host", {"type": "MX", "name": "r-mx", "content": "mx example", "priority": 1},
     [1004, 9100]),
    ("MX priority 0 accepted", {"type": "MX", "name": "r-mx", "content": "mx.example.net", "priority": 0}, []),
    ("MX priority 65535 accepted",
     {"type": "MX", "name": "r-mx", "content": "mx2.example.net", "priority": 65535}, []),
    ("TXT of 2049 characters", {"type": "TXT", "name": "r-txt", "content": "x" * 2049}, [1004, 9100]),
    ("TXT of 2048 characters", {"type": "TXT", "name": "r-txt", "content": "x" * 2048}, []),
    ("SRV without data", {"type": "SRV", "name": "_sip._tcp", "content": "5 5060 sip.example.com"},
     [1004, 9100]),
    ("SRV data without port", {"type": "SRV", "name": "_sip._tcp", "data": srv(port=None)}, [1004, 9100]),
    ("SRV port above 65535", {"type": "SRV", "name": "_sip._tcp", "data": srv(port=70000)}, [1004, 9100]),
    ("SRV target not a host", {"type": "SRV", "name": "_sip._tcp", "data": srv(target="a b")}, [1004, 9100]),
    ("SRV port as text", {"type": "SRV", "name": "_sip._tcp", "data": srv(port="5060")}, [1004, 9100]),
    ("SRV accepted", {"type": "SRV", "name": "_sip._tcp", "data": srv()}, []),
    ("CAA unknown tag", {"type": "CAA", "name": "r-caa", "data": {"flags": 0, "tag": "bogus", "value": "x"}},
     [1004, 9100]),
    ("CAA flags above 255", {"type": "CAA", "name": "r-caa", "data": {"flags": 256, "tag": "issue", "value": "x"}},
     [1004, 9100]),
    ("CAA accepted",
     {"type": "CAA", "name": "r-caa", "data": {"flags": 0, "tag": "issue", "value": "ca.example.net"}}, []),
    ("TXT cannot be proxied", {"type": "TXT", "name": "r-p", "content": "x", "proxied": True}, [9004]),
    ("MX cannot be proxied",
     {"type": "MX", "name": "r-p", "content": "mx.example.net", "priority": 1, "proxied": True}, [9004]),
    ("AAAA can be proxied", {"type": "AAAA", "name": "r-p6", "content": "2001:db8::7", "proxied": True}, []),
    ("TTL 0", {"type": "TXT", "name": "r-ttl", "content": "0", "ttl": 0}, [9021]),
    ("TTL 59", {"type": "TXT", "name": "r-ttl", "content": "59", "ttl": 59}, [9021]),
    ("TTL 86401", {"type": "TXT", "name": "r-ttl", "content": "86401", "ttl": 86401}, [9021]),
    ("TTL 60", {"type": "TXT", "name": "r-ttl", "content": "60", "ttl": 60}, []),
    ("TTL 86400", {"type": "TXT", "name": "r-ttl", "content": "86400", "ttl": 86400}, []),
    ("no type", {"name": "r-t", "content": "x"}, [9020]),
    ("unknown type", {"type": "BOGUS", "name": "r-t", "content": "x"}, [9020]),
    ("no name", {"type": "TXT", "content": "x"}, [9009]),
    ("no content", {"type": "TXT", "name": "r-t"}, [9008]),
    ("name with a space", {"type": "TXT", "name": "bad name", "content": "x"}, [9000]),
    ("label of 64 characters", {"type": "TXT", "name": "a" * 64, "content": "x"}, [9000]),
    ("absolute name outside the zone", {"type": "TXT", "name": "x.example.org.", "content": "x"}, [1004, 9100]),
    ("comment of 101 characters", {"type": "TXT", "name": "r-cm", "content": "x", "comment": "c" * 101},
     [1004, 9100]),
    ("tag without a name", {"type": "TXT", "name": "r-tag", "content": "x", "tags": [":v"]}, [1004, 9100]),
    ("tags not a list", {"type": "TXT", "name": "r-tag", "content": "x", "tags": "a:b"}, [9207]),
    ("priority as text", {"type": "MX", "name": "r-mx", "content": "mx.example.net", "priority": "1"}, [9207]),
    ("body not JSON", "{", [9207]),
]


@pytest.mark.parametrize("body,expected", [r[1:] for r in RULES], ids=[r[0] for r in RULES])
def test_validation(sandbox, zone, body, expected):
    status, answer = create(sandbox, zone, body)
    if not expected:
        assert status == 200 and answer["success"], answer
        return
    assert status == 400 and answer["success"] is False, answer
    assert codes(answer) == expected, answer
    if expected == [1004, 9100] and isinstance(body, dict) and body.get("type") == "MX" and "priority" not in body:
        assert answer["errors"][0]["error_chain"][0]["message"] == "priority is a required field"


def test_a_proxied_record_s_ttl_is_automatic(sandbox, zone):
    status, answer = create(sandbox, zone, {"type": "A", "name": "f-px", "content": "192.0.2.70", "ttl": 3600,
                                            "proxied": True})
    assert status == 200 and answer["result"]["ttl"] == 1, answer
    path = f"/zones/{zone}/dns_records/{answer['result']['id']}"
    status, answer = sandbox.request("PATCH", path, {"proxied": False, "ttl": 600})
    assert (answer["result"]["proxied"], answer["result"]["ttl"]) == (False, 600), answer


def test_records_come_back_with_every_field(sandbox, zone):
    status, answer = create(sandbox, zone, {"type": "MX", "name": "f-mx", "content": "mx.example.net.",
                                            "priority": 20, "ttl": 300, "comment": "mail",
                                            "tags": ["team:mail", "Owner:ops"]})
    assert status == 200, answer
    r = answer["result"]
    assert (r["name"], r["content"], r["priority"], r["ttl"]) == ("f-mx.example.com", "mx.example.net", 20, 300)
    assert r["tags"] == ["team:mail", "Owner:ops"] and r["comment"] == "mail"
    assert r["proxiable"] is False and r["proxied"] is False
    for field in ("created_on", "modified_on", "comment_modified_on", "tags_modified_on", "meta", "settings"):
        assert field in r, field
    status, answer = create(sandbox, zone, {"type": "SRV", "name": "_xmpp._tcp", "data": srv(priority=3)})
    assert status == 200, answer
    r = answer["result"]
    assert (r["content"], r["priority"]) == ("5 5060 sip.example.com", 3)
    assert r["data"] == {"priority": 3, "weight": 5, "port": 5060, "target": "sip.example.com"}
    status, answer = create(sandbox, zone, {"type": "CAA", "name": "f-caa",
                                            "data": {"flags": 128, "tag": "iodef", "value": "mailto:a@b.example"}})
    assert answer["result"]["content"] == '128 iodef "mailto:a@b.example"', answer


# (id, name as sent, name as stored; "" when refused)
NAMES = [
    ("relative", "n-rel", "n-rel.example.com"),
    ("upper case", "N-UP.Example.COM", "n-up.example.com"),
    ("trailing dot", "n-dot.example.com.", "n-dot.example.com"),
    ("apex as @", "@", "example.com"),
    ("apex with a dot", "EXAMPLE.COM.", "example.com"),
    ("another zone's name is relative", "n.example.org", "n.example.org.example.com"),
    ("wildcard", "*.n-wild", "*.n-wild.example.com"),
    ("absolute outside the zone", "n.example.org.", ""),
    ("a suffix that is no label", "n-xexample.com.", ""),
]


@pytest.mark.parametrize("sent,stored", [r[1:] for r in NAMES], ids=[r[0] for r in NAMES])
def test_names_are_normalised(sandbox, zone, sent, stored):
    status, answer = create(sandbox, zone, {"type": "TXT", "name": sent, "content": f"name {sent}"})
    if not stored:
        assert status == 400 and codes(answer) == [1004, 9100], answer
        return
    assert status == 200, answer
    assert answer["result"]["name"] == stored
    # Found again under its stored name, whatever case the filter uses.
    status, listed = sandbox.request("GET", f"/zones/{zone}/dns_records",
                                     params={"name": stored.upper(), "type": "TXT", "content": f"name {sent}"})
    assert [r["id"] for r in listed["result"]] == [answer["result"]["id"]]


# Set up first, in order: (id, body, expected codes).
EXCLUSIVITY = [
    ("CNAME beside an A", {"type": "CNAME", "name": "mail", "content": "other.example.net"}, [81053]),
    ("CNAME beside a CNAME", {"type": "CNAME", "name": "www", "content": "other.example.net"}, [81053]),
    ("CNAME beside a TXT at the apex", {"type": "CNAME", "name": "@", "content": "other.example.net"}, [81053]),
    ("A beside a CNAME", {"type": "A", "name": "www", "content": "192.0.2.50"}, [81054]),
    ("AAAA beside a CNAME", {"type": "AAAA", "name": "WWW.example.com.", "content": "2001:db8::50"}, [81054]),
    ("TXT beside a CNAME", {"type": "TXT", "name": "www", "content": "x"}, [81054]),
    ("A for the delegation", {"type": "A", "name": "x-sub", "content": "192.0.2.51"}, []),
    ("NS beside an A", {"type": "NS", "name": "x-sub", "content": "ns1.example.net"}, [81055]),
    ("NS delegation", {"type": "NS", "name": "x-deleg", "content": "ns1.example.net"}, []),
    ("second NS of the delegation", {"type": "NS", "name": "x-deleg", "content": "ns2.example.net"}, []),
    ("A beside an NS delegation", {"type": "A", "name": "x-deleg", "content": "192.0.2.52"}, [81056]),
    ("NS at the apex beside its records", {"type": "NS", "name": "@", "content": "ns9.example.net"}, []),
    ("identical record", {"type": "A", "name": "mail", "content": "192.0.2.25"}, [81057]),
    ("identical but for case", {"type": "A", "name": "MAIL", "content": "192.0.2.25"}, [81057]),
    ("same MX with another priority",
     {"type": "MX", "name": "@", "content": "mail.example.com", "priority": 20}, []),
    ("identical MX", {"type": "MX", "name": "@", "content": "mail.example.com", "priority": 10}, [81057]),
    ("identical MX, host in another case",
     {"type": "MX", "name": "@", "content": "MAIL.example.com.", "priority": 10}, [81057]),
    ("TXT differing in case only", {"type": "TXT", "name": "@", "content": "\"V=SPF1 MX -ALL\""}, []),
    ("AAAA written long", {"type": "AAAA", "name": "@", "content": "2001:0db8:0000::0001"}, [81057]),
]


def test_exclusivity(sandbox, zone):
    for what, body, expected in EXCLUSIVITY:
        status, answer = create(sandbox, zone, body)
        if expected:
            assert status == 400 and codes(answer) == expected, (what, answer)
        else:
            assert status == 200, (what, answer)


def test_one_record_get_put_patch_delete(sandbox, zone):
    status, made = create(sandbox, zone, {"type": "A", "name": "one", "content": "192.0.2.60", "ttl": 120,
                                          "comment": "first", "tags": ["a:1"]})
    assert status == 200, made
    rid = made["result"]["id"]
    path = f"/zones/{zone}/dns_records/{rid}"
    status, got = sandbox.request("GET", path)
    assert status == 200 and got["result"] == made["result"]

    # PATCH changes what it names and keeps the rest.
    status, patched = sandbox.request("PATCH", path, {"content": "192.0.2.61"})
    assert status == 200, patched
    p = patched["result"]
    assert (p["id"], p["content"], p["ttl"], p["comment"], p["tags"]) == (rid, "192.0.2.61", 120, "first", ["a:1"])
    assert p["created_on"] == made["result"]["created_on"]
    # A patch that breaks a rule is refused and changes nothing.
    status, refused = sandbox.request("PATCH", path, {"content": "not an address"})
    assert status == 400 and codes(refused) == [9005]
    assert sandbox.request("GET", path)[1]["result"]["content"] == "192.0.2.61"

    # PUT replaces the whole record: what it leaves out takes the defaults.
    status, put = sandbox.request("PUT", path, {"type": "MX", "name": "one", "content": "mx.example.net",
                                                "priority": 5})
    assert status == 200, put
    r = put["result"]
    assert (r["id"], r["type"], r["priority"], r["ttl"], r["comment"], r["tags"]) == (rid, "MX", 5, 1, None, [])
    status, refused = sandbox.request("PUT", path, {"type": "MX", "name": "one", "content": "mx.example.net"})
    assert status == 400 and codes(refused) == [1004, 9100]
    # A record may be replaced by itself (it is no duplicate of itself).
    status, same = sandbox.request("PUT", path, {"type": "MX", "name": "one", "content": "mx.example.net",
                                                 "priority": 5})
    assert status == 200, same

    status, deleted = sandbox.request("DELETE", path)
    assert status == 200 and deleted["result"] == {"id": rid}
    for method in ("GET", "DELETE", "PATCH"):
        status, answer = sandbox.request(method, path, {} if method == "PATCH" else None)
        assert status == 404 and codes(answer) == [81044], (method, answer)


def test_unknown_zone(sandbox):
    for method, path in (("GET", "/zones/0123"), ("GET", "/zones/0123/dns_records"),
                         ("GET", "/zones/0123/dns_records/4567"), ("DELETE", "/zones/0123/dns_records/4567")):
        status, answer = sandbox.request(method, path)
        assert status == 404 and codes(answer) == [7003, 7000], (method, path, answer)


def test_zone_by_id(sandbox, zone):
    status, answer = sandbox.request("GET", f"/zones/{zone}")
    assert status == 200 and answer["result"]["name"] == ZONE and answer["result"]["status"] == "active"
