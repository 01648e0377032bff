"""The embedded loading page on the asset scheme, and the window icon.

A window sent to the asset scheme shows the loading page (the name and "جاري الفتح…", centred,
white on #0E1F2A) and then replaces it with the product site's root; the main window's X icon
property holds the 32 × 32 image of the application icon."""

import socket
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


class HeldRelay:
    """Listens on 127.0.0.2:443 and holds every connection until release(); then relays it to
    the test site on 127.0.0.1:443. While held, a navigation to the site stays pending, so the
    page that started it stays on screen."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.2", 443))
        self.listener.listen(16)
        self.released = threading.Event()
        self.accepted = threading.Event()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.accepted.set()
            threading.Thread(target=self._relay, args=(client,), daemon=True).start()

    def _relay(self, client):
        self.released.wait()
        upstream = socket.create_connection(("127.0.0.1", 443))
        for source, target in ((client, upstream), (upstream, client)):
            threading.Thread(target=self._pipe, args=(source, target), daemon=True).start()

    @staticmethod
    def _pipe(source, target):
        try:
            while data := source.recv(65536):
                target.sendall(data)
        except OSError:
            pass
        finally:
            for end in (source, target):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def release(self):
        self.released.set()

    def close(self):
        self.released.set()
        self.listener.close()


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

    def test_shows_the_loading_page_then_replaces_it_with_the_start_url(self):
        relay = HeldRelay()
        self.addCleanup(relay.close)
        self.send_site_through("127.0.0.2")
        mark = e2e.site.reports.mark()
        shell = self.start_shell(env={"PENNON_URL": ASSET_ROOT})
        window = shell.wait_for_window("^Quillary$")
        # The page's script has asked for the site; the relay holds that request.
        self.assertTrue(relay.accepted.wait(e2e.DEFAULT_TIMEOUT))

        def painted():
            raw, width, height = window_pixels(window)
            return (raw, width, height) if tuple(raw[:3]) == BACKGROUND else None

        raw, width, height = e2e.wait_until(painted, what="the loading page to be painted")
        white = [(index // 3 % width, index // 3 // width) for index in range(0, len(raw), 3)
                 if min(raw[index:index + 3]) >= 0xE0]
        self.assertTrue(white, "no white text on the page")
        left = min(x for x, _ in white)
        right = max(x for x, _ in white)
        top = min(y for _, y in white)
        # Centred: as much room on the left of the text as on its right.
        self.assertLess(abs(left - (width - 1 - right)), 12, (left, right, width))
        self.assertGreater(top, 40)  # below the page's 60 px padding, less the heading's leading
        # Two lines of text (the name, then the Arabic word): two bands of rows with white.
        rows = sorted({y for _, y in white})
        bands = 1 + sum(1 for a, b in zip(rows, rows[1:]) if b - a > 4)
        self.assertEqual(bands, 2)
        for corner in (0, (width - 1) * 3, (height - 1) * width * 3, len(raw) - 3):
            self.assertEqual(tuple(raw[corner:corner + 3]), BACKGROUND)

        relay.release()
        report = e2e.site.wait_for_report(lambda body: body.get("page") == "start", since=mark)
        self.assertEqual(report["body"]["url"], e2e.START_URL)
        # location.replace: the loading page's entry was replaced, not added to.
        self.assertEqual(report["body"]["history"], 1)
        self.assertTrue(shell.running())

    def test_every_path_of_the_asset_scheme_leads_to_the_start_url(self):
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
