"""Whole installations of the DOS release under DOSBox, with keys typed into
the running program: a fresh install into C:\\VT, then an upgrade over it,
on a colour machine and on a monochrome one (machine=hercules). Every page
that takes keys and the final screen of both endings are compared cell for
cell (characters, attributes, cursor, keys left in the ring) with the Linux
build's screen after the same keys.

Known DOSBox 0.74 differences, stated rather than hidden:
- 5701h is accepted and ignored, so the installed files carry the time they
  were written, not 1999-12-15 08:00 (pinned below: when an emulator starts
  honouring it, this test says so).
- Attributes are not kept on mounted host folders, so read-only and hidden
  files cannot be staged here; the Linux tests cover those rules."""
import os
import shutil
import sys
import time

sys.dont_write_bytecode = True   # keep the source tree clean
import dosrig  # noqa: E402

F10_BYTES = b"\x1b[21~"
STATE = b"C:\\DOWNLOAD\r\nC:\\VT\r\n"
MARK_WAIT = 20       # seconds the shell may take to run VT from the keyboard buffer


def page(row, text, kind="K"):
    return lambda s: s.kind == kind and s.has(row, text)


# Each step: the page, how DOSBox is given its keys there (xdotool), and the
# same keys as the Linux build reads them from a pipe. The Linux location page
# takes F10 in the upgrade too: a lone Esc followed at once by more keys is
# ambiguous in a byte stream, and nothing later depends on the test.
WELCOME = page(24, "Press any key to begin installation procedure", "W")
TERMS = page(0, "AGREEMENT: ESC-Cancel")
LOCATION = page(0, "INTEGRITY TEST: F10-Perform test")
INSTALL_DIR = page(15, "DIRECTORY TO INSTALL VANTRELL")

FRESH = [
    ("welcome", WELCOME, lambda t: t.key("space"), b" "),
    ("terms", TERMS, lambda t: (t.type("agree"), t.key("Return")), b"agree\r"),
    ("location", LOCATION, lambda t: t.key("F10"), F10_BYTES),
    ("directory", INSTALL_DIR, lambda t: (t.type("C:\\VT"), t.key("F10")), b"C:\\VT" + F10_BYTES),
]
UPGRADE = [
    ("welcome", WELCOME, lambda t: t.key("Return"), b"\r"),
    ("terms", TERMS, lambda t: (t.type("AGREE"), t.key("Return")), b"AGREE\r"),
    ("location", LOCATION, lambda t: t.key("Escape"), F10_BYTES),
    ("directory", lambda s: INSTALL_DIR(s) and s.has(17, "C:\\VT"), lambda t: t.key("F10"),
     F10_BYTES),
]


def stage_old_config(vt):
    """What an installed product has gathered before the upgrade."""
    for name, content in [("NODELIST.AUT", b"old node list\r\n"), ("SETUP.DSI", b"dsi\r\n"),
                          ("OLD-CFG.ZIP", b"stale backup"), ("VT00OLD.170", b"old module"),
                          ("DATA/OLD.VTX", b"old data"), ("DATA/KEEP.TXT", b"kept")]:
        path = os.path.join(vt, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)


def exit_code_lines(command, then_exit):
    lines = [command, "set RC=0"]
    lines += ["if errorlevel %d set RC=%d" % (n, n) for n in (1, 200, 201)]
    return lines + ["echo %RC%>D:\\RC.TXT"] + (["exit"] if then_exit else [])


# --- screens ----------------------------------------------------------------------

def dos_cursor_visible(screen, mono):
    # The host's rule: start after end, the off bit or a start below the cell hides it.
    lines = 14 if mono else 8
    return screen.start <= screen.end and not screen.start & 0x20 and screen.start < lines


def dos_screen(screen, mono):
    """A test-build dump in the form of the Linux build's $VANTRELL_SCREEN."""
    rows = [screen.text(r) for r in range(25)]
    attrs = [screen.attrs(r).hex() for r in range(25)]
    keys = " ".join("%02x%02x" % (screen.keys[i], screen.keys[i + 1])
                    for i in range(0, len(screen.keys) - 1, 2))
    cursor = "cursor %d %d %s" % (screen.row, screen.col,
                                  "visible" if dos_cursor_visible(screen, mono) else "hidden")
    return rows, attrs, cursor, ("keys " + keys).rstrip()


def host_screen(path):
    """$VANTRELL_SCREEN: 25 text lines, 25 lines of hex attributes, cursor, keys."""
    lines = dosrig.read(path).decode("utf-8").split("\n")
    rows = lines[:25]
    attrs = [a.lower() for a in lines[25:50]]
    return rows, attrs, lines[50], lines[51].lower().rstrip()


def compare(name, dos, host):
    out = []
    drows, dattrs, dcur, dkeys = dos
    hrows, hattrs, hcur, hkeys = host
    for r in range(25):
        if drows[r] != hrows[r]:
            out.append("%s row %d text:\n  dos   |%s|\n  linux |%s|" % (name, r, drows[r], hrows[r]))
        elif dattrs[r] != hattrs[r]:
            out.append("%s row %d attributes:\n  dos   %s\n  linux %s" % (name, r, dattrs[r], hattrs[r]))
    if dcur != hcur:
        out.append("%s: dos %s, linux %s" % (name, dcur, hcur))
    if dkeys != hkeys:
        out.append("%s: dos %s, linux %s" % (name, dkeys, hkeys))
    return out


# --- the two builds -----------------------------------------------------------------

class DosMachine:
    def __init__(self, out, work, machine):
        self.out, self.work, self.machine = out, work, machine
        self.c = dosrig.fresh_dir(os.path.join(work, "c"))
        os.makedirs(os.path.join(self.c, "DOWNLOAD"))
        os.makedirs(os.path.join(self.c, "TOOLS"))
        for name in ("VE170DO.EXE", "VE170DO.ZIP"):
            shutil.copy(os.path.join(out, "test", name), os.path.join(self.c, "DOWNLOAD", name))
        shutil.copy(os.path.join(out, "test", "PKZIP.EXE"), os.path.join(self.c, "TOOLS"))

    def install(self, run, steps, fresh):
        d = dosrig.fresh_dir(os.path.join(self.work, run))
        session = dosrig.Session(
            self.work, {"C": self.c, "D": d},
            ["c:", "cd \\DOWNLOAD"] + exit_code_lines("VE170DO.EXE", then_exit=not fresh),
            machine=self.machine, env={"VTDUMP": "D:\\", "PATH": "Z:\\;C:\\TOOLS"})
        mark = os.path.join(self.c, "VT", "VTRAN.MRK")
        rc_file = os.path.join(d, "RC.TXT")
        state = {"rc_at": None}

        def done():
            # An upgrade's batch ends with EXIT; a fresh install leaves the shell
            # to run VT from the keyboard buffer, so its end is the mark file.
            if not fresh or not os.path.exists(rc_file) or os.path.getsize(rc_file) == 0:
                return False
            if os.path.exists(mark):
                return True
            state["rc_at"] = state["rc_at"] or time.time()
            return time.time() - state["rc_at"] > MARK_WAIT
        dumps = dosrig.Dumps(d)
        fired = session.run_typed(steps, done, dumps)
        return session.rc(), fired, dumps.last()


class LinuxMachine:
    def __init__(self, build, work, mono):
        self.build, self.work, self.mono = build, work, mono
        self.c = dosrig.fresh_dir(os.path.join(work, "c"))
        os.makedirs(os.path.join(self.c, "DOWNLOAD"))
        sample = os.path.join(build, "sample")
        for name in ("VE170DO.EXE", "VE170DO.ZIP"):
            shutil.copy(os.path.join(sample, name), os.path.join(self.c, "DOWNLOAD", name))
        shutil.copy(os.path.join(build, "tools", "vtcmd"), os.path.join(self.c, "COMMAND.COM"))

    def install(self, run, keys):
        screen = os.path.join(self.work, run + ".screen")
        if os.path.exists(screen):
            os.remove(screen)
        env = dict(os.environ, VANTRELL_DRIVES="C=" + self.c, VANTRELL_SCREEN=screen,
                   COMSPEC="C:\\COMMAND.COM")
        env.pop("NO_COLOR", None)
        env.pop("VANTRELL_MONO", None)
        if self.mono:
            env["VANTRELL_MONO"] = "1"
        done = dosrig.run_written([os.path.join(self.c, "DOWNLOAD", "VE170DO.EXE")],
                                  input=keys, cwd=os.path.join(self.c, "DOWNLOAD"), env=env,
                                  capture_output=True, timeout=dosrig.RUN_TIMEOUT)
        return done.returncode, screen


# --- checks -------------------------------------------------------------------------

def stack_headroom(out, screen):
    # The stack is fixed at link time; a quarter of it stays untouched.
    size = dosrig.stack_size(os.path.join(out, "test", "image.elf"))
    if screen is not None and screen.stack_used > size * 3 // 4:
        return ["the stack went %d bytes deep of %d" % (screen.stack_used, size)]
    return []


def installed_files_match(out, vt):
    bad = []
    for name in sorted(os.listdir(os.path.join(out, "files"))):
        got = os.path.join(vt, name)
        if not os.path.exists(got) or dosrig.read(got) != dosrig.read(os.path.join(out, "files", name)):
            bad.append(name)
    return bad


def ran_through(rc, fired, steps):
    """What a run that went through its pages and exited with 0 cannot have."""
    f = []
    if fired != steps:
        f.append("only %d of %d key steps were reached" % (fired, steps))
    if rc != 0:
        f.append("exit code %r" % rc)
    return f


def check_fresh(out, dos, rc, fired, screen, steps):
    f = ran_through(rc, fired, steps)
    vt = os.path.join(dos.c, "VT")
    bad = installed_files_match(out, vt) if os.path.isdir(vt) else ["C:\\VT missing"]
    if bad:
        f.append("installed files differ from the payload: %s" % bad)
    for where in ("DOWNLOAD", "VT"):
        p = os.path.join(dos.c, where, "VANTREL.INS")
        if not os.path.exists(p) or dosrig.read(p) != STATE:
            f.append("StateFile in C:\\%s: %r" % (where, dosrig.read(p) if os.path.exists(p) else None))
    if os.path.exists(os.path.join(vt, "TE$T.$$$")):
        f.append("the write probe TE$T.$$$ was left behind")
    if not os.path.exists(os.path.join(vt, "VTRAN.MRK")):
        f.append("the shell did not run VT from the keyboard buffer (no VTRAN.MRK)")
    # DOSBox ignores 5701h: the files keep the time they were written.
    stamp = os.path.getmtime(os.path.join(vt, "VT.EXE")) if os.path.isdir(vt) else 0
    if time.localtime(stamp).tm_year == 1999:
        f.append("VT.EXE carries the release date: DOSBox now applies 5701h; check it here")
    if screen is None or screen.kind != "X" or screen.code != 0:
        f.append("no final screen with exit code 0")
    elif screen.keys != b"V\0T\0\r\0":
        f.append("keys left at exit: %r" % screen.keys)
    return f + stack_headroom(out, screen)


def check_upgrade(out, dos, rc, fired, screen, steps):
    f = ran_through(rc, fired, steps)
    vt = os.path.join(dos.c, "VT")
    bad = installed_files_match(out, vt)
    if bad:
        f.append("upgraded files differ from the payload: %s" % bad)
    backup = os.path.join(vt, "OLD-CFG.ZIP")
    data = dosrig.read(backup) if os.path.exists(backup) else b""
    # The test PKZIP ends its listing with an end record, as an archive ends.
    lines = data[:-22].decode("ascii").split("\r\n") if data[-22:-18] == b"PK\x05\x06" else []
    if lines[:1] != ["OLD-CFG.ZIP"] or sorted(l for l in lines[1:] if l) != \
            ["NODELIST.AUT", "SETUP.DSI", "VANTREL.AUT"]:
        f.append("OLD-CFG.ZIP as PKZIP was asked to make it: %r" % lines)
    export = os.path.join(vt, "VANTREL.AUT")
    if not os.path.exists(export) or b"configuration export" not in dosrig.read(export):
        f.append("VT EXPORT VANTREL.AUT did not run through COMSPEC")
    gone = [n for n in ("NODELIST.AUT", "VT00OLD.170", "DATA/OLD.VTX")
            if os.path.exists(os.path.join(vt, n))]
    if gone:
        f.append("left behind: %s" % gone)
    kept = os.path.join(vt, "DATA", "KEEP.TXT")
    node = os.path.join(vt, "VTNL.AUT")
    if not os.path.exists(kept):
        f.append("DATA\\KEEP.TXT was deleted")
    if not os.path.exists(node) or dosrig.read(node) != b"old node list\r\n":
        f.append("NODELIST.AUT was not renamed to VTNL.AUT")
    for where in ("DOWNLOAD", "VT"):
        p = os.path.join(dos.c, where, "VANTREL.INS")
        if not os.path.exists(p) or dosrig.read(p) != STATE:
            f.append("StateFile in C:\\%s after the upgrade" % where)
    if screen is None or screen.kind != "X" or screen.code != 0:
        f.append("no final screen with exit code 0")
    else:
        texts = [screen.text(r) for r in range(25)]
        if not any("Upgrade to 1.70 is complete.  Type \"VT\" to run Vantrell." in t for t in texts):
            f.append("no closing line:\n" + screen.dump())
        if not any("--- NOTE: NODELIST.AUT renamed to VTNL.AUT" in t for t in texts):
            f.append("no node-list note:\n" + screen.dump())
        if screen.keys:
            f.append("keys left after an upgrade: %r" % screen.keys)
    return f + stack_headroom(out, screen)


def run_both(name, dos, linux, run, steps, fresh, mono):
    """One installation on both builds. Each page the keys went to and the
    final screen are compared; the Linux build shows a page by being given
    the keys up to it and no more (it ends there with its screen)."""
    rc, fired, final = dos.install(run, [(p, a) for _, p, a, _ in steps], fresh)
    failures = []
    typed = b""
    for (page_name, _, _, keys), screen in zip(steps, fired):
        host = linux.install("%s-%s" % (run, page_name), typed)[1]
        if not os.path.exists(host):
            failures.append("the Linux build showed no %s page" % page_name)
            continue
        failures += compare("%s %s page" % (run, page_name), dos_screen(screen, mono),
                            host_screen(host))
        typed += keys
    host_rc, host = linux.install(run, typed)
    if host_rc != 0 or not os.path.exists(host):
        failures.append("the Linux build's %s install ended with %r" % (run, host_rc))
    elif final is not None:
        failures += compare(run + " final", dos_screen(final, mono), host_screen(host))
    return rc, len(fired), final, failures


def scenario(build, out, machine):
    mono = machine == "hercules"
    name = "mono" if mono else "colour"
    work = dosrig.fresh_dir(os.path.join(build, "dos-runs", "install", name))
    dos = DosMachine(out, os.path.join(work, "dos"), machine)
    linux = LinuxMachine(build, dosrig.fresh_dir(os.path.join(work, "linux")), mono)

    rc, fired, final, screens = run_both(name, dos, linux, "fresh", FRESH, True, mono)
    failures = check_fresh(out, dos, rc, fired, final, len(FRESH)) + screens
    if fired != len(FRESH):
        return ["%s fresh: %s" % (name, m) for m in failures]
    failures = ["%s fresh: %s" % (name, m) for m in failures]

    stage_old_config(os.path.join(dos.c, "VT"))
    stage_old_config(os.path.join(linux.c, "VT"))
    rc, fired, final, screens = run_both(name, dos, linux, "upgrade", UPGRADE, False, mono)
    failures += ["%s upgrade: %s" % (name, m) for m in
                 check_upgrade(out, dos, rc, fired, final, len(UPGRADE)) + screens]
    return failures


def main():
    dosrig.require(keys=True)
    build = dosrig.build_dir()
    out = dosrig.ensure_built(build)
    if not os.path.exists(os.path.join(build, "sample", "VE170DO.EXE")):
        sys.exit("the Linux sample release (%s/sample) is needed for the screen comparison" % build)
    failures = []
    for machine in ("svga_s3", "hercules"):
        failures += scenario(build, out, machine)
    dosrig.finish(failures, "fresh install and upgrade on colour and monochrome: files, backup, "
                  "state, start command, and every page and final screen as on Linux")


if __name__ == "__main__":
    main()
