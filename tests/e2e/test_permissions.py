"""The permission table and its check, end to end: pages call the window shell's commands through
the real engine's invoke channel, and only the product site in an application window is let
through. Pages elsewhere are refused with the table's text, an iframe of another origin gets no
answer at all, and a request without an Origin never reaches the check."""

import json
import re
import time

import pennon_e2e as e2e

ENDPOINT = "pennon-ipc://localhost/"
KEY_LINE = re.compile(r"^Pennon-Invoke-Key expected .* but received (.*)$", re.MULTILINE)

# (command, arguments)
CALLS = [
    ("plugin:app|version", {}),
    ("plugin:app|name", {}),
    ("plugin:app|identifier", {}),
    ("plugin:window|title", {}),
    ("plugin:window|set_title", {"title": "x"}),
    ("plugin:tray|new", {}),
]

# Calls every command of CALLS through the internals object and reports the settled outcomes.
CALLS_PAGE = """
<script>
(async () => {
  const calls = %s;
  const results = [];
  for (const [command, args] of calls) {
    try {
      results.push({ command, ok: true, value: await window.__PENNON_INTERNALS__.invoke(command, args) });
    } catch (error) {
      results.push({ command, ok: false, error: String(error) });
    }
  }
  await e2e.report({ page: "calls", results });
})();
</script>
""" % json.dumps(CALLS)

# Channel requests made by hand: a wrong key (cors) and a no-cors request; reports which settled
# within two seconds.
RAW_PAGE = """
<script>
const endpoint = %s;
function settled(promise) {
  return Promise.race([
    promise.then((r) => ({ settled: true, status: r.status, type: r.type }),
                 (e) => ({ settled: true, error: String(e) })),
    new Promise((resolve) => setTimeout(() => resolve({ settled: false }), 2000)),
  ]);
}
(async () => {
  const version = endpoint + encodeURIComponent("plugin:app|version");
  const wrongKey = await settled(fetch(version, {
    method: "POST", body: "{}",
    headers: { "Content-Type": "application/json", "Pennon-Invoke-Key": "wrong-key-0123456789" },
  }));
  const noCors = await settled(fetch(version, {
    method: "POST", mode: "no-cors", body: "{}", headers: { "Content-Type": "text/plain" },
  }));
  await e2e.report({ page: "raw", hasInternals: "__PENNON_INTERNALS__" in window, wrongKey, noCors });
})();
</script>
""" % json.dumps(ENDPOINT)


# A page that sets a trap for the key on Object.prototype before calling: the call must still be
# answered and the trap must never see the key.
TRAP_PAGE = """
<script>
const caught = [];
Object.defineProperty(Object.prototype, "Pennon-Invoke-Key", {
  set(value) { caught.push(String(value)); }, get() { return undefined; }, configurable: true,
});
(async () => {
  let version;
  try { version = await window.__PENNON_INTERNALS__.invoke("plugin:app|version", {}); }
  catch (error) { version = "rejected: " + String(error); }
  await e2e.report({ page: "trap", version, caught });
})();
</script>
"""


def identifier():
    return ".".join(reversed(e2e.DOMAIN.split("."))) + ".desktop"


class PermissionTest(e2e.ShellTestCase):
    def setUp(self):
        e2e.site.page("/perm/calls.html", CALLS_PAGE)
        e2e.site.page("/perm/raw.html", RAW_PAGE)
        e2e.site.page("/perm/trap.html", TRAP_PAGE)

    def run_page(self, url, page):
        mark = e2e.site.reports.mark()
        shell = self.start_shell(env={"PENNON_URL": url})
        record = e2e.site.wait_for_report(lambda body: isinstance(body, dict)
                                          and body.get("page") == page, since=mark, timeout=30)
        return shell, record

    def results_of(self, url):
        _, record = self.run_page(url, "calls")
        return {result["command"]: result for result in record["body"]["results"]}

    def test_product_site_in_main_gets_granted_commands_only(self):
        for host in e2e.PRODUCT_HOSTS:
            with self.subTest(host=host):
                results = self.results_of(e2e.site.url("/perm/calls.html", host))
                self.assertEqual(results["plugin:app|version"], {"command": "plugin:app|version",
                                                                 "ok": True, "value": e2e.VERSION})
                self.assertEqual(results["plugin:app|name"]["value"], "Quillary")
                self.assertEqual(results["plugin:app|identifier"]["value"], identifier())
                self.assertEqual(results["plugin:window|title"]["value"], "Quillary")
                self.assertEqual(results["plugin:window|set_title"],
                                 {"command": "plugin:window|set_title", "ok": False,
                                  "error": "Command plugin:window|set_title not allowed by ACL"})
                self.assertEqual(results["plugin:tray|new"]["error"], "plugin tray not found")
                self.doCleanups()

    def test_other_pages_in_main_are_refused_with_the_table_text(self):
        pages = [
            e2e.site.loopback_url("/perm/calls.html"),
            e2e.site.url("/perm/calls.html", scheme="http"),
            e2e.site.url("/perm/calls.html", port=8443),
            e2e.site.url("/perm/calls.html", e2e.OTHER_SUBDOMAIN_HOST),
            e2e.site.url("/perm/calls.html", e2e.OUTSIDE_HOST),
        ]
        for url in pages:
            with self.subTest(url=url):
                results = self.results_of(url)
                for command, _ in CALLS:
                    self.assertEqual(results[command],
                                     {"command": command, "ok": False,
                                      "error": f"Command {command} not allowed by ACL"})
                self.doCleanups()

    def test_wrong_key_never_settles_and_no_cors_never_reaches_the_check(self):
        shell, record = self.run_page(e2e.site.url("/perm/raw.html"), "raw")
        body = record["body"]
        self.assertTrue(body["hasInternals"])
        self.assertEqual(body["wrongKey"], {"settled": False})
        # The engine sends no Origin with a no-cors request: the channel answers before the
        # check, so the page sees an opaque response and no key line is written for it.
        self.assertEqual(body["noCors"], {"settled": True, "status": 0, "type": "opaque"})
        time.sleep(0.5)
        self.assertEqual(KEY_LINE.findall(shell.stderr), ["wrong-key-0123456789"])
        [line] = [l for l in shell.stderr.splitlines() if l.startswith("Pennon-Invoke-Key")]
        self.assertEqual(line, "Pennon-Invoke-Key expected [launch key withheld] "
                               "but received wrong-key-0123456789")

    def test_cross_origin_iframe_gets_no_internals_and_no_answer(self):
        frame = e2e.site.url("/perm/raw.html", e2e.OUTSIDE_HOST)
        e2e.site.page("/perm/host.html", f'<iframe src="{frame}"></iframe>')
        shell, record = self.run_page(e2e.site.url("/perm/host.html"), "raw")
        self.assertEqual(record["host"], e2e.OUTSIDE_HOST)
        body = record["body"]
        self.assertFalse(body["hasInternals"])
        self.assertEqual(body["wrongKey"], {"settled": False})
        self.assertEqual(body["noCors"]["settled"], True)
        time.sleep(0.5)
        self.assertEqual(KEY_LINE.findall(shell.stderr), ["wrong-key-0123456789"])

    def test_a_setter_on_the_object_prototype_never_sees_the_key(self):
        _, record = self.run_page(e2e.site.url("/perm/trap.html"), "trap")
        self.assertEqual(record["body"]["version"], e2e.VERSION)
        self.assertEqual(record["body"]["caught"], [])
