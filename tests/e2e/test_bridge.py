"""The page bridge script in the real engine.

The injected script: present at document start in the main frame of an application window, once
per document, absent from frames; its functions are those of the script's source.

The script's behaviour, as tables of cases: each case runs in a fresh same-origin frame of a test
page in the main window, where the test driver (site/bridge/lab.js) evaluates the script's source
and then puts a recording internals object on the frame's window, so every call the script makes
is seen exactly as sent (and only when the script looks the object up at call time). Page clicks
are dispatched click events; a last listener of the frame's own keeps them from navigating.
"""

import base64
import json
from pathlib import Path

import pennon_e2e as e2e

SOURCE = Path(__file__).resolve().parents[2] / "src" / "bridge" / "bridge.js"

WWW = f"https://www.{e2e.DOMAIN}"
OUTSIDE = f"https://{e2e.OUTSIDE_HOST}"
PRINT_FAILED = "ما زبطت الطباعة"
SAVE_FAILED = "ما قدرنا نحفظ الملف"
FILE = "ملف"
UNDEFINED = {"undefined": True}
# Adds a base element with the given properties to the case frame's document.
BASE_ELEMENT = "document.head.appendChild(Object.assign(document.createElement('base'), %s));"


def saved_toast(name):
    return "✓ انحفظ «" + name + "»"


def b64(data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    return base64.b64encode(data).decode("ascii")


def case(name, code, setup=None, answer=None, missing=False, wait=None, **expect):
    """One case for lab.run; expect holds the result fields to check (calls, toasts and opened
    are always checked and default to none)."""
    spec = {"name": name, "code": code}
    if setup is not None:
        spec["setup"] = setup
    if answer is not None:
        spec["answer"] = answer
    if missing:
        spec["missing"] = True
    if wait is not None:
        spec["wait"] = wait
    expect.setdefault("calls", [])
    expect.setdefault("toasts", [])
    expect.setdefault("opened", [])
    # Calls, toasts and saves may come late (a blob is read asynchronously): the case waits for
    # as many as it expects.
    spec["until"] = {field: len(expect[field]) for field in ("calls", "toasts", "saved")
                     if isinstance(expect.get(field), list)}
    return spec, expect


def open_url(url):
    return ["open_url", {"url": url}]


def save_file(content, name):
    return ["save_file", {"b64": content, "name": name}]


class BridgeTestCase(e2e.ShellTestCase):
    def setUp(self):
        e2e.site.put("/bridge/bridge.js", SOURCE.read_bytes())

    def open_page(self, path, body, head=""):
        e2e.site.page(path, body, head)
        self.start_shell(env={"PENNON_URL": e2e.site.url(path)})

    def run_cases(self, group, cases):
        """Runs the cases in the main window; checks each result against its expectations."""
        specs = [spec for spec, _ in cases]
        mark = e2e.site.reports.mark()
        self.open_page(f"/bridge/run-{group}.html",
                       f"<script>lab.run({json.dumps(group)}, {json.dumps(specs)});</script>",
                       '<script src="/bridge/lab.js"></script>')
        record = e2e.site.wait_for_report(
            lambda body: isinstance(body, dict) and body.get("page") == "bridge-cases"
            and body.get("group") == group, since=mark, timeout=60)
        results = {result["name"]: result for result in record["body"]["results"]}
        self.assertEqual(list(results), [spec["name"] for spec in specs])
        for spec, expect in cases:
            with self.subTest(case=spec["name"]):
                result = results[spec["name"]]
                for field, wanted in expect.items():
                    got = result.get(field)
                    if isinstance(wanted, dict) and field in ("threw", "rejected"):
                        # An error: its name (and message) as far as the case names them.
                        got = {key: (got or {}).get(key) for key in wanted}
                    self.assertEqual(got, wanted, f"{field} of {spec['name']}: {result}")


class TestInjectedScript(BridgeTestCase):
    def test_main_frame_gets_the_bridge_once_at_document_start(self):
        mark = e2e.site.reports.mark()
        self.start_shell(env={"PENNON_URL": e2e.site.url("/bridge/top.html")})
        body = e2e.site.wait_for_report(
            lambda body: isinstance(body, dict) and body.get("page") == "bridge-top",
            since=mark)["body"]
        self.assertEqual(body["atStart"], {"pennon": "object", "desktop": True, "flag": 1})
        self.assertEqual(body["version"], e2e.VERSION)
        self.assertTrue(body["userAgent"].endswith("PennonDesk-windows/" + e2e.VERSION))
        self.assertEqual(body["keys"], ["desktop", "printHtml", "saveFile", "openUrl", "version",
                                        "printers", "printSilent", "drawer", "pushState",
                                        "pushRegister", "listen", "openSettings"])
        kinds = dict(body["kinds"])
        self.assertEqual((kinds.pop("desktop"), kinds.pop("version")), ("boolean", "string"))
        self.assertEqual(set(kinds.values()), {"function"})
        self.assertEqual(body["noOps"], {"pushState": True, "pushRegister": True, "listen": True,
                                         "openSettings": True})
        # The injected functions are the ones the source defines (the case tables below test
        # that source), and window.open, click and createObjectURL are replaced.
        self.assertEqual(body["injected"], body["evaluated"])
        for name in ("open", "click", "createObjectURL"):
            self.assertNotIn("[native code]", body["injected"][name])
        # Evaluating the script a second time in the same document changes nothing.
        self.assertEqual(body["unchangedBySecondRun"], [True, True, True, True])
        self.assertEqual(body["flagAfter"], 1)

    def test_every_new_document_gets_it_anew(self):
        e2e.site.page("/bridge/again.html", """<script>
            e2e.report({ page: "bridge-again", search: location.search,
                         pennon: typeof window.Pennon });
            if (!location.search) location.href = "?second";
        </script>""")
        mark = e2e.site.reports.mark()
        self.start_shell(env={"PENNON_URL": e2e.site.url("/bridge/again.html")})
        e2e.site.wait_for_report(lambda body: body.get("search") == "?second", since=mark)
        reports = [r["body"] for r in e2e.site.reports.since(mark)
                   if r["body"].get("page") == "bridge-again"]
        self.assertEqual([(r["search"], r["pennon"]) for r in reports],
                         [("", "object"), ("?second", "object")])

    def test_frames_of_an_application_window_get_no_bridge(self):
        frames = [e2e.site.url("/bridge/frame-report.html"),
                  e2e.site.url("/bridge/frame-report.html", e2e.OUTSIDE_HOST)]
        mark = e2e.site.reports.mark()
        self.open_page("/bridge/frames.html",
                       "".join(f'<iframe src="{url}"></iframe>' for url in frames))
        for url in frames:
            with self.subTest(frame=url):
                body = e2e.site.wait_for_report(
                    lambda body: body.get("page") == "bridge-frame" and body.get("url") == url,
                    since=mark)["body"]
                self.assertEqual((body["pennon"], body["flag"]), ("undefined", "undefined"))
                self.assertTrue(body["ownOpen"])
                self.assertTrue(body["ownClick"])


class TestMembers(BridgeTestCase):
    def test_members_send_their_commands(self):
        self.run_cases("members", [
            # printHtml: empty texts for falsy values; rejection is the one toast.
            case("printHtml()", "Pennon.printHtml()", value=UNDEFINED,
                 calls=[["print_html", {"html": "", "name": ""}]]),
            case("printHtml(0, null)", "Pennon.printHtml(0, null)",
                 calls=[["print_html", {"html": "", "name": ""}]]),
            case("printHtml(12, name)", "Pennon.printHtml(12, 'فاتورة')",
                 calls=[["print_html", {"html": "12", "name": "فاتورة"}]]),
            case("printHtml rejected", "Pennon.printHtml('<p>x</p>', 'r')",
                 answer={"reject": "some failure"}, value=UNDEFINED, toasts=[PRINT_FAILED],
                 calls=[["print_html", {"html": "<p>x</p>", "name": "r"}]]),
            case("printHtml, invoke throws", "Pennon.printHtml('x')", answer={"throw": "boom"},
                 value=UNDEFINED, toasts=[PRINT_FAILED],
                 calls=[["print_html", {"html": "x", "name": ""}]]),
            case("printHtml, no internals", "Pennon.printHtml('x')", missing=True,
                 value=UNDEFINED, toasts=[PRINT_FAILED]),
            # saveFile: empty content never reaches the shell; the answer decides the toast.
            case("saveFile('')", "Pennon.saveFile('', 'text/plain', 'a.txt')", value=UNDEFINED,
                 toasts=[SAVE_FAILED]),
            case("saveFile()", "Pennon.saveFile()", toasts=[SAVE_FAILED]),
            case("saveFile without a name", "Pennon.saveFile('SGk=')", answer={"resolve": ""},
                 calls=[save_file("SGk=", FILE)]),
            case("saveFile saved", "Pennon.saveFile('SGk=', 'text/plain', 'a.txt')",
                 answer={"resolve": "a.txt"}, calls=[save_file("SGk=", "a.txt")],
                 toasts=[saved_toast("a.txt")]),
            case("saveFile saved under another name", "Pennon.saveFile('SGk=', null, 'a.txt')",
                 answer={"resolve": "تقرير (2).pdf"}, calls=[save_file("SGk=", "a.txt")],
                 toasts=[saved_toast("تقرير (2).pdf")]),
            case("saveFile answered null", "Pennon.saveFile('SGk=')", answer={"resolve": None},
                 calls=[save_file("SGk=", FILE)]),
            case("saveFile rejected", "Pennon.saveFile(12345)", answer={"reject": "no"},
                 calls=[save_file("12345", FILE)], toasts=[SAVE_FAILED]),
            case("saveFile, no internals", "Pennon.saveFile('SGk=')", missing=True,
                 value=UNDEFINED, toasts=[SAVE_FAILED]),
            # openUrl: the text as given, answer ignored.
            case("openUrl()", "Pennon.openUrl()", answer={"reject": "relative URL without a base"},
                 value=UNDEFINED, calls=[open_url("undefined")]),
            case("openUrl(relative)", "Pennon.openUrl('/p?q=1')", calls=[open_url("/p?q=1")]),
            case("openUrl, no internals", "Pennon.openUrl('https://x.example/')", missing=True,
                 value=UNDEFINED),
            # printers, printSilent, drawer: the command's own promise, rejection text unchanged.
            case("printers()", "Pennon.printers()", answer={"resolve": ["A", "طابعة"]},
                 same=True, fulfilled=["A", "طابعة"], calls=[["list_printers", {}]]),
            case("printers, no internals", "Pennon.printers()", missing=True,
                 rejected={"error": "TypeError"}),
            case("printSilent()", "Pennon.printSilent()", answer={"resolve": "silent"},
                 same=True, fulfilled="silent",
                 calls=[["print_silent", {"html": "", "printer": ""}]]),
            case("printSilent rejected", "Pennon.printSilent('<p>x</p>', 'Receipt 80')",
                 answer={"reject": "printer not found: Receipt 80"}, same=True,
                 rejected="printer not found: Receipt 80",
                 calls=[["print_silent", {"html": "<p>x</p>", "printer": "Receipt 80"}]]),
            case("drawer()", "Pennon.drawer()", same=True, fulfilled=None,
                 calls=[["drawer", {"printer": ""}]]),
            case("drawer rejected", "Pennon.drawer('درج')", answer={"reject": "Access is denied."},
                 same=True, rejected="Access is denied.", calls=[["drawer", {"printer": "درج"}]]),
            case("drawer, invoke throws", "Pennon.drawer(7)", answer={"throw": "thrown text"},
                 rejected="thrown text", calls=[["drawer", {"printer": "7"}]]),
            case("no-op members",
                 "[Pennon.pushState({}, 't', '/x'), Pennon.pushRegister(), "
                 "Pennon.listen('e', () => {}), Pennon.openSettings()]"
                 ".every((v) => v === undefined)", value=True),
            # The site's toast: optional, and its faults are not the page's problem.
            case("toast not a function", "window.toast = 'text'; Pennon.saveFile(''); 'ok'",
                 value="ok"),
            case("toast throws",
                 "window.toast = () => { throw new Error('x'); }; Pennon.printHtml(); 'ok'",
                 answer={"reject": "no"}, value="ok",
                 calls=[["print_html", {"html": "", "name": ""}]]),
            # The internals object is looked up at each call.
            case("internals replaced after load",
                 "window.__PENNON_INTERNALS__ = { invoke: (c, a) => Promise.resolve(c + ' ' + "
                 "JSON.stringify(a)) }; Pennon.drawer('P')",
                 fulfilled='drawer {"printer":"P"}'),
        ])

    def test_version_and_once_only_guard(self):
        def version(user_agent, expected):
            return case(f"version of {user_agent!r}", "Pennon.version", value=expected,
                        setup="Object.defineProperty(navigator, 'userAgent', "
                              f"{{ value: {json.dumps(user_agent)} }})")

        self.run_cases("start", [
            case("version in the shell", "Pennon.version", value=e2e.VERSION),
            version("Mozilla/5.0 (X11; Linux x86_64)", ""),
            version("Mozilla/5.0 PennonDesk-linux/2.4.10 extra", "2.4.10"),
            version("PennonDesk-windows/1.1.0-beta.2", "1.1.0"),
            version("PennonDesk-/1.1.0", ""),
            version("PennonDesk-windows/", ""),
            version("PennonDesk-windows 1.1.0", ""),
            version("pennondesk-windows/1.1.0", ""),
            case("flag", "window.__pnnDesk", value=1),
            case("flag set before", "[typeof window.Pennon, window.__pnnDesk, window.open('u')]",
                 setup="window.__pnnDesk = 'set'", value=["undefined", "set", "own window"],
                 opened=[["u"]]),
            case("page's own Pennon replaced", "[Pennon.desktop, 'mine' in Pennon]",
                 setup="window.Pennon = { desktop: false, mine: 1 }", value=[True, False]),
            case("evaluated twice",
                 """(() => {
                     const before = [Pennon, window.open, HTMLAnchorElement.prototype.click,
                                     URL.createObjectURL];
                     (0, eval)(bridgeSource);
                     const after = [Pennon, window.open, HTMLAnchorElement.prototype.click,
                                    URL.createObjectURL];
                     return [before.every((value, i) => value === after[i]),
                             click(link({ href: 'tel:1' })),
                             window.open('https://a.example/'),
                             click(link({ href: 'data:,a', download: '' }))];
                 })()""",
                 value=[True, {"clicks": 1, "prevented": True}, None,
                        {"clicks": 1, "prevented": True}],
                 calls=[open_url("tel:1"), open_url("https://a.example/"),
                        save_file(b64("a"), FILE)]),
        ])


class TestWindowOpen(BridgeTestCase):
    def test_window_open(self):
        def own(argument_code, recorded):
            return case(f"window.open({argument_code})", f"window.open({argument_code})",
                        value="own window", opened=[recorded])

        def sent(argument_code, url, note="", **options):
            return case(f"window.open({argument_code}){note}", f"window.open({argument_code})",
                        value=None, calls=[open_url(url)] if url else [], **options)

        self.run_cases("open", [
            own("", []),
            own("''", [""]),
            own("null", ["null"]),
            own("'about:blank', 'name', 'popup'", ["about:blank", "name", "popup"]),
            own("'data:text/html,<p>x</p>'", ["data:text/html,<p>x</p>"]),
            own("'DATA:text/plain,x'", ["DATA:text/plain,x"]),
            own("'blob:https://www.example/1f0e'", ["blob:https://www.example/1f0e"]),
            own("'javascript:void 0'", ["javascript:void 0"]),
            own("'JavaScript:void 0'", ["JavaScript:void 0"]),
            sent("'https://outside.example/a?b=1#c'", OUTSIDE + "/a?b=1#c"),
            sent("'/shop/item?id=7', '_blank'", WWW + "/shop/item?id=7"),
            sent("'page.html'", WWW + "/bridge/page.html"),
            sent("'//outside.example/x'", OUTSIDE + "/x"),
            sent("'HTTPS://Outside.EXAMPLE:443/a b'", OUTSIDE + "/a%20b"),
            sent("new URL('https://outside.example/u')", OUTSIDE + "/u"),
            sent("'mailto:someone@example.com'", "mailto:someone@example.com"),
            sent("'about:blank#x'", "about:blank#x"),
            sent("'https://exa mple.com/'", None),
            case("window.open against the page, not a base element",
                 (BASE_ELEMENT % "{ href: 'https://outside.example/base/' }")
                 + "window.open('page.html')", value=None,
                 calls=[open_url(WWW + "/bridge/page.html")]),
            sent("'https://outside.example/'", OUTSIDE + "/", " invoke throws", answer={"throw": "boom"}),
            sent("'https://outside.example/'", None, ", no internals", missing=True),
        ])


class TestLinks(BridgeTestCase):
    def test_link_clicks(self):
        def click(name, attributes, sent, init=None, setup_code="", **options):
            code = (f"{setup_code}click(link({json.dumps(attributes)}, '<span>in</span>')"
                    f".firstChild, {json.dumps(init or {})})")
            return case(name, code, value={"clicks": 1, "prevented": sent is not None},
                        calls=[open_url(sent)] if sent else [], **options)

        def taken_without_call(name, attributes, **options):
            code = f"click(link({json.dumps(attributes)}))"
            return case(name, code, value={"clicks": 1, "prevented": True}, **options)

        base = BASE_ELEMENT % "{ target: '_blank' }"
        base_href = BASE_ELEMENT % "{ href: 'https://outside.example/base/' }"
        self.run_cases("links", [
            click("_blank outside", {"href": OUTSIDE + "/x", "target": "_blank"}, OUTSIDE + "/x"),
            click("_blank relative", {"href": "/p?q=1", "target": "_blank"}, WWW + "/p?q=1"),
            click("_blank, ctrl", {"href": "/c", "target": "_blank"}, WWW + "/c",
                  init={"ctrlKey": True, "shiftKey": True}),
            click("_blank, middle button", {"href": "/m", "target": "_blank"}, WWW + "/m",
                  init={"button": 1}),
            click("tel", {"href": "tel:+962790000000"}, "tel:+962790000000"),
            click("TEL", {"href": "TEL:123"}, "tel:123"),
            click("sms", {"href": "sms:123?body=hi", "target": "_self"}, "sms:123?body=hi"),
            click("Mailto", {"href": "Mailto:someone@example.com?subject=مرحبا"},
                  "mailto:someone@example.com?subject=%D9%85%D8%B1%D8%AD%D8%A8%D8%A7"),
            click("whatsapp", {"href": "whatsapp://send?phone=962"}, "whatsapp://send?phone=962"),
            click("WhatsApp", {"href": "WhatsApp:x"}, "whatsapp:x"),
            click("# with _blank", {"href": "#top", "target": "_blank"}, None),
            click("bare #", {"href": "#"}, None),
            click("javascript: with _blank", {"href": "javascript:void(0)", "target": "_blank"},
                  None),
            click("JAVASCRIPT:", {"href": "JAVASCRIPT:void(0)", "target": "_blank"}, None),
            click("_BLANK", {"href": OUTSIDE + "/", "target": "_BLANK"}, None),
            click("target from a base element", {"href": OUTSIDE + "/"}, None, setup_code=base),
            click("_self", {"href": OUTSIDE + "/", "target": "_self"}, None),
            click("plain https", {"href": OUTSIDE + "/"}, None),
            click("no href", {"target": "_blank"}, None),
            click("download with _blank", {"href": OUTSIDE + "/f.pdf", "target": "_blank",
                                           "download": "f.pdf"}, None),
            click("download mailto", {"href": "mailto:a@example.com", "download": ""}, None),
            click("resolved against the page, not a base element",
                  {"href": "p.html", "target": "_blank"}, WWW + "/bridge/p.html",
                  setup_code=base_href),
            case("prevented before the link's own listeners",
                 "(() => { const a = link({ href: 'tel:9' }); let seen = null;"
                 " a.addEventListener('click', (e) => { seen = e.defaultPrevented; });"
                 " click(a); return seen; })()", value=True, calls=[open_url("tel:9")]),
            taken_without_call("_blank that does not resolve",
                               {"href": "https://exa mple.com/", "target": "_blank"}),
            taken_without_call("tel, no internals", {"href": "tel:1"}, missing=True),
        ])


class TestDownloads(BridgeTestCase):
    def test_data_and_blob_downloads(self):
        def download(name, href_code, file_name, sent, programmatic=False, **options):
            element = f"link({{ href: {href_code}, download: {json.dumps(file_name)} }})"
            if programmatic:
                code, value = f"programmatic({element})", {"clicks": 0, "prevented": None}
            else:
                code, value = f"click({element})", {"clicks": 1, "prevented": True}
            return case(name, code, value=value, calls=[save_file(*sent)], **options)

        def left(name, href_code, setup=None, programmatic=False):
            element = f"link({{ href: {href_code}, download: 'x.txt' }})"
            code = f"programmatic({element})" if programmatic else f"click({element})"
            return case(name, code, setup=setup, value={"clicks": 1, "prevented": False})

        def media(name, href_code, file_name, saved, wait=None):
            code = f"spySave(); click(link({{ href: {href_code}, download: '{file_name}' }}))"
            return case(name, code, value={"clicks": 1, "prevented": True}, saved=[saved],
                        wait=wait)

        arabic = "مرحبا ✓"
        self.run_cases("downloads", [
            download("base64 data", "'data:text/plain;base64,SGVsbG8='", "a.txt",
                     ("SGVsbG8=", "a.txt")),
            download("base64 data sent unchanged", "'data:text/plain;charset=utf-8;base64,%41=='",
                     "b.bin", ("%41==", "b.bin")),
            download("percent-encoded Arabic",
                     "'data:text/plain;charset=utf-8,%D9%85%D8%B1%D8%AD%D8%A8%D8%A7%20%E2%9C%93'",
                     "ar.txt", (b64(arabic), "ar.txt")),
            download("Arabic as written", f"'data:text/plain,{arabic}'", "ar.txt",
                     (b64(arabic), "ar.txt")),
            download("commas after the first", "'data:,Hello%2C%20World,again'", "h.txt",
                     (b64("Hello, World,again"), "h.txt")),
            download("no download value", "'data:,x'", "", (b64("x"), FILE)),
            download(";base64 after the comma", "'data:,x;base64'", "x.txt",
                     (b64("x;base64"), "x.txt")),
            case("prevented before the anchor's own listeners",
                 "(() => { const a = link({ href: 'data:,x', download: 'x.txt' }); let seen = null;"
                 " a.addEventListener('click', (e) => { seen = e.defaultPrevented; });"
                 " click(a); return seen; })()", value=True, calls=[save_file(b64("x"), "x.txt")]),
            download("programmatic data click", "'data:,x'", "p.txt", (b64("x"), "p.txt"),
                     programmatic=True),
            case("saved download toasts", "click(link({ href: 'data:,x', download: 'x.txt' }))",
                 answer={"resolve": "x.txt"}, value={"clicks": 1, "prevented": True},
                 calls=[save_file(b64("x"), "x.txt")], toasts=[saved_toast("x.txt")]),
            case("empty data download", "click(link({ href: 'data:text/plain,', download: '' }))",
                 value={"clicks": 1, "prevented": True}, toasts=[SAVE_FAILED]),
            download("remembered blob", f"blobUrl(['{arabic}'], 'text/plain')", "b.txt",
                     (b64(arabic), "b.txt")),
            download("remembered File",
                     "URL.createObjectURL(new File([new Uint8Array([0, 255, 128])], 'f.bin', "
                     "{ type: 'application/pdf' }))", "", ("AP+A", FILE)),
            download("revoked blob stays remembered",
                     "(() => { const u = blobUrl(['x']); URL.revokeObjectURL(u); return u; })()",
                     "r.txt", (b64("x"), "r.txt")),
            download("programmatic blob click", "blobUrl(['y'])", "y.txt", (b64("y"), "y.txt"),
                     programmatic=True),
            left("blob made before the script", "early",
                 setup="window.early = URL.createObjectURL(new Blob(['x']))"),
            left("blob made in another frame",
                 "parent.URL.createObjectURL(new parent.Blob(['x']))"),
            left("programmatic click, unknown blob", "early", programmatic=True,
                 setup="window.early = URL.createObjectURL(new Blob(['x']))"),
            left("bad percent-encoding", "'data:,%E0%A4%A'"),
            left("https download", "'https://outside.example/f.pdf'"),
            case("programmatic click, bad percent-encoding",
                 "programmatic(link({ href: 'data:,100%', download: 'x.txt' }))",
                 threw={"error": "URIError"}),
            # What the captured download hands to window.Pennon.saveFile, looked up at the call.
            media("media type of data", "'data:text/csv;base64,YQ=='", "a.csv",
                  ["YQ==", "text/csv", "a.csv"]),
            media("media type with parameters", "'data:text/plain;charset=utf-8,a'", "a.txt",
                  [b64("a"), "text/plain", "a.txt"]),
            media("no media type", "'data:,a'", "", [b64("a"), "application/octet-stream", FILE]),
            media("blob's type", "blobUrl(['a'], 'image/png')", "p.png",
                  [b64("a"), "image/png", "p.png"]),
            media("blob's type with parameters", "blobUrl(['a'], 'Text/Plain;charset=UTF-8')", "t",
                  [b64("a"), "text/plain;charset=utf-8", "t"]),
            media("blob without a type", "blobUrl(['a'])", "q", [b64("a"),
                                                                 "application/octet-stream", "q"]),
        ])
