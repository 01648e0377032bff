"""The harness itself: the test site on every host and port, the report channel, the display,
the private CUPS with capture queues, the recording default handler, the user's folders and the
end of every process a shell started. When one of these fails, the shell's own end-to-end tests
cannot be trusted either."""

import json
import os
import signal
import subprocess
import unittest
from pathlib import Path

import pennon_e2e as e2e


def curl(*args):
    return subprocess.run(["curl", "-sS", "--max-time", "10", *args],
                          capture_output=True, text=True, check=True).stdout


class TestSite(unittest.TestCase):
    def test_every_host_and_port_serves_the_site_with_a_trusted_certificate(self):
        urls = [e2e.site.url("/", host) for host in e2e.PRODUCT_HOSTS]
        urls += [
            e2e.site.url("/", e2e.OTHER_SUBDOMAIN_HOST),
            e2e.site.url("/", e2e.OUTSIDE_HOST),
            e2e.site.url("/", port=8443),
            e2e.site.url("/", scheme="http"),
            e2e.site.loopback_url("/"),
        ]
        for url in urls:
            with self.subTest(url=url):
                self.assertIn("<title>Pennonry test site</title>", curl(url))

    def test_site_names_resolve_to_loopback_over_ipv4(self):
        for host in (*e2e.PRODUCT_HOSTS, e2e.OTHER_SUBDOMAIN_HOST, e2e.OUTSIDE_HOST):
            with self.subTest(host=host):
                answer = subprocess.run(["getent", "ahostsv4", host], capture_output=True,
                                        text=True, check=True).stdout
                self.assertEqual({line.split()[0] for line in answer.splitlines()}, {"127.0.0.1"})

    def test_pages_written_during_the_run_are_served(self):
        e2e.site.put("/written/page.html", "<p>ما زبطت</p>")
        self.assertEqual(curl(e2e.site.url("/written/page.html")), "<p>ما زبطت</p>")

    def test_reports_are_recorded_with_their_origin(self):
        mark = e2e.site.reports.mark()
        curl("-X", "POST", "-H", f"Origin: https://{e2e.DOMAIN}",
             "--data", json.dumps({"probe": "سلام"}), e2e.site.url("/report", e2e.DOMAIN))
        record = e2e.site.wait_for_report(lambda body: body.get("probe") == "سلام", since=mark)
        self.assertEqual(record["origin"], f"https://{e2e.DOMAIN}")
        self.assertEqual(record["host"], e2e.DOMAIN)
        self.assertEqual(record["scheme"], "https")


class TestDesktop(unittest.TestCase):
    def test_display_is_1920_by_1080_by_24(self):
        text = e2e.run("xwininfo", "-root")
        self.assertIn("Width: 1920", text)
        self.assertIn("Height: 1080", text)
        self.assertIn("Depth: 24", text)

    def test_screenshot_lands_in_the_artifacts_folder(self):
        path = e2e.screenshot("harness-root")
        self.assertTrue(path.is_file())
        self.assertTrue(str(path).startswith(str(e2e.ARTIFACTS)))

    def test_default_handler_records_urls(self):
        mark = e2e.opened.mark()
        items = ["https://outside.example/a?b=1", "http://outside.example/", "mailto:a@b.example",
                 "tel:+9627000"]
        for item in items:
            subprocess.run(["gio", "open", item], check=True, timeout=10)
        e2e.wait_until(lambda: len(e2e.opened.since(mark)) == len(items), what="four handler calls")
        self.assertCountEqual(e2e.opened.since(mark), items)

    def test_user_folders_live_in_the_run_folder(self):
        self.assertTrue(os.environ["HOME"].startswith(str(e2e.RUN_DIR)))
        downloads = subprocess.run(["xdg-user-dir", "DOWNLOAD"], capture_output=True, text=True,
                                   check=True).stdout.strip()
        self.assertEqual(downloads, str(e2e.DOWNLOADS))
        self.assertTrue(e2e.DOWNLOADS.is_dir())


class TestCups(unittest.TestCase):
    def tearDown(self):
        e2e.cups.remove_all()

    def test_queues_capture_each_job_byte_exact(self):
        drawer_pulse = bytes([0x1B, 0x70, 0x00, 0x19, 0xFA])
        for name in ("receipt", "طابعة-المطبخ"):
            with self.subTest(queue=name):
                e2e.cups.add_queue(name)
                subprocess.run(["lp", "-d", name, "-o", "raw", "-t", "Pennonry"],
                               input=drawer_pulse, check=True, capture_output=True)
                [job] = e2e.cups.wait_for_jobs(name)
                self.assertEqual(job.read_bytes(), drawer_pulse)

    def test_queue_list_default_and_removal(self):
        for name in ("b-queue", "طابعة", "a-queue"):
            e2e.cups.add_queue(name)
        e2e.cups.set_default("طابعة")
        self.assertEqual(sorted(e2e.cups.queues()), sorted(["a-queue", "b-queue", "طابعة"]))
        self.assertEqual(e2e.cups.default(), "طابعة")
        e2e.cups.remove_all()
        self.assertEqual(e2e.cups.queues(), [])
        self.assertIsNone(e2e.cups.default())


class TestWindowManager(unittest.TestCase):
    def test_windows_minimize_and_come_back_under_the_window_manager(self):
        e2e.x.start_window_manager()
        viewer = subprocess.Popen(["display", "-title", "harness-probe", "-size", "300x200",
                                   "xc:white"])
        self.addCleanup(viewer.kill)
        window = e2e.x.wait_for("^harness-probe$")
        self.assertEqual(e2e.x.wm_state(window), "Normal")
        e2e.x.minimize(window)
        self.assertEqual(e2e.x.wm_state(window), "Iconic")
        self.assertFalse(e2e.x.viewable(window))
        e2e.run("xdotool", "windowactivate", "--sync", str(window), check=False)
        self.assertEqual(e2e.x.wm_state(window), "Normal")
        self.assertEqual(e2e.x.active(), window)


def process_group(pgid):
    """The live processes of a process group: {pid: command name}."""
    members = {}
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            text = stat.read_text()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        state, _, group = text[text.rindex(")") + 2:].split()[:3]
        if int(group) == pgid and state not in "ZX":
            members[int(stat.parent.name)] = name
    return members


class TestShellProcesses(e2e.ShellTestCase):
    def test_a_shell_that_ends_takes_every_process_it_started_with_it(self):
        def crash(shell):
            shell.signal(signal.SIGKILL)
            shell.wait()

        for how, end in (("stopped", lambda shell: shell.stop()), ("crashed", crash)):
            with self.subTest(how=how):
                shell = self.start_shell()
                shell.wait_for_window(timeout=60)
                group = shell.process.pid
                web = e2e.wait_until(
                    lambda: next((pid for pid, name in process_group(group).items()
                                  if name.startswith("WebKitWebProc")), None),
                    what="the engine's web process")
                # A hung engine process never ends by itself and keeps the shell's output open.
                os.kill(web, signal.SIGSTOP)
                end(shell)
                e2e.wait_until(lambda: not process_group(group), timeout=5,
                               what="every process of the shell's group to end")
