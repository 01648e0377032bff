"""Saving files: the page sends base64 content and a proposed name, the user picks the place in
the native save dialog (which opens in the user's Downloads folder), the shell writes the bytes."""

import base64
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import pennon_e2e as e2e

# Page helpers: toasts and the outcome of direct calls go to the site's report channel.
PAGE_SCRIPT = """
<script>
window.toast = (text) => e2e.report({ toast: text });
window.invokeSave = (tag, args) =>
  window.__PENNON_INTERNALS__.invoke("save_file", args).then(
    (answer) => e2e.report({ tag, resolved: answer }),
    (error) => e2e.report({ tag, rejected: String(error) }));
</script>
"""

CONTENT = bytes(range(256)) + "فاتورة رقم ١\n".encode("utf-8")
CONTENT_B64 = base64.b64encode(CONTENT).decode("ascii")


class SaveFileTest(e2e.ShellTestCase):
    def setUp(self):
        self.targets = Path(tempfile.mkdtemp(prefix="save-", dir=e2e.RUN_DIR))
        self.addCleanup(shutil.rmtree, self.targets, True)
        for entry in e2e.DOWNLOADS.iterdir():
            if entry.is_dir():
                shutil.rmtree(entry)
            else:
                entry.unlink()

    def open_page(self, name, script, shell_options=None):
        """Starts the shell on a product-site page that runs `script` once loaded."""
        e2e.site.page(f"/save/{name}.html", f"<p>{name}</p>",
                      head=PAGE_SCRIPT + f"<script>addEventListener('load', () => {{ {script} }});</script>")
        self.mark = e2e.site.reports.mark()
        shell = self.start_shell(env={"PENNON_URL": e2e.site.url(f"/save/{name}.html")},
                                 **(shell_options or {}))
        return shell

    def dialogs(self, shell):
        """The shell's visible dialog windows (the save dialog is one; the main window is not)."""
        return [window for window in shell.windows()
                if "_NET_WM_WINDOW_TYPE_DIALOG" in (e2e.x.prop(window, "_NET_WM_WINDOW_TYPE") or "")]

    def wait_for_dialogs(self, shell, count=1):
        return e2e.wait_until(lambda: len(self.dialogs(shell)) >= count and self.dialogs(shell),
                              timeout=30, what=f"{count} save dialog(s)")

    def choose_path(self, dialog, path):
        """Types a path into the dialog's name field and accepts it."""
        e2e.x.key("ctrl+a", window=dialog)
        e2e.x.type(str(path))
        e2e.x.key("Return")

    def confirmation(self, shell, chooser):
        """The dialog that asks before a file is replaced, over the save dialog."""
        return e2e.wait_until(
            lambda: next((w for w in self.dialogs(shell) if w != chooser), None),
            timeout=30, what="the question before replacing a file")

    def choose_existing_and_replace(self, shell, dialog, path):
        self.choose_path(dialog, path)
        question = self.confirmation(shell, dialog)
        e2e.x.key("Return", window=question)  # "Replace" is the question's default

    def answer(self, tag):
        return e2e.site.wait_for_report(lambda body: body.get("tag") == tag, since=self.mark,
                                        timeout=30)["body"]

    def toasts(self):
        return [record["body"]["toast"] for record in e2e.site.reports.since(self.mark)
                if isinstance(record.get("body"), dict) and "toast" in record["body"]]

    def test_dialog_opens_in_downloads_with_the_cleaned_name_and_saves_there(self):
        shell = self.open_page("downloads", f'Pennon.saveFile("{CONTENT_B64}\\n", "text/plain", "a/b:c?.txt");')
        [dialog] = self.wait_for_dialogs(shell)
        e2e.wait_until(lambda: e2e.x.viewable(dialog), what="the dialog to be shown")
        e2e.screenshot("save-dialog-in-downloads")
        # Accepting what the dialog offers saves under the suggested name in the start folder.
        e2e.x.key("Return", window=dialog)
        saved = e2e.DOWNLOADS / "a_b_c_.txt"
        e2e.wait_until(lambda: saved.exists() and saved.read_bytes() == CONTENT,
                       what="the file in Downloads")
        e2e.wait_until(lambda: "✓ انحفظ «a_b_c_.txt»" in self.toasts(), what="the saved toast")
        self.assertEqual(sorted(os.listdir(e2e.DOWNLOADS)), ["a_b_c_.txt"])

    def test_typed_path_gets_exactly_the_decoded_bytes_and_the_answer_is_its_name(self):
        target = self.targets / "report 1.bin"
        shell = self.open_page("typed", f'invokeSave("typed", {{ b64: "{CONTENT_B64}", name: "x.bin" }});')
        [dialog] = self.wait_for_dialogs(shell)
        self.choose_path(dialog, target)
        self.assertEqual(self.answer("typed"), {"tag": "typed", "resolved": "report 1.bin"})
        self.assertEqual(target.read_bytes(), CONTENT)
        self.assertEqual(sorted(os.listdir(self.targets)), ["report 1.bin"])

    def test_cancelling_answers_empty_and_writes_nothing(self):
        shell = self.open_page("cancel", 'invokeSave("cancel", { b64: "QUJD", name: "a.txt" });')
        [dialog] = self.wait_for_dialogs(shell)
        e2e.x.key("Escape", window=dialog)
        self.assertEqual(self.answer("cancel"), {"tag": "cancel", "resolved": ""})
        self.assertEqual(os.listdir(e2e.DOWNLOADS), [])
        e2e.x.gone(dialog)

    def test_two_calls_open_two_dialogs_at_once(self):
        shell = self.open_page("two", 'invokeSave("one", { b64: "QQ==", name: "one.txt" });'
                                      'invokeSave("two", { b64: "QUI=", name: "two.txt" });')
        dialogs = self.wait_for_dialogs(shell, 2)
        self.assertEqual(len(dialogs), 2)
        e2e.screenshot("two-save-dialogs")
        for dialog in dialogs:
            e2e.x.key("Escape", window=dialog)
        self.assertEqual(self.answer("one")["resolved"], "")
        self.assertEqual(self.answer("two")["resolved"], "")

    def test_invalid_content_is_rejected_without_a_dialog(self):
        shell = self.open_page("invalid", 'invokeSave("invalid", { b64: "QU JD", name: "a.txt" });')
        self.assertEqual(self.answer("invalid"),
                         {"tag": "invalid", "rejected": "Invalid symbol 32, offset 2."})
        shell.wait_for_window()
        self.assertEqual(self.dialogs(shell), [])

    def test_saving_over_a_longer_file_leaves_exactly_the_new_bytes(self):
        target = self.targets / "old.txt"
        target.write_bytes(b"a much longer old content that must not survive\n" * 100)
        shell = self.open_page("over", 'invokeSave("over", { b64: "QUJD", name: "old.txt" });')
        [dialog] = self.wait_for_dialogs(shell)
        self.choose_existing_and_replace(shell, dialog, target)
        self.assertEqual(self.answer("over")["resolved"], "old.txt")
        self.assertEqual(target.read_bytes(), b"ABC")
        self.assertEqual(os.listdir(self.targets), ["old.txt"])

    def test_saving_over_a_file_asks_first_and_declining_keeps_it_without_and_with_a_wm(self):
        target = self.targets / "kept.txt"
        for window_manager in (False, True):
            with self.subTest(window_manager=window_manager):
                if window_manager:
                    e2e.x.start_window_manager()
                target.write_bytes(b"old content")
                os.chown(target, 4321, 8765)
                target.chmod(0o640)
                tag = f"kept-{window_manager}"
                shell = self.open_page(f"kept-{int(window_manager)}",
                                       f'invokeSave("{tag}", {{ b64: "QUJD", name: "kept.txt" }});')
                [dialog] = self.wait_for_dialogs(shell)
                self.choose_path(dialog, target)
                question = self.confirmation(shell, dialog)
                e2e.screenshot(f"replace-question-{int(window_manager)}")
                e2e.x.key("Escape", window=question)  # declined: back in the save dialog
                e2e.x.gone(question)
                self.assertTrue(e2e.x.viewable(dialog), "the save dialog stays open")
                self.assertEqual(target.read_bytes(), b"old content")
                e2e.x.key("Escape", window=dialog)  # and the save is cancelled
                self.assertEqual(self.answer(tag), {"tag": tag, "resolved": ""})
                self.assertEqual(target.read_bytes(), b"old content")
                self.assertEqual(os.listdir(self.targets), ["kept.txt"])

                # Asked again and accepted: the file is replaced and keeps owner, group and mode.
                self.mark = e2e.site.reports.mark()
                shell.stop()
                shell = self.open_page(f"replaced-{int(window_manager)}",
                                       f'invokeSave("{tag}", {{ b64: "QUJD", name: "kept.txt" }});')
                [dialog] = self.wait_for_dialogs(shell)
                self.choose_existing_and_replace(shell, dialog, target)
                self.assertEqual(self.answer(tag), {"tag": tag, "resolved": "kept.txt"})
                self.assertEqual(target.read_bytes(), b"ABC")
                status = target.stat()
                self.assertEqual((status.st_uid, status.st_gid, status.st_mode & 0o7777),
                                 (4321, 8765, 0o640))
                shell.stop()

    def test_a_folder_without_write_permission_is_refused_and_the_old_file_stays(self):
        # Root ignores permission bits; the shell runs without the capabilities that let it.
        locked = self.targets / "locked"
        locked.mkdir()
        (locked / "old.txt").write_bytes(b"old content")
        locked.chmod(0o555)
        self.addCleanup(locked.chmod, 0o755)
        no_override = ["--inh-caps=-dac_override,-dac_read_search",
                       "--bounding-set=-dac_override,-dac_read_search", e2e.PENNONRY]
        shell = self.open_page("locked", 'invokeSave("locked", { b64: "QUJD", name: "old.txt" });',
                               {"executable": "/usr/bin/setpriv", "args": no_override})
        shell.executable = os.path.realpath(e2e.PENNONRY)  # the process setpriv becomes
        [dialog] = self.wait_for_dialogs(shell)
        self.choose_existing_and_replace(shell, dialog, locked / "old.txt")
        self.assertEqual(self.answer("locked"),
                         {"tag": "locked", "rejected": "Permission denied (os error 13)"})
        self.assertEqual((locked / "old.txt").read_bytes(), b"old content")
        self.assertEqual(os.listdir(locked), ["old.txt"])

    def test_a_read_only_folder_is_refused_and_the_old_file_stays(self):
        frozen = self.targets / "frozen"
        frozen.mkdir()
        (frozen / "old.txt").write_bytes(b"old content")
        e2e.bind_readonly(frozen)
        self.addCleanup(subprocess.run, ["umount", str(frozen)], check=False)
        shell = self.open_page("frozen", 'invokeSave("frozen", { b64: "QUJD", name: "new.txt" });')
        [dialog] = self.wait_for_dialogs(shell)
        self.choose_existing_and_replace(shell, dialog, frozen / "old.txt")
        self.assertEqual(self.answer("frozen"),
                         {"tag": "frozen", "rejected": "Read-only file system (os error 30)"})
        self.assertEqual((frozen / "old.txt").read_bytes(), b"old content")
