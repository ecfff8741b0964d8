"""The rig of the FreeDOS tests: the DOS release on a real DOS kernel under
QEMU. A copy of a FreeDOS boot floppy with our AUTOEXEC.BAT, FAT hard-disk
images made with mkfs.fat and filled with mtools (read back by our own FAT
reader, for the dates and attributes of the raw directory entries: both in
tools/dos/fatdisk.py, which the web page's disks share), QEMU
driven over QMP (keys with send-key, the text screen with pmemsave), and the
VM ended from inside through the isa-debug-exit port. Exit codes travel in
files the batch writes; QEMU never outlives the test that started it."""
import atexit
import ctypes
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time

import dosrig

sys.path.insert(0, os.path.join(dosrig.SRC, "tools", "dos"))
import fatdisk  # noqa: E402

PROGRAMS = ("exitvm", "mono", "keys", "snap")   # tests/runs/dos/programs/*.asm
VM_TIMEOUT = 240          # one boot, start to finish, at most (VMs share 2 cores)
SETTLE = 0.3              # a page is ready once its screen has not changed this long
PART_START = fatdisk.PART_START
HOLD_MS = 60              # send-key hold time


def find_floppy():
    """(path, None) or (None, reason): see fatdisk.find_floppy."""
    return fatdisk.find_floppy(dosrig.SRC)


def require():
    """Skips the script when the machine cannot run FreeDOS; returns the floppy."""
    needed = ["ld", "objcopy", "nm", "zip", "qemu-system-i386", "mcopy", "mmd", "mdir",
              "mattrib", "mkfs.fat", "nasm"]
    missing = [p for p in needed if shutil.which(p) is None]
    if missing:
        dosrig.skip("missing " + ", ".join(missing) + " (see tools/dos/ci-packages.txt)")
    probe = subprocess.run(["g++", "-m16", "-x", "c++", "-c", "-o", os.devnull, "-"],
                           input=b"int x;", capture_output=True)
    if probe.returncode != 0:
        dosrig.skip("g++ cannot build -m16 code (gcc-multilib)")
    floppy, reason = find_floppy()
    if floppy is None:
        dosrig.skip(reason)
    return floppy


def helpers(build):
    """The tiny .COM programs the batches use, assembled once per build."""
    out = os.path.join(build, "dos", "freedos")
    os.makedirs(out, exist_ok=True)
    paths = {}
    for name in PROGRAMS:
        src = os.path.join(dosrig.SRC, "tests", "runs", "dos", "programs", name + ".asm")
        com = os.path.join(out, name.upper() + ".COM")
        if not os.path.exists(com) or os.path.getmtime(com) < os.path.getmtime(src):
            tmp = "%s.%d" % (com, os.getpid())
            subprocess.run(["nasm", "-f", "bin", "-o", tmp, src], check=True)
            os.replace(tmp, com)
        paths[name] = com
    return paths


# The disk images (tools/dos/fatdisk.py).
Entry, Fat, Disk, floppy_image = fatdisk.Entry, fatdisk.Fat, fatdisk.Disk, fatdisk.floppy_image
dos_date, dos_time, RELEASE_STAMP = fatdisk.dos_date, fatdisk.dos_time, fatdisk.RELEASE_STAMP


# --- QEMU ---------------------------------------------------------------------------

_running = set()
_running_lock = threading.Lock()


def _kill_all():
    with _running_lock:
        procs = list(_running)
    for p in procs:
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def _on_signal(signum, frame):
    # At once: other threads may be starting VMs; PR_SET_PDEATHSIG ends those.
    _kill_all()
    os._exit(128 + signum)


atexit.register(_kill_all)
for _sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(_sig, _on_signal)

_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    os.setsid()                     # its own process group, killed as one
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG: a killed test takes QEMU along


class Screen(dosrig.Screen):
    """The text screen and the BIOS data area as pmemsave or SNAP.COM read
    them, in the form of the test build's dumps (kind 'K'; no stack mark)."""

    def __init__(self, bda, cells, kind="K"):
        ring = b""
        head, tail = struct.unpack_from("<HH", bda, 0x1A)
        at = head
        for _ in range(16):
            if at == tail:
                break
            ring += bda[at:at + 2]
            at = at + 2 if at + 2 < 0x3E else 0x1E
        pos, shape = struct.unpack_from("<HH", bda, 0x50)[0], struct.unpack_from("<H", bda, 0x60)[0]
        tailbytes = bytes([ord(kind), pos >> 8, pos & 0xFF, shape >> 8, shape & 0xFF, 0, 0, 0])
        super().__init__(None, cells + tailbytes + ring)
        self.bda = bda
        self.ticks = struct.unpack_from("<I", bda, 0x6C)[0]
        self.mono = bda[0x10] & 0x30 == 0x30


def read_snap(data):
    """A SNAP.COM file: 256 bytes of BIOS data, the 4,000 screen bytes and
    the time-stamp counter."""
    if data is None or len(data) < 4264:
        return None
    s = Screen(data[:256], data[256:4256], "X")
    s.tsc = struct.unpack_from("<Q", data, 4256)[0]
    return s


class VM:
    """One FreeDOS boot: floppy copy with AUTOEXEC.BAT, disks on virtio-blk."""

    def __init__(self, work, floppy, disks, autoexec, tools, end=True, qemu=(), config=()):
        self.work = work
        self.disks = disks
        self.qemu = list(qemu)   # more QEMU options: a drive B:, -icount
        self.boot = os.path.join(work, "boot.img")
        shutil.copyfile(floppy, self.boot)
        os.chmod(self.boot, 0o644)
        batch = os.path.join(work, "AUTOEXEC.BAT")
        ending = ["A:\\EXITVM.COM"] if end else []
        dosrig.write_dos_text(batch, ["@echo off"] + autoexec + ending)
        env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
        subprocess.run(["mcopy", "-o", "-i", self.boot, batch, "::AUTOEXEC.BAT"], check=True,
                       capture_output=True, env=env)
        for path in tools.values():
            subprocess.run(["mcopy", "-o", "-i", self.boot, path, "::"], check=True,
                           capture_output=True, env=env)
        if config:   # more CONFIG.SYS lines (such as VERSION=2.11)
            old = subprocess.run(["mtype", "-i", self.boot, "::CONFIG.SYS"], check=True,
                                 capture_output=True, env=env).stdout.decode("ascii")
            path = os.path.join(work, "CONFIG.SYS")
            dosrig.write_dos_text(path, old.replace("\r", "").splitlines() + list(config))
            subprocess.run(["mcopy", "-o", "-i", self.boot, path, "::CONFIG.SYS"], check=True,
                           capture_output=True, env=env)
        self.proc = None
        self.pmem = os.path.join(work, "pmem.bin")

    def start(self):
        cmd = ["qemu-system-i386", "-display", "none", "-no-reboot", "-m", "16",
               "-drive", "file=%s,format=raw,if=floppy,index=0" % self.boot]
        for i, disk in enumerate(self.disks):
            cmd += ["-drive", "file=%s,format=raw,if=none,id=d%d" % (disk.path, i),
                    "-device", "virtio-blk-pci,drive=d%d" % i]
        cmd += self.qemu
        cmd += ["-boot", "a", "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
                "-serial", "none", "-parallel", "none", "-net", "none", "-monitor", "none",
                "-qmp", "stdio"]
        self.log = open(os.path.join(self.work, "qemu.log"), "w")
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.log, preexec_fn=_die_with_parent)
        with _running_lock:
            _running.add(self.proc)
        self._reply()                      # the greeting
        self.qmp("qmp_capabilities")
        self.deadline = time.time() + VM_TIMEOUT
        return self

    def _reply(self):
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise EOFError("QEMU ended")
            msg = json.loads(line)
            if "event" not in msg:
                return msg

    def qmp(self, command, **arguments):
        msg = {"execute": command}
        if arguments:
            msg["arguments"] = arguments
        self.proc.stdin.write((json.dumps(msg) + "\n").encode())
        self.proc.stdin.flush()
        reply = self._reply()
        if "error" in reply:
            raise RuntimeError("QMP %s: %s" % (command, reply["error"]))
        return reply.get("return")

    def peek(self, address, size):
        self.qmp("pmemsave", val=address, size=size, filename=self.pmem)
        return dosrig.read(self.pmem)

    def screen(self):
        bda = self.peek(0x400, 256)
        base = 0xB0000 if bda[0x10] & 0x30 == 0x30 else 0xB8000
        return Screen(bda, self.peek(base, 4000))

    def key(self, *qcodes):
        self.qmp("send-key", keys=[{"type": "qcode", "data": q} for q in qcodes],
                 **{"hold-time": HOLD_MS})
        time.sleep((HOLD_MS + 40) / 1000.0)

    def type(self, text):
        for ch in text:
            self.key(*QCODES[ch])

    def alive(self):
        return self.proc.poll() is None

    def wait_page(self, ready, what, settle=SETTLE):
        """The first screen that ready() accepts and that then stays the same
        for settle seconds (0: at once, for a page whose gauge moves)."""
        last, since = None, None
        while True:
            if not self.alive():
                raise RuntimeError("the VM ended while waiting for %s" % what)
            if time.time() > self.deadline:
                raise RuntimeError("no %s after %ds; last screen:\n%s"
                                   % (what, VM_TIMEOUT, last.dump() if last else "-"))
            s = self.screen()
            if last is None or s.cells != last.cells or s.bda[0x50:0x62] != last.bda[0x50:0x62] \
                    or s.keys != last.keys:
                last, since = s, time.time()
            if ready(s) and time.time() - since >= settle:
                return s
            time.sleep(0.05)

    def wait_end(self):
        """Waits for the guest to end the VM; returns True when it did."""
        try:
            self.proc.wait(timeout=max(1, self.deadline - time.time()))
            return self.proc.returncode == 1       # (0 << 1) | 1 from EXITVM.COM
        except subprocess.TimeoutExpired:
            return False
        finally:
            self.stop()

    def stop(self):
        if self.proc is not None:
            if self.proc.poll() is None:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
            with _running_lock:
                _running.discard(self.proc)
            for pipe in (self.proc.stdin, self.proc.stdout):
                try:
                    pipe.close()
                except OSError:
                    pass
            self.log.close()
            self.proc = None


def run_vm(work, floppy, disks, autoexec, tools, drive=None, end=True, qemu=(), config=()):
    """Boots, lets drive(vm) type (if given), waits for the guest to end the
    VM. Returns (ended_by_itself, error text or None)."""
    vm = VM(work, floppy, disks, autoexec, tools, end, qemu, config)
    try:
        vm.start()
        if drive:
            drive(vm)
        return vm.wait_end(), None
    except (RuntimeError, EOFError, OSError) as e:
        return False, str(e)
    finally:
        vm.stop()


def in_parallel(jobs, width=3):
    """Runs callables side by side (each typically one or two VMs); returns
    their results in order. Width 3 keeps 2 cores responsive enough for
    screen-settled typing."""
    results = [None] * len(jobs)
    queue = list(enumerate(jobs))
    lock = threading.Lock()

    def worker():
        while True:
            with lock:
                if not queue:
                    return
                i, job = queue.pop(0)
            try:
                results[i] = job()
            except Exception as e:    # reported by the caller as a failure
                results[i] = e
    threads = [threading.Thread(target=worker) for _ in range(min(width, len(jobs)))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results


def failures_of(results):
    """The failure lines of in_parallel's results (lists of lines, or the
    exception a job raised)."""
    failures = []
    for r in results:
        failures += ["error: %r" % r] if isinstance(r, Exception) else r
    return failures



# Characters as QEMU key codes (a US keyboard).
QCODES = {" ": ("spc",), "\r": ("ret",), "\\": ("backslash",), ":": ("shift", "semicolon"),
          ".": ("dot",), "-": ("minus",), "_": ("shift", "minus")}
for _c in "abcdefghijklmnopqrstuvwxyz":
    QCODES[_c] = (_c,)
    QCODES[_c.upper()] = ("shift", _c)
for _c in "0123456789":
    QCODES[_c] = (_c,)


def errorlevel_lines(command, rc_file):
    """The command, then its errorlevel into rc_file (FreeCom expands %ERRORLEVEL%)."""
    return [command, "echo %%ERRORLEVEL%%>%s" % rc_file]


def rc_of(fat, path):
    data = fat.read(path)
    text = data.decode("ascii", "replace").strip() if data is not None else ""
    return int(text) if text.isdigit() else None


# --- typed installations ------------------------------------------------------------

def welcome_page(s):
    # The banner is drawn after the page discards typed-ahead keys.
    return s.has(24, "Press any key to begin installation procedure") and \
        s.has(17, "All rights reserved")


TERMS_FIELD, DIR_FIELD = (21, 62), (17, 12)   # where each page's editor puts the cursor


def cursor_at(s, field):
    """The page's field editor is running: the cursor shown in its field (a
    title alone may be drawn long before the page takes keys)."""
    lines = 14 if s.mono else 8
    shown = s.start <= s.end and not s.start & 0x20 and s.start < lines
    return shown and (s.row, s.col) == field


def install_steps(directory, test_archive=True):
    """(page, ready, keys): any key, AGREE, F10 (test) or Esc, the directory typed
    into the empty field (no state file is staged) and F10."""
    return [("welcome", welcome_page, lambda vm: vm.key("spc")),
            ("terms", lambda s: s.has(0, "AGREEMENT: ESC-Cancel") and cursor_at(s, TERMS_FIELD),
             lambda vm: vm.type("AGREE\r")),
            ("location", lambda s: s.has(0, "INTEGRITY TEST: F10-Perform test") and
             cursor_at(s, DIR_FIELD), lambda vm: vm.key("f10" if test_archive else "esc")),
            ("directory", lambda s: s.has(15, "DIRECTORY TO INSTALL VANTRELL") and
             cursor_at(s, DIR_FIELD), lambda vm: (vm.type(directory), vm.key("f10")))]


def typist(steps, reached):
    """A drive(vm) that waits for each page in turn and types its keys."""
    def drive(vm):
        for name, ready, act in steps:
            vm.wait_page(ready, "the %s page" % name)
            reached.append(name)
            act(vm)
    return drive
