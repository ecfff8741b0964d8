"""The rig the DOS tests share: builds the DOS release once, lays out DOS
drives as host folders, runs DOSBox headless (no keys: the SDL dummy driver;
typed keys: Xvfb and xdotool) and reads the screens that the test build of
the installer writes (see platform/dos/dump.cpp)."""
import errno
import fcntl
import glob
import os
import shutil
import subprocess
import sys
import time

SRC = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
BUILD_SCRIPT = os.path.join(SRC, "tools", "dos", "build.sh")
RUN_TIMEOUT = 120          # one emulator session, start to finish, at most
WINDOW_TIMEOUT = 40        # DOSBox's window on its X server, at most
# Held while an X server starts, across every test process on the machine.
XVFB_LOCK = os.path.join(os.environ.get("TMPDIR", "/tmp"), "vantrell-xvfb.lock")


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(0)


def finish(failures, passed):
    """Prints each failure, or the one line of what passed, and ends the test."""
    for f in failures:
        print("FAIL " + f)
    if not failures:
        print(passed)
    sys.exit(1 if failures else 0)


def require(keys=False):
    """Skip the whole script when the machine cannot run it."""
    needed = ["dosbox", "ld", "objcopy", "nm", "zip"] + (["Xvfb", "xdotool"] if keys else [])
    missing = [p for p in needed if shutil.which(p) is None]
    if missing:
        skip("missing " + ", ".join(missing) + " (see tools/dos/ci-packages.txt)")
    probe = subprocess.run(["g++", "-m16", "-x", "c++", "-c", "-o", os.devnull, "-"],
                           input=b"int x;", capture_output=True)
    if probe.returncode != 0:
        skip("g++ cannot build -m16 code (gcc-multilib)")


def build_dir():
    if len(sys.argv) < 2:
        sys.exit("usage: %s BINARY_DIR" % sys.argv[0])
    return os.path.abspath(sys.argv[1])


def _newest(paths):
    newest = 0.0
    for top in paths:
        for root, _, files in os.walk(top):
            for f in files:
                newest = max(newest, os.path.getmtime(os.path.join(root, f)))
    return newest


def ensure_built(build):
    """Runs tools/dos/build.sh unless its outputs are newer than every source.
    A lock keeps test scripts that run side by side from building twice."""
    out = os.path.join(build, "dos")
    stamp = os.path.join(build, "dos.built")
    with open(os.path.join(build, "dos.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        sources = [os.path.join(SRC, d) for d in
                   ("driver", "screen", "release", "dialogs", "platform", "tools/dos")]
        sources += [os.path.join(SRC, "tests", "runs", "dos"), os.path.join(SRC, "tests", "platform", "dos")]
        tools = [p for p in glob.glob(os.path.join(build, "tools", "vt*")) if os.path.isfile(p)]
        newest = max(_newest(sources), max([os.path.getmtime(t) for t in tools] or [0]))
        if os.path.exists(stamp) and os.path.getmtime(stamp) > newest:
            return out
        done = subprocess.run(["bash", BUILD_SCRIPT, build], capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit("tools/dos/build.sh failed:\n" + done.stdout + done.stderr)
        open(stamp, "w").close()
    return out


def stack_size(elf):
    """Bytes between the end of BSS and the stack top of a linked program."""
    out = subprocess.run(["nm", elf], check=True, capture_output=True, text=True).stdout
    sym = {p[2]: int(p[0], 16) for p in (l.split() for l in out.splitlines()) if len(p) == 3}
    return sym["_stack_top"] - sym["_bss_end"]


def fresh_dir(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def write_dos_text(path, lines):
    with open(path, "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode("ascii"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run_written(cmd, **kw):
    """subprocess.run for a program the test has just written. A child that
    another thread forks meanwhile holds the file open for writing until it
    execs, and the exec fails with ETXTBSY: then it is simply tried again."""
    for attempt in range(50):
        try:
            return subprocess.run(cmd, **kw)
        except OSError as e:
            if e.errno != errno.ETXTBSY or attempt == 49:
                raise
            time.sleep(0.1)


# --- DOSBox sessions ------------------------------------------------------------

class Session:
    """One DOSBox run. drives maps letters to host folders (with optional
    mount options); the batch lines run from D:\\RUN.BAT, whose last line
    records the exit code of the command before it in D:\\RC.TXT."""

    def __init__(self, workdir, drives, batch, machine="svga_s3", env=None):
        # DOSBox's mount command takes no quoting: keep blanks out of folder names.
        assert not any(" " in (v[0] if isinstance(v, tuple) else v) for v in drives.values())
        self.workdir = workdir
        self.ddrive = drives["D"][0] if isinstance(drives["D"], tuple) else drives["D"]
        lines = ["@echo off"]
        for k, v in (env or {}).items():
            lines.append("set %s=%s" % (k, v))
        lines += batch
        write_dos_text(os.path.join(self.ddrive, "RUN.BAT"), lines)
        conf = ["[sdl]", "output=surface", "[dosbox]", "machine=" + machine, "memsize=4",
                "[cpu]", "core=normal", "cycles=max", "[mixer]", "nosound=true",
                "[speaker]", "pcspeaker=false", "[midi]", "mpu401=none", "[autoexec]"]
        for letter, mount in sorted(drives.items()):
            folder, opts = mount if isinstance(mount, tuple) else (mount, "")
            conf.append(("mount %s %s %s" % (letter.lower(), folder, opts)).rstrip())
        conf += ["d:", "RUN.BAT"]
        self.conf = os.path.join(workdir, "dosbox.conf")
        with open(self.conf, "w") as f:
            f.write("\n".join(conf) + "\n")

    def rc(self):
        p = os.path.join(self.ddrive, "RC.TXT")
        if not os.path.exists(p):
            return None
        text = read(p).decode("ascii", "replace").strip()
        return int(text) if text.isdigit() else None

    def run(self):
        """Without keys: the batch must end with EXIT. Returns the exit code."""
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        env.pop("DISPLAY", None)
        with open(os.path.join(self.workdir, "dosbox.log"), "w") as log:
            try:
                subprocess.run(["dosbox", "-conf", self.conf, "-noconsole"], env=env, stdout=log,
                               stderr=subprocess.STDOUT, timeout=RUN_TIMEOUT, cwd=self.workdir)
            except subprocess.TimeoutExpired:
                return None   # killed; the caller reports the missing exit code
        return self.rc()

    def run_typed(self, steps, done, dumps):
        """With keys: DOSBox under its own Xvfb. steps is a list of
        (predicate(screen), action(typist)); each fires once, in order, on
        the first wait-for-key screen after the previous one that it
        accepts. Ends when done() is true; kills the emulator then. Returns
        the screens on which the steps fired."""
        xlog = open(os.path.join(self.workdir, "xvfb.log"), "w")
        rfd, wfd = os.pipe()
        # Two X servers started at once can both claim the first free display:
        # tests in other processes start theirs one at a time, each on a
        # display that neither a server nor a socket some killed server left
        # behind holds (a socket without a server refuses every client).
        starting = open(XVFB_LOCK, "a")
        fcntl.flock(starting, fcntl.LOCK_EX)
        # -noreset: a server that resets when its last client goes refuses
        # the connection that comes meanwhile (SDL connects twice at start).
        xvfb = subprocess.Popen(["Xvfb", ":%d" % free_display(), "-displayfd", str(wfd),
                                 "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"],
                                pass_fds=(wfd,), stdout=xlog, stderr=subprocess.STDOUT)
        os.close(wfd)
        dosbox = None
        try:
            number = b""
            try:
                while not number.endswith(b"\n"):
                    chunk = os.read(rfd, 16)
                    if not chunk:
                        raise RuntimeError("Xvfb did not start; see " + xlog.name)
                    number += chunk
            finally:
                starting.close()
            display = ":" + number.decode().strip()
            # Only X: without it SDL would fall back to drawing in text on
            # standard output, and there is no window to type into.
            env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy",
                       SDL_VIDEODRIVER="x11")
            # Should DOSBox still miss the server or its window never come on a
            # busy machine: nothing has run in the emulator before its window
            # is there (the first page waits for keys anyway), so it is simply
            # started again.
            for attempt in range(3):
                log_path = os.path.join(self.workdir, "dosbox.log")
                with open(log_path, "w") as log:
                    dosbox = subprocess.Popen(["dosbox", "-conf", self.conf, "-noconsole"],
                                              env=env, stdout=log, stderr=subprocess.STDOUT,
                                              cwd=self.workdir)
                typist = Typist(display, dosbox)
                if typist.window:
                    break
                if dosbox.poll() is None:
                    dosbox.kill()
                    dosbox.wait()
                    why = "no window after %d s" % WINDOW_TIMEOUT
                else:
                    with open(log_path) as log:
                        if "Couldn't open X11 display" not in log.read():
                            raise RuntimeError("DOSBox ended (%s) before its window came on %s;"
                                               " see %s" % (dosbox.returncode, display, log_path))
                    why = "it could not reach the X server"
                if attempt == 2:
                    raise RuntimeError("DOSBox on %s: %s, three times; see %s"
                                       % (display, why, log_path))
                print("DOSBox on %s: %s; starting it again" % (display, why))
                time.sleep(0.5)
            deadline = time.time() + RUN_TIMEOUT
            fired = []
            while True:
                for screen in dumps.new():
                    if (len(fired) < len(steps) and screen.kind in "KW"
                            and steps[len(fired)][0](screen)):
                        steps[len(fired)][1](typist)
                        fired.append(screen)
                if done():
                    break
                if dosbox.poll() is not None:
                    break
                if time.time() > deadline:
                    raise RuntimeError("no end after %ds: %d of %d key steps fired; screens in %s"
                                       % (RUN_TIMEOUT, len(fired), len(steps), dumps.folder))
                time.sleep(0.05)
            return fired
        finally:
            if dosbox is not None and dosbox.poll() is None:
                dosbox.kill()
                dosbox.wait()
            # Asked to end, the server takes its socket and lock file along.
            xvfb.terminate()
            try:
                xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                xvfb.kill()
                xvfb.wait()
            os.close(rfd)
            xlog.close()


def free_display():
    for n in range(20, 200):
        if not (os.path.exists("/tmp/.X%d-lock" % n) or os.path.exists("/tmp/.X11-unix/X%d" % n)):
            return n
    raise RuntimeError("no free X display between :20 and :199")


class Typist:
    """Keys through xdotool into the emulator's window (synthetic events
    reach SDL's keyboard handling; no window manager is needed)."""

    def __init__(self, display, dosbox):
        self.env = dict(os.environ, DISPLAY=display)
        # On a busy machine the window can take a while: ask until it is
        # mapped (focusing a window not yet viewable is refused) and has the
        # focus, which is where xdotool's keys go. Without one in the end,
        # window is None and the caller decides.
        self.window = None
        deadline = time.time() + WINDOW_TIMEOUT
        while dosbox.poll() is None and time.time() < deadline:
            found = self.xdotool("search", "--onlyvisible", "--class", "dosbox").split()
            if found:
                self.xdotool("windowfocus", found[0])
                if self.xdotool("getwindowfocus").strip() == found[0]:
                    self.window = found[0]
                    return
            time.sleep(0.1)

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True,
                              text=True, timeout=30).stdout

    def key(self, *names):
        subprocess.run(["xdotool", "key", "--delay", "40"] + list(names), env=self.env,
                       check=True, timeout=30)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "40", text], env=self.env, check=True,
                       timeout=30)


# --- screens of the test build ------------------------------------------------

# Code page 437 as the screen shows it: Python's codec keeps 00h-1Fh and 7Fh
# as controls, the display (and the Linux build's screen file) as glyphs.
GLYPHS = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640"
          "\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191"
          "\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
          + bytes(range(0x20, 0x7F)).decode("ascii") + "\u2302"
          + bytes(range(0x80, 0x100)).decode("cp437"))


class Screen:
    """One dump: 4000 bytes of cells, kind, cursor, exit code, the stack's
    high-water mark, ring keys."""

    def __init__(self, path, data):
        self.path = path
        self.cells = data[:4000]
        self.kind = chr(data[4000])
        self.row, self.col, self.start, self.end, self.code = data[4001:4006]
        self.stack_used = data[4006] | data[4007] << 8
        self.keys = data[4008:]

    def text(self, row):
        return "".join(GLYPHS[b] for b in self.cells[row * 160:(row + 1) * 160:2])

    def attrs(self, row):
        return self.cells[row * 160 + 1:(row + 1) * 160:2]

    def has(self, row, text):
        return text in self.text(row)

    def dump(self):
        return "\n".join("%2d|%s|" % (r, self.text(r)) for r in range(25))


class Dumps:
    """The dump folder (VTDUMP); new() gives complete screens not seen yet."""

    def __init__(self, folder):
        self.folder = folder
        self.seen = 0

    def all(self):
        return sorted(glob.glob(os.path.join(self.folder, "S[0-9][0-9][0-9][0-9].SCR")))

    def new(self):
        out = []
        for path in self.all()[self.seen:]:
            data = read(path)
            if len(data) < 4008:
                break   # still being written
            out.append(Screen(path, data))
            self.seen += 1
        return out

    def last(self):
        paths = self.all()
        return Screen(paths[-1], read(paths[-1])) if paths else None
