"""The page's alert and confirm, end to end: in an application window they are the engine's own
modal dialogs. alert waits for the user, and confirm answers the user's choice as a boolean."""

import re
import time

import pennon_e2e as e2e

# Waits on the engine: generous, since loaded machines start it slowly; a pass waits no longer.
LONG = 60

SAY = "const say = (m) => window.__PENNON_INTERNALS__.invoke('selftest', { msg: String(m) });\n"
PAGE = "<p style='font: 32px sans-serif'>dialogs</p>"


def said(shell):
    return re.findall(r"^SELFTEST (?!loaded )(.*)$", shell.stderr, re.MULTILINE)


def intensity(path, x_pos, y_pos):
    """The brightness, 0 to 1, of one pixel of a screenshot."""
    return float(e2e.run("convert", str(path), "-format", f"%[fx:p{{{x_pos},{y_pos}}}.intensity]",
                         "info:"))


class TestScriptDialogs(e2e.ShellTestCase):
    def start_with(self, name, script):
        path = f"/dialogs/{name}.html"
        e2e.site.page(path, PAGE)
        shell = self.start_shell(env={"PENNON_URL": e2e.site.url(path), "PENNON_SELFTEST": "1",
                                      "PENNON_EVAL": SAY + script})
        window = shell.wait_for_window("^Quillary$", timeout=LONG)
        return shell, window

    def wait_for_dialog(self, name, window):
        """Waits until the engine's dialog is on screen and returns the screenshot that shows it:
        the white page is shaded grey and the light dialog box sits in the middle."""

        def shown():
            path = e2e.screenshot(name, window)
            geometry = e2e.x.info(window)
            page = intensity(path, 10, geometry["height"] - 10)
            box = intensity(path, geometry["width"] // 2, geometry["height"] // 2)
            return path if 0.3 < page < 0.7 and box > 0.85 else None

        return e2e.wait_until(shown, LONG, interval=0.2, what="the dialog over the page")

    def test_alert_shows_a_dialog_and_waits_for_the_user(self):
        shell, window = self.start_with(
            "alert", "say('before'); setTimeout(() => { alert('x'); say('after alert'); }, 300);")
        shell.wait_for_stderr(r"^SELFTEST before$", timeout=LONG)
        self.wait_for_dialog("alert-dialog", window)
        time.sleep(1)
        self.assertNotIn("after alert", said(shell), "alert returned without the user")
        e2e.x.key("Return", window=window)
        shell.wait_for_stderr(r"^SELFTEST after alert$", timeout=LONG)

    def test_confirm_answers_a_boolean(self):
        script = ("setTimeout(() => { const answer = confirm('sure?');"
                  " say(typeof answer + ' ' + answer); }, 300);")
        for key, answer in (("Return", "boolean true"), ("Escape", "boolean false")):
            with self.subTest(key=key):
                shell, window = self.start_with(f"confirm-{key}", script)
                self.wait_for_dialog(f"confirm-{key}", window)
                self.assertEqual(said(shell), [])
                e2e.x.key(key, window=window)
                shell.wait_for_stderr(r"^SELFTEST boolean ", timeout=LONG)
                self.assertEqual(said(shell), [answer])
                shell.stop()
