#!/usr/bin/python3
"""Records what a real FTP server sends, as seeds for the FTP fuzz targets:
HOST PORT USER PASSWORD FOLDER OUTDIR NAME.

Writes OUTDIR/ftp_reply/NAME-session (every control-connection byte of a
login, FEAT, SYST, SIZE, PASV, CWD, MLSD and LIST) and the listings as
OUTDIR/ftp_listing/NAME-mlsd and NAME-list (first byte: the form, 0 MLSD,
1 LIST)."""
import os
import re
import socket
import sys


def main():
    host, port, user, password, folder, outdir, name = sys.argv[1:8]
    control = socket.create_connection((host, int(port)), timeout=10)
    received = bytearray()

    def reply():
        # Reads up to the end of one reply (a line "NNN " after any "NNN-").
        data = bytearray()
        while True:
            chunk = control.recv(65536)
            if not chunk:
                break
            data += chunk
            lines = data.split(b"\r\n")
            complete = [l for l in lines[:-1]]
            if complete:
                first = complete[0]
                if len(first) >= 4 and first[3:4] == b"-":
                    if any(l[:4] == first[:3] + b" " for l in complete[1:]):
                        break
                else:
                    break
        received.extend(data)
        return bytes(data)

    def command(line):
        control.sendall(line.encode("latin-1") + b"\r\n")
        return reply()

    def fetch(line):
        pasv = command("PASV")
        numbers = [int(n) for n in re.search(rb"\((\d+,\d+,\d+,\d+,\d+,\d+)\)", pasv).group(1).split(b",")]
        data = socket.create_connection((host, numbers[4] * 256 + numbers[5]), timeout=10)
        first = command(line)
        if not first.startswith(b"1"):
            data.close()
            return b""
        listing = bytearray()
        while True:
            chunk = data.recv(65536)
            if not chunk:
                break
            listing += chunk
        data.close()
        if first.startswith(b"1"):
            reply()
        return bytes(listing)

    reply()
    for line in ["HOST " + host, "USER " + user, "PASS " + password, "FEAT", "SYST", "TYPE I",
                 "SIZE nothing-here", "CWD " + folder, "OPTS UTF8 ON"]:
        command(line)
    mlsd = fetch("MLSD")
    command("TYPE A")
    listing = fetch("LIST")
    command("TYPE I")
    command("QUIT")
    control.close()
    with open(os.path.join(outdir, "ftp_reply", name + "-session"), "wb") as f:
        f.write(bytes([7]) + received)
    with open(os.path.join(outdir, "ftp_listing", name + "-mlsd"), "wb") as f:
        f.write(bytes([0]) + mlsd)
    with open(os.path.join(outdir, "ftp_listing", name + "-list"), "wb") as f:
        f.write(bytes([1]) + listing)


if __name__ == "__main__":
    main()
