"""Whole installations of the DOS release on FreeDOS: a fresh install into
C:\\VT and an upgrade over it, on colour and on monochrome (mode 7 with the
equipment word saying so), the two machines side by side. Every page the
keys go to, read from screen memory with pmemsave, and the screen at exit
are compared cell for cell and attribute for attribute (cursor and waiting
keys too) with the Linux build's after the same keys. What DOSBox cannot
show is checked here: each installed file carries the release date in its
FAT entry (time 4000h, date 278Fh); FreeCom runs VT from the keyboard
buffer in the installation directory after the installer exits; and the
upgrade's lines at the cursor stand where they do under the Linux build's
interpreter, although FreeCom writes CR LF for each child it runs."""
import os
import subprocess
import sys

sys.dont_write_bytecode = True   # keep the source tree clean
import dosrig  # noqa: E402
import freedos  # noqa: E402
import test_install as dosbox  # noqa: E402  (the Linux side and the comparison)


welcome = freedos.welcome_page


def field_page(title, field):
    return lambda s: title(s) and freedos.cursor_at(s, field)


TERMS = field_page(dosbox.TERMS, freedos.TERMS_FIELD)
LOCATION = field_page(dosbox.LOCATION, freedos.DIR_FIELD)
INSTALL_DIR = field_page(dosbox.INSTALL_DIR, freedos.DIR_FIELD)
F10 = dosbox.F10_BYTES
# (page, ready, keys on FreeDOS, the same keys as the Linux build reads them).
# The Linux location page takes F10 in the upgrade, as in the DOSBox test.
FRESH = [
    ("welcome", welcome, lambda vm: vm.key("spc"), b" "),
    ("terms", TERMS, lambda vm: vm.type("agree\r"), b"agree\r"),
    ("location", LOCATION, lambda vm: vm.key("f10"), F10),
    ("directory", INSTALL_DIR, lambda vm: (vm.type("C:\\VT"), vm.key("f10")),
     b"C:\\VT" + F10),
]
UPGRADE = [
    ("welcome", welcome, lambda vm: vm.key("ret"), b"\r"),
    ("terms", TERMS, lambda vm: vm.type("AGREE\r"), b"AGREE\r"),
    ("location", LOCATION, lambda vm: vm.key("esc"), F10),
    ("directory", lambda s: INSTALL_DIR(s) and s.has(17, "C:\\VT"),
     lambda vm: vm.key("f10"), F10),
]
OLD_CONFIG = [("NODELIST.AUT", b"old node list\r\n"), ("SETUP.DSI", b"dsi\r\n"),
              ("OLD-CFG.ZIP", b"stale backup"), ("VT00OLD.170", b"old module"),
              ("DATA\\OLD.VTX", b"old data"), ("DATA\\KEEP.TXT", b"kept")]


def batch(run, mono, fresh):
    lines = (["A:\\MONO.COM"] if mono else []) + ["set PATH=A:\\;C:\\TOOLS", "C:",
                                                  "cd \\DOWNLOAD"]
    lines += freedos.errorlevel_lines("VE170DO.EXE", "C:\\OUT\\%s.TXT" % run)
    lines.append("A:\\SNAP.COM C:\\OUT\\%s.BIN" % run)
    # A fresh install leaves VT and Enter in the ring: the shell runs it, then this.
    return lines + (["A:\\KEYS.COM A:\\EXITVM"] if fresh else [])


def boot(ctx, run, steps, fresh):
    """One installation on FreeDOS: (exit code, screens at the steps, final screen, error)."""
    fired = []

    def drive(vm):
        for name, ready, act, _ in steps:
            fired.append(vm.wait_page(ready, "the %s page" % name))
            act(vm)
    work = dosrig.fresh_dir(os.path.join(ctx["work"], "vm-" + run))
    ended, error = freedos.run_vm(work, ctx["floppy"], [ctx["c"]], batch(run, ctx["mono"], fresh),
                                  ctx["tools"], drive, end=not fresh)
    fat = ctx["c"].fat()
    final = freedos.read_snap(fat.read("OUT\\%s.BIN" % run))
    if not ended and not error:
        error = "the VM did not end by itself"
    return freedos.rc_of(fat, "OUT\\%s.TXT" % run), fired, final, error


def compare_with_linux(ctx, run, steps, fired, final):
    failures, typed = [], b""
    linux, mono = ctx["linux"], ctx["mono"]
    for (page, _, _, keys), screen in zip(steps, fired):
        host = linux.install("%s-%s" % (run, page), typed)[1]
        if not os.path.exists(host):
            failures.append("the Linux build showed no %s page" % page)
        else:
            failures += dosbox.compare("%s page" % page, dosbox.dos_screen(screen, mono),
                                       dosbox.host_screen(host))
        typed += keys
    host_rc, host = linux.install(run, typed)
    if host_rc != 0 or not os.path.exists(host):
        failures.append("the Linux build's install ended with %r" % host_rc)
    elif final is not None:
        failures += dosbox.compare("final", dosbox.dos_screen(final, mono),
                                   dosbox.host_screen(host))
    return failures


def payload_checks(out, fat):
    f = []
    files = os.path.join(out, "files")
    for name in sorted(os.listdir(files)):
        entry = fat.entry("VT\\" + name)
        if entry is None or fat.read("VT\\" + name) != dosrig.read(os.path.join(files, name)):
            f.append("%s differs from the payload" % name)
        elif (entry.date, entry.time) != freedos.RELEASE_STAMP:
            f.append("%s dated %04Xh %04Xh, expected 278Fh 4000h" % (name, entry.date, entry.time))
    for where in ("DOWNLOAD", "VT"):
        if fat.read(where + "\\VANTREL.INS") != dosbox.STATE:
            f.append("VANTREL.INS in C:\\%s: %r" % (where, fat.read(where + "\\VANTREL.INS")))
    if fat.entry("VT\\TE$T.$$$"):
        f.append("the write probe TE$T.$$$ was left behind")
    return f


def check_fresh(ctx, rc, fired, final):
    f = []
    if len(fired) != len(FRESH):
        f.append("only %d of %d pages were reached" % (len(fired), len(FRESH)))
    if rc != 0:
        f.append("exit code %r" % rc)
    fat = ctx["c"].fat()
    f += payload_checks(ctx["out"], fat)
    if fat.read("VT\\VTRAN.MRK") != b"VT ran\r\n":
        f.append("FreeCom did not run VT from the keyboard buffer in C:\\VT (no VTRAN.MRK there)")
    if final is None or final.keys != b"V\0T\0\r\0":
        f.append("keys left at exit: %r" % (final.keys if final else None))
    return f


def check_upgrade(ctx, rc, fired, final):
    # The DOSBox test's checks read host folders: give them the disk's C:.
    c = dosrig.fresh_dir(os.path.join(ctx["work"], "upgraded-c"))
    subprocess.run(["mcopy", "-s", "-n", "-m", "-i", ctx["c"].target, "::/*", c], check=True,
                   capture_output=True, env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
    holder = type("C", (), {"c": c})
    f = dosbox.check_upgrade(ctx["out"], holder, rc, len(fired), final, len(UPGRADE))
    return f + payload_checks(ctx["out"], ctx["c"].fat())


def scenario(build, out, floppy, tools, mono):
    name = "mono" if mono else "colour"
    work = dosrig.fresh_dir(os.path.join(build, "dos-runs", "freedos", "install", name))
    c = freedos.Disk(os.path.join(work, "c.img"), 32)
    for n in ("VE170DO.EXE", "VE170DO.ZIP"):
        c.put("DOWNLOAD\\" + n, dosrig.read(os.path.join(out, n)))
    c.put("TOOLS\\PKZIP.EXE", dosrig.read(os.path.join(out, "test", "PKZIP.EXE")))
    c.mkdir("OUT")
    linux = dosbox.LinuxMachine(build, dosrig.fresh_dir(os.path.join(work, "linux")), mono)
    ctx = {"work": work, "c": c, "floppy": floppy, "tools": tools, "mono": mono, "out": out,
           "linux": linux}

    rc, fired, final, error = boot(ctx, "FRESH", FRESH, True)
    failures = ["fresh: " + m for m in ([error] if error else []) +
                check_fresh(ctx, rc, fired, final) +
                compare_with_linux(ctx, "fresh", FRESH, fired, final)]
    if len(fired) != len(FRESH):
        return ["%s %s" % (name, m) for m in failures]

    for path, data in OLD_CONFIG:
        c.put("VT\\" + path, data)
    dosbox.stage_old_config(os.path.join(linux.c, "VT"))
    rc, fired, final, error = boot(ctx, "UPGRADE", UPGRADE, False)
    failures += ["upgrade: " + m for m in ([error] if error else []) +
                 check_upgrade(ctx, rc, fired, final) +
                 compare_with_linux(ctx, "upgrade", UPGRADE, fired, final)]
    return ["%s %s" % (name, m) for m in failures]


def main():
    floppy = freedos.require()
    build = dosrig.build_dir()
    out = dosrig.ensure_built(build)
    tools = freedos.helpers(build)
    if not os.path.exists(os.path.join(build, "sample", "VE170DO.EXE")):
        sys.exit("the Linux sample release (%s/sample) is needed for the screen comparison" % build)
    results = freedos.in_parallel([lambda: scenario(build, out, floppy, tools, False),
                                   lambda: scenario(build, out, floppy, tools, True)])
    failures = freedos.failures_of(results)
    dosrig.finish(failures, "FreeDOS: fresh install and upgrade on colour and monochrome: files "
                  "and their FAT dates, backup, state, VT run by FreeCom, every page and final "
                  "screen as on Linux")


if __name__ == "__main__":
    main()
