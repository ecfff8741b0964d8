"""The DOS release on FreeDOS under QEMU, timed inside one VM run by the
BIOS tick counter (0040:006C, 18.2 Hz): a fresh install of the sample
release against DOS COPY of the same 18 files onto the same disk, and the
integrity test against a plain read of the archive (COPY /B ... NUL).
Each is measured several times in the same boot; the table gives means.

    python3 bench/freedos.py BUILD_DIR    (after the CMake build; needs what
                                           the FreeDOS tests need)

The guest's own SNAP.COM reads the counter around the COPY commands and
right after the installer exits; the host reads the same counter through
QMP pmemsave just before the key that starts the integrity test (F10 on
the location page) and the installation (F10 on the directory page), and
again at the first screen of the directory page (the end of the test).
Every figure is good to one tick (55 ms) at each end."""
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "dos"))
sys.dont_write_bytecode = True
import dosrig  # noqa: E402
import freedos  # noqa: E402

INSTALLS = 3       # full installations, each into a folder of its own
TESTS = 10         # runs that test the archive and then cancel on the directory page
                   # (the installs test it too: their tests count as well)
READS = 10         # plain reads of the archive
TICK_HZ = 1193182 / 65536.0
DAY = 0x1800B0     # the counter's value at midnight


def ticks(a, b):
    return (b - a) % DAY


def main():
    floppy = freedos.require()
    build = dosrig.build_dir()
    out = dosrig.ensure_built(build)
    tools = freedos.helpers(build)
    work = dosrig.fresh_dir(os.path.join(build, "bench-freedos"))
    files = os.path.join(out, "files")
    c = freedos.Disk(os.path.join(work, "c.img"), 64)
    for n in ("VE170DO.EXE", "VE170DO.ZIP"):
        c.put("DOWNLOAD\\" + n, dosrig.read(os.path.join(out, n)))
    for n in sorted(os.listdir(files)):
        c.put("PAYLOAD\\" + n, dosrig.read(os.path.join(files, n)))
    c.mkdir("T")
    batch = ["C:", "cd \\DOWNLOAD", "A:\\SNAP.COM C:\\T\\R0.BIN"]
    for r in range(READS):
        batch += ["copy /B VE170DO.ZIP NUL >NUL", "A:\\SNAP.COM C:\\T\\R%d.BIN" % (r + 1)]
    for r in range(INSTALLS):
        batch += ["md C:\\CP%d" % r, "A:\\SNAP.COM C:\\T\\C%dA.BIN" % r,
                  "copy C:\\PAYLOAD\\*.* C:\\CP%d >NUL" % r, "A:\\SNAP.COM C:\\T\\C%dB.BIN" % r]
    for r in range(TESTS):
        batch += ["VE170DO.EXE"]
    for r in range(INSTALLS):
        batch += ["if exist VANTREL.INS del VANTREL.INS", "VE170DO.EXE",
                  "A:\\SNAP.COM C:\\T\\I%d.BIN" % r, "C:", "cd \\DOWNLOAD"]
    tests, starts = [], []

    def to_directory_page(vm, welcome, terms, location, directory):
        for name, ready, act in (welcome, terms):
            vm.wait_page(ready, "the %s page" % name)
            act(vm)
        vm.wait_page(location[1], "the location page")
        start = vm.screen().ticks
        vm.key("f10")
        while True:     # the first screen of the directory page ends the test
            s = vm.screen()
            if directory[1](s):
                tests.append(ticks(start, s.ticks))
                break
        vm.wait_page(directory[1], "the directory page")

    def drive(vm):
        for r in range(TESTS):
            to_directory_page(vm, *freedos.install_steps(""))
            vm.key("esc")
        for r in range(INSTALLS):
            to_directory_page(vm, *freedos.install_steps(""))
            vm.type("C:\\VT%d" % r)
            starts.append(vm.screen().ticks)
            vm.key("f10")

    ended, error = freedos.run_vm(work, floppy, [c], batch, tools, drive)
    if error or not ended:
        sys.exit("the benchmark VM did not end: %s" % (error or "timeout"))
    fat = c.fat()

    def tick(name):
        return freedos.read_snap(fat.read("T\\%s.BIN" % name)).ticks
    read = [ticks(tick("R%d" % r), tick("R%d" % (r + 1))) for r in range(READS)]
    copy = [ticks(tick("C%dA" % r), tick("C%dB" % r)) for r in range(INSTALLS)]
    install = [ticks(start, tick("I%d" % r)) for r, start in enumerate(starts)]
    for r in range(INSTALLS):
        if fat.read("VT%d\\VT.EXE" % r) != dosrig.read(os.path.join(files, "VT.EXE")):
            sys.exit("round %d did not install" % r)

    def ms(values):
        # Whole ticks at random phases: their mean is the better figure.
        return statistics.mean(values) * 1000.0 / TICK_HZ
    rows = [("fresh install (from F10 on the directory page to exit) vs `COPY` of the 18 files",
             ms(install), ms(copy), 1.5),
            ("integrity test of VE170DO.ZIP vs `COPY /B VE170DO.ZIP NUL`", ms(tests), ms(read), 2.0)]
    print("| measure (FreeDOS under QEMU; means of %d installs, %d tests, %d reads) "
          "| installer | reference | ratio | goal |" % (INSTALLS, len(tests), READS))
    print("|---|---:|---:|---:|---|")
    for name, mine, ref, goal in rows:
        print("| %s | %.0f ms | %.0f ms | %.2f | ≤ %.1f |" % (name, mine, ref, mine / ref, goal))
    print("\nticks: install %s, copy %s, test %s, read %s" % (install, copy, tests, read))


if __name__ == "__main__":
    main()
