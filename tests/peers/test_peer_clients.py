"""Clients written elsewhere drive the sandbox over HTTPS with its CA:
Debian's python3-cloudflare (through its base_url) and lexicon's Cloudflare
provider (its endpoint set on each provider the test makes). Each goes
through zone lookup by name, a filtered record list, create, update, delete,
the duplicate answer and the wrong-key answer; a record one of them makes is
read back the same by the other."""

import functools
import os

import pytest
import requests

CloudFlare = pytest.importorskip("CloudFlare")
lexicon_client = pytest.importorskip("lexicon.client")
from lexicon.config import ConfigResolver  # noqa: E402
from lexicon.providers import cloudflare as lexicon_cloudflare  # noqa: E402

ZONE = "example.net"


@pytest.fixture(scope="module", autouse=True)
def environment(sandbox, tmp_path_factory):
    """Both clients verify with the sandbox's CA (requests reads it from the
    environment); neither reads a configuration of the user's."""
    saved = dict(os.environ)
    for name in list(os.environ):
        if name.startswith(("CF_", "CLOUDFLARE_", "LEXICON_")):
            del os.environ[name]
    home = tmp_path_factory.mktemp("home")
    os.environ.update({"REQUESTS_CA_BUNDLE": sandbox.ca, "HOME": str(home),
                       "TLDEXTRACT_CACHE_PATH": str(home / "tld")})
    # lexicon builds every URL from the provider's api_endpoint, set in its
    # constructor: point it at the sandbox.
    original_init = lexicon_cloudflare.Provider.__init__

    def init(self, config):
        original_init(self, config)
        self.api_endpoint = sandbox.base_url

    lexicon_cloudflare.Provider.__init__ = init
    # Offline: the public suffix list shipped with tldextract, never fetched.
    original_extract = lexicon_client.tldextract.TLDExtract
    lexicon_client.tldextract.TLDExtract = functools.partial(original_extract, suffix_list_urls=())
    yield
    lexicon_client.tldextract.TLDExtract = original_extract
    lexicon_cloudflare.Provider.__init__ = original_init
    os.environ.clear()
    os.environ.update(saved)


def cf_client(sandbox, auth="token"):
    if auth == "token":
        return CloudFlare.CloudFlare(token=sandbox.token, base_url=sandbox.base_url)
    return CloudFlare.CloudFlare(email=sandbox.email, key=auth, base_url=sandbox.base_url)


def lexicon(sandbox, action, auth="token", **options):
    provider = {"auth_token": sandbox.token} if auth == "token" else {"auth_username": sandbox.email,
                                                                    "auth_token": auth}
    config = {"provider_name": "cloudflare", "action": action, "domain": ZONE, "cloudflare": provider, **options}
    return lexicon_client.Client(ConfigResolver().with_dict(config)).execute()


def api_codes(error) -> list:
    return [int(error)] + [int(e) for e in error]


def test_python_cloudflare_end_to_end(sandbox):
    cf = cf_client(sandbox)
    zones = cf.zones.get(params={"name": ZONE, "status": "active"})
    assert [z["name"] for z in zones] == [ZONE]
    zone = zones[0]["id"]
    assert cf.zones.get(zone)["name"] == ZONE

    made = cf.zones.dns_records.post(zone, data={"type": "MX", "name": "py", "content": "mx.example.net",
                                                 "priority": 10, "ttl": 300, "tags": ["peer:python"]})
    assert (made["name"], made["priority"], made["tags"]) == ("py.example.net", 10, ["peer:python"])
    listed = cf.zones.dns_records.get(zone, params={"type": "MX", "name": "py.example.net"})
    assert [r["id"] for r in listed] == [made["id"]]
    assert cf.zones.dns_records.get(zone, params={"type": "A", "name": "py.example.net"}) == []

    patched = cf.zones.dns_records.patch(zone, made["id"], data={"priority": 20})
    assert (patched["priority"], patched["content"]) == (20, "mx.example.net")
    put = cf.zones.dns_records.put(zone, made["id"], data={"type": "TXT", "name": "py", "content": "replaced"})
    assert (put["type"], put["content"], put["tags"]) == ("TXT", "replaced", [])

    with pytest.raises(CloudFlare.exceptions.CloudFlareAPIError) as duplicate:
        cf.zones.dns_records.post(zone, data={"type": "TXT", "name": "py", "content": "replaced"})
    assert api_codes(duplicate.value) == [81057]
    with pytest.raises(CloudFlare.exceptions.CloudFlareAPIError) as no_priority:
        cf.zones.dns_records.post(zone, data={"type": "MX", "name": "py2", "content": "mx.example.net"})
    assert api_codes(no_priority.value) == [1004, 9100]

    assert cf.zones.dns_records.delete(zone, made["id"]) == {"id": made["id"]}
    with pytest.raises(CloudFlare.exceptions.CloudFlareAPIError) as gone:
        cf.zones.dns_records.get(zone, made["id"])
    assert api_codes(gone.value) == [81044]


def test_python_cloudflare_credentials(sandbox):
    with pytest.raises(CloudFlare.exceptions.CloudFlareAPIError) as wrong:
        cf_client(sandbox, auth="0" * 37).zones.get()
    assert api_codes(wrong.value) == [9103]
    with pytest.raises(CloudFlare.exceptions.CloudFlareAPIError) as malformed:
        cf_client(sandbox, auth="not-a-key").zones.get()
    assert api_codes(malformed.value) == [6003, 6103]
    assert len(cf_client(sandbox, auth=sandbox.key).zones.get()) == 4
    read_only = CloudFlare.CloudFlare(token=sandbox.read_token, base_url=sandbox.base_url)
    zone = read_only.zones.get(params={"name": ZONE})[0]["id"]
    with pytest.raises(CloudFlare.exceptions.CloudFlareAPIError) as refused:
        read_only.zones.dns_records.post(zone, data={"type": "TXT", "name": "ro", "content": "x"})
    assert api_codes(refused.value) == [10000]


def test_lexicon_end_to_end(sandbox):
    assert lexicon(sandbox, "create", type="TXT", name="lex", content="first") is True
    # The duplicate (81057) is success to lexicon, and nothing is added.
    assert lexicon(sandbox, "create", type="TXT", name="lex", content="first") is True
    listed = lexicon(sandbox, "list", type="TXT", name="lex")
    assert [(r["name"], r["content"]) for r in listed] == [("lex.example.net", "first")]
    assert lexicon(sandbox, "list", type="TXT", name="lex", content="other") == []

    assert lexicon(sandbox, "update", type="TXT", name="lex", content="second") is True
    assert [r["content"] for r in lexicon(sandbox, "list", type="TXT", name="lex")] == ["second"]

    assert lexicon(sandbox, "delete", type="TXT", name="lex", content="second") is True
    assert lexicon(sandbox, "list", type="TXT", name="lex") == []


def test_lexicon_credentials(sandbox):
    with pytest.raises(requests.exceptions.HTTPError) as wrong:
        lexicon(sandbox, "list", auth="0" * 37, type="A")
    answer = wrong.value.response.json()
    assert wrong.value.response.status_code == 403 and [e["code"] for e in answer["errors"]] == [9103]
    # The global key with its e-mail address works as the token does.
    assert len(lexicon(sandbox, "list", auth=sandbox.key, type="A")) == 1


def test_one_client_reads_what_the_other_made(sandbox):
    cf = cf_client(sandbox)
    zone = cf.zones.get(params={"name": ZONE})[0]["id"]
    made = cf.zones.dns_records.post(zone, data={"type": "A", "name": "Cross.Example.NET.",
                                                 "content": "198.51.100.77", "ttl": 600})
    seen = lexicon(sandbox, "list", type="A", name="cross")
    assert seen == [{"type": "A", "name": "cross.example.net", "ttl": 600, "content": "198.51.100.77",
                     "id": made["id"]}]

    assert lexicon(sandbox, "create", type="CNAME", name="alias", content="cross.example.net") is True
    back = cf.zones.dns_records.get(zone, params={"type": "CNAME", "name": "alias.example.net"})
    assert [(r["name"], r["content"], r["ttl"], r["proxied"]) for r in back] == [
        ("alias.example.net", "cross.example.net", 3600, False)]
    # And the CNAME holds its name alone, whichever client asks.
    with pytest.raises(requests.exceptions.HTTPError) as beside:
        lexicon(sandbox, "create", type="TXT", name="alias", content="x")
    assert [e["code"] for e in beside.value.response.json()["errors"]] == [81054]
