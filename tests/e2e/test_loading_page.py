"""The embedded loading page on the asset scheme, and the window icon.

A window sent to the asset scheme shows the loading page (the name and "جاري الفتح…", centred,
white on #0E1F2A) and then replaces it with the product site's root; the main window's X icon
property holds the 32 × 32 image of the application icon."""

import http.server
import ssl
import struct
import subprocess
import threading
from pathlib import Path

import pennon_e2e as e2e

ASSET_ROOT = "pennon://localhost/"
BACKGROUND = (0x0E, 0x1F, 0x2A)
ICON_FILE = Path(__file__).resolve().parents[2] / "icons" / "icon.ico"
HOSTS_FILE = e2e.RUN_DIR / "hosts"


def start_page_reporting_history():
    """Replaces the site's root with a page that reports its URL and history.length."""
    e2e.site.page(
        "/index.html",
        "<h1>start</h1><script>e2e.report({page: 'start', url: location.href, "
        "history: history.length});</script>",
    )


class NoContentSite:
    """An https server on 127.0.0.2:443 (with the test site's certificate) that answers every
    request with 204 No Content. A navigation answered so is dropped and the window keeps the
    page that started it."""

    def __init__(self):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(204)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        self.requests = 0
        outer = self

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def finish_request(self, request, client_address):
                outer.requests += 1
                super().finish_request(request, client_address)

        self.server = Server(("127.0.0.2", 443), Handler)
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(e2e.RUN_DIR / "pki" / "server.crt", e2e.RUN_DIR / "pki" / "server.key")
        self.server.socket = tls.wrap_socket(self.server.socket, server_side=True)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def ink_clusters(points, top, bottom):
    """Columns of ink within rows top..bottom, grouped where they touch: [(left, right, height)]."""
    columns = {}
    for x_pos, y_pos in points:
        if top <= y_pos <= bottom:
            columns.setdefault(x_pos, []).append(y_pos)
    clusters = []
    for x_pos in sorted(columns):
        if clusters and x_pos - clusters[-1][1] <= 1:
            clusters[-1][1] = x_pos
            clusters[-1][2].extend(columns[x_pos])
        else:
            clusters.append([x_pos, x_pos, list(columns[x_pos])])
    return [(left, right, max(ys) - min(ys) + 1) for left, right, ys in clusters]


def window_pixels(window):
    """The window's screenshot (kept as an artifact) and its RGB bytes with width and height."""
    geometry = e2e.x.info(window)
    path = e2e.screenshot("loading-page", window)
    raw = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], capture_output=True,
                         check=True, timeout=30).stdout
    return raw, geometry["width"], geometry["height"]


def ico_image_argb(path, size):
    """The size × size 32-bit bitmap entry of an ICO file as ARGB cardinals, rows top down."""
    data = path.read_bytes()
    _, _, count = struct.unpack_from("<HHH", data, 0)
    for index in range(count):
        width, height, _, _, _, bits, length, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * index)
        if (width or 256) != size or (height or 256) != size:
            continue
        header_size = struct.unpack_from("<I", data, offset)[0]
        assert bits == 32 and data[offset:offset + 4] != b"\x89PNG"
        pixels = offset + header_size
        cardinals = []
        for row in range(size - 1, -1, -1):
            for column in range(size):
                b, g, r, a = data[pixels + (row * size + column) * 4:][:4]
                cardinals.append(a << 24 | r << 16 | g << 8 | b)
        return cardinals
    raise AssertionError(f"no {size}x{size} entry in {path}")


class LoadingPage(e2e.ShellTestCase):
    def setUp(self):
        start_page_reporting_history()
        self.hosts = HOSTS_FILE.read_text()

    def tearDown(self):
        with open(HOSTS_FILE, "r+") as hosts:  # in place: /etc/hosts is bound to this file
            hosts.seek(0)
            hosts.truncate()
            hosts.write(self.hosts)

    def send_site_through(self, address):
        www = f"www.{e2e.DOMAIN}"
        lines = [line.replace(f" {www}", "") for line in self.hosts.splitlines()]
        lines.append(f"{address} {www}")
        with open(HOSTS_FILE, "r+") as hosts:
            hosts.seek(0)
            hosts.truncate()
            hosts.write("\n".join(lines) + "\n")

    def test_shows_the_name_and_the_arabic_word_centred_right_to_left(self):
        # The site's root answers without content, so the window stays on the loading page.
        site = NoContentSite()
        self.addCleanup(site.close)
        self.send_site_through("127.0.0.2")
        shell = self.start_shell(env={"PENNON_URL": ASSET_ROOT})
        window = shell.wait_for_window("^Quillary$")
        e2e.wait_until(lambda: site.requests, what="the page to ask for the start URL")

        def painted():
            raw, width, height = window_pixels(window)
            return (raw, width, height) if tuple(raw[:3]) == BACKGROUND else None

        raw, width, height = e2e.wait_until(painted, what="the loading page to be painted")
        for corner in (0, (width - 1) * 3, (height - 1) * width * 3, len(raw) - 3):
            self.assertEqual(tuple(raw[corner:corner + 3]), BACKGROUND)
        ink = [(index // 3 % width, index // 3 // width) for index in range(0, len(raw), 3)
               if max(raw[index:index + 3]) >= 0x80]
        self.assertTrue(ink, "no text on the page")
        brightest = max((tuple(raw[(y * width + x) * 3:][:3]) for x, y in ink), key=min)
        self.assertGreaterEqual(min(brightest), 0xF0, f"the text is not white: {brightest}")
        # Two lines: the name, then the Arabic word.
        rows = sorted({y for _, y in ink})
        breaks = [index for index in range(1, len(rows)) if rows[index] - rows[index - 1] > 4]
        self.assertEqual(len(breaks), 1, "expected two lines of text")
        lines = [(rows[0], rows[breaks[0] - 1]), (rows[breaks[0]], rows[-1])]
        self.assertGreater(lines[0][0], 40)  # below the page's padding
        for top, bottom in lines:
            clusters = ink_clusters(ink, top, bottom)
            left, right = clusters[0][0], clusters[-1][1]
            # Centred: as much room on the left of the line as on its right.
            self.assertLess(abs(left - (width - 1 - right)), 12, (top, left, right, width))
        # Right to left: the ellipsis that ends the Arabic word stands at the line's left end
        # (its dots are a few pixels high), the word's first letter at its right end.
        clusters = ink_clusters(ink, *lines[1])
        self.assertLessEqual(clusters[0][2], 4, clusters)
        self.assertGreater(clusters[-1][2], 8, clusters)

    def test_every_path_replaces_itself_with_the_start_url(self):
        for path in ("", "index.html", "orders", "orders/42/edit/"):
            with self.subTest(path=path):
                mark = e2e.site.reports.mark()
                shell = self.start_shell(env={"PENNON_URL": ASSET_ROOT + path})
                report = e2e.site.wait_for_report(lambda body: body.get("page") == "start",
                                                  since=mark)
                self.assertEqual(report["body"]["url"], e2e.START_URL)
                self.assertEqual(report["body"]["history"], 1)
                shell.stop()

    def test_a_site_page_that_navigates_to_the_asset_scheme_comes_back_by_replacement(self):
        e2e.site.page("/away.html",
                      "<script>e2e.report({page: 'away', history: history.length});"
                      f"setTimeout(() => {{ location.href = '{ASSET_ROOT}somewhere'; }}, 200);"
                      "</script>")
        mark = e2e.site.reports.mark()
        self.start_shell(env={"PENNON_URL": e2e.site.url("/away.html")})
        away = e2e.site.wait_for_report(lambda body: body.get("page") == "away", since=mark)
        report = e2e.site.wait_for_report(lambda body: body.get("page") == "start", since=mark)
        self.assertEqual(report["body"]["url"], e2e.START_URL)
        # One entry for the asset page, which the start page then replaced.
        self.assertEqual(report["body"]["history"], away["body"]["history"] + 1)


class WindowIcon(e2e.ShellTestCase):
    def test_main_window_carries_the_32_pixel_application_icon(self):
        shell = self.start_shell()
        window = shell.wait_for_window("^Quillary$")
        text = e2e.wait_until(
            lambda: e2e.x.prop(window, "_NET_WM_ICON") and e2e.run(
                "xprop", "-id", str(window), "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+",
                "_NET_WM_ICON"),
            what="the window's icon property")
        values = [int(value) for value in text.split("=", 1)[1].split(",")]
        self.assertEqual(values[:2], [32, 32])
        self.assertEqual(len(values), 2 + 32 * 32)
        self.assertEqual(values[2:], ico_image_argb(ICON_FILE, 32))
