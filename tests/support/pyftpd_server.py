#!/usr/bin/python3
"""A pyftpdlib server on 127.0.0.1 for the tests and the demo: ROOT USER PASSWORD [PORT].

Binds PORT (a free one when it is missing or 0), prints it on the first line
of standard output, then serves until it is killed. Passive ports are taken
from the system."""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password = sys.argv[1:4]
    port = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "korekta test server ready"
    handler.use_sendfile = False
    server = FTPServer(("127.0.0.1", port), handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
