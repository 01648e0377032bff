"""Navigations of an application window, end to end, with no network beyond the test site.

A top-level navigation to an outside URL, however it starts, is decided before its request is
sent: the desktop's default handler (the harness's recorder) gets the URL and the window keeps its
page, the page's script state included. Inside frames nothing reaches the desktop: a frame's
navigation loads or fails inside it. Modifier and middle clicks on links do nothing.

The pages report to the test site; a token made when the page loads shows that the page, and its
state, outlived every vector."""

import json
import time

import pennon_e2e as e2e

LONG = 60
WINDOW_TITLE = "^Quillary$"
OUTSIDE = f"https://{e2e.OUTSIDE_HOST}"

# Runs each vector in turn, then reports the page's address and token, and a last report "done".
RUNNER = """
<script>
const token = String(Math.random());
const pause = (ms) => new Promise((done) => setTimeout(done, ms));
const vectors = %s;
window.addEventListener('load', async () => {
  for (const [name, code] of vectors) {
    try { new Function(code)(); } catch (e) { e2e.report({ step: name, error: String(e) }); }
    await pause(%d);
    await e2e.report({ step: name, href: location.href, token });
  }
  await e2e.report({ step: 'done', token });
});
</script>
"""


def runner(vectors, pause_ms=1200):
    return RUNNER % (json.dumps(vectors), pause_ms)


def form_submit(action, field, value):
    return (f"const f = document.createElement('form'); f.method = 'get'; f.action = {json.dumps(action)};"
            f"const i = document.createElement('input'); i.name = {json.dumps(field)};"
            f"i.value = {json.dumps(value)}; f.appendChild(i); document.body.appendChild(f); f.submit();")


def link_click(href, target=None):
    target_part = f"a.target = {json.dumps(target)};" if target else ""
    return (f"const a = document.createElement('a'); a.href = {json.dumps(href)}; {target_part}"
            "document.body.appendChild(a); a.click();")


def reports_of(mark, token_step="done"):
    done = e2e.site.wait_for_report(lambda body: isinstance(body, dict) and body.get("step") == token_step,
                                    mark, LONG)
    return [record["body"] for record in e2e.site.reports.since(mark)], done


class NavigationCase(e2e.ShellTestCase):
    def start_on(self, path, body):
        e2e.site.page(path, body)
        return self.start_shell(env={"PENNON_URL": e2e.site.url(path)})

    def assert_page_stayed(self, reports, url, steps):
        tokens = {body["token"] for body in reports if "token" in body}
        self.assertEqual(len(tokens), 1, f"one document throughout: {reports}")
        self.assertEqual([(body["step"], body.get("href")) for body in reports if body["step"] != "done"],
                         [(step, url) for step in steps], reports)


class TestTopLevel(NavigationCase):
    # (vector, how the page starts it, what reaches the desktop)
    VECTORS = [
        ("script", "location.href = 'https://wa.me/96170000001';", "https://wa.me/96170000001"),
        # A short link: today's redirect target is never fetched, since the short link itself
        # is never requested.
        ("short link", "location.assign('https://bit.ly/pennon');", "https://bit.ly/pennon"),
        ("replace", "location.replace('mailto:shop@example.com');", "mailto:shop@example.com"),
        ("form", form_submit("https://t.me/share", "text", "hi"), "https://t.me/share?text=hi"),
        ("server redirect",
         "location.href = '/redirect?to=' + encodeURIComponent('https://youtu.be/abc');",
         "https://youtu.be/abc"),
        ("meta refresh",
         "document.head.appendChild(Object.assign(document.createElement('meta'),"
         " { httpEquiv: 'refresh', content: '0;url=https://www.youtube.com/watch?v=1' }));",
         "https://www.youtube.com/watch?v=1"),
        ("scripted link click", link_click("https://m.facebook.com/pennon"),
         "https://m.facebook.com/pennon"),
        ("custom scheme", "location.href = 'whatsapp://send?text=x';", "whatsapp://send?text=x"),
    ]

    def test_outside_targets_go_to_the_desktop_before_any_request_and_the_page_stays(self):
        path = "/nav/top.html"
        url = e2e.site.url(path)
        mark = e2e.site.reports.mark()
        requests = e2e.site.requests.mark()
        opened = e2e.opened.mark()
        self.start_on(path, runner([[name, code] for name, code, _ in self.VECTORS]))
        reports, _ = reports_of(mark)
        self.assert_page_stayed(reports, url, [name for name, _, _ in self.VECTORS])
        e2e.wait_until(lambda: len(e2e.opened.since(opened)) >= len(self.VECTORS) - 1, LONG,
                       what="the desktop to get every outside URL")
        time.sleep(1)
        # The desktop has no handler for the custom scheme here: it is handed over and dropped.
        self.assertCountEqual(e2e.opened.since(opened),
                              [target for _, _, target in self.VECTORS if not target.startswith("whatsapp:")])
        # Only the product site's own redirect was asked for; nothing loaded in the window after.
        paths = [r["path"] for r in e2e.site.requests.since(requests)
                 if not r["path"].startswith(("/report", "/e2e.js"))]
        self.assertEqual(paths, [path, "/redirect?to=https%3A%2F%2Fyoutu.be%2Fabc"])

    def test_ordinary_sites_still_load_in_the_window(self):
        inside = e2e.site.url("/nav/inside.html", host=e2e.OUTSIDE_HOST)
        e2e.site.page("/nav/inside.html", "<script>e2e.report({ step: 'inside', href: location.href });</script>")
        mark = e2e.site.reports.mark()
        self.start_on("/nav/to-inside.html",
                      "<script>window.addEventListener('load', () => { location.href = "
                      f"'/redirect?to=' + encodeURIComponent({json.dumps(inside)}); }});</script>")
        record = e2e.site.wait_for_report(lambda body: isinstance(body, dict) and body.get("step") == "inside",
                                          mark, LONG)
        self.assertEqual(record["body"]["href"], inside)


class TestFrames(NavigationCase):
    # Vectors run inside an outside frame of a product page; none reaches the desktop.
    FRAME_VECTORS = [
        ("mailto", "location.href = 'mailto:frame@example.com';"),
        ("sms frame", "document.body.appendChild(Object.assign(document.createElement('iframe'), { src: 'sms:+96170000002' }));"),
        ("tel frame", "document.body.appendChild(Object.assign(document.createElement('iframe'), { src: 'tel:+96170000003' }));"),
        ("magnet frame", "document.body.appendChild(Object.assign(document.createElement('iframe'), { src: 'magnet:?xt=urn:btih:abc' }));"),
        ("ftp frame", f"document.body.appendChild(Object.assign(document.createElement('iframe'), {{ src: 'ftp://www.{e2e.DOMAIN}/menu.pdf' }}));"),
        ("custom scheme frame", "document.body.appendChild(Object.assign(document.createElement('iframe'), { src: 'whatsapp://send?text=frame' }));"),
        ("scripted click", link_click("https://wa.me/frame-click")),
        ("form submit", form_submit("https://t.me/frame-form", "text", "x")),
        ("script to outside", "location.href = 'https://wa.me/frame-script';"),
    ]

    FRAMED_TOP = """
<iframe id="frame" src="%s" width="600" height="300"></iframe>
<script>
const token = String(Math.random());
window.addEventListener('message', (event) => {
  if (event.data === 'frame done') e2e.report({ step: 'top', href: location.href, token });
});
</script>
"""

    def test_frames_open_nothing_and_leave_the_page_alone(self):
        frame_url = e2e.site.url("/nav/hostile.html", host=e2e.OUTSIDE_HOST)
        e2e.site.page("/nav/hostile.html", """
<script>
const pause = (ms) => new Promise((done) => setTimeout(done, ms));
window.addEventListener('load', async () => {
  for (const code of %s) {
    try { new Function(code)(); } catch (e) {}
    await pause(600);
  }
  parent.postMessage('frame done', '*');
});
</script>""" % json.dumps([code for _, code in self.FRAME_VECTORS]))
        mark = e2e.site.reports.mark()
        opened = e2e.opened.mark()
        self.start_on("/nav/framed.html", self.FRAMED_TOP % frame_url)
        record = e2e.site.wait_for_report(lambda body: isinstance(body, dict) and body.get("step") == "top",
                                          mark, LONG)
        self.assertEqual(record["body"]["href"], e2e.site.url("/nav/framed.html"))
        time.sleep(2)
        self.assertEqual(e2e.opened.since(opened), [])

    CLICK_FRAME = """
<style>a { display: block; font-size: 40px; height: 80px; }</style>
<a id="inside" href="https://www.youtube.com/watch?v=frame">video</a>
<a id="top" target="_top" href="https://wa.me/from-frame">to the top</a>
<script>
const place = (id) => { const r = document.getElementById(id).getBoundingClientRect();
                        return { x: r.left + 20, y: r.top + r.height / 2 }; };
window.addEventListener('load', () => e2e.report({ step: 'places', inside: place('inside'), top: place('top') }));
</script>"""

    def test_real_clicks_inside_a_frame_stay_there_unless_they_target_the_top(self):
        frame_url = e2e.site.url("/nav/click-frame.html", host=e2e.OUTSIDE_HOST)
        e2e.site.page("/nav/click-frame.html", self.CLICK_FRAME)
        mark = e2e.site.reports.mark()
        opened = e2e.opened.mark()
        shell = self.start_on("/nav/click-top.html",
                              f'<iframe src="{frame_url}" width="600" height="300" '
                              'style="position: absolute; left: 100px; top: 100px; border: 0"></iframe>')
        places = e2e.site.wait_for_report(lambda body: isinstance(body, dict) and body.get("step") == "places",
                                          mark, LONG)["body"]
        window = shell.wait_for_window(WINDOW_TITLE)
        time.sleep(0.5)
        e2e.x.click_in(window, 100 + places["inside"]["x"], 100 + places["inside"]["y"])
        time.sleep(1.5)
        self.assertEqual(e2e.opened.since(opened), [], "a frame's own link stays in the frame")
        # A link that navigates the top is a top-level navigation, decided as one.
        e2e.x.click_in(window, 100 + places["top"]["x"], 100 + places["top"]["y"])
        self.assertEqual(e2e.opened.wait(since=opened, timeout=LONG), "https://wa.me/from-frame")


class TestModifierClicks(NavigationCase):
    LINKS = f"""
<style>a {{ display: block; font-size: 40px; height: 70px; }}</style>
<a id="https" href="{OUTSIDE}/nav/mod-https.html">https</a>
<a id="http" href="http://{e2e.OUTSIDE_HOST}/nav/mod-http.html">http</a>
<a id="mail" href="mailto:mod@example.com">mail</a>
<a id="tel" href="tel:+96170000004">tel</a>
<script>
const token = String(Math.random());
const place = (id) => {{ const r = document.getElementById(id).getBoundingClientRect();
                        return {{ x: r.left + 20, y: r.top + r.height / 2 }}; }};
window.addEventListener('load', () => e2e.report({{ step: 'places', token,
  places: Object.fromEntries(['https', 'http', 'mail', 'tel'].map((id) => [id, place(id)])) }}));
window.addEventListener('keydown', (event) => {{
  if (event.key === 'F2') e2e.report({{ step: 'still', href: location.href, token }});
}});
</script>"""

    # (link, xdotool click): none of them navigates, opens a window or reaches the desktop; a
    # Ctrl- or Shift-click on a mail or telephone link is taken before the page bridge sees it.
    CLICKS = [
        ("https", ["keydown", "ctrl", "click", "1", "keyup", "ctrl"]),
        ("https", ["keydown", "shift", "click", "1", "keyup", "shift"]),
        ("https", ["click", "2"]),
        ("http", ["keydown", "ctrl", "click", "1", "keyup", "ctrl"]),
        ("http", ["keydown", "shift", "click", "1", "keyup", "shift"]),
        ("http", ["click", "2"]),
        ("mail", ["keydown", "ctrl", "click", "1", "keyup", "ctrl"]),
        ("mail", ["keydown", "shift", "click", "1", "keyup", "shift"]),
        ("mail", ["click", "2"]),
        ("tel", ["keydown", "ctrl", "click", "1", "keyup", "ctrl"]),
        ("tel", ["keydown", "shift", "click", "1", "keyup", "shift"]),
        ("tel", ["click", "2"]),
    ]

    def test_modifier_and_middle_clicks_do_nothing(self):
        path = "/nav/modifiers.html"
        mark = e2e.site.reports.mark()
        requests = e2e.site.requests.mark()
        opened = e2e.opened.mark()
        shell = self.start_on(path, self.LINKS)
        first = e2e.site.wait_for_report(lambda body: isinstance(body, dict) and body.get("step") == "places",
                                         mark, LONG)["body"]
        window = shell.wait_for_window(WINDOW_TITLE)
        geometry = e2e.x.info(window)
        time.sleep(0.5)
        for link, click in self.CLICKS:
            place = first["places"][link]
            e2e.run("xdotool", "mousemove", "--sync", str(geometry["x"] + int(place["x"])),
                    str(geometry["y"] + int(place["y"])), *click)
            time.sleep(0.8)
        e2e.x.key("F2", window=window)
        still = e2e.site.wait_for_report(lambda body: isinstance(body, dict) and body.get("step") == "still",
                                         mark, LONG)["body"]
        self.assertEqual((still["href"], still["token"]), (e2e.site.url(path), first["token"]))
        time.sleep(1)
        self.assertEqual(e2e.opened.since(opened), [])
        self.assertEqual([r["path"] for r in e2e.site.requests.since(requests) if r["path"].startswith("/nav/mod-")],
                         [])
        self.assertEqual(len(shell.windows(WINDOW_TITLE)), 1)


