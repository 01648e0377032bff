"""Test-side library for Pennonry's end-to-end tests.

Every test file runs inside one isolated harness (run-in-harness): its own display, test site,
CUPS server, user folders and default URL handler. This module reads the harness's PENNON_E2E_*
variables and offers what the tests need to drive and observe the shell:

    site        the test site: URLs, pages written while a test runs, reports and request logs
    Shell       the shell started with chosen environment variables, its output, its exit
    x           X window lookup, geometry, properties, keyboard and mouse (xdotool, xwininfo, xprop)
    screenshot  a PNG of the screen or of one window, kept in the build tree's artifacts folder
    cups        print queues backed by capture folders, and the jobs that landed there
    opened      what reached the desktop's default handler (URLs and files)
    ShellTestCase  a unittest.TestCase whose shells are stopped and whose output is kept
"""

import contextlib
import json
import os
import re
import shlex
import signal
import subprocess
import threading
import time
import unittest
from pathlib import Path

# ---------------------------------------------------------------------------------------------
# The harness


def _required(name):
    value = os.environ.get(name)
    if not value:
        raise RuntimeError(f"{name} is not set: run the test through tests/e2e/harness/run-in-harness")
    return value


RUN_DIR = Path(_required("PENNON_E2E_RUN_DIR"))
DOMAIN = _required("PENNON_E2E_DOMAIN")
ARTIFACTS = Path(_required("PENNON_E2E_ARTIFACTS"))
HARNESS_DIR = Path(_required("PENNON_E2E_HARNESS"))
# The built shell and the program's version (project(VERSION) in CMakeLists.txt); ctest passes
# them.
PENNONRY = os.environ.get("PENNON_E2E_PENNONRY", "")
VERSION = os.environ.get("PENNON_E2E_VERSION", "")

PRODUCT_HOSTS = (f"www.{DOMAIN}", DOMAIN)
START_URL = f"https://www.{DOMAIN}/"
# A third host under the site's domain and an outside host; both resolve to the test site and
# are covered by its certificate.
OTHER_SUBDOMAIN_HOST = f"other.{DOMAIN}"
OUTSIDE_HOST = "outside.example"
DOWNLOADS = Path(os.environ["HOME"]) / "Downloads"

DEFAULT_TIMEOUT = 30.0


def wait_until(condition, timeout=DEFAULT_TIMEOUT, interval=0.05, what="condition"):
    """Calls condition() until it returns something truthy and returns that; fails on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise TimeoutError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def run(*command, check=True, input=None, timeout=30):
    """Runs a command, returns its standard output as text."""
    done = subprocess.run(
        command, input=input, capture_output=True, text=True, timeout=timeout, check=False
    )
    if check and done.returncode != 0:
        raise RuntimeError(
            f"{shlex.join(command)} exited with {done.returncode}: {done.stderr.strip()}"
        )
    return done.stdout


class _JsonLines:
    """A JSON-lines file written by the harness, read from a mark onwards."""

    def __init__(self, path):
        self.path = Path(path)

    def all(self):
        if not self.path.exists():
            return []
        with open(self.path, encoding="utf-8") as lines:
            return [json.loads(line) for line in lines if line.endswith("\n")]

    def mark(self):
        """The number of records so far; pass it as since= to see only later ones."""
        return len(self.all())

    def since(self, mark=0):
        return self.all()[mark:]

    def wait(self, predicate=lambda record: True, since=0, timeout=DEFAULT_TIMEOUT, what=None):
        """The first record after mark since= that satisfies predicate."""

        def find():
            for record in self.since(since):
                if predicate(record):
                    return record
            return None

        return wait_until(find, timeout, what=what or f"a matching line in {self.path.name}")


# ---------------------------------------------------------------------------------------------
# The test site


class _Site:
    overlay = Path(_required("PENNON_E2E_SITE_OVERLAY"))
    # POST /report bodies: records with method, scheme, port, host, path, origin, referer,
    # user_agent and body (the posted JSON, or the text when it is not JSON).
    reports = _JsonLines(_required("PENNON_E2E_REPORTS"))
    # Every request the site answered, same fields without body.
    requests = _JsonLines(_required("PENNON_E2E_REQUESTS"))

    def url(self, path="/", host=None, scheme="https", port=None):
        """A URL on the test site; host defaults to www.<domain>."""
        host = host or PRODUCT_HOSTS[0]
        netloc = host if port is None else f"{host}:{port}"
        return f"{scheme}://{netloc}{path if path.startswith('/') else '/' + path}"

    def loopback_url(self, path="/"):
        """A page of the test site on the loopback page server, http://127.0.0.1:8080."""
        return self.url(path, host="127.0.0.1", scheme="http", port=8080)

    def put(self, path, content):
        """Adds (or replaces) a file of the test site for this run; content is text or bytes."""
        target = self.overlay / path.lstrip("/")
        target.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(content, str):
            content = content.encode("utf-8")
        target.write_bytes(content)
        return target

    def add_headers(self, path, headers):
        """Makes the site send these extra headers with the file at path."""
        self.put(path + ".http", json.dumps({"headers": headers}))

    def page(self, path, body, head=""):
        """Adds an HTML page that loads the site's e2e.js (e2e.report(value) posts to /report)."""
        return self.put(
            path,
            "<!doctype html>\n<html><head><meta charset=\"utf-8\">"
            f"<script src=\"/e2e.js\"></script>{head}</head>\n<body>\n{body}\n</body></html>\n",
        )

    def wait_for_report(self, predicate=lambda body: True, since=0, timeout=DEFAULT_TIMEOUT):
        """The first report after since= whose body satisfies predicate; returns the record."""
        return self.reports.wait(lambda record: predicate(record.get("body")), since, timeout,
                                 what="a report from the page")


site = _Site()


# ---------------------------------------------------------------------------------------------
# The shell


def _children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as children:
            return [int(child) for child in children.read().split()]
    except OSError:
        return []


def _exe(pid):
    try:
        return os.path.realpath(f"/proc/{pid}/exe")
    except OSError:
        return ""


class Shell:
    """The shell started under dbus-run-session with chosen environment variables.

    The shell runs in a process group of its own, together with everything it starts: its D-Bus
    session, the engine's web and network processes, the accessibility bus. Once the shell has
    ended (or is stopped) the whole group is ended, so nothing it started outlives it or holds its
    output open.

    Its standard output and standard error are collected (and copied into the artifacts folder
    as <name>.stdout / <name>.stderr). returncode follows subprocess: negative for a signal.
    """

    _count = 0
    # Once the group is ended, its output streams close at once; this bounds the wait for the
    # last bytes of both together.
    OUTPUT_GRACE = 5.0

    def __init__(self, env=None, args=(), dbus=True, name=None, executable=None):
        executable = executable or PENNONRY
        if not executable:
            raise RuntimeError("PENNON_E2E_PENNONRY is not set: the path of the built shell")
        Shell._count += 1
        self.name = name or f"shell-{Shell._count}"
        self.executable = os.path.realpath(executable)
        environment = dict(os.environ)
        for key, value in (env or {}).items():
            if value is None:
                environment.pop(key, None)
            else:
                environment[key] = value
        command = [self.executable, *args]
        self.dbus = dbus
        if dbus:
            command = ["dbus-run-session", "--", *command]
        self._output = {"stdout": bytearray(), "stderr": bytearray()}
        self._lock = threading.Lock()
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            command, env=environment, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, process_group=0,
        )
        self._group_ended = False
        self._readers = [
            threading.Thread(target=self._read, args=(self.process.stdout, "stdout"), daemon=True),
            threading.Thread(target=self._read, args=(self.process.stderr, "stderr"), daemon=True),
        ]
        for reader in self._readers:
            reader.start()

    def _read(self, stream, which):
        for chunk in iter(lambda: stream.read1(65536), b""):
            with self._lock:
                self._output[which] += chunk

    # -- output

    @property
    def stderr(self):
        with self._lock:
            return self._output["stderr"].decode("utf-8", "replace")

    @property
    def stdout(self):
        with self._lock:
            return self._output["stdout"].decode("utf-8", "replace")

    def wait_for_stderr(self, pattern, timeout=DEFAULT_TIMEOUT):
        """Waits for a regular expression to match standard error; returns the match."""
        return wait_until(lambda: re.search(pattern, self.stderr, re.MULTILINE), timeout,
                          what=f"{pattern!r} on the shell's standard error")

    def wait_for_stdout(self, pattern, timeout=DEFAULT_TIMEOUT):
        return wait_until(lambda: re.search(pattern, self.stdout, re.MULTILINE), timeout,
                          what=f"{pattern!r} on the shell's standard output")

    def save_output(self, folder=None):
        folder = Path(folder or ARTIFACTS)
        folder.mkdir(parents=True, exist_ok=True)
        for which in ("stdout", "stderr"):
            with self._lock:
                (folder / f"{self.name}.{which}").write_bytes(bytes(self._output[which]))

    # -- the process

    @property
    def pid(self):
        """The shell's own process id (the child of dbus-run-session), or None once it is gone."""
        if not self.dbus:
            return self.process.pid if self.process.poll() is None else None
        for child in _children(self.process.pid):
            if _exe(child) == self.executable:
                return child
        return None

    def wait_for_pid(self, timeout=DEFAULT_TIMEOUT):
        return wait_until(lambda: self.pid, timeout, what="the shell's process")

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the shell to end, then ends what it left behind; returns returncode. When
        the shell does not end in time, the error carries the stacks of its threads: they tell a
        shell that hangs on its way out from one that was never asked to end."""
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired as error:
            error.add_note(self.thread_stacks())
            raise
        self._end_group()
        return self.returncode

    def thread_stacks(self):
        """The stacks of the shell's threads as gdb prints them (frames only), or why not."""
        pid = self.pid
        if pid is None:
            return "the shell's stacks: its process is gone"
        try:
            done = subprocess.run(["gdb", "-nx", "-batch", "-p", str(pid),
                                   "-ex", "thread apply all bt 20"],
                                  capture_output=True, text=True, timeout=60)
        except (OSError, subprocess.TimeoutExpired) as error:
            return f"the shell's stacks: gdb failed: {error}"
        frames = [line for line in done.stdout.splitlines() if line.startswith(("Thread ", "#"))]
        return "the shell's stacks:\n" + "\n".join(frames or [done.stderr.strip()])

    @property
    def returncode(self):
        code = self.process.poll()
        if code is None:
            return None
        # dbus-run-session reports a program killed by signal n as 128 + n.
        if self.dbus and code > 128:
            return -(code - 128)
        return code

    def signal(self, number):
        pid = self.pid
        if pid is not None:
            os.kill(pid, number)

    def stop(self, timeout=5.0):
        """Ends the shell: SIGTERM to the shell itself, so that it ends in order, then, after at
        most timeout seconds, SIGKILL to its whole process group."""
        if self.process.poll() is None:
            pid = self.pid
            for number in (signal.SIGCONT, signal.SIGTERM):
                if pid is not None:
                    try:
                        os.kill(pid, number)
                    except ProcessLookupError:
                        pass
            try:
                self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                pass
        self._end_group()
        return self.returncode

    def _end_group(self):
        """Kills every process left in the shell's group, reaps dbus-run-session and collects
        the rest of the output."""
        if not self._group_ended:
            # The group's id stays taken while any member lives, so this reaches no one else.
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self._group_ended = True
        self.process.wait()
        deadline = time.monotonic() + self.OUTPUT_GRACE
        for reader in self._readers:
            reader.join(max(0.0, deadline - time.monotonic()))

    # -- windows

    def windows(self, name=None):
        """The shell's visible top-level X windows, optionally with a title matching name (regex)."""
        pid = self.pid
        return x.find(pid=pid, name=name) if pid is not None else []

    def windows_titled(self, title):
        """The shell's visible windows whose title is exactly title (compared here: xdotool's
        name search does not match Arabic patterns reliably)."""
        found = []
        for window in self.windows():
            try:
                if x.title(window) == title:
                    found.append(window)
            except RuntimeError:  # gone meanwhile
                pass
        return found

    def wait_for_window(self, name=None, timeout=DEFAULT_TIMEOUT):
        """The first visible window of the shell (title matching regex name); returns its id."""
        return wait_until(lambda: (self.windows(name) or [None])[0], timeout,
                          what=f"a shell window{'' if name is None else ' named ' + repr(name)}")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        self.save_output()


# ---------------------------------------------------------------------------------------------
# X windows


class _X:
    def find(self, name=None, pid=None, visible=True, class_name=None):
        """Window ids from xdotool search (names and class names are regular expressions)."""
        command = ["xdotool", "search"]
        if visible:
            command.append("--onlyvisible")
        if pid is not None:
            command += ["--pid", str(pid)]
        if class_name is not None:
            command += ["--class", class_name]
        if name is not None:
            command += ["--name", name]
        elif pid is None and class_name is None:
            command += ["--name", ""]
        done = subprocess.run(command, capture_output=True, text=True, timeout=10)
        return [int(line) for line in done.stdout.split()]

    def wait_for(self, name=None, pid=None, timeout=DEFAULT_TIMEOUT, visible=True):
        return wait_until(lambda: (self.find(name, pid, visible) or [None])[0], timeout,
                          what=f"a window named {name!r}")

    def gone(self, window, timeout=DEFAULT_TIMEOUT):
        """Waits until the window is destroyed or unmapped."""
        return wait_until(lambda: not self.viewable(window), timeout, what=f"window {window} to go")

    def info(self, window):
        """xwininfo's figures: x, y (absolute), width, height, border, map_state."""
        text = run("xwininfo", "-id", str(window))
        fields = {
            "x": r"Absolute upper-left X:\s+(-?\d+)",
            "y": r"Absolute upper-left Y:\s+(-?\d+)",
            "width": r"Width:\s+(\d+)",
            "height": r"Height:\s+(\d+)",
            "border": r"Border width:\s+(\d+)",
        }
        info = {key: int(re.search(pattern, text).group(1)) for key, pattern in fields.items()}
        info["map_state"] = re.search(r"Map State:\s+(\w+)", text).group(1)
        return info

    def viewable(self, window):
        try:
            return self.info(window)["map_state"] == "IsViewable"
        except RuntimeError:
            return False

    def title(self, window):
        return run("xdotool", "getwindowname", str(window)).rstrip("\n")

    def prop(self, window, name):
        """xprop's text for one property (after the '=' or ':'), or None when it is not set."""
        text = run("xprop", "-id", str(window), name).rstrip("\n")
        if "not found" in text or "no such atom" in text:
            return None
        return text

    def normal_hints(self, window):
        """WM_NORMAL_HINTS as a dict: min_size, max_size, base_size, resize_inc, ... as pairs."""
        text = run("xprop", "-id", str(window), "WM_NORMAL_HINTS")
        hints = {}
        for match in re.finditer(r"program specified (.+?): (-?\d+) by (-?\d+)", text):
            hints[match.group(1).replace(" ", "_")] = (int(match.group(2)), int(match.group(3)))
        for match in re.finditer(r"user specified (.+?): (-?\d+) by (-?\d+)", text):
            hints["user_" + match.group(1).replace(" ", "_")] = (int(match.group(2)), int(match.group(3)))
        return hints

    def toplevels(self):
        """Every mapped child of the root window: (id, title)."""
        text = run("xwininfo", "-root", "-children")
        found = []
        for match in re.finditer(r"^\s+(0x[0-9a-f]+) (\"(.*?)\"(?=[:\s])|\(has no name\))", text, re.MULTILINE):
            window = int(match.group(1), 16)
            if self.viewable(window):
                found.append((window, match.group(3)))
        return found

    def focused(self):
        done = subprocess.run(["xdotool", "getwindowfocus", "-f"], capture_output=True, text=True)
        return int(done.stdout) if done.returncode == 0 and done.stdout.strip() else None

    def focus(self, window):
        run("xdotool", "windowfocus", "--sync", str(window))

    def key(self, *keys, window=None):
        """Sends key presses (xdotool names: Return, Escape, ctrl+a) to the focused window."""
        if window is not None:
            self.focus(window)
        run("xdotool", "key", "--delay", "40", *keys)

    def type(self, text, window=None):
        if window is not None:
            self.focus(window)
        run("xdotool", "type", "--delay", "20", "--", text)

    # A bare Xvfb has no window manager: windows have no frames, and minimizing or activating a
    # window does nothing. Tests of those start one (openbox) for the rest of their run.

    def start_window_manager(self):
        if not self.window_manager_running():
            subprocess.Popen(["openbox", "--sm-disable"], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_until(self.window_manager_running, what="the window manager")

    def window_manager_running(self):
        return "window id #" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)

    def wm_state(self, window):
        """ICCCM WM_STATE as set by the window manager: "Normal", "Iconic", or None."""
        match = re.search(r"window state: (\w+)", run("xprop", "-id", str(window), "WM_STATE"))
        return match.group(1) if match else None

    def minimize(self, window):
        run("xdotool", "windowminimize", "--sync", str(window))

    def close(self, window):
        """Asks the window manager to close the window (_NET_CLOSE_WINDOW), as its close button
        and Alt+F4 do; it sends the window WM_DELETE_WINDOW. Unlike a key press, this reaches
        the window whatever has the keyboard focus at that moment."""
        run("wmctrl", "-i", "-c", hex(window))

    def active(self):
        """The window manager's active window (_NET_ACTIVE_WINDOW), or None."""
        done = subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True)
        return int(done.stdout) if done.returncode == 0 and done.stdout.strip() else None

    def click(self, x_pos, y_pos, button=1):
        run("xdotool", "mousemove", "--sync", str(x_pos), str(y_pos), "click", str(button))

    def click_in(self, window, x_pos, y_pos, button=1):
        """Clicks at a point relative to a window's top-left corner."""
        geometry = self.info(window)
        self.click(geometry["x"] + x_pos, geometry["y"] + y_pos, button)


x = _X()


def screenshot(name, window=None):
    """Saves a PNG of the whole screen (or of one window) as <artifacts>/<name>.png."""
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    path = ARTIFACTS / f"{name}.png"
    run("import", "-window", "root" if window is None else str(window), str(path))
    return path


# ---------------------------------------------------------------------------------------------
# CUPS


class _Cups:
    capture_root = Path(_required("PENNON_E2E_CAPTURE"))

    def folder(self, name):
        """The capture folder of a queue (queue names may hold any script, Arabic included)."""
        return self.capture_root / name.encode("utf-8").hex()

    def add_queue(self, name, accepting=True):
        """Creates a raw queue whose jobs land as <folder>/job-<id>.prn; returns the folder."""
        folder = self.folder(name)
        folder.mkdir(parents=True, exist_ok=True)
        run("lpadmin", "-p", name, "-E", "-v", f"capture:{folder}", "-m", "raw")
        if not accepting:
            run("cupsreject", name)
        return folder

    def set_default(self, name):
        run("lpadmin", "-d", name)

    def queues(self):
        return [line for line in run("lpstat", "-e", check=False).splitlines() if line]

    def default(self):
        text = run("lpstat", "-d", check=False)
        match = re.search(r"system default destination: (.+)$", text, re.MULTILINE)
        return match.group(1) if match else None

    def remove_all(self):
        """Removes every queue and the jobs of each."""
        run("cancel", "-a", "-x", check=False)
        for name in self.queues():
            run("lpadmin", "-x", name)

    def jobs(self, name):
        """The captured jobs of a queue, in job order."""
        folder = self.folder(name)
        files = folder.glob("job-*.prn") if folder.exists() else []
        return sorted(files, key=lambda path: int(path.stem.split("-")[1]))

    def wait_for_jobs(self, name, count=1, timeout=DEFAULT_TIMEOUT):
        """Waits until a queue holds at least count captured jobs; returns them."""
        return wait_until(lambda: len(self.jobs(name)) >= count and self.jobs(name), timeout,
                          what=f"{count} job(s) captured from queue {name!r}")

    def pending_jobs(self):
        """Job ids CUPS has not finished (lpstat -o)."""
        return [line.split()[0] for line in run("lpstat", "-o", check=False).splitlines() if line]

    @staticmethod
    def pdf_text(path):
        return run("pdftotext", "-layout", str(path), "-")

    # -- the scheduler process

    _folder = Path(_required("PENNON_E2E_CUPS"))
    _tcp_listen = "Listen 127.0.0.1:631\n"

    def scheduler_pid(self):
        return int((self._folder.parent / "cupsd.pid").read_text())

    @contextlib.contextmanager
    def socket_only(self):
        """Runs the block with a scheduler that listens on its local socket only (no TCP port
        631), as desktop installations often do; the queues stay."""
        config = self._folder / "etc" / "cupsd.conf"
        original = config.read_text()
        if self._tcp_listen not in original:
            raise RuntimeError("cupsd.conf has no TCP Listen line to remove")
        config.write_text(original.replace(self._tcp_listen, ""))
        self._restart_scheduler()
        try:
            yield
        finally:
            config.write_text(original)
            self._restart_scheduler()

    @contextlib.contextmanager
    def stopped_scheduler(self):
        """Runs the block with the scheduler stopped (SIGSTOP): clients wait for its answers
        until the block ends."""
        pid = self.scheduler_pid()
        os.kill(pid, signal.SIGSTOP)
        try:
            yield
        finally:
            os.kill(pid, signal.SIGCONT)

    def _restart_scheduler(self):
        pid = self.scheduler_pid()
        os.kill(pid, signal.SIGTERM)
        wait_until(lambda: not Path(f"/proc/{pid}").exists() or
                   Path(f"/proc/{pid}/stat").read_text().split()[2] == "Z",
                   what="the scheduler to end")
        log = open(self._folder.parent / "cupsd.log", "ab")
        process = self._scheduler = subprocess.Popen(["cupsd", "-f"], stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=log)
        (self._folder.parent / "cupsd.pid").write_text(f"{process.pid}\n")
        wait_until(lambda: "is running" in run("lpstat", "-r", check=False),
                   what="the scheduler to answer")


cups = _Cups()


# ---------------------------------------------------------------------------------------------
# The desktop's default handler


class _Opened:
    path = Path(_required("PENNON_E2E_OPENED"))

    def all(self):
        return self.path.read_text(encoding="utf-8").splitlines() if self.path.exists() else []

    def mark(self):
        return len(self.all())

    def since(self, mark=0):
        return self.all()[mark:]

    def wait(self, predicate=lambda item: True, since=0, timeout=DEFAULT_TIMEOUT):
        """The first URL or file handed to the desktop after mark since= that satisfies predicate."""
        return wait_until(
            lambda: next((item for item in self.since(since) if predicate(item)), None),
            timeout, what="the default handler to be called")


opened = _Opened()


# ---------------------------------------------------------------------------------------------
# Folders


def bind_readonly(path):
    """Makes a folder read-only for the rest of this run (root ignores file permissions)."""
    run("mount", "--bind", str(path), str(path))
    run("mount", "-o", "remount,bind,ro", str(path))


# ---------------------------------------------------------------------------------------------
# Test cases


class ShellTestCase(unittest.TestCase):
    """A test case whose shells are stopped after each test, their output kept in the artifacts
    folder as <test>-<n>.stdout/.stderr."""

    def start_shell(self, env=None, args=(), **options):
        self._shells_started = getattr(self, "_shells_started", 0) + 1
        name = f"{self._testMethodName}-{self._shells_started}"
        shell = Shell(env=env, args=args, name=name, **options)
        self.addCleanup(self._finish_shell, shell)
        return shell

    @staticmethod
    def _finish_shell(shell):
        shell.stop()
        shell.save_output()
