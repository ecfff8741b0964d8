"""A full disk on FreeDOS: the installation drive D: is a 2 MB FAT volume
that cannot hold the payload. The room rule lets the run start because a
product file already in D:\\VT (ROZODEZU.EXE, which a fresh installation
does not delete) counts as room; the extraction then fills the disk. Each
payload file that did not reach the disk whole is named, then "Vantrell
installation is incomplete.", exit code 200, and no start command is left
in the keyboard ring."""
import os
import sys

sys.dont_write_bytecode = True   # keep the source tree clean
import dosrig  # noqa: E402
import freedos  # noqa: E402

NEED_EXTRA = 65536
EXISTING = 1000 * 1024     # ROZODEZU.EXE: counted as room, never freed


def main():
    floppy = freedos.require()
    build = dosrig.build_dir()
    out = dosrig.ensure_built(build)
    tools = freedos.helpers(build)
    work = dosrig.fresh_dir(os.path.join(build, "dos-runs", "freedos", "full-disk"))
    release = dosrig.read(os.path.join(out, "VE170DO.EXE"))
    payload = {n: dosrig.read(os.path.join(out, "files", n))
               for n in os.listdir(os.path.join(out, "files"))}

    c = freedos.Disk(os.path.join(work, "c.img"), 32)
    for n in ("VE170DO.EXE", "VE170DO.ZIP"):
        c.put("DOWNLOAD\\" + n, dosrig.read(os.path.join(out, n)))
    d = freedos.Disk(os.path.join(work, "d.img"), 2, label="SMALL")
    d.put("VT\\ROZODEZU.EXE", b"\0" * EXISTING)
    free = d.fat().free_bytes()
    failures = []
    need = len(release) + NEED_EXTRA
    if not free + EXISTING >= need > free or free >= sum(len(v) for v in payload.values()):
        failures.append("the volume does not make the case: %d free, %d needed" % (free, need))

    batch = ["C:", "cd \\DOWNLOAD"] + freedos.errorlevel_lines("VE170DO.EXE", "C:\\RC.TXT")
    batch += ["A:\\SNAP.COM C:\\SNAP.BIN"]
    reached = []
    ended, error = freedos.run_vm(work, floppy, [c, d], batch, tools,
                                  freedos.typist(freedos.install_steps("D:\\VT", False), reached))
    if error or not ended:
        failures.append("the VM did not end by itself: %s" % (error or "timeout"))
    fat = d.fat()
    whole = {n for n, data in payload.items() if fat.read("VT\\" + n) == data}
    short = sorted(set(payload) - whole)
    screen = freedos.read_snap(c.fat().read("SNAP.BIN"))
    rows = [screen.text(r).strip() for r in range(25)] if screen else []
    named = sorted(r[len("Unable to write "):-len(" completely.")] for r in rows
                   if r.startswith("Unable to write ") and r.endswith(" completely."))
    rc = freedos.rc_of(c.fat(), "RC.TXT")
    if len(reached) != 4:
        failures.append("only the pages %s were reached" % reached)
    if not short or not whole:
        failures.append("the disk held %d of the %d files: no partial installation"
                        % (len(whole), len(payload)))
    if named != short:
        failures.append("named %s; the files not whole on D: are %s" % (named, short))
    if "Vantrell installation is incomplete." not in rows:
        failures.append("no closing line:\n%s" % (screen.dump() if screen else "-"))
    if rc != 200:
        failures.append("exit code %r, expected 200" % rc)
    if screen is not None and screen.keys:
        failures.append("keys left in the ring: %r" % screen.keys)
    if fat.read("VT\\ROZODEZU.EXE") != b"\0" * EXISTING:
        failures.append("ROZODEZU.EXE changed")
    dosrig.finish(failures, "FreeDOS: a full 2 MB volume: %d files named, incomplete, exit code "
                  "200, no start command" % len(named))


if __name__ == "__main__":
    main()
