"""The Linux build upgrading a DOSBox drive that holds a DOS installation:
C:\\VT\\VT.EXE is the DOS sample product and C:\\TOOLS\\PKZIP.EXE the suite's
DOS PKZIP stand-in, so vtcmd (the COMSPEC) hands the upgrade's export and
backup to a headless DOSBox with the drive mounted as C:. The export file
and OLD-CFG.ZIP appear as under the DOS build; the errorlevels of DOS
programs come back through vtcmd; without DOSBox vtcmd says in one line
which package it needs."""
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True   # keep the source tree clean
import dosrig  # noqa: E402
import test_install as dosbox  # noqa: E402  (the old configuration, the upgrade's checks)

KEYS = b"\rAGREE\r" + dosbox.F10_BYTES + b"C:\\VT" + dosbox.F10_BYTES
# (command line, errorlevel): the stand-in exits 1 without an archive name and
# 2 when it cannot create the archive.
ERRORLEVELS = [("PKZIP", 1), ("PKZIP NOSUCH\\X.ZIP *.DSI", 2), ("PKZIP SOME.ZIP *.DSI", 0)]


def drive_c(build, out, work):
    c = dosrig.fresh_dir(os.path.join(work, "c"))
    for sub in ("DOWNLOAD", "VT", "TOOLS"):
        os.makedirs(os.path.join(c, sub))
    for name in ("VE170DO.EXE", "VE170DO.ZIP"):
        shutil.copy(os.path.join(build, "sample", name), os.path.join(c, "DOWNLOAD", name))
    shutil.copy(os.path.join(build, "tools", "vtcmd"), os.path.join(c, "COMMAND.COM"))
    shutil.copy(os.path.join(out, "VT.EXE"), os.path.join(c, "VT", "VT.EXE"))
    shutil.copy(os.path.join(out, "test", "PKZIP.EXE"), os.path.join(c, "TOOLS", "PKZIP.EXE"))
    dosbox.stage_old_config(os.path.join(c, "VT"))
    return c


def env_for(c, path="C:\\TOOLS"):
    return dict(os.environ, VANTRELL_DRIVES="C=" + c, COMSPEC="C:\\COMMAND.COM", PATH=path)


def upgrade(build, out, work):
    c = drive_c(build, out, work)
    done = dosrig.run_written([os.path.join(c, "DOWNLOAD", "VE170DO.EXE")], input=KEYS,
                              cwd=os.path.join(c, "DOWNLOAD"), env=env_for(c),
                              capture_output=True, timeout=dosrig.RUN_TIMEOUT)
    f = [] if done.returncode == 0 else ["the upgrade ended with %d: %s"
                                         % (done.returncode, done.stderr.decode(errors="replace"))]
    vt = os.path.join(c, "VT")
    backup = os.path.join(vt, "OLD-CFG.ZIP")
    data = dosrig.read(backup) if os.path.exists(backup) else b""
    # The test PKZIP ends its listing with an end record, as an archive ends.
    lines = data[:-22].decode("ascii").split("\r\n") if data[-22:-18] == b"PK\x05\x06" else []
    if lines[:1] != ["OLD-CFG.ZIP"] or \
            sorted(l for l in lines[1:] if l) != ["NODELIST.AUT", "SETUP.DSI", "VANTREL.AUT"]:
        f.append("OLD-CFG.ZIP is not what the DOS PKZIP makes: %r" % lines)
    export = os.path.join(vt, "VANTREL.AUT")
    if not os.path.exists(export) or b"configuration export" not in dosrig.read(export):
        f.append("VT EXPORT VANTREL.AUT did not run in DOSBox")
    if os.path.exists(os.path.join(vt, "OLD-CFG.$$$")):
        f.append("the earlier backup was left aside as OLD-CFG.$$$")
    left = [n for n in os.listdir(os.environ.get("TMPDIR", "/tmp")) if n.startswith("vtdosbox.")]
    return ["upgrade: " + m for m in f], left


def errorlevels(build, out, work):
    c = drive_c(build, out, work)
    f = []
    for line, want in ERRORLEVELS:
        done = subprocess.run([os.path.join(c, "COMMAND.COM"), "/c"] + line.split(),
                              cwd=os.path.join(c, "VT"), env=env_for(c), capture_output=True,
                              timeout=dosrig.RUN_TIMEOUT)
        if done.returncode != want:
            f.append("%s gave %d, expected %d: %s" % (line, done.returncode, want,
                                                     done.stderr.decode(errors="replace")))
    if not os.path.exists(os.path.join(c, "VT", "SOME.ZIP")):
        f.append("PKZIP SOME.ZIP made no archive in the current folder C:\\VT")
    # No DOSBox on a host search list that has none: one line, as for any program it cannot start.
    empty = dosrig.fresh_dir(os.path.join(work, "no-dosbox"))
    done = subprocess.run([os.path.join(c, "COMMAND.COM"), "/c", "VT"], cwd=os.path.join(c, "VT"),
                          env=env_for(c, empty), capture_output=True, timeout=dosrig.RUN_TIMEOUT)
    said = done.stderr.decode(errors="replace").strip().splitlines()
    if done.returncode != 127 or len(said) != 1 or "dosbox" not in said[0]:
        f.append("without DOSBox: exit %d, %r" % (done.returncode, said))
    if os.path.exists(os.path.join(c, "VT", "VTRAN.MRK")):
        f.append("VT ran without DOSBox")
    return ["errorlevels: " + m for m in f]


def main():
    dosrig.require()
    build = dosrig.build_dir()
    out = dosrig.ensure_built(build)
    work = dosrig.fresh_dir(os.path.join(build, "dos-runs", "linux-upgrade"))
    before = {n for n in os.listdir(os.environ.get("TMPDIR", "/tmp")) if n.startswith("vtdosbox.")}
    failures, left = upgrade(build, out, os.path.join(work, "upgrade"))
    failures += errorlevels(build, out, os.path.join(work, "errorlevels"))
    if set(left) - before:
        failures.append("vtcmd left its DOSBox folders: %s" % sorted(set(left) - before))
    dosrig.finish(failures, "Linux upgrade through DOSBox: export, OLD-CFG.ZIP and %d errorlevels"
                  % len(ERRORLEVELS))


if __name__ == "__main__":
    main()
