#!/usr/bin/env python3
"""A TCP relay that delays each direction, standing in for a distant server.

  bench/delay_relay.py --target HOST:PORT [--listen-port 0] [--rtt-ms 20]

Every chunk read from one side is written to the other half a round trip
later (each direction delays by rtt/2), without holding back the chunks behind
it, so the delay is latency and not a bandwidth cap. The TCP handshake to the
relay itself is local and instant; to charge a new connection the round trip
its handshake would cost, the first bytes the client sends wait one more round
trip. TLS passes through untouched (the certificate is the server's).

Prints "LISTEN_PORT=<port>" once it accepts; "CONNECTIONS=<n>" is written to
--count-file after every new connection. As a module, Relay does the same in
a thread of the caller's process.
"""

import argparse
import collections
import socket
import threading
import time


class _Direction:
    """One direction of one connection: a reader thread and a writer thread."""

    def __init__(self, src, dst, delay, first_extra):
        self.src, self.dst, self.delay, self.first_extra = src, dst, delay, first_extra
        self.cond = threading.Condition()
        self.pending = collections.deque()  # (due, data) in order; data None at the end
        self.last_due = 0.0

    def start(self):
        threading.Thread(target=self._read, daemon=True).start()
        t = threading.Thread(target=self._write, daemon=True)
        t.start()
        return t

    def _push(self, data, extra=0.0):
        with self.cond:
            # Never before the chunk ahead of it: the stream keeps its order.
            self.last_due = max(self.last_due, time.monotonic() + self.delay + extra)
            self.pending.append((self.last_due, data))
            self.cond.notify()

    def _read(self):
        first = True
        while True:
            try:
                data = self.src.recv(1 << 18)
            except OSError:
                data = b""
            if not data:
                self._push(None)
                return
            self._push(data, self.first_extra if first else 0.0)
            first = False

    def _write(self):
        while True:
            with self.cond:
                while not self.pending:
                    self.cond.wait()
                due, data = self.pending[0]
                now = time.monotonic()
                if due > now:
                    self.cond.wait(due - now)
                    continue
                self.pending.popleft()
            if data is None:
                try:
                    self.dst.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                return
            try:
                self.dst.sendall(data)
            except OSError:
                return


class Relay:
    def __init__(self, target_host, target_port, rtt_ms=20.0, listen_port=0, count_file=None):
        self.target = (target_host, target_port)
        self.half = rtt_ms / 2000.0
        self.rtt = rtt_ms / 1000.0
        self.count_file = count_file
        self.connections = 0
        self.lock = threading.Lock()
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", listen_port))
        self.server.listen(128)
        self.port = self.server.getsockname()[1]

    def start(self):
        threading.Thread(target=self.serve, daemon=True).start()
        return self

    def count(self):
        with self.lock:
            return self.connections

    def serve(self):
        while True:
            try:
                client, _ = self.server.accept()
            except OSError:
                return
            with self.lock:
                self.connections += 1
                n = self.connections
            if self.count_file:
                with open(self.count_file, "w") as f:
                    f.write(f"CONNECTIONS={n}\n")
            threading.Thread(target=self._connection, args=(client,), daemon=True).start()

    def _connection(self, client):
        try:
            upstream = socket.create_connection(self.target)
        except OSError:
            client.close()
            return
        for s in (client, upstream):
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        writers = [
            _Direction(client, upstream, self.half, self.rtt).start(),
            _Direction(upstream, client, self.half, 0.0).start(),
        ]
        for w in writers:
            w.join()
        client.close()
        upstream.close()

    def close(self):
        self.server.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--target", required=True, help="HOST:PORT of the server")
    ap.add_argument("--listen-port", type=int, default=0)
    ap.add_argument("--rtt-ms", type=float, default=20.0)
    ap.add_argument("--count-file")
    args = ap.parse_args()
    host, port = args.target.rsplit(":", 1)
    relay = Relay(host, int(port), args.rtt_ms, args.listen_port, args.count_file)
    print(f"LISTEN_PORT={relay.port}", flush=True)
    relay.serve()


if __name__ == "__main__":
    main()
