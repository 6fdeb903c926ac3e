#!/usr/bin/python3
"""FTP server for the lab-connect tests, on a free loopback port.

Prints "FTP <port>" (and "PROXY <port>" with --proxy) on stdout once it listens, then serves
until it is terminated or its stdin closes (the test that started it has gone). Events the
tests count ("LOGIN <user>", "CONNECT <host:port>") are appended to the --events file before
the server answers, so a test that got its reply finds the line already written.

Users: --user NAME:PASSWORD:PERMS[:HOME[:QUOTA]]
  PERMS  pyftpdlib permission letters ("elradfmw" full, "elr" read only)
  HOME   folder below --root (made when missing); the root itself when empty
  QUOTA  bytes a single upload may write before the disk reports itself full
  CUT    bytes a single upload keeps; the rest is dropped and the transfer still reported
         complete, as when the data connection was cut
  TRICKLE  seconds the server pauses after each piece of an upload it writes, so the upload
         creeps along
  HIDE   a name pattern (fnmatch) the listings leave out, as a server that does not list every file
  NOCONNECT  "1": the server takes an active data connection's address (PORT, EPRT) and never
         connects to it, as a server stalled behind a firewall
  FLOOD  bytes of further entries every listing sends after the real ones; "LISTED <bytes>" is
         appended to the events file for each megabyte of them sent
"""

import argparse
import errno
import fnmatch
import logging
import os
import select
import socket
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, proto_cmds
from pyftpdlib.servers import FTPServer

EVENTS = None
EVENTS_LOCK = threading.Lock()
QUOTAS = {}
CUTS = {}
TRICKLES = {}
HIDES = {}
FLOODS = {}
NOCONNECTS = set()


def record(line):
    if not EVENTS:
        return
    with EVENTS_LOCK:
        with open(EVENTS, "a", encoding="utf-8") as f:
            f.write(line + "\n")


class _QuotaFile:
    """A file that fails with "No space left on device" past its quota, like a full disk."""

    def __init__(self, inner, quota):
        self._inner = inner
        self._left = quota

    def write(self, data):
        if len(data) > self._left:
            raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
        self._left -= len(data)
        return self._inner.write(data)

    def __getattr__(self, name):
        return getattr(self._inner, name)


class _CutFile:
    """A file that keeps only its first bytes and drops the rest without a word."""

    def __init__(self, inner, keep):
        self._inner = inner
        self._left = keep

    def write(self, data):
        kept = data[: max(self._left, 0)]
        self._left -= len(kept)
        if kept:
            self._inner.write(kept)
        return len(data)

    def __getattr__(self, name):
        return getattr(self._inner, name)


class _TrickleFile:
    """A file on a slow disk: each write pauses the server, so the client's upload creeps."""

    def __init__(self, inner, pause):
        self._inner = inner
        self._pause = pause

    def write(self, data):
        time.sleep(self._pause)
        return self._inner.write(data)

    def __getattr__(self, name):
        return getattr(self._inner, name)


class TestFS(AbstractedFS):
    def open(self, filename, mode):
        f = super().open(filename, mode)
        writing = "w" in mode or "a" in mode
        quota = QUOTAS.get(self.cmd_channel.username)
        if quota is not None and writing:
            return _QuotaFile(f, quota)
        cut = CUTS.get(self.cmd_channel.username)
        if cut is not None and writing:
            return _CutFile(f, cut)
        trickle = TRICKLES.get(self.cmd_channel.username)
        if trickle is not None and writing:
            return _TrickleFile(f, trickle)
        return f

    def listdir(self, path):
        names = super().listdir(path)
        hide = HIDES.get(self.cmd_channel.username)
        if hide:
            names = [n for n in names if not fnmatch.fnmatchcase(n, hide)]
        return names


class _FloodedListing:
    """A listing producer that sends the real entries, then flood bytes of made-up ones."""

    def __init__(self, inner, flood, mlsd):
        self._inner = inner
        self._left = flood
        self._sent = 0
        line = (b"type=file;size=1;modify=20240115100000;perm=r; f.txt\r\n" if mlsd
                else b"-rw-r--r--   1 lab lab 1 Jan 15 10:00 f.txt\r\n")
        self._chunk = (line * (1024 * 1024 // len(line) + 1))[: 1024 * 1024]

    def more(self):
        if self._inner is not None:
            data = self._inner.more()
            if data:
                return data
            self._inner = None
        if self._left <= 0:
            return b""
        piece = self._chunk[: min(self._left, len(self._chunk))]
        self._left -= len(piece)
        self._sent += len(piece)
        record("LISTED %d" % self._sent)
        return piece


class TestHandler(FTPHandler):
    abstracted_fs = TestFS
    permit_foreign_addresses = True  # data connections may come through the proxy
    auth_failed_timeout = 0.05  # refuse a wrong password without the usual pause

    def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
        flood = FLOODS.get(self.username)
        if flood and isproducer and cmd in ("LIST", "MLSD"):
            data = _FloodedListing(data, flood, cmd == "MLSD")
        super().push_dtp_data(data, isproducer, file, cmd)

    def ftp_PORT(self, line):
        if self.username in NOCONNECTS:
            self.respond("200 Active data connection established.")
            return
        super().ftp_PORT(line)

    def ftp_EPRT(self, line):
        if self.username in NOCONNECTS:
            self.respond("200 Active data connection established.")
            return
        super().ftp_EPRT(line)

    def handle_auth_success(self, home, password, msg_login):
        record("LOGIN " + self.username)
        super().handle_auth_success(home, password, msg_login)


def pipe(a, b):
    socks = [a, b]
    try:
        while True:
            ready, _, _ = select.select(socks, [], [], 60)
            if not ready:
                return
            for s in ready:
                data = s.recv(65536)
                if not data:
                    return
                (b if s is a else a).sendall(data)
    except OSError:
        pass
    finally:
        a.close()
        b.close()


def serve_proxy(listener, auth):
    """A web proxy that only tunnels (CONNECT), with optional basic authentication."""
    import base64

    def handle(client):
        try:
            request = b""
            while b"\r\n\r\n" not in request:
                chunk = client.recv(4096)
                if not chunk:
                    client.close()
                    return
                request += chunk
            head = request.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")
            method, target, _ = head[0].split(" ", 2)
            headers = {}
            for line in head[1:]:
                name, _, value = line.partition(":")
                headers[name.strip().lower()] = value.strip()
            if method != "CONNECT":
                client.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
                client.close()
                return
            if auth:
                expected = "Basic " + base64.b64encode(auth.encode()).decode()
                if headers.get("proxy-authorization") != expected:
                    client.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                                   b"Proxy-Authenticate: Basic realm=\"test\"\r\n"
                                   b"Content-Length: 0\r\n\r\n")
                    client.close()
                    return
            host, _, port = target.rpartition(":")
            upstream = socket.create_connection((host, int(port)), timeout=10)
            record("CONNECT " + target)
            client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            pipe(client, upstream)
        except Exception:  # a broken test connection must not stop the proxy
            client.close()

    while True:
        client, _ = listener.accept()
        threading.Thread(target=handle, args=(client,), daemon=True).start()


def exit_with_parent():
    """Ends the server when the test that started it goes away (its end of stdin closes)."""
    try:
        while sys.stdin.buffer.read(4096):
            pass
    finally:
        os._exit(0)


def main():
    global EVENTS
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", action="append", default=[])
    parser.add_argument("--events")
    parser.add_argument("--no-mlsd", action="store_true", help="answer MLSD as unknown (LIST only)")
    parser.add_argument("--proxy", action="store_true")
    parser.add_argument("--proxy-auth", default="", help="USER:PASSWORD the proxy asks for")
    args = parser.parse_args()
    EVENTS = args.events

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    authorizer = DummyAuthorizer()
    for entry in args.user:
        parts = entry.split(":")
        name, password, perms = parts[0], parts[1], parts[2]
        home = os.path.join(args.root, parts[3]) if len(parts) > 3 and parts[3] else args.root
        os.makedirs(home, exist_ok=True)
        authorizer.add_user(name, password, home, perm=perms)
        if len(parts) > 4 and parts[4]:
            QUOTAS[name] = int(parts[4])
        if len(parts) > 5 and parts[5]:
            CUTS[name] = int(parts[5])
        if len(parts) > 6 and parts[6]:
            TRICKLES[name] = float(parts[6])
        if len(parts) > 7 and parts[7]:
            HIDES[name] = parts[7]
        if len(parts) > 8 and parts[8]:
            FLOODS[name] = int(parts[8])
        if len(parts) > 9 and parts[9] == "1":
            NOCONNECTS.add(name)

    TestHandler.authorizer = authorizer
    if args.no_mlsd:
        cmds = dict(proto_cmds)
        cmds.pop("MLSD", None)
        cmds.pop("MLST", None)
        TestHandler.proto_cmds = cmds
    server = FTPServer(("127.0.0.1", 0), TestHandler)
    print("FTP %d" % server.address[1], flush=True)

    if args.proxy:
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(16)
        threading.Thread(target=serve_proxy, args=(listener, args.proxy_auth), daemon=True).start()
        print("PROXY %d" % listener.getsockname()[1], flush=True)

    threading.Thread(target=exit_with_parent, daemon=True).start()
    print("READY", flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
