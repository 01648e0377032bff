"""Printing and the cash drawer, end to end: pages of the product site call the print commands,
the shell prints through the real engine into the harness's private CUPS, and the capture queues
show what a printer would have received."""

import json
import os
import re
import signal
import socket
import subprocess
import threading
import time
import unicodedata
import unittest

import pennon_e2e as e2e

# A receipt as the shop prints it, Arabic and Latin text, on a black page taller than a sheet:
# the first sheet is black to its edges exactly when backgrounds print and the margins are zero.
RECEIPT = """<!doctype html>
<html><head><meta charset="utf-8"><style>
  html, body { margin: 0; background: #000; color: #fff; font-family: "DejaVu Sans", sans-serif; }
  body { padding: 40px; }
  h1 { font-size: 28px; }
  .tail { height: 1500px; }
</style></head>
<body dir="rtl"><h1>إيصال رقم 42</h1><p>شكرا لزيارتكم</p><p dir="ltr">Total 7.50 JOD</p>
<div class="tail"></div></body></html>
"""
RECEIPT_WORDS = ("إيصال", "رقم", "شكرا", "لزيارتكم", "Total 7.50 JOD")

DRAWER_KICK = bytes([0x1B, 0x70, 0x00, 0x19, 0xFA])
PRINT_TITLE = "طباعة"

# The page side of every test page: call(step, member, ...args) calls a member of the page
# bridge, window.Pennon, and reports its answer to the test site as {step, ok, value | error};
# until(path) waits until the test site serves path (the test's go-ahead).
PAGE_SCRIPT = r"""
<script>
async function until(path) {
  while (!(await fetch(path, { cache: "no-store" })).ok) await new Promise(r => setTimeout(r, 20));
}
async function call(step, member, ...args) {
  try {
    const value = await window.Pennon[member](...args);
    await e2e.report({ step, ok: true, value: value === undefined ? null : value });
  } catch (error) {
    const text = typeof error === "string" ? error : String(error && error.message || error);
    await e2e.report({ step, ok: false, error: text });
  }
}
</script>
"""


def js(text):
    """A JavaScript string literal of text that is safe inside an inline script."""
    return json.dumps(text).replace("</", "<\\/")


def normalized_pdf_text(path):
    """pdftotext's text with Arabic presentation forms folded and direction marks removed."""
    text = unicodedata.normalize("NFKC", e2e.cups.pdf_text(path))
    text = re.sub("[\u200e\u200f\u202a-\u202e\u2066-\u2069]", "", text)
    return re.sub(r"\s+", " ", text)


def page_pixels(path, dpi=30):
    """The first page of a PDF as (width, height, pixel(x, y) -> (r, g, b))."""
    data = subprocess.run(["pdftoppm", "-r", str(dpi), "-f", "1", "-l", "1", str(path)],
                          capture_output=True, check=True).stdout
    magic, size, depth, pixels = data.split(b"\n", 3)
    assert magic == b"P6" and depth == b"255", "pdftoppm did not give a binary PPM"
    width, height = map(int, size.split())

    def pixel(x, y):
        offset = (y * width + x) * 3
        return tuple(pixels[offset:offset + 3])

    return width, height, pixel


class PrintTestCase(e2e.ShellTestCase):
    def tearDown(self):
        e2e.cups.remove_all()

    def open_page(self, name, script):
        """Writes a page of the product site that runs script (after PAGE_SCRIPT) once loaded,
        starts the shell on it, and returns the shell and the report mark taken before."""
        e2e.site.page(f"/print/{name}.html", f"{PAGE_SCRIPT}<script>\n{script}\n</script>")
        mark = e2e.site.reports.mark()
        shell = self.start_shell(env={"PENNON_URL": e2e.site.url(f"/print/{name}.html")})
        return shell, mark

    def answer(self, step, since, timeout=e2e.DEFAULT_TIMEOUT):
        record = e2e.site.wait_for_report(
            lambda body: isinstance(body, dict) and body.get("step") == step, since, timeout)
        return record["body"]

    def assertResolved(self, answer, value):
        self.assertTrue(answer["ok"], f"rejected: {answer.get('error')!r}")
        self.assertEqual(answer["value"], value)

    def assertRejected(self, answer, text):
        self.assertFalse(answer["ok"], f"resolved with {answer.get('value')!r}")
        if isinstance(text, re.Pattern):
            self.assertRegex(answer["error"], text)
        else:
            self.assertEqual(answer["error"], text)

    def all_captured(self, *queues):
        return [job for queue in queues for job in e2e.cups.jobs(queue)]

    def wait_for_no_print_window(self, shell, timeout=e2e.DEFAULT_TIMEOUT):
        e2e.wait_until(lambda: not shell.windows_titled(PRINT_TITLE), timeout,
                       what="the silent print window to close")


class TestPrinterList(PrintTestCase):
    def test_lists_every_queue_in_cups_order_and_nothing_without_queues(self):
        script = 'call("first", "printers");'
        shell, mark = self.open_page("printers-none", script)
        self.assertResolved(self.answer("first", mark), [])
        shell.stop()

        for name in ("receipt", "drawer-queue", "طابعة-الكاشير"):
            e2e.cups.add_queue(name)
        shell, mark = self.open_page("printers-three", script)
        answer = self.answer("first", mark)
        # CUPS's own order, as its clients list destinations.
        self.assertResolved(answer, e2e.cups.queues())
        self.assertCountEqual(answer["value"], ["receipt", "drawer-queue", "طابعة-الكاشير"])


class TestSilentPrint(PrintTestCase):
    def test_prints_the_receipt_on_the_named_queue_with_zero_margins_and_backgrounds(self):
        e2e.cups.add_queue("receipt")
        e2e.cups.add_queue("other")
        e2e.cups.set_default("other")
        shell, mark = self.open_page(
            "silent-named", f'call("print", "printSilent", {js(RECEIPT)}, "receipt");')
        self.assertResolved(self.answer("print", mark), "silent")
        [job] = e2e.cups.wait_for_jobs("receipt")
        self.assertTrue(job.read_bytes().startswith(b"%PDF-"))
        text = normalized_pdf_text(job)
        for word in RECEIPT_WORDS:
            self.assertIn(word, text)
        width, height, pixel = page_pixels(job)
        # The first sheet is black up to every edge: backgrounds printed, no margins.
        for x, y in ((1, 1), (width - 2, 1), (1, height - 2), (width - 2, height - 2)):
            self.assertLess(max(pixel(x, y)), 40, f"pixel ({x}, {y}) of {width}x{height}")
        self.wait_for_no_print_window(shell)
        self.assertEqual(e2e.cups.jobs("other"), [])

    def test_an_empty_printer_name_prints_on_the_default_queue(self):
        e2e.cups.add_queue("receipt")
        e2e.cups.add_queue("kitchen")
        e2e.cups.set_default("kitchen")
        shell, mark = self.open_page(
            "silent-default", f'call("print", "printSilent", {js(RECEIPT)}, "");')
        self.assertResolved(self.answer("print", mark), "silent")
        [job] = e2e.cups.wait_for_jobs("kitchen")
        self.assertIn("Total 7.50 JOD", normalized_pdf_text(job))
        self.wait_for_no_print_window(shell)
        self.assertEqual(e2e.cups.jobs("receipt"), [])

    def test_an_unknown_printer_still_answers_silent_prints_nothing_and_leaves_no_window(self):
        e2e.cups.add_queue("receipt")
        e2e.cups.set_default("receipt")
        shell, mark = self.open_page(
            "silent-unknown",
            f'call("nope", "printSilent", {js(RECEIPT)}, "nope");'
            f'call("spaces", "printSilent", {js(RECEIPT)}, " receipt ");')
        self.assertResolved(self.answer("nope", mark), "silent")
        self.assertResolved(self.answer("spaces", mark), "silent")
        self.wait_for_no_print_window(shell)
        time.sleep(2)  # room for a job that should not come
        self.assertEqual(e2e.cups.jobs("receipt"), [])
        self.assertEqual(e2e.cups.pending_jobs(), [])
        self.assertTrue(shell.running())
        self.assertTrue(shell.windows())  # the main window is still there


class TestSilentPrintBurst(PrintTestCase):
    def test_every_receipt_of_a_burst_lands_whole_and_once(self):
        e2e.cups.add_queue("burst")
        count = 40
        receipt = RECEIPT.replace("Total 7.50 JOD", "Receipt number N")
        shell, mark = self.open_page("silent-burst", f"""
            const receipt = {js(receipt)};
            const calls = [];
            for (let n = 1; n <= {count}; ++n)
              calls.push(Pennon.printSilent(receipt.replace("number N", "number " + n), "burst"));
            Promise.allSettled(calls).then(results =>
              e2e.report({{ step: "burst", answers: results.map(r => r.value || String(r.reason)) }}));
        """)
        self.assertEqual(self.answer("burst", mark)["answers"], ["silent"] * count)
        jobs = e2e.cups.wait_for_jobs("burst", count, timeout=90)
        # Several print at a time, so they may land in any order.
        numbers = [int(re.search(r"Receipt number (\d+)", normalized_pdf_text(job)).group(1))
                   for job in jobs]
        self.assertEqual(sorted(numbers), list(range(1, count + 1)))
        time.sleep(1)  # room for a job too many
        self.assertEqual(len(e2e.cups.jobs("burst")), count)
        self.assertEqual(e2e.cups.pending_jobs(), [])

    def test_closing_the_main_window_still_prints_every_waiting_receipt_before_the_end(self):
        e2e.x.start_window_manager()
        e2e.cups.add_queue("closing")
        count = 30
        shell, mark = self.open_page("silent-closing", f"""
            const calls = [];
            for (let n = 0; n < {count}; ++n) calls.push(Pennon.printSilent({js(RECEIPT)}, "closing"));
            Promise.all(calls).then(() => e2e.report({{ step: "asked" }}));
        """)
        main = shell.wait_for_window("Quillary")
        self.answer("asked", mark)
        e2e.x.close(main)
        self.assertEqual(shell.wait(timeout=90), 0)
        # The shell is gone once the scheduler holds the last job; the scheduler's backend may
        # still be writing it out.
        e2e.cups.wait_for_jobs("closing", count)
        time.sleep(1)  # room for a job too many
        self.assertEqual(len(e2e.cups.jobs("closing")), count)
        self.assertEqual(e2e.cups.pending_jobs(), [])

    def test_receipts_that_never_finish_loading_hold_the_next_one_back_for_a_while_only(self):
        e2e.cups.add_queue("slow-receipts")
        stuck = RECEIPT.replace("<h1>", f'<img src="{e2e.site.url("/never")}?NUMBER"><h1>')
        shell, mark = self.open_page("silent-stuck", f"""
            for (let n = 0; n < 12; ++n) Pennon.printSilent({js(stuck)}.replace("NUMBER", n), "slow-receipts");
            call("last", "printSilent", {js(RECEIPT)}, "slow-receipts");
        """)
        self.assertResolved(self.answer("last", mark), "silent")
        [job] = e2e.cups.wait_for_jobs("slow-receipts", timeout=60)
        self.assertIn("Total 7.50 JOD", normalized_pdf_text(job))
        # The stuck receipts were loading (the engine sends a few of their image requests at a
        # time to one host), and none of them printed.
        self.assertTrue([r for r in e2e.site.requests.all() if r["path"].startswith("/never")])
        time.sleep(1)
        self.assertEqual(len(e2e.cups.jobs("slow-receipts")), 1)
        self.assertTrue(shell.running())


class ScreenWatch:
    """Samples the screen's windows in a thread until stopped: every X window titled "طباعة" that
    exists at a sample (from xwininfo's whole tree, mapped or not), whether it was viewable then,
    and every viewable window of the shell other than the main window."""

    def __init__(self, shell, main_window):
        self.shell, self.main_window = shell, main_window
        self.samples = 0
        self.print_windows = set()
        self.viewable = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        tree = re.compile(r"^\s*(0x[0-9a-f]+) \"(.*?)\"[:\s]", re.MULTILINE)
        while not self._stop.is_set():
            text = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True,
                                  text=True).stdout
            for window, title in tree.findall(text):
                if title == PRINT_TITLE:
                    self.print_windows.add(window)
                    if e2e.x.viewable(int(window, 16)):
                        self.viewable.append((window, title))
            for window in self.shell.windows():
                if window != self.main_window:
                    self.viewable.append((hex(window), "a window of the shell"))
            self.samples += 1

    def stop(self):
        self._stop.set()
        self._thread.join(30)


class TestSilentPrintIsNeverSeen(PrintTestCase):
    RECEIPTS = 8

    def test_no_print_window_is_ever_viewable_without_and_with_a_window_manager(self):
        e2e.cups.add_queue("unseen")
        calls = "".join(f'await call("print-{i}", "printSilent", {js(RECEIPT)}, "unseen");'
                        f"await new Promise(r => setTimeout(r, 150));"
                        for i in range(self.RECEIPTS))
        # The page starts printing once the test has started watching the screen.
        e2e.site.page("/print/unseen.html", PAGE_SCRIPT + """<script>
          (async () => {
            await until("/print/unseen-go.json");
            %s
          })();
          </script>""" % calls)
        for window_manager in (False, True):
            with self.subTest(window_manager=window_manager):
                if window_manager:
                    e2e.x.start_window_manager()
                mark = e2e.site.reports.mark()
                shell = self.start_shell(env={"PENNON_URL": e2e.site.url("/print/unseen.html")})
                main = shell.wait_for_window("Quillary")
                e2e.wait_until(lambda: e2e.x.viewable(main), what="the main window")
                watch = ScreenWatch(shell, main)
                before = len(e2e.cups.jobs("unseen"))
                e2e.site.put("/print/unseen-go.json", "{}")
                for i in range(self.RECEIPTS):
                    self.assertResolved(self.answer(f"print-{i}", mark), "silent")
                e2e.cups.wait_for_jobs("unseen", before + self.RECEIPTS)
                time.sleep(0.5)
                watch.stop()
                shell.stop()
                (e2e.site.overlay / "print/unseen-go.json").unlink()
                self.assertGreater(watch.samples, 10)
                self.assertEqual(watch.viewable, [])
                self.assertEqual(watch.print_windows, set(), "a print window reached the X server")


class TestHostileReceipts(PrintTestCase):
    """A receipt's HTML is content, not the shop's code: whatever its script asks for, nothing is
    shown, and the receipts after it still print."""

    # What the receipt's script does, and the text it leaves on the receipt.
    DIALOGS = [
        ("print on load", '<script>onload = () => print()</script>', "Total 7.50 JOD"),
        ("print at once", "<script>print()</script>", "Total 7.50 JOD"),
        ("alert", "<script>alert('x'); document.write('after alert')</script>", "after alert"),
        ("confirm", "<script>document.write(confirm('x') ? 'confirmed' : 'declined')</script>",
         "declined"),
        ("prompt", "<script>document.write('prompt ' + prompt('x', 'typed'))</script>",
         "prompt null"),
    ]

    def test_a_receipts_dialogs_are_dismissed_unseen_and_it_prints(self):
        for window_manager in (False, True):
            with self.subTest(window_manager=window_manager):
                if window_manager:
                    e2e.x.start_window_manager()
                self.print_dialog_receipts(f"wm-{int(window_manager)}")

    def print_dialog_receipts(self, round_name):
        """Each dialog receipt and a plain one after it, while the screen is watched."""
        calls = []
        for n, (name, script, _) in enumerate(self.DIALOGS):
            e2e.cups.add_queue(f"dialog-{round_name}-{n}")
            hostile = RECEIPT.replace("<h1>", script + "<h1>")
            calls.append(
                f'await call("{n}", "printSilent", {js(hostile)}, "dialog-{round_name}-{n}");'
                f'await call("{n}-next", "printSilent", {js(RECEIPT)}, "dialog-{round_name}-{n}");')
        e2e.site.page(f"/print/dialogs-{round_name}.html", PAGE_SCRIPT + """<script>
          (async () => {
            await until("/print/dialogs-%s-go.json");
            %s
          })();
          </script>""" % (round_name, "".join(calls)))
        shell = self.start_shell(
            env={"PENNON_URL": e2e.site.url(f"/print/dialogs-{round_name}.html")})
        main = shell.wait_for_window("Quillary")
        e2e.wait_until(lambda: e2e.x.viewable(main), what="the main window")
        watch = ScreenWatch(shell, main)
        e2e.site.put(f"/print/dialogs-{round_name}-go.json", "{}")
        try:
            for n, (name, _, text) in enumerate(self.DIALOGS):
                with self.subTest(name):
                    # Both print, in either order.
                    texts = [normalized_pdf_text(job) for job in
                             e2e.cups.wait_for_jobs(f"dialog-{round_name}-{n}", 2)]
                    self.assertTrue(any(text in printed for printed in texts), texts)
                    self.assertTrue(all("Total 7.50 JOD" in printed for printed in texts), texts)
        finally:
            watch.stop()
            shell.stop()
        self.assertEqual(watch.viewable, [])

    def test_a_receipt_that_never_stops_running_is_ended_and_printing_goes_on(self):
        e2e.cups.add_queue("after-loop")
        looping = RECEIPT.replace("<h1>", "<script>for (;;) {}</script><h1>")
        shell, mark = self.open_page("endless", f"""
            (async () => {{
              await call("loop", "printSilent", {js(looping)}, "after-loop");
              await until("/print/endless-go.json");
              await call("next", "printSilent", {js(RECEIPT)}, "after-loop");
            }})();
        """)
        self.assertResolved(self.answer("loop", mark), "silent")
        shell.wait_for_stderr(r'window "sprint-\d+": the web process has not answered for 10 s; '
                              r"ending it", timeout=60)
        e2e.site.put("/print/endless-go.json", "{}")
        self.assertResolved(self.answer("next", mark), "silent")
        [job] = e2e.cups.wait_for_jobs("after-loop")
        self.assertIn("Total 7.50 JOD", normalized_pdf_text(job))
        self.wait_for_no_print_window(shell)
        self.assertTrue(shell.running())


def web_processes(shell):
    """The shell's web processes (WebKitWebProcess descendants), as a set of process ids."""
    found, pending = set(), [shell.wait_for_pid()]
    while pending:
        pid = pending.pop()
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as children:
                children = [int(child) for child in children.read().split()]
        except OSError:
            children = []
        for child in children:
            try:
                with open(f"/proc/{child}/cmdline", "rb") as cmdline:
                    if b"WebKitWebProcess" in cmdline.read():
                        found.add(child)
            except OSError:
                pass
            pending.append(child)
    return found


class TestPrintProcess(PrintTestCase):
    def test_prints_share_one_process_apart_from_the_page_and_survive_its_death(self):
        e2e.cups.add_queue("shared")
        e2e.site.page("/print/shared.html", PAGE_SCRIPT + """<script>
          let made = 0;
          (async () => {
            for (;;) {
              const go = await fetch(`/print/shared-${made}.json`, { cache: "no-store" });
              if (!go.ok) { await new Promise(r => setTimeout(r, 20)); continue; }
              const { count, html } = await go.json();
              for (let i = 0; i < count; ++i) await call(`print-${made}-${i}`, "printSilent", html, "shared");
              ++made;
            }
          })();
          </script>""")
        shell = self.start_shell(env={"PENNON_URL": e2e.site.url("/print/shared.html")})
        shell.wait_for_window("Quillary")
        page_processes = e2e.wait_until(lambda: web_processes(shell), what="the page's process")
        landed = 0

        def print_batch(batch, count):
            nonlocal landed
            e2e.site.put(f"/print/shared-{batch}.json", json.dumps({"count": count, "html": RECEIPT}))
            landed += count
            e2e.cups.wait_for_jobs("shared", landed)
            self.wait_for_no_print_window(shell)

        print_batch(0, 1)
        first = web_processes(shell)
        print_processes = first - page_processes
        self.assertEqual(len(print_processes), 1, f"page {page_processes}, after a print {first}")
        print_batch(1, 5)
        self.assertEqual(web_processes(shell), first, "a later receipt started a process")

        # The print process is killed; the next receipts still print.
        [print_process] = print_processes
        os.kill(print_process, signal.SIGKILL)
        e2e.wait_until(lambda: print_process not in web_processes(shell), what="the process to go")
        # The shell hears of the death through the engine a moment later; a receipt sent in that
        # moment goes down with the process.
        time.sleep(0.5)
        print_batch(2, 2)
        self.assertTrue(shell.running())
        self.assertLessEqual(page_processes, web_processes(shell))

    def kill_print_process(self, shell, page_processes):
        """Kills the print process; a new one may start at once."""
        killed = web_processes(shell) - page_processes
        self.assertTrue(killed, "no print process")
        for process in killed:
            os.kill(process, signal.SIGKILL)
        e2e.wait_until(lambda: not web_processes(shell) & killed, what="the process to go")

    def dying_burst(self, case):
        """A burst of numbered receipts whose print process is killed while the first of them
        load (their image is held until after the kill) or as the first of them lands; then one
        more receipt. Every receipt lands, and only once."""
        queue, count = f"dying-{case}", 24
        e2e.cups.add_queue(queue)
        image = (f'<img src="{e2e.site.url("/held")}?until=/print/{case}-release&n=NUMBER">'
                 if case == "loading" else "")
        receipt = RECEIPT.replace("<h1>", image + "<h1>").replace("Total 7.50 JOD",
                                                                  "Receipt number NUMBER")
        shell, mark = self.open_page(f"silent-dying-{case}", f"""
            const receipt = (n) => {js(receipt)}.replaceAll("NUMBER", n);
            until("/print/{case}-burst").then(() => {{
              for (let n = 1; n <= {count}; ++n) Pennon.printSilent(receipt(n), "{queue}");
            }});
            until("/print/{case}-after").then(() =>
              call("after", "printSilent", receipt({count + 1}), "{queue}"));
        """)
        shell.wait_for_window("Quillary")
        page_processes = e2e.wait_until(lambda: web_processes(shell), what="the page's process")
        requests = e2e.site.requests.mark()
        e2e.site.put(f"/print/{case}-burst", "go")
        if case == "loading":
            e2e.site.requests.wait(lambda r: r["path"].startswith("/held"), requests)
        else:
            e2e.cups.wait_for_jobs(queue)
        self.kill_print_process(shell, page_processes)
        e2e.site.put(f"/print/{case}-release", "go")
        time.sleep(0.5)  # the moment in which the shell hears of it through the engine
        e2e.site.put(f"/print/{case}-after", "go")
        self.assertResolved(self.answer("after", mark), "silent")
        jobs = e2e.cups.wait_for_jobs(queue, count + 1, timeout=90)
        time.sleep(1)  # room for a receipt printed twice
        numbers = [int(re.search(r"Receipt number (\d+)", normalized_pdf_text(job)).group(1))
                   for job in e2e.cups.jobs(queue)]
        self.assertEqual(sorted(numbers), list(range(1, count + 2)), f"{len(jobs)} jobs")
        self.assertEqual(e2e.cups.pending_jobs(), [])
        self.wait_for_no_print_window(shell)
        self.assertTrue(shell.running())

    def test_receipts_loading_on_a_print_process_that_dies_print_once_all_the_same(self):
        self.dying_burst("loading")

    def test_receipts_printing_on_a_print_process_that_dies_print_once_all_the_same(self):
        self.dying_burst("printing")

    def test_a_receipt_whose_process_dies_each_time_is_tried_twice_and_printing_goes_on(self):
        e2e.cups.add_queue("doomed")
        doomed = RECEIPT.replace("<h1>", f'<img src="{e2e.site.url("/held")}?until=/print/none&doomed">'
                                 "<h1>")
        shell, mark = self.open_page("silent-doomed", f"""
            until("/print/doomed-go").then(() =>
              call("doomed", "printSilent", {js(doomed)}, "doomed"));
            until("/print/doomed-after").then(() =>
              call("after", "printSilent", {js(RECEIPT)}, "doomed"));
        """)
        shell.wait_for_window("Quillary")
        page_processes = e2e.wait_until(lambda: web_processes(shell), what="the page's process")
        e2e.site.put("/print/doomed-go", "go")
        self.assertResolved(self.answer("doomed", mark), "silent")

        def doomed_requests():
            return [r for r in e2e.site.requests.all() if r["path"].endswith("&doomed")]

        for attempt in (1, 2):
            e2e.wait_until(lambda: len(doomed_requests()) == attempt, timeout=30,
                           what=f"attempt {attempt} of the doomed receipt")
            self.kill_print_process(shell, page_processes)
        shell.wait_for_stderr(r'window "sprint-\d+": its web process failed again before the page '
                              r"was surely printed; it is not printed again")
        time.sleep(3)
        self.assertEqual(len(doomed_requests()), 2, "a third attempt")
        e2e.site.put("/print/doomed-after", "go")
        self.assertResolved(self.answer("after", mark), "silent")
        [job] = e2e.cups.wait_for_jobs("doomed", timeout=60)
        self.assertIn("Total 7.50 JOD", normalized_pdf_text(job))
        self.assertTrue(shell.running())


class TestDrawer(PrintTestCase):
    def test_sends_exactly_the_pulse_to_the_named_queue(self):
        e2e.cups.add_queue("drawer-queue")
        e2e.cups.add_queue("receipt")
        _, mark = self.open_page("drawer", 'call("kick", "drawer", "drawer-queue");')
        self.assertResolved(self.answer("kick", mark), None)
        [job] = e2e.cups.wait_for_jobs("drawer-queue")
        self.assertEqual(job.read_bytes(), DRAWER_KICK)
        self.assertEqual(e2e.cups.jobs("receipt"), [])

    def test_refusals_send_nothing(self):
        e2e.cups.add_queue("drawer-queue")
        e2e.cups.add_queue("closed-queue", accepting=False)
        _, mark = self.open_page("drawer-refused", """
          (async () => {
            await call("blank", "drawer", "  ");
            await call("empty", "drawer", "");
            await call("nope", "drawer", "nope");
            await call("untrimmed", "drawer", " drawer-queue ");
            await call("nul", "drawer", "drawer-queue\\u0000x");
            await call("closed", "drawer", "closed-queue");
          })();""")
        self.assertRejected(self.answer("blank", mark), "اختار الطابعة")
        self.assertRejected(self.answer("empty", mark), "اختار الطابعة")
        # The spooler's own message and its status code.
        spooler_error = re.compile(r"^\S.* \(0x[0-9A-F]{8}\)$")
        nope = self.answer("nope", mark)
        self.assertRejected(nope, spooler_error)
        self.assertRejected(self.answer("untrimmed", mark), nope["error"])
        self.assertRejected(self.answer("nul", mark), spooler_error)
        self.assertRejected(self.answer("closed", mark), "ما قدرنا نبعت للطابعة")
        time.sleep(1)
        self.assertEqual(self.all_captured("drawer-queue", "closed-queue"), [])
        self.assertEqual(e2e.cups.pending_jobs(), [])


class TestLocalSocketScheduler(PrintTestCase):
    def test_the_drawer_and_the_printer_list_reach_a_scheduler_without_a_tcp_port(self):
        e2e.cups.add_queue("socket-drawer")
        with e2e.cups.socket_only():
            with self.assertRaises(ConnectionRefusedError):
                socket.create_connection(("127.0.0.1", 631), timeout=5).close()
            _, mark = self.open_page("drawer-socket", """
              (async () => {
                await call("printers", "printers");
                await call("kick", "drawer", "socket-drawer");
              })();""")
            self.assertResolved(self.answer("printers", mark), ["socket-drawer"])
            self.assertResolved(self.answer("kick", mark), None)
            [job] = e2e.cups.wait_for_jobs("socket-drawer")
            self.assertEqual(job.read_bytes(), DRAWER_KICK)


class TestSlowScheduler(PrintTestCase):
    """While the scheduler takes its time, the page goes on: its 10 ms timer keeps ticking and its
    other commands are answered."""

    def test_the_page_goes_on_while_the_scheduler_answers_slowly(self):
        e2e.cups.add_queue("slow-drawer")
        shell, mark = self.open_page("slow-scheduler", """
          let longestTick = 0, longestPing = 0, last = performance.now(), measuring = true;
          setInterval(() => {
            const now = performance.now();
            longestTick = Math.max(longestTick, now - last);
            last = now;
          }, 10);
          const pinging = (async () => {
            while (measuring) {
              const sent = performance.now();
              await window.__PENNON_INTERNALS__.invoke("selftest", { msg: "ping" });
              longestPing = Math.max(longestPing, performance.now() - sent);
              await new Promise(r => setTimeout(r, 10));
            }
          })();
          (async () => {
            await until("/print/slow-go.json");
            longestTick = longestPing = 0;
            await Promise.all([call("printers", "printers"), call("kick", "drawer", "slow-drawer")]);
            measuring = false;
            await pinging;
            await e2e.report({ step: "gaps", tick: longestTick, ping: longestPing });
          })();""")
        shell.wait_for_window("Quillary")
        time.sleep(1)  # the page settles
        with e2e.cups.stopped_scheduler():
            e2e.site.put("/print/slow-go.json", "{}")
            time.sleep(1.5)
        self.assertResolved(self.answer("printers", mark), ["slow-drawer"])
        self.assertResolved(self.answer("kick", mark), None)
        gaps = self.answer("gaps", mark)
        print(f"\nlongest timer gap {gaps['tick']:.0f} ms, longest ping {gaps['ping']:.0f} ms "
              "while the scheduler was stopped for 1.5 s")
        self.assertLess(gaps["tick"], 500)
        self.assertLess(gaps["ping"], 500)
        self.assertEqual(len(e2e.cups.wait_for_jobs("slow-drawer")), 1)
        answers = [r["body"]["step"] for r in e2e.site.reports.since(mark)
                   if isinstance(r.get("body"), dict) and "ok" in r["body"]]
        self.assertEqual(sorted(answers), ["kick", "printers"], "each call answered once")


class TestPrintDialog(PrintTestCase):
    def test_opens_a_window_titled_printing_with_the_dialog_that_escape_closes(self):
        e2e.cups.add_queue("receipt")
        # The print page fetches its own URL once more: a taken job serves an empty page.
        html = RECEIPT.replace("</body>", """<script>
          fetch(location.href).then(r => r.text()).then(text =>
            fetch("https://www.%s/report", { method: "POST", mode: "no-cors",
              body: JSON.stringify({ step: "second-load", url: location.href, length: text.length,
                internals: typeof window.__PENNON_INTERNALS__, bridge: typeof window.Pennon }) }));
          </script></body>""" % e2e.DOMAIN)
        shell, mark = self.open_page(
            "dialog", f'call("print", "printHtml", {js(html)}, "  ");')
        self.assertResolved(self.answer("print", mark), None)
        window = e2e.wait_until(lambda: shell.windows_titled(PRINT_TITLE),
                                what="the print window")[0]
        geometry = e2e.x.info(window)
        self.assertEqual((geometry["width"], geometry["height"]), (520, 760))
        dialog = e2e.wait_until(lambda: self.dialog_windows(shell, window), what="the print dialog")[0]
        time.sleep(1)  # let the page paint behind the dialog
        e2e.screenshot("print-dialog")

        record = e2e.site.wait_for_report(
            lambda body: isinstance(body, dict) and body.get("step") == "second-load", mark)
        second = record["body"]
        self.assertRegex(second["url"], r"^dprint://localhost/\d+$")
        self.assertEqual(second["length"], 0)
        # A print window's page gets no page commands and the engine's own user agent.
        self.assertEqual((second["internals"], second["bridge"]), ("undefined", "undefined"))
        self.assertNotIn("PennonDesk", record["user_agent"])

        e2e.x.key("Escape", window=dialog)
        e2e.x.gone(dialog)
        e2e.screenshot("print-dialog-closed")
        self.assertTrue(e2e.x.viewable(window))
        self.assertEqual(e2e.x.title(window), PRINT_TITLE)
        self.assertEqual(e2e.cups.jobs("receipt"), [])

    def test_a_title_is_kept_as_given(self):
        shell, mark = self.open_page(
            "dialog-title", 'call("print", "printHtml", "<p>x</p>", " فاتورة 12 ");')
        self.assertResolved(self.answer("print", mark), None)
        e2e.wait_until(lambda: shell.windows_titled(" فاتورة 12 "), what="the print window")

    def test_silent_receipts_print_while_a_print_dialog_waits_for_the_user(self):
        # The dialog's page and the receipts share the print process, so the dialog must not
        # hold that process, and the process must not be taken for one that stopped answering.
        e2e.cups.add_queue("beside-dialog")
        shell, mark = self.open_page("dialog-and-silent", f"""
            (async () => {{
              await call("dialog", "printHtml", {js(RECEIPT)}, "");
              await until("/print/dialog-and-silent-go.json");
              await call("silent", "printSilent", {js(RECEIPT)}, "beside-dialog");
            }})();
        """)
        window = e2e.wait_until(lambda: shell.windows_titled(PRINT_TITLE), what="the print window")[0]
        dialog = e2e.wait_until(lambda: self.dialog_windows(shell, window), what="the print dialog")[0]
        e2e.site.put("/print/dialog-and-silent-go.json", "{}")
        self.assertResolved(self.answer("silent", mark), "silent")
        [job] = e2e.cups.wait_for_jobs("beside-dialog")
        self.assertIn("Total 7.50 JOD", normalized_pdf_text(job))
        self.assertTrue(e2e.x.viewable(dialog))
        self.assertTrue(e2e.x.viewable(window))
        self.assertNotIn("has not answered", shell.stderr)

    @staticmethod
    def dialog_windows(shell, print_window):
        """The shell's visible windows other than main and the print window."""
        main = shell.windows_titled("Quillary")
        return [w for w in shell.windows() if w != print_window and w not in main]


if __name__ == "__main__":
    unittest.main()
