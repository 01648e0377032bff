"""The end-to-end test site.

Serves the same files on
  https://<any site host>/        (127.0.0.1:443)
  https://<any site host>:8443/   (127.0.0.1:8443)
  http://<any site host>/         (127.0.0.1:80)
  http://127.0.0.1:8080/          (the loopback page server)
from a per-run overlay folder first (pages that tests write while they run), then the static
site folder. Every request is logged as one JSON line; POST /report appends the page's report as
one JSON line to the reports file (the tests' observation channel). Two paths answer by their
query instead of a file:
  /redirect?to=URL            302 to URL
  /attachment?name=NAME       a few bytes of application/octet-stream, as attachment NAME
  /never                      no answer ever: the request is held open
  /held?until=PATH            held open until the overlay holds PATH, then an empty 204
A file of the overlay may have a sidecar "<file>.http" holding JSON {"headers": {...}}: those
headers are added to the file's answer.
"""

import argparse
import http.server
import json
import os
import ssl
import threading
import time
import urllib.parse

HTTPS_PORTS = (443, 8443)
HTTP_PORTS = (80, 8080)

write_lock = threading.Lock()


def append_line(path, record):
    line = json.dumps(record, ensure_ascii=False) + "\n"
    with write_lock:
        with open(path, "a", encoding="utf-8") as out:
            out.write(line)


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    options = None  # set by main()
    scheme = "http"

    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".html": "text/html; charset=utf-8",
        ".js": "text/javascript; charset=utf-8",
        ".json": "application/json",
        ".txt": "text/plain; charset=utf-8",
    }

    def log_message(self, format, *args):
        pass

    def describe(self):
        return {
            "time": time.time(),
            "method": self.command,
            "scheme": self.scheme,
            "port": self.server.server_address[1],
            "host": self.headers.get("Host", ""),
            "path": self.path,
            "origin": self.headers.get("Origin"),
            "referer": self.headers.get("Referer"),
            "user_agent": self.headers.get("User-Agent", ""),
        }

    @staticmethod
    def path_parts(path):
        """The folders and file name that a request path names, never above the site's root."""
        relative = urllib.parse.unquote(urllib.parse.urlsplit(path).path).lstrip("/")
        return [p for p in relative.split("/") if p not in ("", ".", "..")]

    def translate_path(self, path):
        parts = self.path_parts(path)
        for root in (self.options.overlay, self.options.root):
            candidate = os.path.join(root, *parts)
            if os.path.isfile(candidate) or os.path.isfile(os.path.join(candidate, "index.html")):
                return candidate
        return os.path.join(self.options.root, *parts)

    def overlay_holds(self, path):
        return os.path.isfile(os.path.join(self.options.overlay, *self.path_parts(path)))

    def sidecar_headers(self):
        """The extra headers that the overlay sets for the requested file, if any."""
        path = os.path.join(self.options.overlay, *self.path_parts(self.path))
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        try:
            with open(path + ".http", encoding="utf-8") as meta:
                return json.load(meta).get("headers", {})
        except (OSError, ValueError, AttributeError):
            return {}

    def end_headers(self):
        for name, value in getattr(self, "extra_headers", {}).items():
            self.send_header(name, value)
        self.send_header("Cache-Control", "no-store")
        self.send_header("Access-Control-Allow-Origin", "*")
        super().end_headers()

    def do_GET(self):
        append_line(self.options.requests, self.describe())
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path == "/redirect" and "to" in query:
            self.answer(302, b"", [("Location", query["to"][0])])
        elif url.path == "/attachment" and "name" in query:
            self.answer(200, b"attachment of the test site\n",
                        [("Content-Type", "application/octet-stream"),
                         ("Content-Disposition", f'attachment; filename="{query["name"][0]}"')])
        elif url.path == "/never":
            threading.Event().wait()
        elif url.path == "/held" and "until" in query:
            while not self.overlay_holds(query["until"][0]):
                time.sleep(0.02)
            self.answer(204, b"", [])
        else:
            self.extra_headers = self.sidecar_headers()
            super().do_GET()

    def answer(self, status, body, headers):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_HEAD(self):
        append_line(self.options.requests, self.describe())
        super().do_HEAD()

    def do_OPTIONS(self):
        append_line(self.options.requests, self.describe())
        self.send_response(204)
        self.send_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS")
        self.send_header("Access-Control-Allow-Headers", "*")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_POST(self):
        record = self.describe()
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace")
        append_line(self.options.requests, record)
        if urllib.parse.urlsplit(self.path).path != "/report":
            self.send_error(404)
            return
        try:
            record["body"] = json.loads(body)
        except ValueError:
            record["body"] = body
        append_line(self.options.reports, record)
        self.send_response(204)
        self.send_header("Content-Length", "0")
        self.end_headers()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    tls = None

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the connection's own thread, so a stalled client never
        # blocks the accepting loop.
        if self.tls is not None:
            try:
                request = self.tls.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        pass


def main():
    parser = argparse.ArgumentParser()
    for name in ("root", "overlay", "cert", "key", "reports", "requests"):
        parser.add_argument("--" + name, required=True)
    # Once every port listens, "ready" and a line end are written to this descriptor.
    parser.add_argument("--ready-fd", type=int, required=True)
    options = parser.parse_args()
    SiteHandler.options = options
    for path in (options.reports, options.requests):
        open(path, "a").close()

    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(options.cert, options.key)

    servers = []
    for port in HTTPS_PORTS + HTTP_PORTS:
        handler = type("Handler", (SiteHandler,), {"scheme": "https" if port in HTTPS_PORTS else "http"})
        server = Server(("127.0.0.1", port), handler)
        if port in HTTPS_PORTS:
            server.tls = tls
        servers.append(server)
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    with os.fdopen(options.ready_fd, "w") as ready:
        ready.write("ready\n")
    threading.Event().wait()


if __name__ == "__main__":
    main()
