"""Runs of the sample release under faults: small or read-only filesystems
mounted as DOS drives, keys fed as the pages come (the pages are seen through
$VANTRELL_SCREENS), and a gate that holds the installer inside one read of
its release file."""
import ctypes
import glob
import os
import shutil
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pipe"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from runlib import (ESC, F10, FILES, PAYLOAD, RELEASE, Drive, Screen,  # noqa: E402,F401
                    fresh_install_keys)

HEAD = 46382
CHUNK = 16384
BLOCK = 16 * CHUNK   # the stand-in moves the payload this much a read and a write
DEL = "\x1b[3~"
WAIT = 60          # seconds before a run that stopped making progress counts as hung

SIZE = {n: os.path.getsize(os.path.join(FILES, n)) for n in PAYLOAD}
OFFSET = {}
_at = HEAD
for _n in PAYLOAD:
    OFFSET[_n] = _at
    _at += SIZE[_n]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def mount(test, target, options, source="tmpfs", fstype="tmpfs"):
    """Mounts a filesystem (fstype None: a bind mount) for the rest of the
    test, or skips the test."""
    os.makedirs(target, exist_ok=True)
    if os.geteuid() != 0 or not shutil.which("mount"):
        test.skipTest("mounting a filesystem needs root and mount(8)")
    kind = ["-t", fstype] if fstype else []
    r = subprocess.run(["mount", *kind, "-o", options, source, target],
                       capture_output=True, text=True)
    if r.returncode != 0:
        test.skipTest("cannot mount %s here (%s)" % (source, r.stderr.strip() or "not root"))
    test.addCleanup(subprocess.run, ["umount", "-l", target], capture_output=True)


def screens(drive):
    """The screens of $VANTRELL_SCREENS, in order."""
    return [Screen(p) for p in sorted(glob.glob(os.path.join(drive.root, "screens", "*.txt")))]


def reported(stdout):
    """The names in "Unable to write NAME completely." lines, in order."""
    out = []
    for line in stdout.decode("latin-1").splitlines():
        if line.startswith("Unable to write ") and line.endswith(" completely."):
            out.append(line[len("Unable to write "):-len(" completely.")])
    return out


def env_for(drive, drives=None, **extra):
    e = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "VANTRELL_MONO")}
    e.update({"VANTRELL_DRIVES": drives or "C=" + drive.c, "COMSPEC": "C:\\COMMAND.COM",
              "VANTRELL_SCREEN": drive.dump,
              "VANTRELL_SCREENS": os.path.join(drive.root, "screens")})
    e.update(extra)
    return e


def wait_for_screen(drive, *texts, after=0):
    """The number of the first screen after `after` that shows all the texts."""
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        for path in sorted(glob.glob(os.path.join(drive.root, "screens", "*.txt"))):
            number = int(os.path.basename(path)[:-4])
            shown = read(path).decode("utf-8", "replace")
            if number > after and all(t in shown for t in texts):
                return number
        time.sleep(0.02)
    raise AssertionError("no screen showed %r" % (texts,))


class Fed:
    """The installer with keys on a pipe, written page by page."""

    def __init__(self, drive, program, cwd, **env):
        self.drive = drive
        self.p = subprocess.Popen([program], cwd=cwd, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  env=env_for(drive, **env))

    def send(self, keys):
        self.p.stdin.write(keys.encode("latin-1"))
        self.p.stdin.flush()

    def finish(self):
        out, err = self.p.communicate(timeout=WAIT)
        self.p.stdout, self.p.stderr = out, err
        self.p.screen = Screen(self.drive.dump) if os.path.exists(self.drive.dump) else None
        return self.p


class ReadGate:
    """Lets every read of one file pass except the one that the given process
    starts at `position`: that one waits until release() is called."""

    FAN_CLASS_CONTENT, FAN_CLOEXEC, FAN_MARK_ADD, FAN_MARK_REMOVE = 0x4, 0x1, 0x1, 0x2
    FAN_ACCESS_PERM, FAN_ALLOW = 0x20000, 0x1

    def __init__(self, test, path):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.libc.fanotify_mark.argtypes = [ctypes.c_int, ctypes.c_uint, ctypes.c_uint64,
                                            ctypes.c_int, ctypes.c_char_p]
        self.fd = self.libc.fanotify_init(self.FAN_CLASS_CONTENT | self.FAN_CLOEXEC, os.O_RDONLY)
        if self.fd < 0:
            test.skipTest("no fanotify permission events here: " + os.strerror(ctypes.get_errno()))
        if self.libc.fanotify_mark(self.fd, self.FAN_MARK_ADD, self.FAN_ACCESS_PERM, -100,
                                   path.encode()) != 0:
            os.close(self.fd)
            test.skipTest("fanotify cannot watch " + path)
        self.path = os.path.realpath(path)
        self.pid = None
        self.position = None
        self.held = threading.Event()
        self.go = threading.Event()
        self.done = False
        threading.Thread(target=self._serve, daemon=True).start()
        test.addCleanup(self.close)

    def hold(self, pid, position):
        self.pid, self.position = pid, position

    def _reader_position(self, pid):
        # The event stops the read before it moves the file pointer.
        for fd in glob.glob("/proc/%d/fd/*" % pid):
            try:
                if os.path.realpath(fd) == self.path:
                    with open("/proc/%d/fdinfo/%s" % (pid, os.path.basename(fd))) as f:
                        return int(f.readline().split()[1])
            except OSError:
                pass
        return None

    def _serve(self):
        while not self.done:
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                return
            at = 0
            while at < len(data):
                size, _, _, _, _, fd, pid = struct.unpack_from("<IBBHQii", data, at)
                at += size
                if (pid == self.pid and not self.held.is_set()
                        and self._reader_position(pid) == self.position):
                    self.held.set()
                    self.go.wait(WAIT)
                os.write(self.fd, struct.pack("<iI", fd, self.FAN_ALLOW))
                os.close(fd)

    def release(self):
        self.go.set()

    def close(self):
        self.done = True
        self.go.set()
        self.libc.fanotify_mark(self.fd, self.FAN_MARK_REMOVE, self.FAN_ACCESS_PERM, -100,
                                self.path.encode())
