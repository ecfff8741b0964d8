"""The rig of the FreeDOS tests: the DOS release on a real DOS kernel under
QEMU. A copy of a FreeDOS boot floppy with our AUTOEXEC.BAT, FAT hard-disk
images made with mkfs.fat and filled with mtools (read back by our own FAT
reader, for the dates and attributes of the raw directory entries), QEMU
driven over QMP (keys with send-key, the text screen with pmemsave), and the
VM ended from inside through the isa-debug-exit port. Exit codes travel in
files the batch writes; QEMU never outlives the test that started it."""
import atexit
import calendar
import ctypes
import json
import os
import shutil
import signal
import struct
import subprocess
import threading
import time

import dosrig

FLOPPY_VARIABLE = "VANTRELL_FREEDOS_FLOPPY"
FLOPPY_NAME = os.path.join("shared", "freedos", "freedos144.img")
PROGRAMS = ("exitvm", "mono", "keys", "snap")   # tests/runs/dos/programs/*.asm
VM_TIMEOUT = 240          # one boot, start to finish, at most (VMs share 2 cores)
SETTLE = 0.3              # a page is ready once its screen has not changed this long
PART_START = 63           # sectors: the partition's first sector (16 heads, 63 sectors a track)
HOLD_MS = 60              # send-key hold time


def find_floppy():
    """(path, None) or (None, reason). The variable wins; else a shared/
    freedos/freedos144.img in a folder above the checkout."""
    named = os.environ.get(FLOPPY_VARIABLE)
    if named:
        if os.path.isfile(named):
            return named, None
        return None, "%s names %s, which is not a file" % (FLOPPY_VARIABLE, named)
    here = dosrig.SRC
    while True:
        candidate = os.path.join(here, FLOPPY_NAME)
        if os.path.isfile(candidate):
            return candidate, None
        parent = os.path.dirname(here)
        if parent == here:
            return None, ("no FreeDOS boot floppy: set %s to a FreeDOS boot floppy image "
                          "(or place %s above the checkout)" % (FLOPPY_VARIABLE, FLOPPY_NAME))
        here = parent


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


# --- FAT images -------------------------------------------------------------------

class Entry:
    """One raw 32-byte directory entry."""

    def __init__(self, raw):
        self.raw = raw
        base = raw[:8].decode("latin-1").rstrip()
        ext = raw[8:11].decode("latin-1").rstrip()
        self.name = base + ("." + ext if ext else "")
        self.attr = raw[11]
        self.time, self.date, self.cluster, self.size = struct.unpack("<HHHI", raw[22:32])

    def is_dir(self):
        return bool(self.attr & 0x10)


class Fat:
    """A FAT12/FAT16 volume inside an image file, read directly."""

    def __init__(self, image, offset):
        with open(image, "rb") as f:
            f.seek(offset)
            boot = f.read(512)
        (self.sector, self.per_cluster, reserved, fats, roots, total16, _, fat_sectors) = \
            struct.unpack("<HBHBHHBH", boot[11:24])
        total = total16 or struct.unpack("<I", boot[32:36])[0]
        self.image, self.offset = image, offset
        self.fat_at = offset + reserved * self.sector
        self.root_at = self.fat_at + fats * fat_sectors * self.sector
        self.root_bytes = roots * 32
        root_sectors = (self.root_bytes + self.sector - 1) // self.sector
        self.data_at = self.root_at + root_sectors * self.sector
        data_sectors = total - (self.data_at - offset) // self.sector
        self.clusters = data_sectors // self.per_cluster
        self.bits = 12 if self.clusters < 4085 else 16
        self.cluster_bytes = self.sector * self.per_cluster
        with open(image, "rb") as f:
            f.seek(self.fat_at)
            self.fat = f.read(fat_sectors * self.sector)

    def next(self, n):
        if self.bits == 16:
            return struct.unpack_from("<H", self.fat, n * 2)[0]
        v = struct.unpack_from("<H", self.fat, n * 3 // 2)[0]
        return v >> 4 if n & 1 else v & 0xFFF

    def free_clusters(self):
        return sum(1 for n in range(2, self.clusters + 2) if self.next(n) == 0)

    def free_bytes(self):
        return self.free_clusters() * self.cluster_bytes

    def chain(self, first):
        end = 0xFF8 if self.bits == 12 else 0xFFF8
        n = first
        while 2 <= n < end:
            yield n
            n = self.next(n)

    def _read_chain(self, first):
        out = b""
        with open(self.image, "rb") as f:
            for n in self.chain(first):
                f.seek(self.data_at + (n - 2) * self.cluster_bytes)
                out += f.read(self.cluster_bytes)
        return out

    def _entries(self, raw):
        out = []
        for i in range(0, len(raw), 32):
            e = raw[i:i + 32]
            if e[0] == 0:
                break
            if e[0] == 0xE5 or e[11] == 0x0F or e[11] & 0x08 or e[:1] == b".":
                continue
            out.append(Entry(e))
        return out

    def listing(self, path=""):
        """Entries of a directory ("" is the root; "VT\\DATA" a subfolder)."""
        with open(self.image, "rb") as f:
            f.seek(self.root_at)
            entries = self._entries(f.read(self.root_bytes))
        for part in [p for p in path.upper().split("\\") if p]:
            found = [e for e in entries if e.name == part and e.is_dir()]
            if not found:
                return None
            entries = self._entries(self._read_chain(found[0].cluster))
        return {e.name: e for e in entries}

    def entry(self, path):
        folder, _, name = path.upper().rpartition("\\")
        listing = self.listing(folder)
        return listing.get(name) if listing else None

    def read(self, path):
        e = self.entry(path)
        if e is None or e.is_dir():
            return None
        return self._read_chain(e.cluster)[:e.size] if e.size else b""


class Disk:
    """A hard-disk image: an MBR with one FAT partition from sector 63.
    Files go in through mtools (image@@offset) while no VM runs."""

    def __init__(self, path, mbytes, per_cluster=None, fat=None, label="VANTRELL"):
        self.path = path
        sectors = mbytes * 2048
        part = sectors - PART_START
        with open(path, "wb") as f:
            f.truncate(sectors * 512)         # sparse
            f.write(self._mbr(part, mbytes))
        cmd = ["mkfs.fat", "-S", "512", "-h", str(PART_START), "-g", "16/63",
               "--offset", str(PART_START), "-n", label, "-i", "1999C0DE"]
        if per_cluster:
            cmd += ["-s", str(per_cluster)]
        if fat:
            cmd += ["-F", str(fat)]
        subprocess.run(cmd + [path, str(part // 2)], check=True, capture_output=True)
        self.target = "%s@@%d" % (path, PART_START * 512)

    @staticmethod
    def _mbr(part, mbytes):
        def chs(lba):
            c, rest = divmod(lba, 16 * 63)
            if c > 1023:
                return bytes([0xFE, 0xFF, 0xFF])
            h, s = divmod(rest, 63)
            return bytes([h, (s + 1) | (c >> 8) << 6, c & 0xFF])
        # FAT12 below 16 MB, FAT16 below 32 MB, FAT16 beyond; LBA past CHS reach.
        kind = 0x01 if mbytes < 16 else 0x04 if mbytes < 32 else 0x06 if mbytes < 500 else 0x0E
        entry = (b"\x80" + chs(PART_START) + bytes([kind]) + chs(PART_START + part - 1)
                 + struct.pack("<II", PART_START, part))
        return bytes(446) + entry + bytes(48) + b"\x55\xaa"

    def mtools(self, *args):
        env = dict(os.environ, MTOOLS_SKIP_CHECK="1", TZ="UTC")
        subprocess.run(list(args[:1]) + ["-i", self.target] + list(args[1:]), check=True,
                       capture_output=True, env=env)

    def mkdir(self, dos_dir):
        parts = [p for p in dos_dir.split("\\") if p]
        for i in range(len(parts)):
            sub = "::/" + "/".join(parts[:i + 1])
            done = subprocess.run(["mdir", "-i", self.target, "-b", sub], capture_output=True,
                                  env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
            if done.returncode != 0:
                self.mtools("mmd", sub)

    def put(self, dos_path, data, stamp=None):
        """Writes bytes to DOS_PATH (folders made); stamp (y, m, d, H, M, S) dates it."""
        folder = dos_path.rpartition("\\")[0]
        if folder:
            self.mkdir(folder)
        tmp = "%s.put" % self.path
        with open(tmp, "wb") as f:
            f.write(data)
        if stamp:
            when = calendar.timegm(stamp + (0, 0, 0))    # mtools runs with TZ=UTC
            os.utime(tmp, (when, when))
        self.mtools("mcopy", "-o", "-m", tmp, "::/" + dos_path.replace("\\", "/"))
        os.remove(tmp)

    def attrib(self, dos_path, flags):
        """flags such as "+r", "+h": mattrib's own spelling."""
        self.mtools("mattrib", *flags.split(), "::/" + dos_path.replace("\\", "/"))

    def fat(self):
        return Fat(self.path, PART_START * 512)


def dos_date(y, m, d):
    return (y - 1980) << 9 | m << 5 | d


def dos_time(H, M, S):
    return H << 11 | M << 5 | S // 2


RELEASE_STAMP = (dos_date(1999, 12, 15), dos_time(8, 0, 0))   # 278Fh, 4000h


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

    def __init__(self, work, floppy, disks, autoexec, tools, end=True):
        self.work = work
        self.disks = disks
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
        self.proc = None
        self.pmem = os.path.join(work, "pmem.bin")

    def start(self):
        cmd = ["qemu-system-i386", "-display", "none", "-no-reboot", "-m", "16",
               "-drive", "file=%s,format=raw,if=floppy,index=0" % self.boot]
        for i, disk in enumerate(self.disks):
            cmd += ["-drive", "file=%s,format=raw,if=none,id=d%d" % (disk.path, i),
                    "-device", "virtio-blk-pci,drive=d%d" % i]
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

    def wait_page(self, ready, what):
        """The first screen that ready() accepts and that then stays the same
        for SETTLE seconds."""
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
            elif ready(s) and time.time() - since >= SETTLE:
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


def run_vm(work, floppy, disks, autoexec, tools, drive=None, end=True):
    """Boots, lets drive(vm) type (if given), waits for the guest to end the
    VM. Returns (ended_by_itself, error text or None)."""
    vm = VM(work, floppy, disks, autoexec, tools, end)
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
