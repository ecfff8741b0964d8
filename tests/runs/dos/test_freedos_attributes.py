"""Read-only and hidden files on FreeDOS and on the Linux stand-in, one
table of cases run on both and compared file for file: exit code, bytes,
attributes and dates (FAT entries on FreeDOS; mode, user.DOSATTRIB and
mtime on Linux). The real kernel is the reference; each case also states
the effect it is about, and the screens at exit must read the same:
- a read-only VT.EXE survives the upgrade clean-up, so it is not written;
- a read-only VT01*.1* module is deleted by the clean-up and written anew;
- a hidden DATA\\*.VT? file is never matched, so it stays;
- a hidden VT.EXE in a fresh installation directory refuses the create:
  named as not written, and keeps its own date;
- a read-only VE170DO.ZIP passes the integrity test (it is only read)."""
import calendar
import os
import shutil
import stat
import sys
import time

sys.dont_write_bytecode = True   # keep the source tree clean
import dosrig  # noqa: E402
import freedos  # noqa: E402

RO, HID, ARC = 0x01, 0x02, 0x20
OLD = (2001, 2, 3, 4, 5, 6)          # the staged files' date
F10 = b"\x1b[21~"
KEYS = b" " + b"AGREE\r" + F10 + b"C:\\VT" + F10
INCOMPLETE = "Vantrell installation is incomplete."

# (case, upgrade, staged files (path, attribute), exit code,
#  {path: (content, attribute, date)}). An upgrade stages an installed payload
# in C:\VT first (dated OLD). Content: "payload" is the platform's own payload
# file, "release" its release file, "staged" other bytes the test put there.
# Date: "staged" (OLD), "release" (1999-12-15 08:00:00) or "run" (written now).
GONE = (None, None, None)
CASES = [
    ("read-only VT.EXE, upgrade", True, [("VT\\VT.EXE", RO)], 200,
     {"VT\\VT.EXE": ("payload", ARC | RO, "staged"), "VT\\VT01.170": ("payload", ARC, "release")}),
    ("read-only module, upgrade", True, [("VT\\VT01OLD.1X", RO), ("VT\\VT01.170", RO)], 0,
     {"VT\\VT01OLD.1X": GONE, "VT\\VT01.170": ("payload", ARC, "release")}),
    ("hidden DATA file, upgrade", True, [("VT\\DATA\\KEEP.VTX", HID), ("VT\\DATA\\GO.VTX", 0)], 0,
     {"VT\\DATA\\KEEP.VTX": ("staged", ARC | HID, "staged"), "VT\\DATA\\GO.VTX": GONE}),
    ("hidden VT.EXE, fresh", False, [("VT\\VT.EXE", HID)], 200,
     {"VT\\VT.EXE": ("staged", ARC | HID, "staged"), "VT\\VT01.170": ("payload", ARC, "release")}),
    ("read-only archive, fresh", False, [("DOWNLOAD\\VE170DO.ZIP", RO)], 0,
     {"DOWNLOAD\\VE170DO.ZIP": ("release", ARC | RO, "staged"),
      "VT\\VT.EXE": ("payload", ARC, "release")}),
]


def staged_bytes(path):
    return ("staged " + path + "\r\n").encode()


def dos_stamp(stamp):
    y, m, d, H, M, S = stamp
    return freedos.dos_date(y, m, d), freedos.dos_time(H, M, S)


def date_kind(words):
    if words == dos_stamp(OLD):
        return "staged"
    return "release" if words == freedos.RELEASE_STAMP else "run"


class Platform:
    """What both sides share: the payload, the release files, the staging plan."""

    def __init__(self, payload_dir, release_dir):
        self.payload = {n: dosrig.read(os.path.join(payload_dir, n))
                        for n in os.listdir(payload_dir)}
        self.release = {n: dosrig.read(os.path.join(release_dir, n))
                        for n in ("VE170DO.EXE", "VE170DO.ZIP")}

    def plan(self, upgrade, staged):
        """[(path, bytes, attribute)]: what C: holds before the run."""
        files = [("DOWNLOAD\\" + n, data, 0) for n, data in sorted(self.release.items())]
        if upgrade:
            files += [("VT\\" + n, data, 0) for n, data in sorted(self.payload.items())]
        for path, attr in staged:
            old = [d for p, d, _ in files if p == path]
            data = old[0] if old else staged_bytes(path)
            files = [f for f in files if f[0] != path] + [(path, data, attr)]
        return files

    def kind(self, path, data, plan):
        """How a file's bytes read: payload, staged, release, or the bytes themselves."""
        name = path.rpartition("\\")[2]
        if data is None:
            return None
        if path.startswith("VT\\") and self.payload.get(name) == data:
            return "payload"
        if path.startswith("DOWNLOAD\\") and self.release.get(name) == data:
            return "release"
        if any(p == path and d == data for p, d, _ in plan):
            return "staged"
        if name in ("OLD-CFG.ZIP", "VANTREL.AUT"):
            return "made by the platform's own export or PKZIP"
        return data


# --- FreeDOS ------------------------------------------------------------------------

def run_freedos(ctx, i, upgrade, staged):
    work = dosrig.fresh_dir(os.path.join(ctx["work"], "freedos-%d" % i))
    disk = freedos.Disk(os.path.join(work, "c.img"), 32)
    plat = ctx["dos"]
    plan = plat.plan(upgrade, staged)
    for path, data, attr in plan:
        disk.put(path, data, OLD)
        flags = ("+r " if attr & RO else "") + ("+h" if attr & HID else "")
        if flags:
            disk.attrib(path, flags.strip())
    disk.put("TOOLS\\PKZIP.EXE", dosrig.read(os.path.join(ctx["out"], "test", "PKZIP.EXE")))
    batch = ["set PATH=A:\\;C:\\TOOLS", "C:", "cd \\DOWNLOAD"]
    batch += freedos.errorlevel_lines("VE170DO.EXE", "C:\\RC.TXT")
    batch += ["A:\\SNAP.COM C:\\SNAP.BIN"]
    steps = freedos.install_steps("C:\\VT")
    reached = []
    drive = freedos.typist(steps, reached)
    ended, error = freedos.run_vm(work, ctx["floppy"], [disk], batch, ctx["tools"], drive)
    fat = disk.fat()
    files = {}
    for folder in ("DOWNLOAD", "VT", "VT\\DATA"):
        for name, e in (fat.listing(folder) or {}).items():
            if not e.is_dir():
                path = folder + "\\" + name
                files[path] = (plat.kind(path, fat.read(path), plan), e.attr & 0x27,
                               date_kind((e.date, e.time)))
    snap = freedos.read_snap(fat.read("SNAP.BIN"))
    report = [snap.text(r).rstrip() for r in range(25)] if snap else []
    problems = [] if ended and not error else ["FreeDOS: %s" % (error or "the VM did not end")]
    if len(reached) != len(steps):
        problems.append("FreeDOS reached only %s" % reached)
    return freedos.rc_of(fat, "RC.TXT"), files, report, problems


# --- the Linux stand-in ---------------------------------------------------------------

def linux_attr(path):
    st = os.stat(path)
    try:
        value = os.getxattr(path, "user.DOSATTRIB").rstrip(b"\0").decode()
        attr = int(value, 16) & (HID | 0x04 | ARC)
    except OSError:
        attr = ARC
    return attr | (RO if st.st_mode & 0o222 == 0 else 0)


def run_linux(ctx, i, upgrade, staged):
    root = dosrig.fresh_dir(os.path.join(ctx["work"], "linux-%d" % i))
    c = os.path.join(root, "C")
    plat = ctx["linux"]
    plan = plat.plan(upgrade, staged)
    when = calendar.timegm(OLD + (0, 0, 0))
    for path, data, attr in plan:
        host = os.path.join(c, *path.split("\\"))
        os.makedirs(os.path.dirname(host), exist_ok=True)
        with open(host, "wb") as f:
            f.write(data)
        os.chmod(host, 0o755 if path.endswith("VE170DO.EXE") else 0o644)
        if attr & HID:
            os.setxattr(host, "user.DOSATTRIB", b"0x22")
        if attr & RO:
            os.chmod(host, stat.S_IMODE(os.stat(host).st_mode) & ~0o222)
        os.utime(host, (when, when))
    shutil.copy(os.path.join(ctx["build"], "tools", "vtcmd"), os.path.join(c, "COMMAND.COM"))
    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "VANTRELL_MONO")}
    screen = os.path.join(root, "screen.txt")
    env.update(VANTRELL_DRIVES="C=" + c, COMSPEC="C:\\COMMAND.COM", TZ="UTC",
               VANTRELL_SCREEN=screen)
    done = dosrig.run_written([os.path.join(c, "DOWNLOAD", "VE170DO.EXE")], input=KEYS,
                              cwd=os.path.join(c, "DOWNLOAD"), env=env, capture_output=True,
                              timeout=dosrig.RUN_TIMEOUT)
    files = {}
    for folder in ("DOWNLOAD", "VT", "VT\\DATA"):
        host_dir = os.path.join(c, *folder.split("\\"))
        for name in sorted(os.listdir(host_dir)) if os.path.isdir(host_dir) else []:
            host = os.path.join(host_dir, name)
            if os.path.isfile(host):
                path = folder + "\\" + name
                t = time.gmtime(os.stat(host).st_mtime)
                files[path] = (plat.kind(path, dosrig.read(host), plan), linux_attr(host),
                               date_kind(dos_stamp(tuple(t[:6]))))
    report = dosrig.read(screen).decode("utf-8").split("\n")[:25] if os.path.exists(screen) else []
    return done.returncode, files, [r.rstrip() for r in report]


# --- the table ------------------------------------------------------------------------

def check_case(ctx, i, case):
    name, upgrade, staged, want_rc, want = case
    rc, files, report, problems = run_freedos(ctx, i, upgrade, staged)
    lrc, lfiles, lreport = run_linux(ctx, i, upgrade, staged)
    f = ["%s: %s" % (name, p) for p in problems]
    if rc != want_rc:
        f.append("%s: FreeDOS exit code %r, expected %d" % (name, rc, want_rc))
    if lrc != rc:
        f.append("%s: Linux exit code %r, FreeDOS %r" % (name, lrc, rc))
    for path in sorted(set(files) | set(lfiles)):
        if path.endswith(("RC.TXT", "SNAP.BIN")):
            continue
        if files.get(path) != lfiles.get(path):
            f.append("%s: %s is %r on FreeDOS, %r on Linux" % (name, path, files.get(path),
                                                               lfiles.get(path)))
    for path, expected in want.items():
        if files.get(path, GONE) != expected:
            f.append("%s: %s on FreeDOS is %r, expected %r" % (name, path, files.get(path),
                                                                expected))
    for row, (dos, linux) in enumerate(zip(report, lreport)):
        if dos != linux:
            f.append("%s: the screen at exit, row %d:\n  FreeDOS |%s|\n  Linux   |%s|"
                     % (name, row, dos, linux))
    if len(report) != 25 or len(lreport) != 25:
        f.append("%s: no screen at exit (FreeDOS %d rows, Linux %d)" % (name, len(report),
                                                                        len(lreport)))
    if want_rc == 200 and not any(INCOMPLETE in r for r in report):
        f.append("%s: no %r on the FreeDOS screen" % (name, INCOMPLETE))
    return f


def main():
    floppy = freedos.require()
    build = dosrig.build_dir()
    out = dosrig.ensure_built(build)
    tools = freedos.helpers(build)
    sample = os.path.join(build, "sample")
    if not os.path.exists(os.path.join(sample, "VE170DO.EXE")):
        sys.exit("the Linux sample release (%s) is needed" % sample)
    work = dosrig.fresh_dir(os.path.join(build, "dos-runs", "freedos", "attributes"))
    probe = os.path.join(work, "xattr")
    open(probe, "w").close()
    try:
        os.setxattr(probe, "user.DOSATTRIB", b"0x22")
    except OSError as e:
        dosrig.skip("no user.* extended attributes under %s: %s" % (work, e))
    ctx = {"work": work, "floppy": floppy, "tools": tools, "out": out, "build": build,
           "dos": Platform(os.path.join(out, "files"), out),
           "linux": Platform(os.path.join(sample, "files"), sample)}
    results = freedos.in_parallel([lambda i=i, c=c: check_case(ctx, i, c)
                                   for i, c in enumerate(CASES)])
    failures = freedos.failures_of(results)
    dosrig.finish(failures, "FreeDOS and the Linux stand-in agree on %d attribute cases"
                  % len(CASES))


if __name__ == "__main__":
    main()
