"""One instance per user session: a second launch hands over to the first instance and exits with
code 0 without a window; the first instance brings its main window back. Also a stale socket, a
frozen first instance, garbage on the socket and the clean-up at an orderly end."""

import fcntl
import os
import signal
import socket
import struct
import time
from pathlib import Path

import pennon_e2e as e2e

IDENTIFIER = ".".join(reversed(e2e.DOMAIN.split("."))) + ".desktop"
RUNTIME = Path(os.environ["XDG_RUNTIME_DIR"])
LOCK = RUNTIME / f"{IDENTIFIER}-sim"
SOCKET = RUNTIME / f"{IDENTIFIER}-siw"
MAIN_TITLE = "^Quillary$"
# A second launch that the first instance answers ends well before the ten seconds it waits for
# a frozen one. Measured from its start, this includes loading the program, which alone takes a
# few seconds on a loaded machine.
ANSWERED_WITHIN = 7.0


def frame(kind, payload):
    """One message as the instances frame it: kind and length (little-endian), then the payload."""
    return struct.pack("<QI", kind, len(payload)) + payload


def send_raw(data, close_write=True, timeout=5.0):
    """Sends bytes to the first instance's socket; returns what it answers before closing."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
        connection.settimeout(timeout)
        connection.connect(str(SOCKET))
        connection.sendall(data)
        if close_write:
            connection.shutdown(socket.SHUT_WR)
        answer = b""
        while chunk := connection.recv(16):
            answer += chunk
        return answer


def visible_clients():
    """Every visible window of a program (the window manager's frame parts have no class)."""
    return {w for w in e2e.x.find() if e2e.x.prop(w, "WM_CLASS") is not None}


def connections_waiting():
    """Connections to the first instance's socket that it holds: /proc/net/unix lists each under
    the socket's path, in state 02 while it waits in the backlog and 03 once accepted (the
    listening socket itself is in state 01)."""
    with open("/proc/net/unix", encoding="utf-8") as table:
        rows = [line.split() for line in table.readlines()[1:]]
    return sum(1 for row in rows
               if len(row) == 8 and row[7] == str(SOCKET) and row[5] in ("02", "03"))


def lock_is_free():
    with open(LOCK, "rb") as lock:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return False
        fcntl.flock(lock, fcntl.LOCK_UN)
        return True


class SingleInstanceTestCase(e2e.ShellTestCase):
    def setUp(self):
        e2e.x.start_window_manager()

    def start_first(self):
        shell = self.start_shell()
        window = shell.wait_for_window(MAIN_TITLE)
        e2e.wait_until(lambda: e2e.x.wm_state(window) == "Normal", what="the main window shown")
        return shell, window

    def minimize(self, window):
        e2e.x.minimize(window)
        e2e.wait_until(lambda: e2e.x.wm_state(window) == "Iconic" and not e2e.x.viewable(window),
                       what="the main window minimized")

    def assert_restored_and_focused(self, window):
        e2e.wait_until(lambda: e2e.x.wm_state(window) == "Normal" and e2e.x.viewable(window),
                       timeout=5, what="the main window restored")
        e2e.wait_until(lambda: e2e.x.active() == window, timeout=5,
                       what="the main window active")
        self.assertNotIn("_NET_WM_STATE_HIDDEN", e2e.x.prop(window, "_NET_WM_STATE") or "")

    def launch_again(self, args=(), timeout=30, on_poll=lambda: None):
        """A second launch: returns its exit code, its run time in seconds and every window that
        belonged to it while it ran. on_poll is called while it runs."""
        second = self.start_shell(args=args)
        windows_seen = set()

        def ended():
            on_poll()
            windows_seen.update(second.windows())
            return not second.running()

        e2e.wait_until(ended, timeout=timeout, interval=0.02, what="the second launch to end")
        took = time.monotonic() - second.started
        print(f"second launch ended after {took:.2f} s", flush=True)
        return second.wait(), took, windows_seen


class TestSecondLaunch(SingleInstanceTestCase):
    def test_second_launch_exits_0_without_a_window_and_brings_back_the_main_window(self):
        first, window = self.start_first()
        self.minimize(window)
        visible_before = visible_clients()

        code, took, windows_seen = self.launch_again(args=("--any", "argument"))

        self.assertEqual(code, 0)
        self.assertLess(took, ANSWERED_WITHIN, "the first instance answered")
        self.assertEqual(windows_seen, set())
        self.assert_restored_and_focused(window)
        self.assertTrue(first.running())
        self.assertEqual(first.windows(MAIN_TITLE), [window], "the first instance opens nothing")
        self.assertEqual(visible_clients() - visible_before, {window})

    def test_several_second_launches_are_handled_one_after_another(self):
        first, window = self.start_first()
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                self.minimize(window)
                code, _, windows_seen = self.launch_again()
                self.assertEqual((code, windows_seen), (0, set()))
                self.assert_restored_and_focused(window)
        self.assertTrue(first.running())

    def test_frozen_first_instance_makes_the_second_launch_end_after_ten_seconds(self):
        first, window = self.start_first()
        first.signal(signal.SIGSTOP)
        # The ten seconds run from the moment the second launch reaches the socket; how long it
        # takes to start before that depends on the machine's load.
        connected = []

        def see_connection():
            if not connected and connections_waiting() > 0:
                connected.append(time.monotonic())

        try:
            code, took, windows_seen = self.launch_again(on_poll=see_connection)
        finally:
            first.signal(signal.SIGCONT)
        ended = time.monotonic()
        self.assertEqual((code, windows_seen), (0, set()))
        self.assertTrue(connected, "the second launch reached the frozen first instance")
        waited = ended - connected[0]
        print(f"... {waited:.2f} s after it reached the socket", flush=True)
        self.assertGreaterEqual(took, 10.0)
        self.assertLess(waited, 13.0)
        # Thawed, the first instance takes the late message and goes on serving.
        self.minimize(window)
        code, took, _ = self.launch_again()
        self.assertEqual(code, 0)
        self.assertLess(took, ANSWERED_WITHIN)
        self.assert_restored_and_focused(window)


class TestSocket(SingleInstanceTestCase):
    def test_stale_socket_of_a_crashed_instance_is_taken_over(self):
        SOCKET.unlink(missing_ok=True)
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as stale:
            stale.bind(str(SOCKET))
            stale.listen(1)
        self.assertTrue(SOCKET.is_socket())
        with self.assertRaises(ConnectionRefusedError):
            send_raw(b"")

        first, window = self.start_first()
        self.assertEqual(send_raw(frame(7, b"")), b"\x01", "the new first instance listens")
        self.minimize(window)
        code, took, windows_seen = self.launch_again()
        self.assertEqual((code, windows_seen), (0, set()))
        self.assertLess(took, ANSWERED_WITHIN)
        self.assert_restored_and_focused(window)

    def test_garbage_on_the_socket_leaves_the_first_instance_working(self):
        first, window = self.start_first()
        self.minimize(window)
        garbage = [
            ("bytes that are no frame", b"\x00garbage\xff" * 3, b""),
            ("header cut short", b"\x07\x06\x00", b""),
            ("payload cut short", struct.pack("<QI", 1543, 100) + b"C:\\x\x00a", b""),
            ("oversized length", struct.pack("<QI", 1543, 0xFFFFFFFF) + b"x" * 64, b""),
            ("length just over 8 MiB", struct.pack("<QI", 1543, 8 * 1024 * 1024 + 1), b""),
            ("unknown kind: answered and ignored", frame(1544, b"C:\\x\x00a"), b"\x01"),
            ("invalid UTF-8 in a known kind", frame(1543, b"\xff\xfe\x00\xc0\xaf"), b"\x01"),
        ]
        for name, data, answer in garbage:
            with self.subTest(name):
                self.assertEqual(send_raw(data), answer)
        # The message with invalid UTF-8 is a real message: the main window came back.
        self.assert_restored_and_focused(window)
        self.assertTrue(first.running())

        # A client that connects and sends nothing holds nobody up.
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as idle:
            idle.connect(str(SOCKET))
            self.minimize(window)
            code, took, _ = self.launch_again()
            self.assertEqual(code, 0)
            self.assertLess(took, ANSWERED_WITHIN)
            self.assert_restored_and_focused(window)

        # The accepted other form: "|"-separated, cut at the first NUL.
        self.minimize(window)
        self.assertEqual(send_raw(frame(1542, b"C:\\x|a|b\x00after")), b"\x01")
        self.assert_restored_and_focused(window)
        self.assertTrue(first.running())

    def test_orderly_end_removes_the_socket_and_releases_the_lock(self):
        first, window = self.start_first()
        self.assertTrue(SOCKET.is_socket())
        self.assertFalse(lock_is_free())
        e2e.x.close(window)
        e2e.x.gone(window)
        self.assertEqual(first.wait(timeout=20), 0)
        self.assertFalse(SOCKET.exists())
        self.assertTrue(lock_is_free())
