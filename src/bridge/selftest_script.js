// The self-test script. Evaluated in the main window's page after every finished load; the shell
// calls this function with the site's start address.
//
// 2.5 s after the load it reports through the `selftest` command whether the page bridge is there
// and which user agent the page sees, then starts a test print. A refused call is reported as
// "ERR ..." instead. A page without the shell's internals object is sent back to the start
// address with "?nointernals=1", where the script starts over.
(function (startUrl) {
  setTimeout(function () {
    var internals = window.__PENNON_INTERNALS__;
    console.log("x");
    if (!internals) {
      location.href = startUrl + "?nointernals=1";
      return;
    }
    var bridge = Boolean(window.Pennon && window.Pennon.desktop);
    internals.invoke("selftest", { msg: "bridge=" + bridge + " ua=" + navigator.userAgent }).then(
      function () {
        window.Pennon.printHtml("<h1 dir=rtl>تجربة طباعة ✓</h1>", "تجربة");
      },
      function (error) {
        internals.invoke("selftest", { msg: "ERR " + String(error) });
      });
  }, 2500);
})
