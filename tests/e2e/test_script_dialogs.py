"""The page's alert and confirm, end to end: in an application window they are the engine's own
modal dialogs. alert waits for the user, and confirm answers the user's choice as a boolean."""

import re
import time

import pennon_e2e as e2e

SAY = "const say = (m) => window.__PENNON_INTERNALS__.invoke('selftest', { msg: String(m) });\n"
PAGE = "<p style='font: 32px sans-serif'>dialogs</p>"


def said(shell):
    return re.findall(r"^SELFTEST (?!loaded )(.*)$", shell.stderr, re.MULTILINE)


def mean_grey(path):
    return float(e2e.run("convert", str(path), "-colorspace", "Gray", "-format", "%[fx:mean]",
                         "info:"))


class TestScriptDialogs(e2e.ShellTestCase):
    def start_with(self, name, script):
        path = f"/dialogs/{name}.html"
        e2e.site.page(path, PAGE)
        shell = self.start_shell(env={"PENNON_URL": e2e.site.url(path), "PENNON_SELFTEST": "1",
                                      "PENNON_EVAL": SAY + script})
        window = shell.wait_for_window("^Quillary$")
        return shell, window

    def wait_for_dialog(self, name, window):
        """Waits until the dialog covers the page (which is otherwise nearly all white) and
        returns the screenshot that shows it."""
        def shown():
            path = e2e.screenshot(name, window)
            return path if mean_grey(path) < 0.9 else None

        return e2e.wait_until(shown, interval=0.2, what="the dialog over the page")

    def test_alert_shows_a_dialog_and_waits_for_the_user(self):
        shell, window = self.start_with(
            "alert", "say('before'); setTimeout(() => { alert('x'); say('after alert'); }, 300);")
        shell.wait_for_stderr(r"^SELFTEST before$")
        self.wait_for_dialog("alert-dialog", window)
        time.sleep(1)
        self.assertNotIn("after alert", said(shell), "alert returned without the user")
        e2e.x.key("Return", window=window)
        shell.wait_for_stderr(r"^SELFTEST after alert$")

    def test_confirm_answers_a_boolean(self):
        script = ("setTimeout(() => { const answer = confirm('sure?');"
                  " say(typeof answer + ' ' + answer); }, 300);")
        for key, answer in (("Return", "boolean true"), ("Escape", "boolean false")):
            with self.subTest(key=key):
                shell, window = self.start_with(f"confirm-{key}", script)
                self.wait_for_dialog(f"confirm-{key}", window)
                self.assertEqual(said(shell), [])
                e2e.x.key(key, window=window)
                shell.wait_for_stderr(r"^SELFTEST boolean ")
                self.assertEqual(said(shell), [answer])
                shell.stop()
