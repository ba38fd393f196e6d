#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Link validation beside linkchecker on the same loopback links.

A server on 127.0.0.1 answers every request after 50 ms: a quarter of the links answer 200, a
quarter 301 to a page that answers 200, a quarter 404, and a quarter refuse HEAD with 405 (but
answer GET). The links go into a session file (for `questrel-cli validate`) and into an HTML page
(for `linkchecker`); both check them with the same number of connections. Prints the time of each,
and where their good/bad verdicts differ.

    bench/validate_links.py [BUILD_DIR] [LINKS] [CONNECTIONS] [HOSTS]
"""
import csv
import http.server
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
LINKS = int(sys.argv[2]) if len(sys.argv) > 2 else 500
CONNECTIONS = int(sys.argv[3]) if len(sys.argv) > 3 else 10
# Both checkers hold back on any one host; the links are spread over this many loopback
# addresses (127.0.0.2 and on), each with its own server.
HOSTS = int(sys.argv[4]) if len(sys.argv) > 4 else 50
DELAY = 0.05
KINDS = ["ok", "moved", "gone", "nohead"]


class QuietServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a checker that drops a connection early is no error here


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self, with_body):
        time.sleep(DELAY)
        kind = self.path.strip("/").split("/")[0]
        body = b"<html><body>page</body></html>"
        if kind == "moved":
            self.send_response(301)
            self.send_header("Location", self.path.replace("/moved/", "/ok/"))
            body = b""
        elif kind == "gone" or kind not in KINDS:
            self.send_response(404)
        elif kind == "nohead" and not with_body:
            self.send_response(405)
            self.send_header("Allow", "GET")
            body = b""
        else:
            self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if with_body:
            self.wfile.write(body)

    def do_HEAD(self):
        self.answer(False)

    def do_GET(self):
        self.answer(True)

    def log_message(self, *args):
        pass


def i32(v):
    return struct.pack("<i", v)


def text(s):
    b = s.encode()
    return i32(len(b)) + b


def session_bytes(links):
    folder = (text("bench links") + text("Web") + text("Standard") + text("") + text(" ") * 3 +
              struct.pack("<d", 46000) + i32(0) * 4 + b"\0" * 3)
    out = i32(1) + i32(len(links)) + folder
    for n, link in enumerate(links):
        out += i32(0) + (text("link %d" % n) + text(link) + text("") + text("") + text(" ") * 3 +
                         b"\0\0" + i32(0) * 3 + struct.pack("<d", 46000) + i32(0) + i32(3) + i32(0) +
                         b"\0" * 3)
    return out


def main():
    servers = []
    for h in range(HOSTS):
        server = QuietServer(("127.0.0.%d" % (2 + h), 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        servers.append(server)
    bases = ["http://127.0.0.%d:%d" % (2 + h, s.server_address[1]) for h, s in enumerate(servers)]
    links = ["%s/%s/%d" % (bases[n % HOSTS], KINDS[n % 4], n) for n in range(LINKS)]
    expected = {link: ("bad" if "/gone/" in link else "good") for link in links}
    work = tempfile.mkdtemp()
    # linkchecker run by root reads the page as nobody.
    os.chmod(work, 0o755)
    try:
        session = os.path.join(work, "links.vns")
        with open(session, "wb") as f:
            f.write(session_bytes(links))
        page = os.path.join(work, "links.html")
        with open(page, "w") as f:
            f.write("<html><body>\n" + "".join('<a href="%s">%d</a>\n' % (l, n) for n, l in enumerate(links)) +
                    "</body></html>\n")

        start = time.monotonic()
        out = subprocess.run([os.path.join(BUILD, "questrel-cli"), "validate", session, "--json",
                              "--connects", str(CONNECTIONS), "--timeout", "15"],
                             capture_output=True, text=True, check=True).stdout
        questrel_s = time.monotonic() - start
        questrel = {c["link"]: ("good" if c["status"] == "good" else "bad") for c in json.loads(out)["links"]}

        start = time.monotonic()
        out = subprocess.run(["linkchecker", "--no-status", "--no-warnings", "-t", str(CONNECTIONS), "-r", "1",
                              "--check-extern", "-o", "csv", "file://" + page],
                             capture_output=True, text=True).stdout
        linkchecker_s = time.monotonic() - start
        rows = csv.DictReader(io.StringIO("\n".join(l for l in out.splitlines() if not l.startswith("#"))),
                              delimiter=";")
        checker = {}
        for row in rows:
            url = row.get("urlname", "")
            if url.startswith("http://127.0.0."):
                checker[url] = "good" if row.get("valid", "").lower() == "true" else "bad"
        # linkchecker lists only the links it found invalid once warnings are off; the rest passed.
        checker = {l: checker.get(l, "good") for l in links}
    finally:
        shutil.rmtree(work)
        for server in servers:
            server.shutdown()

    load = open("/proc/loadavg").read().split()[:3]
    print("%d loopback links on %d hosts, answers after %d ms, %d connections; load average %s" %
          (LINKS, HOSTS, DELAY * 1000, CONNECTIONS, " ".join(load)))
    print("questrel-cli validate %8.2f s   linkchecker %8.2f s   %.1fx faster (goal >= 10)" %
          (questrel_s, linkchecker_s, linkchecker_s / questrel_s))
    for name, verdicts in (("questrel-cli", questrel), ("linkchecker", checker)):
        wrong = [l for l in links if verdicts.get(l) != expected[l]]
        print("%-13s verdicts as expected for %d of %d%s" %
              (name, LINKS - len(wrong), LINKS, "" if not wrong else "; e.g. " + ", ".join(wrong[:4])))
    differ = [l for l in links if questrel.get(l) != checker.get(l)]
    print("verdicts differ for %d links%s" % (len(differ), "" if not differ else ": " + ", ".join(differ[:4])))


if __name__ == "__main__":
    main()
