"""Print latency, a receipt burst, and start-up and idle memory of one or two builds of the shell.

Run inside the end-to-end harness:

    tests/e2e/harness/run-in-harness -- env PENNON_E2E_PENNONRY=<build>/pennonry \\
        [PENNON_BENCH_BEFORE=<other build>/pennonry] [PENNON_BENCH_BARE_WEBVIEW=<build>/bare-webview] \\
        python3 tests/bench/print-latency/bench_print_latency.py [COUNT [BURST [AFTER_BURST]]]

With PENNON_BENCH_BEFORE set, both builds are measured in the same run, one phase after the other
(before, then after), and the figures are printed side by side with their ratio. COUNT (default
20) is the number of receipts and drawer pulses per series; BURST (default 1000) the number of
receipts in the burst; AFTER_BURST, when given, a second, larger burst for the after build only
(for a before build too slow or too hungry for the full one).

What each figure is:
  printSilent -> CUPS  the page notes Date.now() just before it calls printSilent; the job's data
                       landed when the capture file was written (its modification time). One call
                       at a time, the next once the previous job landed; the first receipt is
                       reported apart, the median, min and max are over the receipts after it.
  drawer -> CUPS       the same for drawer's five bytes; median over all pulses.
  burst                the page calls printSilent BURST times, one every 50 ms (20 a second),
                       without waiting for answers, while a 10 ms setInterval notes the longest
                       gap between its ticks (performance.now()). Reported: jobs landed in CUPS,
                       calls answered (by the end) and answered "silent", PSS of the shell and all its descendants (sum of
                       /proc/<pid>/smaps_rollup Pss) before the burst, at its peak (sampled every
                       100 ms) and 5 s after the last job landed, and what is left once it is over:
                       the shell's X windows that are viewable, its engine web processes
                       (WebKitWebProcess descendants) against their number before the burst, and
                       the jobs CUPS has not finished. Silent print windows may have no X window at
                       all, so the web-process count is the honest measure of print views left.
  start-up             from just before the process is started to the page's first report
                       (Date.now() in its first script), for the shell and for a bare WebKitGTK
                       window on the same page; idle PSS 5 s after that report. Medians of three
                       starts each, taken in turn (bare, before, after) after the other figures.
"""

import json
import os
import statistics
import sys
import threading
import time
from pathlib import Path

import pennon_e2e as e2e

RECEIPT = """<!doctype html><html><head><meta charset="utf-8"><style>
  body { margin: 0; font: 14px "DejaVu Sans", sans-serif; width: 72mm; }
  table { width: 100%; } td:last-child { text-align: left; }
</style></head><body dir="rtl">
<h2>إيصال رقم {n}</h2>
<table><tr><td>قهوة</td><td>2.50</td></tr><tr><td>كعك</td><td>1.25</td></tr>
<tr><td>Total</td><td>3.75 JOD</td></tr></table><p>شكرا لزيارتكم</p></body></html>"""

# The page makes step i once the test site holds /bench/<run>/go-<i>.json: either one call
# through window.Pennon, reported with the time it made it, or a burst of printSilent calls.
PAGE = """
<script>
const loadedAt = Date.now();
const run = location.pathname.split("/")[2];
async function fetchJson(path, pause) {
  for (;;) {
    const response = await fetch(path, { cache: "no-store" });
    if (response.ok) return response.json();
    await new Promise(r => setTimeout(r, pause));
  }
}
async function burst(step) {
  let longestGap = 0, last = performance.now();
  const ticker = setInterval(() => {
    const now = performance.now();
    longestGap = Math.max(longestGap, now - last);
    last = now;
  }, 10);
  let answered = 0, silent = 0, answeredMs = null;
  const errors = {};
  const started = performance.now();
  const answer = () => { if (++answered === step.count) answeredMs = performance.now() - started; };
  for (let n = 0; n < step.count; ++n) {
    const due = started + n * step.interval;
    const wait = due - performance.now();
    if (wait > 0) await new Promise(r => setTimeout(r, wait));
    Pennon.printSilent(step.html.replace("{n}", String(n + 1)), step.printer).then(
      value => { if (value === "silent") ++silent; answer(); },
      error => { errors[String(error)] = (errors[String(error)] || 0) + 1; answer(); });
  }
  const issuedMs = performance.now() - started;
  await fetchJson(`/bench/${run}/burst-end.json`, 200);
  clearInterval(ticker);
  return { answered, silent, errors, issuedMs, answeredMs, longestGap };
}
(async () => {
  await e2e.report({ run, loaded: loadedAt });
  if (typeof Pennon === "undefined") return;
  for (let i = 0; ; ++i) {
    const step = await fetchJson(`/bench/${run}/go-${i}.json`, 10);
    if (step.done) break;
    if (step.burst) { await e2e.report({ run, i, burst: await burst(step) }); continue; }
    const started = Date.now();
    let answer;
    try { answer = await Pennon[step.member](...step.args); } catch (e) { answer = "error: " + e; }
    await e2e.report({ run, i, started, answer });
  }
})();
</script>
"""


# ---------------------------------------------------------------------------------------------
# Processes and memory


def descendants(pid):
    """pid and every process below it."""
    found, pending = [], [pid]
    while pending:
        current = pending.pop()
        found.append(current)
        try:
            for task in os.listdir(f"/proc/{current}/task"):
                with open(f"/proc/{current}/task/{task}/children") as children:
                    pending += [int(child) for child in children.read().split()]
        except OSError:
            pass
    return found


def pss_kib(pid):
    """Sum of Pss over a process and its descendants, in KiB."""
    total = 0
    for process in descendants(pid):
        try:
            with open(f"/proc/{process}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total


def web_processes(pid):
    count = 0
    for process in descendants(pid):
        try:
            if Path(f"/proc/{process}/comm").read_text().strip().startswith("WebKitWebProces"):
                count += 1
        except OSError:
            pass
    return count


def mib(kib):
    return f"{kib / 1024:.0f} MiB"


class PeakSampler:
    """Samples the PSS of a process tree every 100 ms on a thread of its own."""

    def __init__(self, pid):
        self.pid, self.peak, self._stop = pid, 0, threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            self.peak = max(self.peak, pss_kib(self.pid))
            self._stop.wait(0.1)

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.peak


# ---------------------------------------------------------------------------------------------
# One build


class Build:
    def __init__(self, label, executable):
        self.label, self.executable, self.runs = label, executable, 0

    def start(self, purpose, executable=None, args=()):
        """Starts the shell (or another program) on a fresh bench page; returns (shell, run, load ms)."""
        self.runs += 1
        run = f"{self.label}-{purpose}-{self.runs}"
        e2e.site.page(f"/bench/{run}/page.html", PAGE)
        url = e2e.site.url(f"/bench/{run}/page.html")
        mark = e2e.site.reports.mark()
        started_ms = time.time() * 1000
        shell = e2e.Shell(env={"PENNON_URL": url}, name=run, executable=executable or self.executable,
                          args=[url] if executable else args)
        report = e2e.site.wait_for_report(lambda body: body.get("run") == run and "loaded" in body,
                                          since=mark, timeout=60)["body"]
        return shell, run, report["loaded"] - started_ms

    @staticmethod
    def finish(shell, run, steps):
        e2e.site.put(f"/bench/{run}/go-{steps}.json", json.dumps({"done": True}))
        shell.stop()
        shell.save_output()


def step(run, i, body, timeout=e2e.DEFAULT_TIMEOUT):
    mark = e2e.site.reports.mark()
    e2e.site.put(f"/bench/{run}/go-{i}.json", json.dumps(body))
    return e2e.site.wait_for_report(lambda report: report.get("run") == run and report.get("i") == i,
                                    since=mark, timeout=timeout)["body"]


def series(build, queue, member, args_of, count):
    shell, run, _ = build.start(member)
    try:
        before = len(e2e.cups.jobs(queue))
        latencies = []
        for i in range(count):
            report = step(run, i, {"member": member, "args": args_of(i)})
            if report["answer"] not in ("silent", None):
                raise RuntimeError(f"{build.label} {member} answered {report['answer']!r}")
            job = e2e.cups.wait_for_jobs(queue, before + i + 1)[before + i]
            latencies.append(job.stat().st_mtime_ns / 1e6 - report["started"])
        Build.finish(shell, run, count)
        return latencies
    finally:
        shell.stop()
        shell.save_output()


def burst(build, queue, count):
    shell, run, _ = build.start("burst")
    try:
        pid = shell.wait_for_pid()
        time.sleep(3)
        before_jobs = len(e2e.cups.jobs(queue))
        pss_before, processes_before = pss_kib(pid), web_processes(pid)
        sampler = PeakSampler(pid)
        mark = e2e.site.reports.mark()
        e2e.site.put(f"/bench/{run}/go-0.json", json.dumps(
            {"burst": True, "count": count, "interval": 50, "html": RECEIPT, "printer": queue}))
        started = time.monotonic()
        deadline = started + count * 0.05 + 240
        while len(e2e.cups.jobs(queue)) - before_jobs < count and time.monotonic() < deadline:
            time.sleep(0.1)
        landed = len(e2e.cups.jobs(queue)) - before_jobs
        landed_s = time.monotonic() - started
        time.sleep(5)
        peak = sampler.stop()
        pss_after = pss_kib(pid)
        viewable = len(shell.windows())
        processes_after = web_processes(pid)
        pending = len(e2e.cups.pending_jobs())
        e2e.site.put(f"/bench/{run}/burst-end.json", "{}")
        page = e2e.site.wait_for_report(lambda body: body.get("run") == run and body.get("i") == 0,
                                        since=mark, timeout=120)["body"]["burst"]
        Build.finish(shell, run, 1)
        return {
            "landed": landed, "landed_s": landed_s, "pss_before": pss_before, "peak": peak,
            "pss_after": pss_after, "viewable": viewable, "processes_before": processes_before,
            "processes_after": processes_after, "pending": pending, "page": page,
        }
    finally:
        shell.stop()
        shell.save_output()


def startup_once(build, executable=None):
    """One start: (ms from process start to the page's first report, PSS 5 s after it)."""
    shell, run, loaded_ms = build.start("startup", executable=executable)
    try:
        pid = shell.wait_for_pid()
        time.sleep(5)
        return loaded_ms, pss_kib(pid)
    finally:
        if executable is None:
            Build.finish(shell, run, 0)
        shell.stop()
        shell.save_output()


def startups(builds, bare, rounds=3):
    """Median start-up and idle PSS of each build and of the bare window, the starts taken in
    turn (bare, then each build) so that the machine's load falls on all alike."""
    samples = {label: [] for label in [bare.label] + [build.label for build in builds]}
    for _ in range(rounds):
        samples[bare.label].append(startup_once(bare, executable=bare.executable))
        for build in builds:
            samples[build.label].append(startup_once(build))
    return {label: (statistics.median(t for t, _ in values), statistics.median(p for _, p in values))
            for label, values in samples.items()}


# ---------------------------------------------------------------------------------------------
# The report


def ms(values):
    return f"median {statistics.median(values):.0f} ms, min {min(values):.0f}, max {max(values):.0f}"


def measure(build, count, burst_counts):
    figures = {}
    receipt = series(build, "receipt", "printSilent",
                     lambda i: [RECEIPT.replace("{n}", str(i + 1)), "receipt"], count)
    figures["printSilent first"] = f"{receipt[0]:.0f} ms"
    figures["printSilent after the first"] = ms(receipt[1:])
    figures["drawer"] = ms(series(build, "drawer-queue", "drawer", lambda i: ["drawer-queue"], count))
    for burst_count in burst_counts:
        result = burst(build, "burst", burst_count)
        page = result["page"]
        figures[f"burst {burst_count}: landed"] = (
            f"{result['landed']} in {result['landed_s']:.1f} s; answered {page['answered']}, "
            f"\"silent\" {page['silent']}, errors {page['errors'] or 'none'}; calls issued in "
            f"{page['issuedMs'] / 1000:.1f} s, " + ("not all answered by the end" if page["answeredMs"] is None
                                                   else f"all answered after {page['answeredMs'] / 1000:.1f} s"))
        figures[f"burst {burst_count}: left"] = (
            f"viewable X windows {result['viewable']} (the application window included), "
            f"web processes {result['processes_after']} "
            f"(before {result['processes_before']}), unfinished CUPS jobs {result['pending']}")
        figures[f"burst {burst_count}: PSS"] = (
            f"before {mib(result['pss_before'])}, peak {mib(result['peak'])} "
            f"({result['peak'] / result['pss_before']:.2f}x), after {mib(result['pss_after'])}")
        figures[f"burst {burst_count}: longest 10 ms timer gap"] = f"{page['longestGap']:.0f} ms"
    return figures


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    burst_count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    # A larger burst for the after build alone, when the before build is too slow for the full one.
    after_burst = int(sys.argv[3]) if len(sys.argv) > 3 else None
    for queue in ("receipt", "drawer-queue", "burst"):
        e2e.cups.add_queue(queue)
    builds = [Build("after", e2e.PENNONRY)]
    if os.environ.get("PENNON_BENCH_BEFORE"):
        builds.insert(0, Build("before", os.environ["PENNON_BENCH_BEFORE"]))
    results = []
    for build in builds:
        extra = [after_burst] if after_burst and build.label == "after" else []
        results.append(measure(build, count, [burst_count] + extra))
        print(f"{build.label} ({build.executable}) measured", flush=True)
    bare_executable = os.environ.get("PENNON_BENCH_BARE_WEBVIEW")
    if bare_executable:
        started = startups(builds, Build("bare", bare_executable))
        bare_ms, bare_pss = started["bare"]
        print(f"bare WebKitGTK window: start-up to first report {bare_ms:.0f} ms, "
              f"idle PSS {mib(bare_pss)} (medians of 3, taken in turn with the builds)")
        for build, figures in zip(builds, results):
            start_ms, idle = started[build.label]
            figures["start-up to first report"] = f"{start_ms:.0f} ms ({start_ms / bare_ms:.2f}x bare)"
            figures["idle PSS"] = f"{mib(idle)} ({idle / bare_pss:.2f}x bare)"
    names = list(dict.fromkeys(name for figures in results for name in figures))
    width = max(len(name) for name in names)
    for name in names:
        print(f"{name:<{width}}  " + "  |  ".join(f"{b.label}: {r.get(name, 'not run')}"
                                                  for b, r in zip(builds, results)))


if __name__ == "__main__":
    main()
