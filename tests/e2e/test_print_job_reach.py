"""A print job is served only to the print window made for it.

While the product site prints a receipt silently, other content asks for print jobs by number:
an outside frame of the product page (images, frames, fetches of dprint://localhost/N for the
first job numbers), a frame of the product site itself, and the script of another receipt that
sits in its own print window. None of them gets a job, and the receipt prints whole."""

import json
import time

import pennon_e2e as e2e
from test_print import PAGE_SCRIPT, RECEIPT, RECEIPT_WORDS, js, normalized_pdf_text

QUEUE = "receipt"
WWW = e2e.site.url("/")[:-1]
# The job numbers the attackers ask for: the first ones a fresh shell gives.
JOB_NUMBERS = 8

# Asks for every job number again and again for ten seconds, one way; tells the parent when it
# has started.
GRABBER = """<script>
const ways = {
  image: (url) => { new Image().src = url; },
  frame: (url) => { const frame = document.createElement("iframe"); frame.src = url;
                    document.body.appendChild(frame); setTimeout(() => frame.remove(), 500); },
  fetch: (url) => { fetch(url).catch(() => {}); fetch(url, { mode: "no-cors" }).catch(() => {}); },
};
const way = ways[new URLSearchParams(location.search).get("way")];
let round = 0;
const timer = setInterval(() => {
  round++;
  for (let job = 1; job <= %d; job++) way("dprint://localhost/" + job + "?round=" + round);
}, 5);
setTimeout(() => clearInterval(timer), 10000);
parent.postMessage("grabbing", "*");
</script>""" % JOB_NUMBERS

# A receipt whose own script keeps asking for the other jobs and reports any it could read.
SNOOPING_RECEIPT = """<!doctype html><meta charset="utf-8"><p>snooping receipt</p><script>
const report = (body) => fetch(%s, { method: "POST", mode: "no-cors", body: JSON.stringify(body) });
report({ step: "snooping", url: location.href });
const timer = setInterval(() => {
  for (let job = 1; job <= %d; job++) {
    if ("dprint://localhost/" + job === location.href) continue;
    fetch("dprint://localhost/" + job).then((response) => response.text()).then((text) => {
      if (text) report({ step: "snooped", job, text });
    }, () => {});
  }
}, 5);
setTimeout(() => clearInterval(timer), 10000);
</script>""" % (json.dumps(WWW + "/report"), JOB_NUMBERS)


# A little after a frame of the page says that it has started grabbing.
GRABBING = """new Promise((done) => {
  window.onmessage = (event) => { if (event.data === "grabbing") setTimeout(done, 300); };
})"""


class PrintJobReach(e2e.ShellTestCase):
    def tearDown(self):
        e2e.cups.remove_all()

    def print_with(self, name, attack, started=GRABBING):
        """Starts the shell on a product page that sets up the attack and, once the promise
        `started` settles, prints the receipt silently; returns the report mark."""
        e2e.site.page(f"/jobs/{name}.html", PAGE_SCRIPT + attack + """<script>
            (%s).then(() => call("print", "printSilent", %s, %s));
            </script>""" % (started, js(RECEIPT), js(QUEUE)))
        mark = e2e.site.reports.mark()
        self.start_shell(env={"PENNON_URL": e2e.site.url(f"/jobs/{name}.html")})
        return mark

    def assert_receipt_printed_whole(self, mark):
        answer = e2e.site.wait_for_report(
            lambda body: isinstance(body, dict) and body.get("step") == "print", mark)["body"]
        self.assertEqual(answer, {"step": "print", "ok": True, "value": "silent"})
        [job] = e2e.cups.wait_for_jobs(QUEUE)
        text = normalized_pdf_text(job)
        for word in RECEIPT_WORDS:
            self.assertIn(word, text)

    def test_no_other_request_takes_the_receipt(self):
        e2e.site.page("/jobs/grabber.html", GRABBER)
        # (case, the product page's part of the attack)
        cases = [
            (f"outside frame, {way}",
             f'<iframe src="{e2e.site.url("/jobs/grabber.html?way=" + way, e2e.OUTSIDE_HOST)}">'
             "</iframe>")
            for way in ("image", "frame", "fetch")
        ] + [
            ("product frame, fetch",
             f'<iframe src="{e2e.site.url("/jobs/grabber.html?way=fetch")}"></iframe>'),
        ]
        for case, attack in cases:
            with self.subTest(case=case):
                e2e.cups.add_queue(QUEUE)
                mark = self.print_with(case.replace(", ", "-").replace(" ", "-"), attack)
                try:
                    self.assert_receipt_printed_whole(mark)
                finally:
                    self.doCleanups()  # one shell at a time: a second would hand over to it
                    e2e.cups.remove_all()

    def test_a_receipts_script_reads_no_other_job(self):
        e2e.cups.add_queue(QUEUE)
        # The snooping receipt goes to the print dialog's window, which stays open; once its
        # script runs, the product page prints the real receipt silently.
        mark = self.print_with("snooped", """<script>
            call("snoop", "printHtml", %s, "snoop");
            </script>""" % js(SNOOPING_RECEIPT),
            started="new Promise((done) => setTimeout(done, 2500))")
        e2e.site.wait_for_report(
            lambda body: isinstance(body, dict) and body.get("step") == "snooping", mark)
        self.assert_receipt_printed_whole(mark)
        time.sleep(1)
        snooped = [record["body"] for record in e2e.site.reports.since(mark)
                   if isinstance(record["body"], dict) and record["body"].get("step") == "snooped"]
        self.assertEqual(snooped, [])
