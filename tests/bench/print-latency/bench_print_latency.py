"""How long a receipt and a drawer pulse take to reach the printer.

For each call the page notes the wall-clock time just before it calls printSilent (or drawer);
the time the job's data appeared in the capture queue is the capture file's modification time.
The calls run one after another: the next one starts once the previous job has landed. Prints
the median, minimum and maximum of each series in milliseconds.

Run inside the end-to-end harness (see CMakeLists.txt here, or
`tests/e2e/harness/run-in-harness -- env PENNON_E2E_PENNONRY=build/default/pennonry
 python3 tests/bench/print-latency/bench_print_latency.py [COUNT]`).
"""

import json
import statistics
import sys

import pennon_e2e as e2e

RECEIPT = """<!doctype html><html><head><meta charset="utf-8"><style>
  body { margin: 0; font: 14px "DejaVu Sans", sans-serif; width: 72mm; }
  table { width: 100%; } td:last-child { text-align: left; }
</style></head><body dir="rtl">
<h2>إيصال رقم {n}</h2>
<table><tr><td>قهوة</td><td>2.50</td></tr><tr><td>كعك</td><td>1.25</td></tr>
<tr><td>Total</td><td>3.75 JOD</td></tr></table><p>شكرا لزيارتكم</p></body></html>"""

# The page makes call i through window.Pennon once the test site holds /bench/go-<member>-<i>.json,
# and reports the time it made the call.
PAGE = """
<script>
async function next(i) {
  for (;;) {
    const go = await fetch(`/bench/go-MEMBER-${i}.json`, { cache: "no-store" });
    if (go.ok) return go.json();
    await new Promise(r => setTimeout(r, 10));
  }
}
(async () => {
  for (let i = 0; ; ++i) {
    const step = await next(i);
    if (step.done) break;
    const started = Date.now();
    let answer;
    try { answer = await Pennon[step.member](...step.args); } catch (e) { answer = "error: " + e; }
    await e2e.report({ i, started, answer });
  }
})();
</script>
"""


def series(queue, member, args_of, count):
    latencies = []
    for i in range(count):
        mark = e2e.site.reports.mark()
        e2e.site.put(f"/bench/go-{member}-{i}.json", json.dumps({"member": member, "args": args_of(i)}))
        report = e2e.site.wait_for_report(lambda body: body.get("i") == i, since=mark)["body"]
        if report["answer"] not in ("silent", None):
            raise RuntimeError(f"{member} answered {report['answer']!r}")
        [job] = e2e.cups.wait_for_jobs(queue, i + 1)[i:i + 1]
        latencies.append(job.stat().st_mtime_ns / 1e6 - report["started"])
    return latencies


def summary(name, values):
    return (f"{name}: median {statistics.median(values):.0f} ms, min {min(values):.0f} ms, "
            f"max {max(values):.0f} ms over {len(values)}")


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    e2e.cups.add_queue("receipt")
    e2e.cups.add_queue("drawer-queue")
    lines = []
    for name, queue, member, args_of in (
        ("printSilent -> capture", "receipt", "printSilent",
         lambda i: [RECEIPT.replace("{n}", str(i + 1)), "receipt"]),
        ("drawer -> capture", "drawer-queue", "drawer", lambda i: ["drawer-queue"]),
    ):
        e2e.site.page(f"/bench/{member}.html", PAGE.replace("MEMBER", member))
        shell = e2e.Shell(env={"PENNON_URL": e2e.site.url(f"/bench/{member}.html")}, name=member)
        try:
            lines.append(summary(name, series(queue, member, args_of, count)))
            e2e.site.put(f"/bench/go-{member}-{count}.json", json.dumps({"done": True}))
        finally:
            shell.stop()
            shell.save_output()
    print("\n".join(lines))


if __name__ == "__main__":
    main()
