// Helpers for test pages. e2e.report(value) posts value as JSON to the serving site's /report,
// which the harness appends to its reports file for the test to read.
window.e2e = {
  report(value) {
    return fetch("/report", {
      method: "POST",
      headers: { "Content-Type": "text/plain" },
      body: JSON.stringify(value),
      keepalive: true,
    }).catch(() => {});
  },
};
