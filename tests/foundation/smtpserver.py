#!/usr/bin/python3
"""A loopback SMTP server for the mail tests (Debian's aiosmtpd).

Listens on a free port of 127.0.0.1 and prints "SMTP <port>" and "READY". Every accepted message is
written to the mail folder as <n>.eml, headed by "X-Envelope-From:" and one "X-Envelope-To:" line
per recipient. Options: --starttls CERT KEY (offers STARTTLS), --tls CERT KEY (the connection starts
encrypted), --auth USER:PASSWORD (log-in accepted only with these), --refuse (every message is
refused with 554).
"""
import argparse
import asyncio
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Handler:
    def __init__(self, folder, refuse):
        self.folder = folder
        self.refuse = refuse
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        if self.refuse:
            # A lone CR in the reply: the client's log must not take it as a line break of its own.
            return "554 Message refused\rby policy"
        self.count += 1
        head = "X-Envelope-From: %s\r\n" % envelope.mail_from
        for rcpt in envelope.rcpt_tos:
            head += "X-Envelope-To: %s\r\n" % rcpt
        path = os.path.join(self.folder, "%d.eml" % self.count)
        with open(path + ".part", "wb") as f:
            f.write(head.encode() + envelope.original_content)
        os.rename(path + ".part", path)
        return "250 Message accepted for delivery"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--starttls", nargs=2)
    parser.add_argument("--tls", nargs=2)
    parser.add_argument("--auth")
    parser.add_argument("--refuse", action="store_true")
    args = parser.parse_args()

    handler = Handler(args.folder, args.refuse)
    user, password = (args.auth.split(":", 1) if args.auth else (None, None))

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and user is not None
              and auth_data.login.decode() == user and auth_data.password.decode() == password)
        return AuthResult(success=ok, handled=False)

    def context(pair):
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(pair[0], pair[1])
        return ctx

    starttls = context(args.starttls) if args.starttls else None
    implicit = context(args.tls) if args.tls else None

    def factory():
        kwargs = dict(authenticator=authenticator, auth_required=False,
                      auth_require_tls=not implicit and bool(starttls))
        if starttls:
            kwargs["tls_context"] = starttls
        return SMTP(handler, hostname="localhost", **kwargs)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(
        loop.create_server(factory, host="127.0.0.1", port=0, ssl=implicit))
    port = server.sockets[0].getsockname()[1]
    sys.stdout.write("SMTP %d\nREADY\n" % port)
    sys.stdout.flush()
    try:
        loop.run_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
