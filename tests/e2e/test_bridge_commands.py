"""The page bridge against the real shell: window.Pennon's commands reach the shell's commands
(CUPS printers, the desktop's default handler, new application windows, the save dialog) and
their answers and rejection texts come back unchanged; real mouse clicks on links and downloads
are taken by the injected script; print windows get no bridge."""

import json
import time

import pennon_e2e as e2e

SAVE_FAILED = "ما قدرنا نحفظ الملف"
DRAWER_KICK = bytes([0x1B, 0x70, 0x00, 0x19, 0xFA])
WINDOW_TITLE = "^Quillary$"


def js(text):
    """A JavaScript string literal of text that is safe inside an inline script."""
    return json.dumps(text).replace("</", "<\\/")


def saved_toast(name):
    return "✓ انحفظ «" + name + "»"


class LiveCase(e2e.ShellTestCase):
    def open_page(self, name, body, script):
        """Starts the shell on a product-site page that runs script (an async function body)
        once loaded; returns the shell and the report mark."""
        e2e.site.page(f"/bridge/live-{name}.html", body,
                      head='<script src="/bridge/live.js"></script>'
                           f"<script>addEventListener('load', async () => {{ {script} }});</script>")
        mark = e2e.site.reports.mark()
        shell = self.start_shell(env={"PENNON_URL": e2e.site.url(f"/bridge/live-{name}.html")})
        return shell, mark

    @staticmethod
    def bodies(mark, key):
        return [r["body"] for r in e2e.site.reports.since(mark)
                if isinstance(r.get("body"), dict) and key in r["body"]]

    def step(self, mark, step, timeout=30):
        return e2e.site.wait_for_report(
            lambda body: isinstance(body, dict) and body.get("step") == step, mark,
            timeout)["body"]

    def toasts(self, mark):
        return [body["toast"] for body in self.bodies(mark, "toast")]


class TestPrinterCommands(LiveCase):
    def test_answers_and_rejection_texts_come_back_unchanged(self):
        e2e.cups.add_queue("bridge-receipt")
        e2e.cups.add_queue("bridge-closed", accepting=False)
        # Each member beside the same command sent straight through the internals object.
        pairs = [
            ("printers", "Pennon.printers()", "direct('list_printers', {})"),
            ("drawer closed", "Pennon.drawer('bridge-closed')",
             "direct('drawer', { printer: 'bridge-closed' })"),
            ("drawer unknown", "Pennon.drawer('no such queue')",
             "direct('drawer', { printer: 'no such queue' })"),
        ]
        script = "".join(f"await settle({json.dumps(name)}, () => {member});"
                         f"await settle({json.dumps(name + ' direct')}, () => {direct});"
                         for name, member, direct in pairs)
        script += ("await settle('drawer', () => Pennon.drawer('bridge-receipt'));"
                   "await settle('silent', () => Pennon.printSilent('<p>bridge</p>', "
                   "'bridge-receipt'));"
                   "await settle('bad content', () => Pennon.saveFile('QU JD', '', 'a.txt'));")
        _, mark = self.open_page("printers", "<p>printers</p>", script)
        for name, _, _ in pairs:
            with self.subTest(member=name):
                self.assertEqual(self.step(mark, name), {**self.step(mark, name + " direct"),
                                                         "step": name})
        self.assertEqual(sorted(self.step(mark, "printers")["value"]),
                         ["bridge-closed", "bridge-receipt"])
        self.assertEqual(self.step(mark, "drawer closed")["error"], "ما قدرنا نبعت للطابعة")
        self.assertEqual(self.step(mark, "drawer"), {"step": "drawer", "ok": True, "value": None})
        self.assertEqual(self.step(mark, "silent"),
                         {"step": "silent", "ok": True, "value": "silent"})
        [pulse, _] = e2e.cups.wait_for_jobs("bridge-receipt", 2)
        self.assertEqual(pulse.read_bytes(), DRAWER_KICK)
        self.assertEqual(e2e.cups.jobs("bridge-closed"), [])
        # saveFile's rejected call (content that is not base64) is its one toast.
        self.step(mark, "bad content")
        e2e.wait_until(lambda: self.toasts(mark), what="the toast")
        self.assertEqual(self.toasts(mark), [SAVE_FAILED])


class TestWindowsAndLinks(LiveCase):
    LINKS = f"""
    <p><a id="tel" href="tel:+962790000001">phone</a></p>
    <p><a id="mail" href="MAILTO:shop@example.com">mail</a></p>
    <p><a id="blank" target="_blank" href="https://{e2e.OUTSIDE_HOST}/bridge-blank">new window</a></p>
    <p><a id="hash" target="_blank" href="#here">here</a></p>
    """

    def test_real_clicks_and_window_open_reach_open_url(self):
        second = e2e.site.url("/bridge/live-second.html")
        e2e.site.page("/bridge/live-second.html", """<script>
            e2e.report({ step: "second", pennon: typeof window.Pennon,
                         version: window.Pennon && window.Pennon.version });
        </script>""")
        script = f"""
        await settle("window.open outside",
                     () => window.open("https://{e2e.OUTSIDE_HOST}/bridge-open"));
        await settle("openUrl", () => Pennon.openUrl("https://{e2e.OUTSIDE_HOST}/bridge-openurl"));
        await settle("openUrl()", () => Pennon.openUrl());
        await settle("places", () => Object.fromEntries(
            ["tel", "mail", "blank", "hash"].map((id) => [id, centre(document.getElementById(id))])));
        """
        opened = e2e.opened.mark()
        shell, mark = self.open_page("links", self.LINKS, script + """
            addEventListener("click", (event) => {
              if (event.target.id === "hash") window.open("/bridge/live-second.html");
            });""")
        for step in ("window.open outside", "openUrl", "openUrl()"):
            self.assertEqual(self.step(mark, step), {"step": step, "ok": True, "value": None})
        places = self.step(mark, "places")["value"]
        main = shell.wait_for_window(WINDOW_TITLE)
        for link in ("tel", "mail", "blank", "hash"):
            e2e.x.click_in(main, places[link]["x"], places[link]["y"])
            e2e.site.wait_for_report(lambda body: body.get("clicked") == link, mark)
        clicks = {body["clicked"]: (body["trusted"], body["prevented"])
                  for body in self.bodies(mark, "clicked")}
        self.assertEqual(clicks, {"tel": (True, True), "mail": (True, True),
                                  "blank": (True, True), "hash": (True, False)})
        expected = [f"https://{e2e.OUTSIDE_HOST}/bridge-open",
                    f"https://{e2e.OUTSIDE_HOST}/bridge-openurl",
                    "tel:+962790000001", "mailto:shop@example.com",
                    f"https://{e2e.OUTSIDE_HOST}/bridge-blank"]
        e2e.wait_until(lambda: len(e2e.opened.since(opened)) >= len(expected),
                       what="the default handler to get every link")
        time.sleep(0.5)
        # Each handler runs as its own process: they may finish in any order.
        self.assertCountEqual(e2e.opened.since(opened), expected)
        # The last click opened a product page: a secondary application window, with the
        # bridge too.
        self.assertEqual(self.step(mark, "second"),
                         {"step": "second", "pennon": "object", "version": e2e.VERSION})
        e2e.wait_until(lambda: len(shell.windows(WINDOW_TITLE)) == 2, what="the second window")

    def test_print_windows_get_no_bridge(self):
        html = """<p>print</p><script>
          fetch("https://www.%s/report", { method: "POST", mode: "no-cors", body: JSON.stringify({
            step: "print page", url: location.href, pennon: typeof window.Pennon,
            flag: typeof window.__pnnDesk, ownOpen: /\\[native code\\]/.test(String(window.open)) })
          });
        </script>""" % e2e.DOMAIN
        _, mark = self.open_page("print", "<p>print</p>",
                                 f"await settle('print', () => Pennon.printHtml({js(html)},"
                                 " 'bridge print'));")
        self.assertEqual(self.step(mark, "print")["ok"], True)
        page = self.step(mark, "print page")
        self.assertRegex(page["url"], r"^dprint://localhost/\d+$")
        self.assertEqual((page["pennon"], page["flag"], page["ownOpen"]),
                         ("undefined", "undefined", True))


class TestDownloadsToDisk(LiveCase):
    def setUp(self):
        for entry in e2e.DOWNLOADS.iterdir():
            entry.unlink()

    def save_in_downloads(self, shell):
        """Accepts the save dialog as it opens: the suggested name in the Downloads folder."""
        dialog = e2e.wait_until(
            lambda: next((w for w in shell.windows() if "_NET_WM_WINDOW_TYPE_DIALOG"
                          in (e2e.x.prop(w, "_NET_WM_WINDOW_TYPE") or "")), None),
            timeout=30, what="the save dialog")
        e2e.wait_until(lambda: e2e.x.viewable(dialog), what="the dialog to be shown")
        e2e.x.key("Return", window=dialog)
        e2e.x.gone(dialog)

    def test_a_clicked_data_link_is_saved_as_its_utf8_text(self):
        text = "مرحبا ✓ 100%"
        href = "data:text/plain;charset=utf-8," + "".join(
            f"%{byte:02X}" for byte in text.encode("utf-8"))
        body = f'<p><a id="file" download="تحية.txt" href="{href}">download</a></p>'
        shell, mark = self.open_page("data", body, "await settle('place', () => "
                                                   "centre(document.getElementById('file')));")
        place = self.step(mark, "place")["value"]
        e2e.x.click_in(shell.wait_for_window(WINDOW_TITLE), place["x"], place["y"])
        self.save_in_downloads(shell)
        saved = e2e.DOWNLOADS / "تحية.txt"
        e2e.wait_until(lambda: saved.exists() and saved.read_bytes() == text.encode("utf-8"),
                       what="the file in Downloads")
        e2e.wait_until(lambda: self.toasts(mark), what="the toast")
        self.assertEqual(self.toasts(mark), [saved_toast("تحية.txt")])
        self.assertEqual([(b["trusted"], b["prevented"]) for b in self.bodies(mark, "clicked")],
                         [(True, True)])

    def test_a_blob_clicked_by_script_is_saved_byte_for_byte_under_the_default_name(self):
        content = bytes(range(256))
        script = ("const a = document.createElement('a');"
                  f"a.href = URL.createObjectURL(new Blob([new Uint8Array({list(content)})], "
                  "{ type: 'application/x-thing' }));"
                  "a.download = ''; document.body.appendChild(a); a.click();")
        shell, mark = self.open_page("blob", "<p>blob</p>", script)
        self.save_in_downloads(shell)
        saved = e2e.DOWNLOADS / "ملف"
        e2e.wait_until(lambda: saved.exists() and saved.read_bytes() == content,
                       what="the file in Downloads")
        e2e.wait_until(lambda: self.toasts(mark), what="the toast")
        self.assertEqual(self.toasts(mark), [saved_toast("ملف")])
