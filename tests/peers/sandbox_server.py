"""One cf-sandbox process for a test module, and a plain HTTP client for it.

SandboxServer starts build/cf-sandbox on a free loopback port (HTTPS with its
own CA unless http=True) and reads the settings it prints. request() sends on
one kept connection, as the API's clients do, and returns the status and the
decoded answer.
"""

import http.client
import json
import os
import ssl
import subprocess
import tempfile
from pathlib import Path
from urllib.parse import urlencode


def build_dir() -> Path:
    env = os.environ.get("BREL_BUILD_DIR")
    if env:
        return Path(env).resolve()
    return (Path(__file__).resolve().parents[2] / "build").resolve()


class SandboxServer:
    def __init__(self, args=(), http=False):
        self.state = Path(tempfile.mkdtemp(prefix="cf-sandbox-peers-"))
        argv = [str(build_dir() / "cf-sandbox"), "--port", "0", "--state-dir", str(self.state), *args]
        if http:
            argv.append("--http")
        env = dict(os.environ)
        if "TSAN_OPTIONS" in env:
            # The sandbox stands on the system's HTTP library, which is not
            # built for the thread sanitizer.
            env["TSAN_OPTIONS"] += ":report_bugs=0"
        self.stderr = open(self.state / "stderr.txt", "wb")
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=self.stderr, env=env)
        self.info = {}
        while "CF_SANDBOX_READY" not in self.info:
            line = self.proc.stdout.readline().decode()
            if not line:
                raise AssertionError("cf-sandbox ended before it was ready: "
                                     + (self.state / "stderr.txt").read_text(errors="replace"))
            key, _, value = line.strip().partition("=")
            self.info[key] = value
        self.port = int(self.info["CF_SANDBOX_PORT"])
        self.ca = self.info["CURL_CA_BUNDLE"]
        self.email = self.info["CF_API_EMAIL"]
        self.key = self.info["CF_API_KEY"]
        self.token = self.info["CF_API_TOKEN"]
        self.read_token = self.info["CF_API_TOKEN_READONLY"]
        scheme = "http" if http else "https"
        self.base_url = f"{scheme}://127.0.0.1:{self.port}/client/v4"
        self.conn = None

    def headers(self, auth="key") -> dict:
        """The credentials as headers: "key", "token", "read" or a dict."""
        if isinstance(auth, dict):
            return dict(auth)
        if auth == "key":
            return {"X-Auth-Email": self.email, "X-Auth-Key": self.key}
        if auth == "token":
            return {"Authorization": f"Bearer {self.token}"}
        if auth == "read":
            return {"Authorization": f"Bearer {self.read_token}"}
        return {}

    def connection(self) -> http.client.HTTPConnection:
        if self.conn is None:
            if self.ca:
                context = ssl.create_default_context(cafile=self.ca)
                self.conn = http.client.HTTPSConnection("127.0.0.1", self.port, timeout=30, context=context)
            else:
                self.conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        return self.conn

    def request(self, method, path, body=None, auth="key", params=None):
        """(status, decoded answer) of one API request on the kept connection."""
        url = "/client/v4" + path
        if params:
            url += "?" + urlencode(params)
        headers = self.headers(auth)
        data = None
        if body is not None:
            data = body if isinstance(body, str) else json.dumps(body)
            headers["Content-Type"] = "application/json"
        conn = self.connection()
        conn.request(method, url, body=data, headers=headers)
        response = conn.getresponse()
        text = response.read().decode()
        if response.getheader("Connection", "").lower() == "close":
            conn.close()
            self.conn = None
        return response.status, json.loads(text)

    def zone_id(self, name) -> str:
        status, answer = self.request("GET", "/zones", params={"name": name})
        assert status == 200 and len(answer["result"]) == 1, answer
        return answer["result"][0]["id"]

    def close(self):
        if self.conn is not None:
            self.conn.close()
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        self.stderr.close()


def codes(answer) -> list:
    """Every error code of an answer, the nested ones after their outer one."""
    out = []

    def walk(errors):
        for e in errors:
            out.append(e["code"])
            walk(e.get("error_chain", []))

    walk(answer.get("errors") or [])
    return out
