"""The connection as clients meet it: many requests on one kept connection,
and the answer's compression as the client offered it."""

import gzip
import json

import pytest

from sandbox_server import SandboxServer


def test_one_connection_serves_many_requests(sandbox):
    conn = sandbox.connection()
    conn.request("GET", "/__sandbox/health")
    conn.getresponse().read()
    sock = conn.sock
    for _ in range(30):
        status, _ = sandbox.request("GET", "/zones")
        assert status == 200
    assert sandbox.conn is conn and conn.sock is sock


def raw_get(server, offer):
    conn = server.connection()
    headers = server.headers("key")
    if offer is not None:
        headers["Accept-Encoding"] = offer
    conn.request("GET", "/client/v4/zones", headers=headers)
    response = conn.getresponse()
    return response.getheader("Content-Encoding"), response.read()


# (id, Accept-Encoding sent, Content-Encoding expected)
OFFERS = [
    ("nothing offered", None, None),
    ("gzip", "gzip", "gzip"),
    ("brotli first, as the TypeScript SDK offers", "br, gzip, deflate", "gzip"),
    ("brotli with a weight", "br;q=1.0, gzip;q=0.5", "gzip"),
    ("brotli alone", "br", None),
]


@pytest.mark.parametrize("offer,coding", [o[1:] for o in OFFERS], ids=[o[0] for o in OFFERS])
def test_compression_follows_the_offer(sandbox, offer, coding):
    got, body = raw_get(sandbox, offer)
    assert got == coding
    if coding == "gzip":
        body = gzip.decompress(body)
    assert len(json.loads(body)["result"]) == 4


def answer_bytes(server, path, offer):
    conn = server.connection()
    headers = server.headers("key")
    if offer is not None:
        headers["Accept-Encoding"] = offer
    conn.request("GET", path, headers=headers)
    response = conn.getresponse()
    body = response.read()
    assert int(response.getheader("Content-Length")) == len(body)
    if response.getheader("Content-Encoding") == "gzip":
        body = gzip.decompress(body)
    return response.status, body


@pytest.mark.parametrize("what,query", [
    ("the whole zone on one page (about 115 kB)", "/dns_records?per_page=5000"),
    ("a filtered, ordered page", "/dns_records?type=AAAA&order=name&direction=desc"),
    ("one zone", ""),
    ("an error", "/dns_records?page=0"),
])
def test_gzip_carries_the_same_bytes(sandbox, what, query):
    path = f"/client/v4/zones/{sandbox.zone_id('example.org')}{query}"
    assert answer_bytes(sandbox, path, "gzip, deflate") == answer_bytes(sandbox, path, None)


def test_the_log_keeps_the_offer_as_sent(sandbox):
    raw_get(sandbox, "br, gzip, deflate")
    conn = sandbox.connection()
    conn.request("GET", "/__sandbox/requests")
    last = json.loads(conn.getresponse().read())[-1]
    headers = dict((k.lower(), v) for k, v in last["headers"])
    assert headers["accept-encoding"] == "br, gzip, deflate"
    assert not any(k.lower().startswith("x-sandbox") for k, _ in last["headers"])


def test_compression_off():
    server = SandboxServer(["--compression", "off"])
    try:
        assert raw_get(server, "br, gzip, deflate")[0] is None
    finally:
        server.close()


def test_the_log_names_each_request_s_connection(sandbox):
    """Requests of one kept connection share the client's port in the log."""
    conn = sandbox.connection()
    conn.request("DELETE", "/__sandbox/requests")
    conn.getresponse().read()
    for _ in range(3):
        sandbox.request("GET", "/zones")
    conn.request("GET", "/__sandbox/requests")
    entries = json.loads(conn.getresponse().read())
    assert len(entries) == 3
    assert {e["peer_port"] for e in entries} == {conn.sock.getsockname()[1]}
