"""Credentials as the API takes them: the key and e-mail address, and the two
API tokens the sandbox prints (one may edit DNS, one may only read)."""

import json

import pytest

from sandbox_server import SandboxServer, codes


@pytest.fixture(scope="module")
def zone(sandbox):
    return sandbox.zone_id("example.net")


def bearer(token):
    return {"Authorization": f"Bearer {token}"}


# (id, auth, method, expected status, expected codes)
CASES = [
    ("key reads", "key", "GET", 200, []),
    ("key writes", "key", "POST", 200, []),
    ("edit token reads", "token", "GET", 200, []),
    ("edit token writes", "token", "POST", 200, []),
    ("read token reads", "read", "GET", 200, []),
    ("read token cannot create", "read", "POST", 403, [10000]),
    ("read token cannot replace", "read", "PUT", 403, [10000]),
    ("read token cannot patch", "read", "PATCH", 403, [10000]),
    ("read token cannot delete", "read", "DELETE", 403, [10000]),
    ("unknown token", bearer("A" * 40), "GET", 403, [9109]),
    ("unknown prefixed token", bearer("cfut_" + "b" * 40), "GET", 403, [9109]),
    ("token too short", bearer("short"), "GET", 400, [6003, 6111]),
    ("not a bearer token", {"Authorization": "Basic dXNlcjpwYXNz"}, "GET", 400, [6003, 6111]),
    ("no credentials", {}, "GET", 400, [9106]),
    ("key without e-mail address", "key-only", "GET", 400, [9106]),
    ("malformed key", "malformed", "GET", 400, [6003, 6103]),
    ("wrong key", "wrong", "GET", 403, [9103]),
    ("unknown prefixed key", "cfk", "GET", 403, [9103]),
    ("malformed e-mail address", "bad-email", "GET", 400, [6003, 6102]),
]


def credentials(sandbox, auth):
    if auth == "key-only":
        return {"X-Auth-Key": sandbox.key}
    if auth == "malformed":
        return {"X-Auth-Key": "not-a-key", "X-Auth-Email": sandbox.email}
    if auth == "wrong":
        return {"X-Auth-Key": "a" * 37, "X-Auth-Email": sandbox.email}
    if auth == "cfk":
        return {"X-Auth-Key": "cfk_" + "Z" * 40, "X-Auth-Email": sandbox.email}
    if auth == "bad-email":
        return {"X-Auth-Key": sandbox.key, "X-Auth-Email": "nobody"}
    return auth


@pytest.mark.parametrize("auth,method,status,expected", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_credentials(sandbox, zone, auth, method, status, expected):
    auth = credentials(sandbox, auth)
    # Each write goes to a record of its own, made with the key.
    target = f"/zones/{zone}/dns_records"
    body = None
    if method in ("PUT", "PATCH", "DELETE"):
        name = f"auth-{method.lower()}"
        made = sandbox.request("POST", target, {"type": "TXT", "name": name, "content": name})[1]
        target += "/" + made["result"]["id"]
        body = {"type": "TXT", "name": name, "content": "changed"} if method != "DELETE" else None
    elif method == "POST":
        body = {"type": "TXT", "name": "auth-post", "content": json.dumps(auth)}
    got, answer = sandbox.request(method, target, body, auth=auth)
    assert got == status, answer
    assert codes(answer) == expected, answer


def test_the_request_log_masks_every_secret(sandbox, zone):
    sandbox.request("GET", f"/zones/{zone}", auth="token")
    sandbox.request("GET", f"/zones/{zone}", auth="key")
    conn = sandbox.connection()
    conn.request("GET", "/__sandbox/requests")
    log = conn.getresponse().read().decode()
    for secret in (sandbox.key, sandbox.token, sandbox.read_token):
        assert secret not in log
    entries = json.loads(log)
    bearer_lines = [v for e in entries for k, v in e["headers"] if k == "Authorization"]
    assert bearer_lines and all(set(v.removeprefix("Bearer ")) == {"*"} for v in bearer_lines)
    assert any(e["auth_ok"] for e in entries)


def test_a_prefixed_key_is_taken():
    key = "cfk_" + "Q1w2E3r4" * 5
    server = SandboxServer(["--key", key, "--token", "T" * 40, "--read-token", "R" * 40])
    try:
        assert (server.key, server.token, server.read_token) == (key, "T" * 40, "R" * 40)
        status, answer = server.request("GET", "/zones")
        assert status == 200 and len(answer["result"]) == 4, answer
    finally:
        server.close()
