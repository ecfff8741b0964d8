"""The DOS release on FreeDOS refuses to start, exit code 200 and its line
under the command, nothing written: a parameter, a release file cut short,
one with a byte appended, a read-only one (DOS refuses the read/write open),
one whose directory is damaged (an entry one byte longer, the total unchanged),
and a real FAT volume with less free space than the release needs (the
figure worked out from the volume's own FAT). A FAT16 volume with 64 KB
clusters and more than 2 GB free is accepted: the welcome page comes up.
All cases run one after another in one boot; C: holds a folder per case."""
import os
import struct
import sys

sys.dont_write_bytecode = True   # keep the source tree clean
import dosrig  # noqa: E402
import freedos  # noqa: E402

NEED_EXTRA = 65536
DIRECTORY, HEAD, KEY_DISTANCE = 46000, 46382, 40009   # the directory, XORed with bytes before it
SIZES = DIRECTORY + 238


def one_size_longer(release, entry=9):
    """A damaged directory: one entry's size one byte more, the total unchanged."""
    b = bytearray(release[:HEAD])
    for p in range(DIRECTORY, HEAD):
        b[p] ^= b[p - KEY_DISTANCE]
    size, = struct.unpack_from("<i", b, SIZES + 4 * entry)
    struct.pack_into("<i", b, SIZES + 4 * entry, size + 1)
    for p in range(DIRECTORY, HEAD):
        b[p] ^= b[p - KEY_DISTANCE]
    return bytes(b) + release[HEAD:]


def cases(release):
    """(folder, how the release file is made, parameters, mattrib flags, line)."""
    return [
        ("PARAM", release, "/?", None, "No parameters are applicable"),
        ("CUT", release[:-1], "", None, "Release file invalid"),
        ("LONG", release + b"\0", "", None, "Release file invalid"),
        ("RDONLY", release, "", "+r", "Unable to open release file"),
        ("DAMAGED", one_size_longer(release), "", None, "Release file invalid"),
    ]


def listing(fat, folder):
    got = fat.listing(folder) or {}
    return {n: (e.attr, e.time, e.date, e.size, e.cluster) for n, e in got.items()}


def main():
    floppy = freedos.require()
    build = dosrig.build_dir()
    out = dosrig.ensure_built(build)
    tools = freedos.helpers(build)
    release = dosrig.read(os.path.join(out, "VE170DO.EXE"))
    work = dosrig.fresh_dir(os.path.join(build, "dos-runs", "freedos", "refusals"))

    c = freedos.Disk(os.path.join(work, "c.img"), 32)
    c.mkdir("OUT")
    batch = []
    table = cases(release)
    for folder, data, params, flags, _ in table:
        c.put(folder + "\\VE170DO.EXE", data)
        if flags:
            c.attrib(folder + "\\VE170DO.EXE", flags)
        batch += ["C:", "cd \\" + folder]
        batch += freedos.errorlevel_lines(("VE170DO.EXE " + params).rstrip(),
                                          "C:\\OUT\\%s.TXT" % folder)
        batch.append("A:\\SNAP.COM C:\\OUT\\%s.BIN" % folder)
    # D: too small for the release beside itself; E: 64 KB clusters, 3 GB.
    small = freedos.Disk(os.path.join(work, "d.img"), 3, label="SMALL")
    small.put("DOWNLOAD\\VE170DO.EXE", release)
    big = freedos.Disk(os.path.join(work, "e.img"), 3072, per_cluster=128, fat=16, label="BIG")
    big.put("DOWNLOAD\\VE170DO.EXE", release)
    for letter, name in (("D", "SMALL"), ("E", "BIG")):
        batch += [letter + ":", "cd \\DOWNLOAD"]
        batch += freedos.errorlevel_lines("VE170DO.EXE", "C:\\OUT\\%s.TXT" % name)
        batch.append("A:\\SNAP.COM C:\\OUT\\%s.BIN" % name)
    before = {f: listing(c.fat(), f) for f, _, _, _, _ in table}
    small_before = listing(small.fat(), "DOWNLOAD")
    small_free = small.fat().free_bytes()
    big_free = big.fat().free_bytes()

    seen = {}

    def drive(vm):
        # Only the big volume gets as far as a page: a key, then Esc at the terms.
        welcome, terms = freedos.install_steps("")[:2]
        seen["welcome"] = vm.wait_page(welcome[1], "the welcome page on E:")
        vm.key("spc")
        vm.wait_page(terms[1], "the terms page on E:")
        vm.key("esc")

    ended, error = freedos.run_vm(work, floppy, [c, small, big], batch, tools, drive)
    failures = []
    if error or not ended:
        failures.append("the VM did not end by itself: %s" % (error or "timeout"))
    fat = c.fat()

    need = len(release) + NEED_EXTRA
    small_line = ("Insufficient disk space, an additional %dk is required."
                  % (need // 1024 - small_free // 1024))
    if small_free >= need:
        failures.append("D: is not too small: %d bytes free" % small_free)
    checks = [(f, line) for f, _, _, _, line in table] + [("SMALL", small_line)]
    for name, line in checks:
        rc = freedos.rc_of(fat, "OUT\\%s.TXT" % name)
        screen = freedos.read_snap(fat.read("OUT\\%s.BIN" % name))
        if rc != 200:
            failures.append("%s: exit code %r, expected 200" % (name, rc))
        if screen is None:
            failures.append("%s: no screen after the run" % name)
        elif screen.text(screen.row - 1).rstrip() != line or screen.col != 0:
            failures.append("%s: the line above the cursor reads %r, expected %r"
                            % (name, screen.text(screen.row - 1).rstrip(), line))
    for folder in before:
        if listing(fat, folder) != before[folder]:
            failures.append("%s: the start directory changed: %r" % (folder, listing(fat, folder)))
    if listing(small.fat(), "DOWNLOAD") != small_before:
        failures.append("SMALL: D:\\DOWNLOAD changed")

    # More than 2 GB free on 64 KB clusters: started, shown the page, cancelled.
    if big_free <= 0x7FFFFFFF:
        failures.append("E: has only %d bytes free; the case needs more than 2 GB" % big_free)
    big_rc = freedos.rc_of(fat, "OUT\\BIG.TXT")
    big_screen = freedos.read_snap(fat.read("OUT\\BIG.BIN"))
    if "welcome" not in seen:
        failures.append("BIG: the welcome page never came up")
    if big_rc != 0 or big_screen is None or not any(
            big_screen.has(r, "Vantrell installation cancelled.") for r in range(25)):
        failures.append("BIG: exit code %r; expected the cancel line and 0:\n%s"
                        % (big_rc, big_screen.dump() if big_screen else "-"))

    dosrig.finish(failures, "FreeDOS: %d refusals with their lines and exit code 200, nothing "
                  "written; %d bytes free on 64 KB clusters accepted" % (len(checks), big_free))


if __name__ == "__main__":
    main()
