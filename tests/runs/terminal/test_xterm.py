"""The installer in a real xterm with its default resources (under Xvfb,
keys typed through xdotool into the focused window), and in mlterm where it
is installed: both send Alt+digit as an 8-bit character by default, and
while the installer holds the terminal it turns on xterm's metaSendsEscape,
so Alt+0 arrives as Esc 0, which is F10. On the archive location page F10 runs the integrity test; Esc and a 0
would skip it and type the 0 into the next page's field."""
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "pipe"))
sys.path.insert(0, os.path.join(HERE, "..", "dos"))
import runlib  # noqa: E402
from dosrig import XVFB_LOCK, free_display  # noqa: E402

TIMEOUT = 60


def screens(folder):
    """The text rows of every screen the run kept, in order."""
    names = sorted(n for n in os.listdir(folder) if n.endswith(".txt")) if os.path.isdir(folder) else []
    out = []
    for n in names:
        with open(os.path.join(folder, n), encoding="utf-8") as f:
            out.append(f.read().split("\n")[:25])
    return out


# Each emulator: its command line up to the program it runs, and its window class.
EMULATORS = {"xterm": (["xterm", "-geometry", "80x25", "-e"], "xterm"),
             "mlterm": (["mlterm", "--geometry", "80x25", "-e"], "mlterm")}


@unittest.skipUnless(all(shutil.which(t) for t in ("xterm", "Xvfb", "xdotool")),
                     "needs xterm, Xvfb and xdotool (tools/test-packages.txt)")
class Xterm(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="xterm-", dir=runlib.BUILD)
        self.addCleanup(shutil.rmtree, self.work, True)
        rfd, wfd = os.pipe()
        with open(XVFB_LOCK, "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            self.xvfb = subprocess.Popen(["Xvfb", ":%d" % free_display(), "-displayfd", str(wfd),
                                          "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
                                         pass_fds=(wfd,), stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
            os.close(wfd)
            number = b""
            while not number.endswith(b"\n"):
                chunk = os.read(rfd, 16)
                self.assertTrue(chunk, "Xvfb did not start")
                number += chunk
        os.close(rfd)
        self.addCleanup(self.stop, self.xvfb)
        # No resources of a user: HOME is empty, nothing names other files.
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.work,
                    "DISPLAY": ":" + number.decode().strip(), "LANG": "C.UTF-8"}

    def stop(self, p):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=30).stdout

    def test_alt_0_is_f10(self):
        for name in EMULATORS:
            if shutil.which(name):
                with self.subTest(name):
                    self.alt_0_is_f10(*EMULATORS[name])

    def alt_0_is_f10(self, command, window_class):
        drive = runlib.Drive(self)
        shots = os.path.join(drive.root, "shots")
        rc = os.path.join(drive.root, "rc")
        script = ("cd %s && VANTRELL_DRIVES=C=%s VANTRELL_SCREENS=%s ./VE170DO.EXE; echo $? > %s"
                  % (drive.download, drive.c, shots, rc))
        term = subprocess.Popen(command + ["sh", "-c", script],
                                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, term)
        deadline = time.monotonic() + TIMEOUT
        window = None
        while not window:
            self.assertLess(time.monotonic(), deadline, "no %s window" % window_class)
            found = self.xdotool("search", "--onlyvisible", "--class", window_class).split()
            if found:
                self.xdotool("windowfocus", found[0])
                if self.xdotool("getwindowfocus").strip() == found[0]:
                    window = found[0]
            time.sleep(0.1)

        def wait_for(text):
            while True:
                kept = screens(shots)
                if kept and any(text in row for row in kept[-1]):
                    return
                self.assertLess(time.monotonic(), deadline, "no page with %r" % text)
                time.sleep(0.05)

        def key(*names):
            subprocess.run(["xdotool", "key", "--delay", "40", *names], env=self.env, check=True,
                           timeout=30)

        wait_for("Press any key")
        key("x")
        wait_for('Type "AGREE"')
        key("A", "G", "R", "E", "E", "Return")
        wait_for("CONTAINING RELEASE")
        key("alt+0")
        wait_for("DIRECTORY TO INSTALL")
        key("Escape")
        def ended():
            if not os.path.exists(rc):
                return ""
            with open(rc) as f:
                return f.read().strip()

        while not ended():
            self.assertLess(time.monotonic(), deadline, "the installer did not end")
            time.sleep(0.05)
        self.assertEqual(ended(), "0")
        kept = screens(shots)
        tested = [s for s in kept if s[0].startswith("INTEGRITY TEST")]
        self.assertTrue(tested, "F10 did not start the integrity test: %s" % [s[0] for s in kept])
        directory = [s for s in kept if "DIRECTORY TO INSTALL" in "".join(s)]
        self.assertNotIn("0", "".join(directory[0]).split("C:")[0][-3:])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
