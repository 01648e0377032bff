// Page helpers for the bridge's tests against the real shell. Toasts, answers and clicks go to
// the test site's report channel.
window.toast = (text) => e2e.report({ toast: text });

// Awaits what make() returns and reports { step, ok, value } or { step, ok: false, error }.
window.settle = async (step, make) => {
  try {
    const value = await make();
    await e2e.report({ step, ok: true, value: value === undefined ? null : value });
  } catch (error) {
    await e2e.report({ step, ok: false, error: typeof error === "string" ? error : String(error) });
  }
};

// The same command sent straight through the window shell's internals object.
window.direct = (command, args) => window.__PENNON_INTERNALS__.invoke(command, args);

// Each click on a link, as the page's own last listener sees it: whether its default action
// was prevented (it is not prevented here).
addEventListener("click", (event) => {
  const a = event.target.closest && event.target.closest("a");
  if (a) {
    e2e.report({ clicked: a.id, trusted: event.isTrusted, prevented: event.defaultPrevented });
  }
});

// The centre of an element, relative to the page's top-left corner.
window.centre = (element) => {
  const box = element.getBoundingClientRect();
  return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
};
