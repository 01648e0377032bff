"""Start-up and the main window on the real engine: the start URL, the user agent, the window's
title, size, minimum size and place, PENNON_URL, and a start that must fail."""

import os
import re
import signal
import time

import pennon_e2e as e2e

USER_AGENT_END = "PennonDesk-windows/" + e2e.VERSION


def startup_wm_class():
    """StartupWMClass of the desktop entry that `cmake --install` installs; ctest passes its path."""
    entry = os.environ["PENNON_E2E_DESKTOP_ENTRY"]
    with open(entry, encoding="utf-8") as lines:
        return next(line.split("=", 1)[1].strip() for line in lines
                    if line.startswith("StartupWMClass="))


def is_index_report(body):
    return isinstance(body, dict) and body.get("page") == "index"


class TestMainWindow(e2e.ShellTestCase):
    def test_start_url_title_size_and_user_agent(self):
        mark = e2e.site.reports.mark()
        shell = self.start_shell()
        report = e2e.site.wait_for_report(is_index_report, since=mark)
        self.assertEqual(report["body"]["url"], e2e.START_URL)
        self.assertEqual((report["scheme"], report["host"], report["port"]),
                         ("https", e2e.PRODUCT_HOSTS[0], 443))
        self.assertTrue(report["body"]["userAgent"].endswith(USER_AGENT_END),
                        report["body"]["userAgent"])
        self.assertEqual(len(report["body"]["userAgent"]), 125 + len(USER_AGENT_END) + 1)
        # The engine sends the same user agent with its requests.
        self.assertEqual(report["user_agent"], report["body"]["userAgent"])

        window = shell.wait_for_window()
        self.assertEqual(shell.windows(), [window], "the shell shows exactly one window")
        self.assertEqual(e2e.x.title(window), "Quillary")
        # The installed desktop entry names the window's class, so that docks match the two.
        self.assertEqual(re.findall(r'"([^"]*)"', e2e.x.prop(window, "WM_CLASS")),
                         ["pennonry", startup_wm_class()])
        geometry = e2e.x.info(window)
        self.assertEqual((geometry["width"], geometry["height"]), (1280, 820))
        self.assertEqual(e2e.x.normal_hints(window).get("minimum_size"), (900, 600))
        # Centred on the 1920x1080 screen; a bare Xvfb has no window manager, so no frame.
        self.assertEqual((geometry["x"], geometry["y"]), ((1920 - 1280) // 2, (1080 - 820) // 2))

        time.sleep(0.5)  # the report comes from the page's script; let the engine paint
        path = e2e.screenshot("main-window", window)
        self.assertGreater(path.stat().st_size, 0)
        self.assertTrue(shell.running())

    def test_pennon_url_opens_a_loopback_page_instead(self):
        e2e.site.page("/loopback.html", """<script>
            e2e.report({ page: "loopback", url: location.href, userAgent: navigator.userAgent });
        </script>""")
        url = e2e.site.loopback_url("/loopback.html")
        mark = e2e.site.requests.mark()
        self.start_shell(env={"PENNON_URL": url})
        report = e2e.site.wait_for_report(lambda body: body.get("page") == "loopback",
                                          since=mark)
        self.assertEqual(report["body"]["url"], url)
        self.assertEqual((report["host"], report["port"]), ("127.0.0.1:8080", 8080))
        self.assertTrue(report["body"]["userAgent"].endswith(USER_AGENT_END))
        pages = [(r["host"], r["path"]) for r in e2e.site.requests.since(mark) if r["method"] == "GET"]
        self.assertNotIn((e2e.PRODUCT_HOSTS[0], "/"), pages, "the start URL must not load")

    def test_pennon_url_that_is_not_unicode_counts_as_unset(self):
        mark = e2e.site.reports.mark()
        self.start_shell(env={"PENNON_URL": b"https://127.0.0.1:8080/\xff"})
        report = e2e.site.wait_for_report(is_index_report, since=mark)
        self.assertEqual(report["body"]["url"], e2e.START_URL)

    def test_pennon_url_that_is_not_an_absolute_url_ends_the_process(self):
        cases = [
            ("not a url", "relative URL without a base"),
            ("", "relative URL without a base"),
            ("/index.html", "relative URL without a base"),
            ("https://", "empty host"),
            ("http://exa mple.com/", "invalid domain character"),
            (f"https://www.{e2e.DOMAIN}:99999/", "invalid port number"),
        ]
        for value, error in cases:
            with self.subTest(PENNON_URL=value):
                mark = e2e.site.requests.mark()
                shell = self.start_shell(env={"PENNON_URL": value})
                windows_seen = []

                def ended():
                    windows_seen.extend(shell.windows())
                    return not shell.running()

                e2e.wait_until(ended, what="the shell to end", interval=0.02)
                self.assertEqual(shell.wait(), -signal.SIGABRT, shell.stderr)
                self.assertIn(error, shell.stderr)
                self.assertEqual(windows_seen, [])
                self.assertEqual(e2e.site.requests.since(mark), [])
