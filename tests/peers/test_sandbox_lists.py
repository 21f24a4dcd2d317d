"""The zone and record lists' filters, ordering and paging, one row each,
against the sample account (example.org: host0 to host249, A for even
numbers, AAAA for odd ones, proxied where the number divides by 4)."""

import pytest

from sandbox_server import codes

# (id, query, total_count)
RECORD_FILTERS = [
    ("everything", {}, 250),
    ("type", {"type": "A"}, 125),
    ("proxied", {"proxied": "true"}, 63),
    ("not proxied", {"proxied": "false"}, 187),
    ("name, exact", {"name": "host7.example.org"}, 1),
    ("name, exact in another case", {"name.exact": "HOST7.Example.org"}, 1),
    ("name with a trailing dot", {"name": "host7.example.org."}, 1),
    ("name contains", {"name.contains": "host1"}, 111),
    ("name starts with", {"name.startswith": "host24"}, 11),
    ("name ends with", {"name.endswith": "9.example.org"}, 25),
    ("content, exact", {"content": "203.0.113.5"}, 1),
    ("content starts with", {"content.startswith": "2001:DB8:2::"}, 125),
    ("content contains", {"content.contains": "::1"}, 9),
    ("type and proxied (all)", {"type": "AAAA", "proxied": "true"}, 0),
    ("type or proxied (any)", {"type": "AAAA", "proxied": "true", "match": "any"}, 188),
    ("search", {"search": "HOST10"}, 11),
    ("search beside match=any", {"search": "host10", "type": "A", "match": "any"}, 6),
]


@pytest.fixture(scope="module")
def org(sandbox):
    return sandbox.zone_id("example.org")


def records(sandbox, zone, params):
    status, answer = sandbox.request("GET", f"/zones/{zone}/dns_records", params=params)
    assert status == 200, answer
    return answer


@pytest.mark.parametrize("params,total", [r[1:] for r in RECORD_FILTERS], ids=[r[0] for r in RECORD_FILTERS])
def test_record_filters(sandbox, org, params, total):
    answer = records(sandbox, org, {**params, "per_page": 5000})
    assert answer["result_info"]["total_count"] == total
    assert len(answer["result"]) == total


# (id, query, the first names in the answer)
ORDERS = [
    ("stored order", {}, ["host0", "host1", "host2"]),
    ("by name", {"order": "name"}, ["host0", "host1", "host10"]),
    ("by name, descending", {"order": "name", "direction": "desc"}, ["host99", "host98", "host97"]),
    ("by type, then stored order", {"order": "type"}, ["host0", "host2", "host4"]),
    ("by type, descending", {"order": "type", "direction": "desc"}, ["host1", "host3", "host5"]),
    ("by content", {"order": "content", "type": "A"}, ["host0", "host100", "host102"]),
    ("by ttl", {"order": "ttl"}, ["host0", "host4", "host8"]),
    ("by proxied, descending", {"order": "proxied", "direction": "desc"}, ["host0", "host4", "host8"]),
]


@pytest.mark.parametrize("params,first", [r[1:] for r in ORDERS], ids=[r[0] for r in ORDERS])
def test_record_order(sandbox, org, params, first):
    answer = records(sandbox, org, {**params, "per_page": 5})
    assert [r["name"].removesuffix(".example.org") for r in answer["result"][:3]] == first


# (id, query, expected result_info)
PAGES = [
    ("default page size", {}, {"page": 1, "per_page": 100, "count": 100, "total_count": 250, "total_pages": 3}),
    ("last page", {"page": 3}, {"page": 3, "per_page": 100, "count": 50, "total_count": 250, "total_pages": 3}),
    ("past the last page", {"page": 9}, {"page": 9, "per_page": 100, "count": 0, "total_count": 250,
                                         "total_pages": 3}),
    ("one a page", {"per_page": 1, "page": 250}, {"page": 250, "per_page": 1, "count": 1, "total_count": 250,
                                                 "total_pages": 250}),
    ("above the largest page", {"per_page": 9000000}, {"page": 1, "per_page": 5000000, "count": 250,
                                                       "total_count": 250, "total_pages": 1}),
    ("a filtered page", {"type": "A", "per_page": 50, "page": 2},
     {"page": 2, "per_page": 50, "count": 50, "total_count": 125, "total_pages": 3}),
]


@pytest.mark.parametrize("params,info", [r[1:] for r in PAGES], ids=[r[0] for r in PAGES])
def test_record_pages(sandbox, org, params, info):
    assert records(sandbox, org, params)["result_info"] == info


# (id, query, expected codes)
BAD_RECORD_QUERIES = [
    ("unknown type", {"type": "BOGUS"}, [1004, 9100]),
    ("proxied not a boolean", {"proxied": "yes"}, [1004, 9100]),
    ("unknown order", {"order": "priority"}, [1004, 9100]),
    ("unknown direction", {"direction": "up"}, [1001]),
    ("unknown match", {"match": "some"}, [1001]),
    ("page 0", {"page": 0}, [1001]),
    ("page not a number", {"page": "x"}, [1001]),
]


@pytest.mark.parametrize("params,expected", [r[1:] for r in BAD_RECORD_QUERIES],
                         ids=[r[0] for r in BAD_RECORD_QUERIES])
def test_bad_record_queries(sandbox, org, params, expected):
    status, answer = sandbox.request("GET", f"/zones/{org}/dns_records", params=params)
    assert status == 400 and codes(answer) == expected, answer


TAGGED = [
    {"type": "TXT", "name": "t1", "content": "one", "tags": ["env:prod", "team:web"], "comment": "Managed here"},
    {"type": "TXT", "name": "t2", "content": "two", "tags": ["env:staging"]},
    {"type": "TXT", "name": "t3", "content": "three", "comment": "legacy"},
]

# (id, query, the names found, in order)
TAG_FILTERS = [
    ("tag, exact", {"tag": "env:prod"}, ["t1"]),
    ("tag present", {"tag.present": "ENV"}, ["t1", "t2"]),
    ("tag absent", {"tag.absent": "env"}, ["t3"]),
    ("tag value contains", {"tag.contains": "env:ag"}, ["t2"]),
    ("tag value starts with", {"tag.startswith": "env:pr"}, ["t1"]),
    ("tags, all", [("tag.present", "env"), ("tag.present", "team")], ["t1"]),
    ("tags, any", [("tag.present", "env"), ("tag.present", "team"), ("tag_match", "any")], ["t1", "t2"]),
    ("comment, exact in another case", {"comment": "managed HERE"}, ["t1"]),
    ("comment present", {"comment.present": ""}, ["t1", "t3"]),
    ("comment absent", {"comment.absent": ""}, ["t2"]),
    ("comment contains", {"comment.contains": "eGa"}, ["t3"]),
    ("search finds tags and comments", {"search": "staging"}, ["t2"]),
]


@pytest.fixture(scope="module")
def tagged(sandbox):
    zone = sandbox.zone_id("example.test")
    for body in TAGGED:
        status, answer = sandbox.request("POST", f"/zones/{zone}/dns_records", body)
        assert status == 200, answer
    return zone


@pytest.mark.parametrize("params,names", [r[1:] for r in TAG_FILTERS], ids=[r[0] for r in TAG_FILTERS])
def test_tag_and_comment_filters(sandbox, tagged, params, names):
    answer = records(sandbox, tagged, params)
    assert [r["name"].removesuffix(".example.test") for r in answer["result"]] == names


# (id, query, the zones found, in order)
ZONE_FILTERS = [
    ("everything", {}, ["example.com", "example.net", "example.org", "example.test"]),
    ("name", {"name": "example.com"}, ["example.com"]),
    ("name in another case", {"name": "EXAMPLE.com"}, ["example.com"]),
    ("name and status", {"name": "example.net", "status": "active"}, ["example.net"]),
    ("name contains", {"name": "contains:ample.o"}, ["example.org"]),
    ("name starts with", {"name": "starts_with:example.t"}, ["example.test"]),
    ("name ends with", {"name": "ends_with:.net"}, ["example.net"]),
    ("name not equal", {"name": "not_equal:example.com"}, ["example.net", "example.org", "example.test"]),
    ("name contains, case-sensitive", {"name": "contains_case_sensitive:EXAMPLE"}, []),
    ("status", {"status": "pending"}, []),
    ("name or status", {"name": "example.com", "status": "pending", "match": "any"}, ["example.com"]),
    ("account name", {"account.name": "contains:sandbox"}, ["example.com", "example.net", "example.org",
                                                            "example.test"]),
    ("another account", {"account.id": "0" * 32}, []),
    ("by name, descending", {"order": "name", "direction": "desc"},
     ["example.test", "example.org", "example.net", "example.com"]),
]


@pytest.mark.parametrize("params,names", [r[1:] for r in ZONE_FILTERS], ids=[r[0] for r in ZONE_FILTERS])
def test_zone_filters(sandbox, params, names):
    status, answer = sandbox.request("GET", "/zones", params=params)
    assert status == 200, answer
    assert [z["name"] for z in answer["result"]] == names
    assert answer["result_info"]["total_count"] == len(names)


def test_zone_account_and_pages(sandbox):
    status, answer = sandbox.request("GET", "/zones", params={"per_page": 1})
    account = answer["result"][0]["account"]["id"]
    # per_page below the API's 5 is raised to it.
    assert answer["result_info"] == {"page": 1, "per_page": 5, "count": 4, "total_count": 4, "total_pages": 1}
    status, answer = sandbox.request("GET", "/zones", params={"account.id": account, "per_page": 500})
    assert [len(answer["result"]), answer["result_info"]["per_page"]] == [4, 50]
    for params, expected in (({"status": "sleeping"}, [1001]), ({"order": "size"}, [1001]),
                             ({"direction": "sideways"}, [1001]), ({"per_page": -1}, [1001])):
        status, answer = sandbox.request("GET", "/zones", params=params)
        assert status == 400 and codes(answer) == expected, (params, answer)


def test_lists_show_each_change(sandbox):
    """A record listed after each write is the record as written: the list is
    made of texts the sandbox keeps per record, so each write must renew its
    own and leave its neighbours' alone."""
    zone = sandbox.zone_id("example.net")
    base = f"/zones/{zone}/dns_records"
    status, made = sandbox.request("POST", base, {"type": "A", "name": "kept", "content": "198.51.100.7",
                                                  "comment": "first", "tags": ["a:b"]})
    assert status == 200, made
    path = f"{base}/{made['result']['id']}"
    writes = [
        ("PATCH", {"content": "198.51.100.8", "comment": None}),
        ("PUT", {"type": "TXT", "name": "kept", "content": "\"text\"", "ttl": 600}),
        ("PATCH", {"tags": ["c:d"], "proxied": False}),
    ]
    for method, body in writes:
        _, before = sandbox.request("GET", base, params={"per_page": 50})
        status, written = sandbox.request(method, path, body)
        assert status == 200, written
        _, one = sandbox.request("GET", path)
        assert one["result"] == written["result"]
        for params in ({"per_page": 50}, {"name": "kept.example.net"}, {"order": "type"}):
            _, listed = sandbox.request("GET", base, params=params)
            mine = [r for r in listed["result"] if r["id"] == written["result"]["id"]]
            assert mine == [written["result"]], (method, params)
        _, after = sandbox.request("GET", base, params={"per_page": 50})
        others = [r for r in after["result"] if r["id"] != written["result"]["id"]]
        assert others == [r for r in before["result"] if r["id"] != written["result"]["id"]]
    assert sandbox.request("DELETE", path)[0] == 200
    _, listed = sandbox.request("GET", base, params={"per_page": 50})
    assert made["result"]["id"] not in [r["id"] for r in listed["result"]]
