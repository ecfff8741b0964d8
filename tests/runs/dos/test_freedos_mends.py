"""Mended faults of the DOS build, seen on FreeDOS (the damaged directory is
among the refusals):
- an upgrade that cannot make a new configuration backup (no PKZIP on the
  PATH: FreeCom says so) keeps the earlier OLD-CFG.ZIP, and nothing is left
  under another name;
- the upgrade clean-up's disk-space refusal gives the prompt its cursor
  back. The installation drive D: is a small FAT volume filled so that the
  directory page's rule just passes; the export and the backup that the
  upgrade writes there then take the two clusters that make the clean-up's
  rule fail, before anything is deleted;
- a NUL in the state file's installation line: DOS would end the name there
  and truncate C:\LETTER.DOC as the probe file; the page refuses the name,
  and nothing is installed where the installer started."""
import os
import sys

sys.dont_write_bytecode = True   # keep the source tree clean
import dosrig  # noqa: E402
import freedos  # noqa: E402

NEED_EXTRA = 65536
EARLIER = b"the earlier backup"
CLOSING = 'Upgrade to 1.70 is complete.  Type "VT" to run Vantrell.'


def c_drive(out, work):
    c = freedos.Disk(os.path.join(work, "c.img"), 32)
    for n in ("VE170DO.EXE", "VE170DO.ZIP"):
        c.put("DOWNLOAD\\" + n, dosrig.read(os.path.join(out, n)))
    c.put("TOOLS\\PKZIP.EXE", dosrig.read(os.path.join(out, "test", "PKZIP.EXE")))
    return c


def batch(path):
    return (["set PATH=" + path, "C:", "cd \\DOWNLOAD"] +
            freedos.errorlevel_lines("VE170DO.EXE", "C:\\RC.TXT") + ["A:\\SNAP.COM C:\\SNAP.BIN"])


def kept_backup(build, out, floppy, tools):
    work = dosrig.fresh_dir(os.path.join(build, "dos-runs", "freedos", "mends", "backup"))
    c = c_drive(out, work)
    files = os.path.join(out, "files")
    for n in sorted(os.listdir(files)):
        c.put("VT\\" + n, dosrig.read(os.path.join(files, n)))
    c.put("VT\\OLD-CFG.ZIP", EARLIER)
    c.put("VT\\SETUP.DSI", b"dsi\r\n")
    reached = []
    ended, error = freedos.run_vm(work, floppy, [c], batch("A:\\"), tools,
                                  freedos.typist(freedos.install_steps("C:\\VT", False), reached))
    fat = c.fat()
    f = [] if ended and not error else ["the VM did not end by itself: %s" % (error or "timeout")]
    rc = freedos.rc_of(fat, "RC.TXT")
    screen = freedos.read_snap(fat.read("SNAP.BIN"))
    left = sorted(set(fat.listing("VT")) - set(os.listdir(files)))
    if rc != 0 or screen is None or not any(screen.has(r, CLOSING) for r in range(25)):
        f.append("exit code %r without the closing line:\n%s"
                 % (rc, screen.dump() if screen else "-"))
    if fat.read("VT\\OLD-CFG.ZIP") != EARLIER:
        f.append("OLD-CFG.ZIP is %r, not the earlier backup" % fat.read("VT\\OLD-CFG.ZIP"))
    if left != ["OLD-CFG.ZIP", "SETUP.DSI", "VANTREL.AUT", "VANTREL.INS"]:
        f.append("C:\\VT holds besides the payload: %s" % left)
    return ["no new backup: " + m for m in f]


def clean_up_refusal(build, out, floppy, tools):
    work = dosrig.fresh_dir(os.path.join(build, "dos-runs", "freedos", "mends", "clean-up"))
    c = c_drive(out, work)
    need = len(dosrig.read(os.path.join(out, "VE170DO.EXE"))) + NEED_EXTRA
    d = freedos.Disk(os.path.join(work, "d.img"), 3, per_cluster=2, fat=12, label="SMALL")
    vt = dosrig.read(os.path.join(out, "VT.EXE"))
    d.put("VT\\VT.EXE", vt)
    fat = d.fat()
    # Fill D: until free space plus VT.EXE is need and less than one cluster.
    spare = fat.free_bytes() + len(vt) - need
    d.put("FILL.BIN", b"\0" * (spare // fat.cluster_bytes * fat.cluster_bytes))
    f = []
    reached = []
    ended, error = freedos.run_vm(work, floppy, [c, d], batch("A:\\;C:\\TOOLS"), tools,
                                  freedos.typist(freedos.install_steps("D:\\VT", False), reached))
    if error or not ended:
        f.append("the VM did not end by itself: %s" % (error or "timeout"))
    left = d.fat()
    room = left.free_bytes() + len(vt)
    line = "Insufficient disk space, an additional %dk is required." % (need // 1024 - room // 1024)
    rc = freedos.rc_of(c.fat(), "RC.TXT")
    screen = freedos.read_snap(c.fat().read("SNAP.BIN"))
    if len(reached) != 4:
        f.append("only the pages %s were reached" % reached)
    if rc != 200:
        f.append("exit code %r, expected 200" % rc)
    if left.read("VT\\VT.EXE") != vt or left.entry("VT\\VANTREL.AUT") is None:
        f.append("not refused by the clean-up, between the export and any deletion")
    if screen is None:
        return ["clean-up refusal: no screen at exit"] + f
    if not screen.text(screen.row - 1).startswith(line) or \
            not screen.has(5, "The software is being upgraded to version 1.70."):
        f.append("the line above the cursor is not %r over the progress page:\n%s"
                 % (line, screen.dump()))
    visible = screen.start <= screen.end and not screen.start & 0x20 and screen.start < 8
    if not visible:
        f.append("the cursor is hidden at the prompt (shape %02X%02X)" % (screen.start, screen.end))
    return ["clean-up refusal: " + m for m in f]


LETTER = b"Dear reader, keep me.\r\n"


def nul_in_state(build, out, floppy, tools):
    work = dosrig.fresh_dir(os.path.join(build, "dos-runs", "freedos", "mends", "nul"))
    c = c_drive(out, work)
    c.put("LETTER.DOC", LETTER)
    c.put("DOWNLOAD\\VANTREL.INS", b"C:\\DOWNLOAD\r\nC:\\LETTER.DOC\0\r\n")
    steps = freedos.install_steps("", False)[:3] + [
        ("directory", lambda s: s.has(15, "DIRECTORY TO INSTALL VANTRELL"), lambda vm: vm.key("f10")),
        ("refusal", lambda s: s.has(21, 'ERROR: "C:\\LETTER.DOC'), lambda vm: vm.key("esc"))]
    reached = []
    ended, error = freedos.run_vm(work, floppy, [c], batch("A:\\"), tools, freedos.typist(steps, reached))
    fat = c.fat()
    f = [] if ended and not error else ["the VM did not end by itself: %s" % (error or "timeout")]
    if len(reached) != len(steps):
        f.append("only the pages %s were reached" % reached)
    if freedos.rc_of(fat, "RC.TXT") != 0:
        f.append("exit code %r, expected 0 (cancelled)" % freedos.rc_of(fat, "RC.TXT"))
    if fat.read("LETTER.DOC") != LETTER:
        f.append("C:\\LETTER.DOC is %r" % fat.read("LETTER.DOC"))
    if fat.read("DOWNLOAD\\VE170DO.EXE") is None or fat.entry("DOWNLOAD\\VT.EXE") is not None:
        f.append("the start folder holds %s" % sorted(fat.listing("DOWNLOAD")))
    return ["NUL in the state file: " + m for m in f]


def main():
    floppy = freedos.require()
    build = dosrig.build_dir()
    out = dosrig.ensure_built(build)
    tools = freedos.helpers(build)
    results = freedos.in_parallel([lambda: kept_backup(build, out, floppy, tools),
                                   lambda: clean_up_refusal(build, out, floppy, tools),
                                   lambda: nul_in_state(build, out, floppy, tools)])
    failures = freedos.failures_of(results)
    dosrig.finish(failures, "FreeDOS: the earlier backup kept; the cursor shown after the "
                  "clean-up's refusal; a NUL in the state file refused")


if __name__ == "__main__":
    main()
