#!/usr/bin/python3
"""A pyftpdlib server on 127.0.0.1 for the tests and the demo: ROOT USER PASSWORD [PORT].

Binds PORT (a free one when it is missing or 0), prints it on the first line
of standard output, then serves until it is killed. Passive ports are taken
from the system.

KOREKTA_FTP_FAULT="KIND:NAME" makes the server misbehave for the file NAME:
"lie" answers SIZE with 1000 bytes more than the file has, "short" sends half
of the file and then reports success, "drop" sends half of it and then closes
the control connection without a final answer, "slow" waits 3 seconds before
it answers RETR."""
import logging
import os
import sys
import tempfile
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


FAULT, _, FAULT_NAME = os.environ.get("KOREKTA_FTP_FAULT", "").partition(":")


def faulty(path):
    return FAULT_NAME != "" and os.path.basename(path) == FAULT_NAME


class FaultyHandler(FTPHandler):
    dropping = False

    def ftp_SIZE(self, path):
        if FAULT == "lie" and faulty(path):
            self.respond("213 %d" % (os.path.getsize(path) + 1000))
            return
        return FTPHandler.ftp_SIZE(self, path)

    def ftp_RETR(self, file):
        if FAULT == "slow" and faulty(file):
            time.sleep(3)
        if FAULT in ("short", "drop") and faulty(file):
            with open(file, "rb") as f:
                data = f.read()
            half = tempfile.NamedTemporaryFile(delete=False)
            half.write(data[: len(data) // 2])
            half.close()
            self.dropping = FAULT == "drop"
            return FTPHandler.ftp_RETR(self, half.name)
        return FTPHandler.ftp_RETR(self, file)

    def respond(self, resp, logfun=logging.info):
        if self.dropping and resp.startswith("226"):
            self.dropping = False
            self.close()
            return
        return FTPHandler.respond(self, resp, logfun)


def main():
    root, user, password = sys.argv[1:4]
    port = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FaultyHandler
    handler.authorizer = authorizer
    handler.banner = "korekta test server ready"
    handler.use_sendfile = False
    server = FTPServer(("127.0.0.1", port), handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
