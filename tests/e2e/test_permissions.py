"""The permission table and its check, end to end: pages call the window shell's commands through
the real engine's invoke channel, and only the product site in an application window is let
through. Pages elsewhere have no internals object (test_internals_reach), an iframe of another
origin gets no answer at all, a flood of wrong-key calls costs neither memory nor a flood of
lines, a request without an Origin never reaches the check, and nothing a page puts on the
built-in prototypes ever sees the key."""

import json
import math
import re
import time

import pennon_e2e as e2e

ENDPOINT = "pennon-ipc://localhost/"
KEY_LINE = re.compile(r"^Pennon-Invoke-Key expected .* but received (.*?)"
                      r"(?: \((\d+) more since the last line\))?$", re.MULTILINE)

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


# An outside frame that sends FLOOD_CALLS calls with wrong keys at once, when the test says so,
# and reports how many of them settled; later it sends one more.
FLOOD_CALLS = 20000
FLOOD_PAGE = """
<script>
const endpoint = %s + encodeURIComponent("drawer");
const pause = (ms) => new Promise((done) => setTimeout(done, ms));
const call = (key) => fetch(endpoint, { method: "POST", body: "{}",
  headers: { "Content-Type": "application/json", "Pennon-Invoke-Key": key } });
async function waitFor(path) {
  while (!(await fetch(path).then((response) => response.ok, () => false))) await pause(100);
}
(async () => {
  await e2e.report({ page: "flood", stage: "ready" });
  await waitFor("/perm/flood-go.txt");
  let failed = 0;
  let answered = 0;
  const started = performance.now();
  for (let i = 0; i < %d; i++) call("flood-" + i).then(() => answered++, () => failed++);
  const sentIn = performance.now() - started;
  for (let last = -1; failed !== last; await pause(1500)) last = failed;
  await e2e.report({ page: "flood", stage: "done", failed, answered, sentIn });
  await waitFor("/perm/flood-late.txt");
  call("late").catch(() => {});
})();
</script>
""" % (json.dumps(ENDPOINT), FLOOD_CALLS)


# The members of a fetch's options (RequestInit): a getter or setter of that name on
# Object.prototype runs whenever the engine reads a member that the options object lacks.
REQUEST_INIT_MEMBERS = ["method", "headers", "body", "referrer", "referrerPolicy", "mode",
                        "credentials", "cache", "redirect", "integrity", "keepalive", "signal",
                        "priority", "duplex", "window"]
# Functions of the page's world that a request could be built with, each replaced by one that
# looks at its receiver and arguments before calling the original.
WRAPPED_FUNCTIONS = ["Array.prototype[Symbol.iterator]", "Array.prototype.forEach",
                     "Array.prototype.map", "Array.prototype.push",
                     "Headers.prototype.append", "Headers.prototype.set",
                     "Headers.prototype.get", "Headers.prototype.has", "Headers.prototype.forEach",
                     "Headers.prototype.entries", "Headers.prototype[Symbol.iterator]",
                     "Map.prototype.set", "Map.prototype.get", "Map.prototype[Symbol.iterator]",
                     "Object.entries", "Object.keys", "Object.assign", "Object.fromEntries",
                     "JSON.stringify", "String", "encodeURIComponent",
                     "Function.prototype.call", "Function.prototype.apply",
                     "Function.prototype.bind", "Promise.prototype.then", "Promise.resolve",
                     "Promise.reject", "Response.prototype.text", "Response.prototype.json",
                     "window.fetch", "window.Headers", "window.Request"]
# Every trap: setters and getters on Object.prototype (the key header's own name, its content type
# and every RequestInit member), Symbol.iterator on Object.prototype, and the wrapped functions.
TRAPS = (["set Object.prototype['Pennon-Invoke-Key']", "set Object.prototype['Content-Type']"]
         + [f"Object.prototype.{name}" for name in REQUEST_INIT_MEMBERS]
         + ["Object.prototype[Symbol.iterator]"] + WRAPPED_FUNCTIONS)

# A page that lays every trap for the key before it calls commands, then reports what each trap
# caught: an object holding the key header, or a string shaped like the key (20 characters of
# the key's alphabet).
TRAP_PAGE = r"""
<script>
"use strict";
const send = window.fetch.bind(window);
const toJson = JSON.stringify;
const { apply, ownKeys, getOwnPropertyDescriptor, defineProperty, construct } = Reflect;
const caught = {};
const keyShaped = /^[0-9a-zA-Z.:+=^!\/*?&<>()[\]{}@%$#-]{20}$/;
let looking = false;
function note(trap, what) {
  (caught[trap] = caught[trap] || []).push(what);
}
function inspect(trap, value, depth) {
  if (typeof value === "string") {
    if (keyShaped.test(value)) note(trap, value);
    return;
  }
  if (value === null || (typeof value !== "object" && typeof value !== "function")) return;
  if (depth > 3) return;
  const names = ownKeys(value);
  for (let i = 0; i < names.length; i++) {
    const descriptor = getOwnPropertyDescriptor(value, names[i]);
    if (!descriptor || !("value" in descriptor)) continue;
    if (String(names[i]).toLowerCase() === "pennon-invoke-key") {
      note(trap, "header " + String(descriptor.value));
    }
    inspect(trap, descriptor.value, depth + 1);
  }
}
function look(trap, value) {
  if (looking) return;  // the traps' own work
  looking = true;
  try { inspect(trap, value, 0); } catch (error) { note(trap, "failed: " + error); }
  finally { looking = false; }
}
for (const name of ["Pennon-Invoke-Key", "Content-Type"]) {
  const trap = "set Object.prototype['" + name + "']";
  defineProperty(Object.prototype, name, { configurable: true, get() { return undefined; },
    set(value) { look(trap, this); look(trap, value); } });
}
for (const name of MEMBERS) {
  const trap = "Object.prototype." + name;
  defineProperty(Object.prototype, name, { configurable: true,
    get() { look(trap, this); return undefined; }, set(value) { look(trap, this); } });
}
defineProperty(Object.prototype, Symbol.iterator, { configurable: true,
  get() { look("Object.prototype[Symbol.iterator]", this); return undefined; } });
for (const path of WRAPPED) {
  const symbol = /^(.*)\[Symbol\.(\w+)\]$/.exec(path);
  const plain = /^(.*)\.(\w+)$/.exec(path);
  const owner = symbol ? symbol[1] : plain ? plain[1] : "window";
  const key = symbol ? Symbol[symbol[2]] : plain ? plain[2] : path;
  const holder = new Function("return " + owner)();
  const original = holder[key];
  const replacement = function (...args) {
    look(path, this);
    look(path, args);
    return new.target ? construct(original, args, new.target) : apply(original, this, args);
  };
  defineProperty(holder, key, { configurable: true, writable: true, value: replacement });
}
(async () => {
  const invoke = (command, args) => window.__PENNON_INTERNALS__.invoke(command, args)
    .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error) }));
  const answers = [
    await invoke("plugin:app|version", {}),
    await invoke("plugin:app|name"),
    await invoke("plugin:app|version", new Uint8Array([1, 2, 3])),
    await invoke("plugin:app|name", new Uint8Array([4]).buffer),
  ];
  await send("/report", { method: "POST", body: toJson({ page: "trap", answers, caught }) });
})();
</script>
""".replace("MEMBERS", json.dumps(REQUEST_INIT_MEMBERS)).replace("WRAPPED", json.dumps(WRAPPED_FUNCTIONS))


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

    def test_wrong_key_never_settles_and_no_cors_never_reaches_the_check(self):
        shell, record = self.run_page(e2e.site.url("/perm/raw.html"), "raw")
        body = record["body"]
        self.assertTrue(body["hasInternals"])
        self.assertEqual(body["wrongKey"], {"settled": False})
        # The engine sends no Origin with a no-cors request: the channel answers before the
        # check, so the page sees an opaque response and no key line is written for it.
        self.assertEqual(body["noCors"], {"settled": True, "status": 0, "type": "opaque"})
        time.sleep(0.5)
        self.assertEqual(KEY_LINE.findall(shell.stderr), [("wrong-key-0123456789", "")])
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
        self.assertEqual(KEY_LINE.findall(shell.stderr), [("wrong-key-0123456789", "")])

    def test_no_getter_setter_or_iterator_of_the_page_sees_the_key(self):
        _, record = self.run_page(e2e.site.url("/perm/trap.html"), "trap")
        body = record["body"]
        # The calls still work (JSON and raw byte bodies) ...
        self.assertEqual(body["answers"], [{"ok": True, "value": value}
                                           for value in (e2e.VERSION, "Quillary", e2e.VERSION, "Quillary")])
        # ... and no trap caught anything.
        self.assertEqual(sorted(body["caught"]), [])
        for trap in TRAPS:
            with self.subTest(trap=trap):
                self.assertNotIn(trap, body["caught"])

    def test_a_flood_of_wrong_keys_holds_few_calls_and_writes_a_handful_of_lines(self):
        frame = e2e.site.url("/perm/flood.html", e2e.OUTSIDE_HOST)
        e2e.site.page("/perm/flood-host.html", f'<iframe src="{frame}"></iframe>')
        e2e.site.page("/perm/flood.html", FLOOD_PAGE)
        mark = e2e.site.reports.mark()
        shell = self.start_shell(env={"PENNON_URL": e2e.site.url("/perm/flood-host.html")})

        def stage(name, timeout=e2e.DEFAULT_TIMEOUT):
            return e2e.site.wait_for_report(
                lambda body: isinstance(body, dict) and body.get("page") == "flood"
                and body.get("stage") == name, since=mark, timeout=timeout)["body"]

        stage("ready")
        time.sleep(1)
        before = process_memory(shell.wait_for_pid())
        e2e.site.put("/perm/flood-go.txt", "go")
        went = time.monotonic()
        done = stage("done", timeout=300)
        flood_seconds = time.monotonic() - went
        after = process_memory(shell.wait_for_pid())
        print(f"\n{FLOOD_CALLS} wrong-key calls sent in {done['sentIn']:.0f} ms; memory before -> "
              f"after: shell RSS {before['rss'] / 1024:.0f} -> {after['rss'] / 1024:.0f} MiB, "
              f"PSS {before['pss'] / 1024:.0f} -> {after['pss'] / 1024:.0f} MiB; shell with its "
              f"engine processes PSS {before['tree_pss'] / 1024:.0f} -> "
              f"{after['tree_pss'] / 1024:.0f} MiB", flush=True)
        # 64 calls are held unanswered; every other one has ended as a network error.
        self.assertEqual((done["failed"], done["answered"]), (FLOOD_CALLS - 64, 0))
        # The shell's own memory does not keep the calls.
        self.assertLess(after["pss"] - before["pss"], 64 * 1024)

        # A later call writes a line that counts every call left out since the last line.
        time.sleep(1.1)
        e2e.site.put("/perm/flood-late.txt", "late")
        shell.wait_for_stderr(r"^Pennon-Invoke-Key expected .* but received late")
        lines = KEY_LINE.findall(shell.stderr)
        # One line a second at most while the flood lasted, and the late one.
        self.assertLessEqual(len(lines), math.ceil(flood_seconds) + 2, lines)
        self.assertEqual(lines[0], ("flood-0", ""))
        self.assertEqual(sum(1 + int(left_out or 0) for _, left_out in lines), FLOOD_CALLS + 1)


def process_memory(pid):
    """RSS and PSS of a process, and the PSS of it with all its descendants, in KiB."""
    def rollup(process):
        fields = {}
        with open(f"/proc/{process}/smaps_rollup") as rollup_file:
            for line in rollup_file:
                name, _, rest = line.partition(":")
                if name in ("Rss", "Pss"):
                    fields[name.lower()] = int(rest.split()[0])
        return fields

    def descendants(process):
        found = []
        for child in e2e._children(process):
            found += [child] + descendants(child)
        return found

    own = rollup(pid)
    tree = sum(rollup(process).get("pss", 0) for process in [pid] + descendants(pid))
    return {"rss": own["rss"], "pss": own["pss"], "tree_pss": tree}
