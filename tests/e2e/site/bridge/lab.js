// Test driver for the page bridge script.
//
// lab.run(cases) runs each case in a fresh same-origin frame (/bridge/frame.html), in which it
// evaluates the bridge script's source (/bridge/bridge.js, put on the site by the test from the
// source tree) and then puts a recording internals object on the frame's window: the script can
// only reach the recorder by looking the internals object up at the moment of each call. The
// results go to the test server as one report.
//
// A case: { name, setup, code, answer, missing, wait }
//   setup    script evaluated in the frame before the bridge script
//   code     script evaluated after it; its completion value is the case's value (a promise is
//            awaited: fulfilled or rejected, and whether it is the very promise the recorder gave)
//   answer   what the recorder's invoke does: { resolve: v } (default null), { reject: v },
//            { throw: v }
//   missing  true: no internals object at all
//   until    { calls, toasts, saved }: how many of each the case expects; the case first waits
//            (up to 20 s: a loaded machine reads blobs slowly) until there are that many
//   wait     milliseconds to wait after that for further asynchronous calls and messages
//            (default 80)
// A result: { name, calls: [[command, args]...], toasts, value | fulfilled | rejected | threw,
//             same, opened (the page's own window.open calls), saved (spySave's records) }
window.lab = (() => {
  const source = fetch("/bridge/bridge.js").then((response) => response.text());
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  function frame() {
    return new Promise((resolve) => {
      const element = document.createElement("iframe");
      element.onload = () => resolve(element);
      element.src = "/bridge/frame.html";
      document.body.appendChild(element);
    });
  }

  // A JSON-safe description of a value from any frame.
  function describe(value) {
    if (value === undefined) return { undefined: true };
    if (typeof value === "function") return { function: true };
    if (value !== null && typeof value === "object" && "name" in value && "message" in value) {
      return { error: String(value.name), message: String(value.message) };
    }
    try {
      return JSON.parse(JSON.stringify(value));
    } catch (error) {
      return { unserializable: String(value) };
    }
  }

  async function runCase(spec, text) {
    const element = await frame();
    const win = element.contentWindow;
    const calls = [];
    const toasts = [];
    let last = null;
    const answer = spec.answer || { resolve: null };
    const recorder = {
      invoke(command, args) {
        calls.push([command, describe(args)]);
        if ("throw" in answer) throw answer.throw;
        last = "reject" in answer ? Promise.reject(answer.reject) : Promise.resolve(answer.resolve);
        return last;
      },
    };
    win.toast = (text) => toasts.push(text);
    win.bridgeSource = text;
    const result = { name: spec.name, calls, toasts };
    try {
      if (spec.setup) win.eval(spec.setup);
      win.eval(text);
      if (!spec.missing) win.__PENNON_INTERNALS__ = recorder;
      const value = win.eval(spec.code || "undefined");
      if (value && typeof value.then === "function") {
        result.same = value === last;
        try {
          result.fulfilled = describe(await value);
        } catch (error) {
          result.rejected = describe(error);
        }
      } else {
        result.value = describe(value);
      }
    } catch (error) {
      result.threw = describe(error);
    }
    const until = spec.until || {};
    const arrived = () => calls.length >= (until.calls || 0)
      && toasts.length >= (until.toasts || 0) && (win.saved || []).length >= (until.saved || 0);
    for (const deadline = Date.now() + 20000; !arrived() && Date.now() < deadline;) await pause(10);
    await pause(spec.wait === undefined ? 80 : spec.wait);
    result.calls = describe(calls);
    result.toasts = describe(toasts);
    result.opened = describe(win.opened);
    if (win.saved) result.saved = describe(win.saved);
    element.remove();
    return result;
  }

  async function run(group, cases) {
    const text = await source;
    const results = [];
    for (const spec of cases) results.push(await runCase(spec, text));
    await e2e.report({ page: "bridge-cases", group, results });
  }

  // The sources of the script's functions as the engine shows them: window.Pennon's members,
  // window.open, HTMLAnchorElement.prototype.click and URL.createObjectURL of a window.
  function sources(win) {
    const found = {};
    if (win.Pennon) {
      for (const [name, value] of Object.entries(win.Pennon)) {
        found["Pennon." + name] = typeof value === "function" ? String(value) : typeof value;
      }
    }
    found.open = String(win.open);
    found.click = String(win.HTMLAnchorElement.prototype.click);
    found.createObjectURL = String(win.URL.createObjectURL);
    return found;
  }

  // The same sources after the script's source is evaluated in a fresh frame.
  async function evaluatedSources() {
    const text = await source;
    const element = await frame();
    element.contentWindow.eval(text);
    const found = sources(element.contentWindow);
    element.remove();
    return found;
  }

  return { run, sources, evaluatedSources, source, pause };
})();
