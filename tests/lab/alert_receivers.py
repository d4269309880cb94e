#!/usr/bin/python3
"""The alerts' receivers for the notify tests: an SMTP server (aiosmtpd) and a webhook's HTTP
receiver on loopback ports of their own, each message kept as a file in DIR. While DIR/refuse-smtp
exists the SMTP server refuses every message with a 451; a POST to /refuse is answered 503.
The ports are written to DIR/ports ("SMTP HTTP") once both listen."""

import asyncio
import json
import os
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from aiosmtpd.smtp import SMTP

out = sys.argv[1]
lock = threading.Lock()
count = [0]


def keep(prefix, data):
    with lock:
        count[0] += 1
        name = os.path.join(out, "%s-%05d" % (prefix, count[0]))
    with open(name + ".tmp", "wb") as f:
        f.write(data)
    os.rename(name + ".tmp", name)


class Mail:
    async def handle_DATA(self, server, session, envelope):
        if os.path.exists(os.path.join(out, "refuse-smtp")):
            return "451 4.3.0 Mailbox busy, try again later (vez test)"
        head = "X-Envelope-To: %s\r\n" % ",".join(envelope.rcpt_tos)
        keep("mail", head.encode() + envelope.original_content)
        return "250 2.0.0 Kept"


class Hook(BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/refuse":
            self.send_response(503)
            self.end_headers()
            self.wfile.write(b"receiver down for maintenance")
            return
        keep("hook", json.dumps({"path": self.path,
                                 "key": self.headers.get("Idempotency-Key", ""),
                                 "type": self.headers.get("Content-Type", ""),
                                 "body": body.decode("utf-8")}).encode())
        self.send_response(200)
        self.end_headers()

    def log_message(self, *args):
        pass


async def main():
    loop = asyncio.get_running_loop()
    smtp = await loop.create_server(lambda: SMTP(Mail(), hostname="receiver.test"),
                                    "127.0.0.1", 0)
    http = ThreadingHTTPServer(("127.0.0.1", 0), Hook)
    threading.Thread(target=http.serve_forever, daemon=True).start()
    ports = "%d %d\n" % (smtp.sockets[0].getsockname()[1], http.server_address[1])
    with open(os.path.join(out, "ports.tmp"), "w") as f:
        f.write(ports)
    os.rename(os.path.join(out, "ports.tmp"), os.path.join(out, "ports"))
    await asyncio.Event().wait()


asyncio.run(main())
