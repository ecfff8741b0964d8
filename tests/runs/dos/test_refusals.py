"""The DOS release refuses to run, with exit code 200 and its console line
under the command: a parameter, a release file cut short, one with a byte
appended, one shorter than its head, and a disk without room. Each case runs
the release as shipped (exit code, nothing left on the disk) and the test
build, whose screen at exit shows the line."""
import os
import sys

sys.dont_write_bytecode = True   # keep the source tree clean
import dosrig  # noqa: E402

HEAD_BYTES = 46382
# -size bytes-per-sector,sectors-per-cluster,total-clusters,free-clusters
SMALL_DISK = (512, 8, 2000, 100)


def exit_code_lines(command):
    # errorlevel N is true for every code >= N: the last true one is the code.
    lines = [command, "set RC=0"]
    lines += ["if errorlevel %d set RC=%d" % (n, n) for n in (1, 200, 201)]
    return lines + ["echo %RC%>D:\\RC.TXT", "exit"]


def refuse(out, work, release, params="", mount_opts=""):
    c = dosrig.fresh_dir(os.path.join(work, "c"))
    d = dosrig.fresh_dir(os.path.join(work, "d"))
    start = os.path.join(c, "DOWNLOAD")
    os.makedirs(start)
    with open(os.path.join(start, "VE170DO.EXE"), "wb") as f:
        f.write(release)
    before = sorted(os.listdir(start))
    session = dosrig.Session(work, {"C": (c, mount_opts), "D": d},
                             ["c:", "cd \\DOWNLOAD"] +
                             exit_code_lines(("VE170DO.EXE " + params).rstrip()),
                             env={"VTDUMP": "D:\\"})
    rc = session.run()
    screen = dosrig.Dumps(d).last()
    return rc, screen, before == sorted(os.listdir(start))


def main():
    dosrig.require()
    build = dosrig.build_dir()
    out = dosrig.ensure_built(build)
    shipped = dosrig.read(os.path.join(out, "VE170DO.EXE"))
    release = dosrig.read(os.path.join(out, "test", "VE170DO.EXE"))
    bytes_per_sector, per_cluster, _, free_clusters = SMALL_DISK
    free = bytes_per_sector * per_cluster * free_clusters
    need_k = (len(release) + 65536) // 1024 - free // 1024
    if len(shipped) != len(release):
        sys.exit("the shipped release and the test build differ in length")

    # Each case makes its release file from a well-formed one.
    cases = [
        ("a parameter", lambda r: r, "/?", "", "No parameters are applicable"),
        ("cut short by one byte", lambda r: r[:-1], "", "", "Release file invalid"),
        ("one byte appended", lambda r: r + b"\0", "", "", "Release file invalid"),
        ("shorter than its head", lambda r: r[:HEAD_BYTES - 1], "", "", "Release file empty"),
        ("a disk without room", lambda r: r, "", "-size %d,%d,%d,%d" % SMALL_DISK,
         "Insufficient disk space, an additional %dk is required." % need_k),
    ]
    failures = []
    for name, make, params, opts, line in cases:
        work = os.path.join(build, "dos-runs", "refusals", name.replace(" ", "-"))
        for label, exe in (("shipped", make(shipped)), ("test-build", make(release))):
            rc, screen, untouched = refuse(out, dosrig.fresh_dir(os.path.join(work, label)), exe,
                                           params, opts)
            if rc != 200:
                failures.append("%s, %s: exit code %r, expected 200" % (name, label, rc))
            if not untouched:
                failures.append("%s, %s: the start directory changed" % (name, label))
        if screen is None or screen.kind != "X":
            failures.append("%s: no screen at exit" % name)
            continue
        shown = screen.text(screen.row - 1).rstrip()
        if shown != line or screen.col != 0:
            failures.append("%s: the line above the cursor reads %r, expected %r\n%s"
                            % (name, shown, line, screen.dump()))

    dosrig.finish(failures, "%d refusals, each with exit code 200 and its line" % len(cases))


if __name__ == "__main__":
    main()
