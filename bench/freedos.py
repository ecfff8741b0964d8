"""The DOS release on FreeDOS under QEMU, timed inside one VM run: a fresh
install of the sample release against DOS COPY of the same 18 files onto
the same disk, and the integrity test against a plain read of the archive
(COPY /B VE170DO.ZIP NUL). Each is measured several times in the same
boot; the table gives means.

    python3 bench/freedos.py BUILD_DIR    (after the CMake build; needs what
                                           the FreeDOS tests need)

The clock is the guest's time-stamp counter (RDTSC; QEMU passes the host's
through), turned into milliseconds against the BIOS tick counter
(0040:006C, 18.2 Hz) over the whole run. SNAP.COM reads it around the COPY
commands and right after the installer exits; MARK.COM (resident, on int
16h) reads it when the installer reads F10 (the integrity test or the
installation starts) and at the installer's first keyboard test after it
with the directory page on the screen (after the location page's F10: the
test is over). The host only types."""
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "runs", "dos"))
sys.dont_write_bytecode = True
import dosrig  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import cli  # noqa: E402
import freedos  # noqa: E402

INSTALLS = 3       # full installations, each into a folder of its own
TESTS = 5          # runs that test the archive and cancel on the directory page
READS = 10         # plain reads of the archive, in one bracket
TICK_HZ = 1193182 / 65536.0
DAY = 0x1800B0     # the tick counter's value at midnight


def mark_program(build):
    com = os.path.join(build, "dos", "freedos", "MARK.COM")
    os.makedirs(os.path.dirname(com), exist_ok=True)
    subprocess.run(["nasm", "-f", "bin", "-o", com, os.path.join(HERE, "freedos_mark.asm")],
                   check=True)
    return com


def events(vm):
    """MARK.COM's table: [(type, counter)]."""
    bda = vm.peek(0x400, 256)
    off, seg = struct.unpack_from("<HH", bda, 0xF0)
    raw = vm.peek(seg * 16 + off, 2 + 64 * 9)
    count = struct.unpack_from("<H", raw, 0)[0]
    return [(chr(raw[2 + 9 * i]), struct.unpack_from("<Q", raw, 3 + 9 * i)[0])
            for i in range(count)]


def main():
    p = cli.parser(__doc__, "freedos.py")
    p.add_argument("build", metavar="BUILD_DIR")
    p.parse_args()
    floppy = freedos.require()
    build = dosrig.build_dir()
    out = dosrig.ensure_built(build)
    tools = dict(freedos.helpers(build), mark=mark_program(build))
    work = dosrig.fresh_dir(os.path.join(build, "bench-freedos"))
    files = os.path.join(out, "files")
    c = freedos.Disk(os.path.join(work, "c.img"), 64)
    for n in ("VE170DO.EXE", "VE170DO.ZIP"):
        c.put("DOWNLOAD\\" + n, dosrig.read(os.path.join(out, n)))
    for n in sorted(os.listdir(files)):
        c.put("PAYLOAD\\" + n, dosrig.read(os.path.join(files, n)))
    c.mkdir("T")
    batch = ["A:\\MARK.COM", "C:", "cd \\DOWNLOAD", "A:\\SNAP.COM C:\\T\\R0.BIN"]
    batch += ["copy /B VE170DO.ZIP NUL >NUL"] * READS + ["A:\\SNAP.COM C:\\T\\R1.BIN"]
    for r in range(INSTALLS):
        batch += ["md C:\\CP%d" % r, "A:\\SNAP.COM C:\\T\\C%dA.BIN" % r,
                  "copy C:\\PAYLOAD\\*.* C:\\CP%d >NUL" % r, "A:\\SNAP.COM C:\\T\\C%dB.BIN" % r]
    batch += ["VE170DO.EXE"] * TESTS
    for r in range(INSTALLS):
        batch += ["if exist VANTREL.INS del VANTREL.INS", "VE170DO.EXE",
                  "A:\\SNAP.COM C:\\T\\I%d.BIN" % r, "C:", "cd \\DOWNLOAD"]
    table = []

    def drive(vm):
        for r in range(TESTS + INSTALLS):
            steps = freedos.install_steps("C:\\VT%d" % (r - TESTS))
            if r < TESTS:
                steps[3] = (steps[3][0], steps[3][1], lambda vm: vm.key("esc"))
            for name, ready, act in steps:
                vm.wait_page(ready, "the %s page" % name)
                act(vm)
        # The last F10 is read at once; the table is complete then.
        want = 2 * TESTS + 4 * INSTALLS - 1
        while len(events(vm)) < want:
            pass
        table.extend(events(vm))

    ended, error = freedos.run_vm(work, floppy, [c], batch, tools, drive)
    if error or not ended:
        sys.exit("the benchmark VM did not end: %s" % (error or "timeout"))
    fat = c.fat()
    for r in range(INSTALLS):
        if fat.read("VT%d\\VT.EXE" % r) != dosrig.read(os.path.join(files, "VT.EXE")):
            sys.exit("install %d did not complete" % r)
    snaps = {os.path.splitext(n)[0]: freedos.read_snap(fat.read("T\\" + n))
             for n in fat.listing("T")}
    first, last = snaps["R0"], snaps["I%d" % (INSTALLS - 1)]
    seconds = ((last.ticks - first.ticks) % DAY) / TICK_HZ
    per_ms = (last.tsc - first.tsc) / seconds / 1000.0

    # Per test run K P; per install K P K, and P again when the installer tests
    # the keyboard before the directory page is gone.
    tests, starts, i = [], [], 0
    for r in range(TESTS + INSTALLS):
        kinds = "".join(k for k, _ in table[i:i + 3])
        if not kinds.startswith("KP") or (r >= TESTS and kinds != "KPK"):
            sys.exit("MARK.COM saw %r" % "".join(k for k, _ in table))
        tests.append(table[i + 1][1] - table[i][1])
        i += 2
        if r >= TESTS:
            starts.append(table[i][1])
            i += 2 if i + 1 < len(table) and table[i + 1][0] == "P" else 1
    install = [snaps["I%d" % r].tsc - start for r, start in enumerate(starts)]
    copy = [snaps["C%dB" % r].tsc - snaps["C%dA" % r].tsc for r in range(INSTALLS)]
    read = [(snaps["R1"].tsc - snaps["R0"].tsc) / READS]

    def ms(values):
        return sum(values) / len(values) / per_ms
    rows = [("fresh install (from F10 on the directory page to exit) vs `COPY` of the 18 files",
             ms(install), ms(copy), 1.5),
            ("integrity test of VE170DO.ZIP vs `COPY /B VE170DO.ZIP NUL`", ms(tests), ms(read),
             1.0)]
    print("| measure (FreeDOS under QEMU; means of %d installs, %d tests, %d reads) "
          "| installer | reference | ratio | goal |" % (INSTALLS, len(tests), READS))
    print("|---|---:|---:|---:|---|")
    for name, mine, ref, goal in rows:
        print("| %s | %.0f ms | %.0f ms | %.2f | ≤ %.1f |" % (name, mine, ref, mine / ref, goal))
    print("\nms: install %s, copy %s, test %s; counter %.0f MHz"
          % ([round(ms([v])) for v in install], [round(ms([v])) for v in copy],
             [round(ms([v])) for v in tests], per_ms / 1000.0))


if __name__ == "__main__":
    main()
