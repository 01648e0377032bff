"""Downloads that the page bridge does not capture, end to end: nothing is written without the
user choosing the place. The top page's downloads go through the save dialog of `save_file`
(the Downloads folder, the cleaned suggested name, the same write); a frame of another origin
starts none, and no dialog shows."""

import json
import os
import shutil
import time
from pathlib import Path

import pennon_e2e as e2e

LONG = 60
WINDOW_TITLE = "^Quillary$"
CONTENT = b"attachment of the test site\n"
# The engine's own copy of a download, kept until the user has chosen where to save it.
ENGINE_COPIES = (Path(os.environ["XDG_CACHE_HOME"]) / (".".join(reversed(e2e.DOMAIN.split("."))) + ".desktop")
                 / "downloads")


def attachment(name):
    return "/attachment?name=" + name


def anchor_click(href, name):
    return (f"const a = document.createElement('a'); a.href = {json.dumps(href)};"
            f"a.download = {json.dumps(name)}; document.body.appendChild(a); a.click();")


class DownloadCase(e2e.ShellTestCase):
    def setUp(self):
        for entry in e2e.DOWNLOADS.iterdir():
            if entry.is_dir():
                shutil.rmtree(entry)
            else:
                entry.unlink()

    def start_on(self, path, body):
        e2e.site.page(path, body)
        return self.start_shell(env={"PENNON_URL": e2e.site.url(path)})

    def dialogs(self, shell):
        return [window for window in shell.windows()
                if "_NET_WM_WINDOW_TYPE_DIALOG" in (e2e.x.prop(window, "_NET_WM_WINDOW_TYPE") or "")]

    def downloads(self):
        return sorted(entry.name for entry in e2e.DOWNLOADS.iterdir())


class TestTopPageDownloads(DownloadCase):
    # (vector, script of the top page, name the dialog suggests)
    VECTORS = [
        ("download link", anchor_click(attachment("a:b.txt"), "ignored.txt"), "a_b.txt"),
        ("navigation", f"location.href = {json.dumps(attachment('menu*.bin'))};", "menu_.bin"),
    ]

    def run_vector(self, name, script, with_window_manager=False):
        if with_window_manager:
            e2e.x.start_window_manager()
        mark = e2e.site.reports.mark()
        shell = self.start_on(f"/downloads/{name.replace(' ', '-')}.html", f"""
<script>
const token = String(Math.random());
window.addEventListener('load', () => {{ {script} }});
window.addEventListener('keydown', (event) => {{
  if (event.key === 'F2') e2e.report({{ step: 'still', href: location.href, token }});
}});
</script>""")
        dialog = e2e.wait_until(lambda: (self.dialogs(shell) or [None])[0], LONG, what="the save dialog")
        return shell, dialog, mark

    def test_top_page_downloads_are_saved_where_the_user_says(self):
        for name, script, suggested in self.VECTORS:
            with self.subTest(name):
                self.setUp()
                shell, dialog, mark = self.run_vector(name, script)
                # The dialog opens in Downloads with the cleaned name: accepting it saves there.
                e2e.x.key("Return", window=dialog)
                e2e.wait_until(lambda: (e2e.DOWNLOADS / suggested).exists(), LONG, what="the saved file")
                time.sleep(0.5)
                self.assertEqual((e2e.DOWNLOADS / suggested).read_bytes(), CONTENT)
                self.assertEqual(self.downloads(), [suggested])
                self.assertEqual(list(ENGINE_COPIES.iterdir()), [])
                # The page that started it is still there.
                e2e.x.key("F2", window=shell.wait_for_window(WINDOW_TITLE))
                still = e2e.site.wait_for_report(lambda body: isinstance(body, dict) and body.get("step") == "still",
                                                 mark, LONG)["body"]
                self.assertTrue(still["href"].endswith(".html"), still)
                shell.stop()

    def test_cancelling_writes_nothing_under_a_window_manager(self):
        shell, dialog, _ = self.run_vector("cancel", anchor_click(attachment("cancel.txt"), "x.txt"),
                                           with_window_manager=True)
        e2e.x.key("Escape", window=dialog)
        e2e.wait_until(lambda: not self.dialogs(shell), LONG, what="the dialog to close")
        time.sleep(1)
        self.assertEqual(self.downloads(), [])


class TestFrameDownloads(DownloadCase):
    # Started inside a frame of another origin than the top page; each is cancelled unseen. The
    # frame's own navigation comes last: it replaces the frame's document.
    FRAME_VECTORS = [
        ("data link", anchor_click("data:text/plain,hello", "run-me.desktop")),
        ("attachment link", anchor_click(attachment("frame-link.desktop"), "frame.desktop")),
        ("nested navigation",
         "document.body.appendChild(Object.assign(document.createElement('iframe'),"
         f" {{ src: {json.dumps(attachment('nested.desktop'))} }}));"),
        ("navigation", "parent.postMessage('frame done', '*');"
                       f"location.href = {json.dumps(attachment('frame-nav.desktop'))};"),
    ]

    def test_frames_of_other_origins_download_nothing(self):
        e2e.site.page("/downloads/frame.html", """
<script>
const pause = (ms) => new Promise((done) => setTimeout(done, ms));
window.addEventListener('load', async () => {
  for (const code of %s) {
    try { new Function(code)(); } catch (e) {}
    await pause(700);
  }
});
</script>""" % json.dumps([code for _, code in self.FRAME_VECTORS]))
        frame_url = e2e.site.url("/downloads/frame.html", host=e2e.OUTSIDE_HOST)
        mark = e2e.site.reports.mark()
        requests = e2e.site.requests.mark()
        shell = self.start_on("/downloads/framed.html", f"""
<iframe src="{frame_url}"></iframe>
<script>
window.addEventListener('message', (event) => {{
  if (event.data === 'frame done') setTimeout(() => e2e.report({{ step: 'frame done' }}), 1500);
}});
</script>""")
        e2e.site.wait_for_report(lambda body: isinstance(body, dict) and body.get("step") == "frame done",
                                 mark, LONG)
        time.sleep(2)
        self.assertEqual(self.dialogs(shell), [])
        self.assertEqual(self.downloads(), [])
        # The frame did ask: the downloads were started and cancelled, not missed.
        asked = [r["path"] for r in e2e.site.requests.since(requests) if r["path"].startswith("/attachment")]
        self.assertIn(attachment("frame-nav.desktop"), asked)
