"""A web process that ends under a window, end to end: the test kills the engine's web process
behind a window with SIGKILL, as a crash or the kernel's out-of-memory killer would. An application
window loads its page again with the page bridge working, a page that keeps dying is reloaded ever
more slowly with an empty page meanwhile, and print windows close, after which printing works.

The web processes are the shell's WebKitWebProcess children. The right one is told apart by when
it came: the test snapshots them while only the window it does not target has a page (or kills them
all when only the target has one), and kills only processes that have already served their page, so
that none is caught while it starts (WebKitGTK ends the whole program when a web process dies
before it has told the program its process id)."""

import json
import os
import re
import signal
import socket
import threading
import time
import unittest

import pennon_e2e as e2e

QUEUE = "recovery-receipts"
PRINT_TITLE = "طباعة"

# The till: a dark page (an empty page is white) that reports itself with an answer of
# window.Pennon once loaded. The main window's till also runs the test's commands: it polls
# /recovery/command.json and evaluates each {id, code} newer than the one it found at load,
# reporting the result.
TILL = r"""<!doctype html>
<html><head><meta charset="utf-8"><script src="/e2e.js"></script>
<style>html, body { margin: 0; height: 100%; background: #10243a; color: #fff; }</style>
<script>
const readCommand = async () =>
  (await fetch("/recovery/command.json", { cache: "no-store" })).json();

addEventListener("load", async () => {
  const where = location.search.slice(1);
  // The command seen at load is an old one; only later ones run.
  let last = where === "main" ? (await readCommand()).id : null;
  try {
    const printers = await window.Pennon.printers();
    e2e.report({ till: where, printers });
  } catch (error) {
    e2e.report({ till: where, error: String(error) });
  }
  if (where !== "main") return;
  setInterval(async () => {
    let command;
    try {
      command = await readCommand();
    } catch (error) {
      return;
    }
    if (command.id === last) return;
    last = command.id;
    try {
      const value = await (0, eval)(command.code);
      e2e.report({ command: command.id, ok: true, value: value === undefined ? null : value });
    } catch (error) {
      e2e.report({ command: command.id, ok: false, error: String(error) });
    }
  }, 100);
});
</script></head>
<body><h1>Till</h1></body></html>
"""


def web_processes(shell):
    """The pids of the shell's WebKitWebProcess descendants."""
    found = set()
    pending = [shell.wait_for_pid()]
    while pending:
        for child in e2e._children(pending.pop()):
            try:
                with open(f"/proc/{child}/cmdline", "rb") as cmdline:
                    program = cmdline.read().split(b"\0")[0]
            except OSError:
                continue
            if program.endswith(b"/WebKitWebProcess"):
                found.add(child)
            pending.append(child)
    return found


def kill(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def brightness(window):
    """The mean intensity of a window's pixels, 0 (black) to 1 (white)."""
    path = e2e.screenshot("brightness", window)
    return float(e2e.run("convert", str(path), "-format", "%[fx:mean]", "info:"))


def shows_till(window):
    return brightness(window) < 0.3


def shows_empty_page(window):
    # White; the window's own background, before the view paints, is a light grey.
    return brightness(window) > 0.99


def held_page(image):
    """A print page that keeps loading until its image arrives, as a JavaScript string."""
    return json.dumps(f'<p>held receipt</p><img src="{image}">')


class HeldServer:
    """An http server on loopback that reads each request and never answers it: a print page with
    an image from here stays loading, its print in flight."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.paths = []
        self.connections = []
        self.lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            request = b""
            while b"\r\n" not in request:
                chunk = connection.recv(4096)
                if not chunk:
                    break
                request += chunk
            with self.lock:
                self.connections.append(connection)
                if request:
                    self.paths.append(request.split(b" ")[1].decode())

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def seen(self):
        with self.lock:
            return list(self.paths)

    def close(self):
        self.listener.close()
        with self.lock:
            for connection in self.connections:
                connection.close()


class WebProcessEndCase(e2e.ShellTestCase):
    def setUp(self):
        e2e.site.put("/recovery/till.html", TILL)
        e2e.site.put("/recovery/command.json", json.dumps({"id": 0}))
        self.commands = 0

    def start_till(self):
        self.requests = e2e.site.requests.mark()
        mark = e2e.site.reports.mark()
        shell = self.start_shell(env={"PENNON_URL": e2e.site.url("/recovery/till.html?main")})
        self.till_back("main", mark)
        return shell

    def till_back(self, where, mark, timeout=e2e.DEFAULT_TIMEOUT):
        """Waits for the till in a window to report itself after mark; its printers() answer must
        have come."""
        body = e2e.site.wait_for_report(
            lambda body: isinstance(body, dict) and body.get("till") == where, mark, timeout)["body"]
        self.assertIn("printers", body, f"window.Pennon answers in the {where} till")
        return body

    def command(self, code, timeout=e2e.DEFAULT_TIMEOUT):
        """Has the main window's till evaluate code; returns the value it settled with."""
        self.commands += 1
        number = self.commands
        mark = e2e.site.reports.mark()
        e2e.site.put("/recovery/command.json", json.dumps({"id": number, "code": code}))
        body = e2e.site.wait_for_report(
            lambda body: isinstance(body, dict) and body.get("command") == number, mark,
            timeout)["body"]
        self.assertTrue(body["ok"], body.get("error"))
        return body["value"]

    @staticmethod
    def loads(where, since):
        return [r for r in e2e.site.requests.since(since)
                if r["method"] == "GET" and r["path"] == f"/recovery/till.html?{where}"]

    @staticmethod
    def ends(shell, label):
        return re.findall(rf'^window "{label}": the web process crashed; (.*)$', shell.stderr,
                          re.MULTILINE)


class TestApplicationWindows(WebProcessEndCase):
    def test_main_window_loads_its_page_again_with_the_bridge_working(self):
        shell = self.start_till()
        window = shell.wait_for_window("^Quillary$")
        mark = e2e.site.reports.mark()
        # Only the main window has a page: every web process is its.
        kill(web_processes(shell))
        shell.wait_for_stderr(r'^window "main": the web process crashed; reloading its page$')
        self.till_back("main", mark)
        self.assertEqual(len(self.loads("main", self.requests)), 2)
        self.assertEqual(shell.windows("^Quillary$"), [window])
        self.assertEqual(len(self.ends(shell, "main")), 1)

    def test_secondary_window_loads_its_page_again_and_main_is_left_alone(self):
        shell = self.start_till()
        main_processes = web_processes(shell)
        mark = e2e.site.reports.mark()
        self.command("Pennon.openUrl(location.origin + '/recovery/till.html?w')")
        self.till_back("w", mark)
        secondary = web_processes(shell) - main_processes
        self.assertTrue(secondary, "the secondary window has a web process of its own")

        mark = e2e.site.reports.mark()
        kill(secondary)
        label = shell.wait_for_stderr(
            r'^window "(w-\d+)": the web process crashed; reloading its page$').group(1)
        self.till_back("w", mark)
        self.assertEqual(len(self.loads("w", self.requests)), 2)
        self.assertEqual(len(self.loads("main", self.requests)), 1)
        self.assertEqual(self.ends(shell, "main"), [])
        self.assertEqual(len(self.ends(shell, label)), 1)
        self.assertTrue(main_processes <= web_processes(shell), "main's web process lives on")
        # The main window's page still answers.
        self.assertIsInstance(self.command("Pennon.printers()"), list)

    def test_a_page_that_keeps_dying_is_reloaded_ever_more_slowly(self):
        shell = self.start_till()
        window = shell.wait_for_window("^Quillary$")
        e2e.wait_until(lambda: shows_till(window), what="the till on screen")
        expected = ["reloading its page", "reloading its page",
                    "reloading its page in 2 s, an empty page meanwhile",
                    "reloading its page in 4 s, an empty page meanwhile",
                    "reloading its page in 8 s, an empty page meanwhile"]
        blank_seen = False
        for kills, what in enumerate(expected, start=1):
            mark = e2e.site.reports.mark()
            kill(web_processes(shell))
            e2e.wait_until(lambda: len(self.ends(shell, "main")) == kills,
                           what=f"end number {kills} on standard error")
            self.assertEqual(self.ends(shell, "main")[-1], what)
            if what.endswith("an empty page meanwhile") and not blank_seen:
                # The dead till's last frame gives way to an empty page while the reload waits;
                # under load the empty page may paint too late for the shorter waits.
                blank_seen = e2e.wait_until(
                    lambda: shows_empty_page(window) or e2e.site.reports.since(mark), 20,
                    what="an empty page or the till") is True
            self.till_back("main", mark, timeout=60)
        self.assertTrue(blank_seen, "an empty page stood in while the reload waited")

        # One load per end and the first, and none while the reloads wait.
        time.sleep(2)
        self.assertEqual(len(self.loads("main", self.requests)), len(expected) + 1)
        e2e.wait_until(lambda: shows_till(window), what="the till back on screen")
        self.assertIsInstance(self.command("Pennon.printers()"), list)


class TestPrintWindows(WebProcessEndCase):
    def setUp(self):
        super().setUp()
        e2e.cups.add_queue(QUEUE)
        self.held = HeldServer()
        self.addCleanup(self.held.close)

    def tearDown(self):
        e2e.cups.remove_all()

    def test_print_windows_close_and_later_prints_land(self):
        shell = self.start_till()
        main_processes = web_processes(shell)
        held = [f"/held-{n}.png" for n in range(3)]
        queue = json.dumps(QUEUE)
        calls = [f"Pennon.printSilent({held_page(self.held.url(path))}, {queue})" for path in held]
        calls.append(f"Pennon.printHtml({held_page(self.held.url('/held-dialog.png'))}, "
                     "'held dialog')")
        answers = self.command("Promise.all([" + ", ".join(calls) + "])")
        self.assertEqual(answers, ["silent", "silent", "silent", None])
        # Every print page has asked for its image: its web process is up and the print waits.
        e2e.wait_until(lambda: sorted(self.held.seen()) == sorted(held + ["/held-dialog.png"]),
                       what="every print page to ask for its image")
        # The silent print windows may be off-screen or not on the display at all; the dialog's
        # print window is on screen.
        [dialog] = e2e.wait_until(lambda: shell.windows_titled("held dialog"),
                                  what="the print window of the dialog")

        kill(web_processes(shell) - main_processes)
        closing = r'^window "(s?print-\d+)": the web process crashed; closing the window$'
        e2e.wait_until(lambda: len(re.findall(closing, shell.stderr, re.MULTILINE)) >= 4,
                       what="every print window to end")
        closed = re.findall(closing, shell.stderr, re.MULTILINE)
        self.assertEqual(sorted(label.split("-")[0] for label in closed),
                         ["print", "sprint", "sprint", "sprint"])
        e2e.x.gone(dialog)
        self.assertEqual(shell.windows_titled(PRINT_TITLE), [])
        self.assertEqual(self.ends(shell, "main"), [])
        self.assertTrue(main_processes <= web_processes(shell), "main's web process lives on")

        self.assertEqual(self.command(f"Pennon.printSilent('<p>after the crash</p>', {queue})"),
                         "silent")
        [job] = e2e.cups.wait_for_jobs(QUEUE, 1)
        self.assertIn("after the crash", e2e.cups.pdf_text(job))
        e2e.wait_until(lambda: not shell.windows_titled(PRINT_TITLE),
                       what="the later print's window to close")
        self.assertEqual(len(e2e.cups.jobs(QUEUE)), 1, "no print in flight was printed")


if __name__ == "__main__":
    unittest.main()
