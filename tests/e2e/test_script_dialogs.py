"""The page's alert and confirm, end to end: in an application window they are the engine's own
modal dialogs. alert waits for the user, and confirm answers the user's choice as a boolean."""

import re
import time

import pennon_e2e as e2e

SAY = "const say = (m) => window.__PENNON_INTERNALS__.invoke('selftest', { msg: String(m) });\n"
PAGE = "<p style='font: 32px sans-serif'>dialogs</p>"


def said(shell):
    return re.findall(r"^SELFTEST (?!loaded )(.*)$", shell.stderr, re.MULTILINE)


class TestScriptDialogs(e2e.ShellTestCase):
    def start_with(self, name, script):
        path = f"/dialogs/{name}.html"
        e2e.site.page(path, PAGE)
        shell = self.start_shell(env={"PENNON_URL": e2e.site.url(path), "PENNON_SELFTEST": "1",
                                      "PENNON_EVAL": SAY + script})
        window = shell.wait_for_window("^Quillary$")
        return shell, window

    def test_alert_shows_a_dialog_and_waits_for_the_user(self):
        shell, window = self.start_with(
            "alert", "say('before'); setTimeout(() => { alert('x'); say('after alert'); }, 300);")
        shell.wait_for_stderr(r"^SELFTEST before$")
        time.sleep(1.5)
        path = e2e.screenshot("alert-dialog", window)
        self.assertNotIn("after alert", said(shell), "alert returned without the user")
        # The dialog covers the page: the window is no longer mostly the page's white.
        mean = float(e2e.run("convert", str(path), "-colorspace", "Gray", "-format",
                             "%[fx:mean]", "info:"))
        self.assertLess(mean, 0.9, f"the screenshot {path} shows no dialog")
        e2e.x.key("Return", window=window)
        shell.wait_for_stderr(r"^SELFTEST after alert$")

    def test_confirm_answers_a_boolean(self):
        script = """setTimeout(() => {
          const first = confirm('sure?');
          say('first ' + typeof first + ' ' + first);
          const second = confirm('really?');
          say('second ' + typeof second + ' ' + second);
        }, 300);"""
        shell, window = self.start_with("confirm", script)
        time.sleep(1.5)
        e2e.screenshot("confirm-dialog", window)
        self.assertEqual(said(shell), [])
        e2e.x.key("Return", window=window)
        shell.wait_for_stderr(r"^SELFTEST first ")
        time.sleep(0.8)
        e2e.x.key("Escape", window=window)
        shell.wait_for_stderr(r"^SELFTEST second ")
        self.assertEqual(said(shell), ["first boolean true", "second boolean false"])
