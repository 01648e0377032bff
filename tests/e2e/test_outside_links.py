"""Outside links, end to end: `open_url` opens the product site in new application windows and
hands every other URL to the desktop's default handler (the harness's recorder); links to
outside services and mail links leave the window where it was; file URLs go nowhere. The pages
report through the self-test mode (PENNON_EVAL scripts calling `selftest`)."""

import json
import re
import time

import pennon_e2e as e2e

# Waits on the engine: generous, since loaded machines start it slowly; a pass waits no longer.
LONG = 60

WINDOW_TITLE = "^Quillary$"
SCRIPT_HEAD = """
const say = (m) => window.__PENNON_INTERNALS__.invoke('selftest', { msg: String(m) });
const call = (command, args) => window.__PENNON_INTERNALS__.invoke(command, args)
  .then((v) => 'resolved ' + JSON.stringify(v), (e) => 'rejected ' + e);
const pause = (ms) => new Promise((done) => setTimeout(done, ms));
"""


def once_on(path, body):
    """A PENNON_EVAL script that runs body (an async function body) on the page at path only."""
    return (SCRIPT_HEAD + f"if (location.pathname === {json.dumps(path)})"
            f" (async () => {{ {body} }})().catch((e) => say('script failed ' + e));")


def said(shell):
    return re.findall(r"^SELFTEST (?!loaded )(.*)$", shell.stderr, re.MULTILINE)


class OutsideCase(e2e.ShellTestCase):
    def start_on(self, path, script, body="<p>page</p>"):
        e2e.site.page(path, body)
        return self.start_shell(env={"PENNON_URL": e2e.site.url(path), "PENNON_SELFTEST": "1",
                                     "PENNON_EVAL": once_on(path, script)})


class TestOpenUrl(OutsideCase):
    # A print job's page reports its own address, whose last part is the job's number: the
    # number that print_silent took from NEXT_ID just before or after open_url took its own.
    JOB_PAGE = ("<script>fetch({report}, {{ method: 'POST', mode: 'no-cors', keepalive: true,"
                " body: JSON.stringify({{ step: {step}, job: location.href }}) }});</script>")

    def job_numbers(self, since, steps):
        numbers = {}
        for step in steps:
            record = e2e.site.wait_for_report(
                lambda body: isinstance(body, dict) and body.get("step") == step, since, LONG)
            numbers[step] = int(re.search(r"(\d+)$", record["body"]["job"]).group(1))
        return numbers

    def test_product_urls_open_new_windows_and_take_one_number_each(self):
        product = e2e.site.url("/open/second.html")
        e2e.site.page("/open/second.html", "<p>second</p>")
        report = json.dumps(e2e.site.url("/report"))

        def job(step):
            html = json.dumps(self.JOB_PAGE.format(report=report, step=json.dumps(step)))
            return f"await call('print_silent', {{ html: {html}, printer: '' }});"

        script = (job("a") + f"say('first ' + await call('open_url', {{ url: {json.dumps(product)} }}));"
                  + job("b") + f"say('again ' + await call('open_url', {{ url: {json.dumps(product)} }}));"
                  + job("c") + "say('done');")
        mark = e2e.site.reports.mark()
        requests = e2e.site.requests.mark()
        shell = self.start_on("/open/product.html", script)
        shell.wait_for_stderr(r"^SELFTEST done$", timeout=LONG)
        self.assertEqual(said(shell)[:2], ["first resolved null", "again resolved null"])
        # Two more application windows, each on the product URL, even though it is the same URL.
        e2e.wait_until(lambda: len(shell.windows(WINDOW_TITLE)) == 3, LONG, what="three windows")
        e2e.wait_until(lambda: sum(1 for r in e2e.site.requests.since(requests)
                                   if r["path"] == "/open/second.html") == 2, LONG,
                       what="both windows to load the product page")
        numbers = self.job_numbers(mark, ["a", "b", "c"])
        self.assertEqual(numbers["b"] - numbers["a"], 2, numbers)
        self.assertEqual(numbers["c"] - numbers["b"], 2, numbers)
        # The windows that open_url opens run no self-test hook: one load line only.
        self.assertEqual(len(re.findall(r"^SELFTEST loaded ", shell.stderr, re.MULTILINE)), 1)

    def test_other_urls_reach_the_default_handler_without_taking_a_number(self):
        report = json.dumps(e2e.site.url("/report"))

        def job(step):
            html = json.dumps(self.JOB_PAGE.format(report=report, step=json.dumps(step)))
            return f"await call('print_silent', {{ html: {html}, printer: '' }});"

        outside = [
            "HTTPS://Outside.Example",                       # serialised: lower case, "/" path
            "https://t.me/pennon",
            "http://localhost:8080/",                        # never the application's own
            # A product host over an outside scheme goes out too; the desktop has no handler
            # for ftp here, so it is dropped there, silently.
            "ftp://www." + e2e.DOMAIN + "/menu.pdf",
            "mailto:shop@example.com?subject=%D8%B3%D9%84%D8%A7%D9%85",
            "file:///etc/hostname",                          # not handed over at all
            "smb://server/share/run.exe",
        ]
        calls = "".join(f"say('open ' + await call('open_url', {{ url: {json.dumps(u)} }}));"
                        for u in outside)
        mark = e2e.site.reports.mark()
        opened = e2e.opened.mark()
        shell = self.start_on("/open/outside.html", job("a") + calls + job("b") + "say('done');")
        shell.wait_for_stderr(r"^SELFTEST done$", timeout=LONG)
        self.assertEqual(said(shell), ["open resolved null"] * len(outside) + ["done"])
        expected = [
            "https://outside.example/",
            "https://t.me/pennon",
            "http://localhost:8080/",
            "mailto:shop@example.com?subject=%D8%B3%D9%84%D8%A7%D9%85",
        ]
        e2e.wait_until(lambda: len(e2e.opened.since(opened)) >= len(expected), LONG,
                       what="the default handler to get every outside URL")
        time.sleep(1)
        # Each handler runs as its own process: they may finish in any order.
        self.assertCountEqual(e2e.opened.since(opened), expected)
        numbers = self.job_numbers(mark, ["a", "b"])
        self.assertEqual(numbers["b"] - numbers["a"], 1, numbers)
        self.assertEqual(len(shell.windows(WINDOW_TITLE)), 1)

    def test_bad_arguments_and_urls_are_rejected_with_their_texts(self):
        script = """
        say(await call('open_url', {}));
        say(await call('open_url', ['https://x.test/']));
        say(await call('open_url', { url: 'www.example.com' }));
        say(await call('open_url', { url: 'https://exa mple.com/' }));
        say(await call('open_url', { url: 7 }));
        say('done');
        """
        shell = self.start_on("/open/bad.html", script)
        shell.wait_for_stderr(r"^SELFTEST done$", timeout=LONG)
        self.assertEqual(said(shell), [
            "rejected invalid args `url` for command `open_url`: command open_url missing required key url",
            "rejected invalid args `url` for command `open_url`: command open_url missing required key url",
            "rejected relative URL without a base",
            "rejected invalid domain character",
            "rejected invalid args `url` for command `open_url`: invalid type: integer `7`, expected a string",
            "done",
        ])


class TestLinks(OutsideCase):
    LINKS = f"""
    <a id="tme" href="https://t.me/pennon">Telegram</a>
    <a id="web" href="https://m.web.whatsapp.com/send?phone=1">WhatsApp</a>
    <a id="mail" href="mailto:shop@example.com">mail</a>
    <a id="tel" href="tel:+96170000000">phone</a>
    <a id="file" href="file:///etc/hostname">file</a>
    <a id="blank" target="_blank" href="https://{e2e.OUTSIDE_HOST}/new.html">new window</a>
    <a id="inside" href="https://{e2e.OUTSIDE_HOST}/links/inside.html">inside</a>
    """

    def test_outside_links_leave_the_page_where_it_was(self):
        start = e2e.site.url("/links/page.html")
        script = """
        for (const id of ['tme', 'web', 'mail', 'tel', 'file']) {
          document.getElementById(id).click();
          await pause(800);
          say(id + ' ' + location.href);
        }
        say('done');
        """
        opened = e2e.opened.mark()
        shell = self.start_on("/links/page.html", script, body=self.LINKS)
        shell.wait_for_stderr(r"^SELFTEST done$", timeout=LONG)
        # The page stayed: the script lived on, on the same address, and nothing else loaded.
        self.assertEqual(said(shell), [f"{id} {start}" for id in
                                       ("tme", "web", "mail", "tel", "file")] + ["done"])
        self.assertEqual(re.findall(r"^SELFTEST loaded (.*)$", shell.stderr, re.MULTILINE),
                         [start])
        time.sleep(1)
        self.assertCountEqual(e2e.opened.since(opened), [
            "https://t.me/pennon",
            "https://m.web.whatsapp.com/send?phone=1",
            "mailto:shop@example.com",
            "tel:+96170000000",
        ])

    def test_other_sites_load_inside_and_no_engine_window_opens(self):
        inside = e2e.site.url("/links/inside.html", host=e2e.OUTSIDE_HOST)
        e2e.site.page("/links/inside.html", "<p>inside</p>")
        script = f"""
        say('open ' + window.open({json.dumps(e2e.site.url('/x.html', host=e2e.OUTSIDE_HOST))}));
        document.getElementById('blank').click();
        await pause(1500);
        say('still ' + location.href);
        document.getElementById('inside').click();
        """
        shell = self.start_on("/links/other.html", script, body=self.LINKS)
        shell.wait_for_stderr(r"^SELFTEST loaded " + re.escape(inside) + "$", timeout=LONG)
        self.assertEqual(said(shell)[:2], ["open null",
                                           "still " + e2e.site.url("/links/other.html")])
        self.assertEqual(len(shell.windows()), 1, "no window of the engine's own")
