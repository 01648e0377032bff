"""The self-test mode, end to end: with PENNON_SELFTEST set, the main window reports each finished
load on standard error and runs a test script in the page (PENNON_EVAL, or the built-in one), which
reports back through the `selftest` command."""

import json
import re
import time

import pennon_e2e as e2e

# Waits on the engine: generous, since loaded machines start it slowly; a pass waits no longer.
LONG = 60

SAY = "const say = (m) => window.__PENNON_INTERNALS__.invoke('selftest', { msg: String(m) });\n"


def loaded_lines(shell):
    return re.findall(r"^SELFTEST loaded (.*)$", shell.stderr, re.MULTILINE)


class SelftestCase(e2e.ShellTestCase):
    def start_selftest(self, path, body="<p>self-test</p>", head="", eval_script=None, env=None):
        e2e.site.page(path, body, head)
        environment = {"PENNON_URL": e2e.site.url(path), "PENNON_SELFTEST": "1",
                       "PENNON_EVAL": None}
        if eval_script is not None:
            environment["PENNON_EVAL"] = eval_script
        environment.update(env or {})
        return self.start_shell(env=environment)


class TestLoadLines(SelftestCase):
    def test_each_finished_load_writes_one_line_and_runs_the_script_again(self):
        # The script moves the page on twice; every finished load writes its line and runs the
        # script once more, which reports the load's address.
        script = SAY + ("say('ran ' + location.href);"
                        "if (location.pathname.endsWith('/loads.html')) {"
                        "  if (!location.search) location.href = '?step=1';"
                        "  else location.href = '/selftest/loads-b.html';"
                        "}")
        e2e.site.page("/selftest/loads-b.html", "<p>b</p>")
        shell = self.start_selftest("/selftest/loads.html", eval_script=script)
        first = e2e.site.url("/selftest/loads.html")
        second = first + "?step=1"
        third = e2e.site.url("/selftest/loads-b.html")
        shell.wait_for_stderr(r"^SELFTEST ran " + re.escape(third) + "$", timeout=LONG)
        time.sleep(1)
        self.assertEqual(loaded_lines(shell), [first, second, third])
        ran = re.findall(r"^SELFTEST ran (.*)$", shell.stderr, re.MULTILINE)
        self.assertEqual(ran, [first, second, third])
        # Loaded comes first for each page: the line is written before the script is evaluated.
        lines = [line for line in shell.stderr.splitlines() if line.startswith("SELFTEST ")]
        self.assertEqual(lines[:2], [f"SELFTEST loaded {first}", f"SELFTEST ran {first}"])

    def test_an_empty_eval_counts_as_set_and_runs_nothing(self):
        shell = self.start_selftest("/selftest/empty-eval.html", eval_script="")
        url = e2e.site.url("/selftest/empty-eval.html")
        shell.wait_for_stderr(r"^SELFTEST loaded " + re.escape(url) + "$", timeout=LONG)
        time.sleep(3.5)  # longer than the built-in script's timer
        lines = [line for line in shell.stderr.splitlines() if line.startswith("SELFTEST")]
        self.assertEqual(lines, [f"SELFTEST loaded {url}"])

    def test_without_pennon_selftest_nothing_of_the_mode_happens(self):
        e2e.site.page("/selftest/off.html", "<p>off</p>")
        mark = e2e.site.requests.mark()
        shell = self.start_shell(env={"PENNON_URL": e2e.site.url("/selftest/off.html"),
                                      "PENNON_SELFTEST": None,
                                      "PENNON_EVAL": "location.href = '/selftest/evaluated.html'"})
        e2e.site.requests.wait(lambda record: record["path"] == "/selftest/off.html", since=mark,
                               timeout=LONG)
        time.sleep(3.5)
        self.assertNotIn("SELFTEST", shell.stderr)
        paths = [record["path"] for record in e2e.site.requests.since(mark)]
        self.assertNotIn("/selftest/evaluated.html", paths)


class TestSelftestCommand(SelftestCase):
    def test_non_string_messages_are_rejected_with_the_exact_texts(self):
        script = SAY + """
        const probe = (args) => window.__PENNON_INTERNALS__.invoke('selftest', args)
          .then((v) => 'resolved ' + JSON.stringify(v), (e) => 'rejected ' + e);
        (async () => {
          say('number: ' + await probe({ msg: 5 }));
          say('null: ' + await probe({ msg: null }));
          say('missing: ' + await probe({}));
          say('float: ' + await probe({ msg: 1.5 }));
          say('done');
        })();
        """
        shell = self.start_selftest("/selftest/rejections.html", eval_script=script)
        shell.wait_for_stderr(r"^SELFTEST done$", timeout=LONG)
        prefix = "invalid args `msg` for command `selftest`: "
        for line in (
            f"SELFTEST number: rejected {prefix}invalid type: integer `5`, expected a string",
            f"SELFTEST null: rejected {prefix}invalid type: null, expected a string",
            f"SELFTEST missing: rejected {prefix}command selftest missing required key msg",
            f"SELFTEST float: rejected {prefix}invalid type: floating point `1.5`, expected a string",
        ):
            self.assertIn(line + "\n", shell.stderr)

    def test_a_page_outside_the_product_site_is_sent_back_to_the_start_address(self):
        # A page outside the product site has no internals object: the built-in script calls
        # nothing there and sends the window back to the start address, marked.
        path = "/selftest/outside.html"
        e2e.site.page(path, "<p>outside</p>")
        url = e2e.site.url(path, host=e2e.OUTSIDE_HOST)
        back = e2e.START_URL + "?nointernals=1"
        shell = self.start_shell(env={"PENNON_URL": url, "PENNON_SELFTEST": "",
                                      "PENNON_EVAL": None})
        shell.wait_for_stderr(r"^SELFTEST loaded " + re.escape(back) + "$", timeout=LONG)
        lines = [line for line in shell.stderr.splitlines() if line.startswith("SELFTEST")]
        self.assertEqual(lines[:2], [f"SELFTEST loaded {url}", f"SELFTEST loaded {back}"])


class TestBuiltInScript(SelftestCase):
    def test_on_the_product_site_the_bridge_is_there_and_the_test_print_opens(self):
        shell = self.start_selftest("/selftest/plain.html")
        shell.wait_for_stderr(r"^SELFTEST loaded ", timeout=LONG)
        match = shell.wait_for_stderr(r"^SELFTEST bridge=(\w+) ua=(.*)$", timeout=LONG)
        self.assertEqual(match.group(1), "true")
        # The print window carries the test print's name as its title.
        shell.wait_for_window("^تجربة$", timeout=LONG)
        e2e.screenshot("selftest-print")

    # The page stands in for the page bridge with a window.Pennon of its own, so that what the
    # built-in script sees and calls is known exactly.
    STAND_IN = """<script>
      window.Pennon = { desktop: true,
        printHtml: (html, name) => e2e.report({ printHtml: [html, name] }) };
    </script>"""

    def test_reports_the_bridge_and_user_agent_after_two_and_a_half_seconds_then_prints(self):
        mark = e2e.site.reports.mark()
        shell = self.start_selftest("/selftest/builtin.html", body=self.STAND_IN)
        url = e2e.site.url("/selftest/builtin.html")
        shell.wait_for_stderr(r"^SELFTEST loaded " + re.escape(url) + "$", timeout=LONG)
        loaded_at = time.monotonic()
        match = shell.wait_for_stderr(r"^SELFTEST bridge=(\w+) ua=(.*)$", timeout=LONG)
        waited = time.monotonic() - loaded_at
        self.assertEqual(match.group(1), "true")
        self.assertRegex(match.group(2), r"^Mozilla/5\.0 .* PennonDesk-windows/1\.1\.0$")
        self.assertGreater(waited, 2.2)
        self.assertLess(waited, 15.0)
        record = e2e.site.wait_for_report(
            lambda body: isinstance(body, dict) and "printHtml" in body, since=mark, timeout=LONG)
        self.assertEqual(record["body"]["printHtml"], ["<h1 dir=rtl>تجربة طباعة ✓</h1>", "تجربة"])

    def test_a_bridge_object_without_desktop_reports_false(self):
        mark = e2e.site.reports.mark()
        body = "<script>window.Pennon = { desktop: 0, printHtml: () => e2e.report('printed') };</script>"
        shell = self.start_selftest("/selftest/no-bridge.html", body=body)
        shell.wait_for_stderr(r"^SELFTEST loaded ", timeout=LONG)
        match = shell.wait_for_stderr(r"^SELFTEST bridge=(\w+) ua=", timeout=LONG)
        self.assertEqual(match.group(1), "false")
        # The test print follows the fulfilled call whatever the bridge said.
        e2e.site.wait_for_report(lambda body: body == "printed", since=mark, timeout=LONG)
