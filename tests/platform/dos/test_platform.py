"""platform/dos under DOSBox: PROBE.EXE calls every service once and reports
what came back; the installer's MZ header is checked for the memory it
claims. Known DOSBox 0.74 differences are pinned where they show:
5701h is accepted but changes nothing, and 4301h has no effect on a mounted
host folder (every file reads back as archive only)."""
import os
import struct
import sys

sys.dont_write_bytecode = True   # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "runs", "dos"))
import dosrig  # noqa: E402

HEAD_BYTES = 46382


def probe(out, work, machine, mount_opts=""):
    c = dosrig.fresh_dir(os.path.join(work, "c"))
    d = dosrig.fresh_dir(os.path.join(work, "d"))
    with open(os.path.join(d, "PROBE.EXE"), "wb") as f:
        f.write(dosrig.read(os.path.join(out, "test", "PROBE.EXE")))
    session = dosrig.Session(work, {"C": (c, mount_opts), "D": d},
                             ["c:", "D:\\PROBE.EXE one two  three", "set RC=0",
                              "if errorlevel 42 set RC=42", "echo %RC%>D:\\RC.TXT", "exit"],
                             machine=machine, env={"probevar": "hello world"})
    rc = session.run()
    report = {}
    params = []
    path = os.path.join(c, "PROBE.TXT")
    for line in dosrig.read(path).decode("ascii").splitlines() if os.path.exists(path) else []:
        key, _, value = line.partition("=")
        if key == "param":
            params.append(value)
        else:
            report[key] = value
    return rc, report, params


COLOUR_EXPECTED = {
    "path": "D:\\PROBE.EXE",
    "params": "3",
    "comspec": "Z:\\COMMAND.COM",
    "probevar": "hello world",        # names match whatever their case
    "missing": "",
    "cwd": "C:\\",
    "drive": "2",
    "free": str(512 * 8 * 100),       # -size 512,8,2000,100
    "create": "1", "written": "5", "read": "4", "readback": "ello",
    "settime": "0",                   # accepted ...
    "readclosed": "0",
    "openmissing": "-2", "openmissingdir": "-3", "openread": "1", "size": "5",
    "find_vt01": "VT01.170 VT01ABCD.1",
    "find_vt": "X.VT X.VTA",
    "find_none": "",
    "mkdir": "0", "mkdir_again": "-5", "mkdir_deep": "-3",
    "find_sub": "IN.VTX", "find_dir": "SUB",
    "chdir": "0", "cwd_sub": "C:\\SUB", "chdir_up": "0", "chdir_missing": "-3",
    "rename": "0", "rename_onto": "-5",
    "setattr": "0", "setattr_clear": "0",
    "delete": "0", "delete_missing": "-2",
    "head_0": str(ord("M")), "head_1": str(ord("Z")), "head_last": "165", "head_beyond": "0",
    "video_mode_bits": "2",
    "cursor_row": "3", "cursor_col": "7", "cursor_shape": str(9 << 8 | 0),
    "waiting_before": "0", "waiting_after": "1",
    "console_1": str(ord("Q")), "console_2": "0", "console_3": str(0x44),   # F10: 0, then 44h
    "ring_empty": "1",
    "video": str(ord("Z")),
    "exec": "exec-ok",
    "after_exec": "alive",
}


def check_header(failures, exe):
    data = dosrig.read(exe)
    magic, last, pages, relocs, hdr, minalloc, maxalloc = struct.unpack("<2s6H", data[:14])
    claimed = 256 + pages * 512 - hdr * 16 + minalloc * 16
    cases = [
        ("MZ magic", magic == b"MZ"),
        ("whole 512-byte pages", last == 0 and len(data) == pages * 512),
        ("below the release directory", len(data) < 46000),
        ("no relocations", relocs == 0),
        ("maxalloc = minalloc, so children get the rest", maxalloc == minalloc),
        ("at most 128 KB claimed (%d)" % claimed, claimed <= 128 * 1024),
    ]
    for name, ok in cases:
        if not ok:
            failures.append("installer header: " + name)


def main():
    dosrig.require()
    build = dosrig.build_dir()
    out = dosrig.ensure_built(build)
    work = os.path.join(build, "dos-runs", "platform")
    failures = []

    rc, report, params = probe(out, dosrig.fresh_dir(os.path.join(work, "colour")), "svga_s3",
                               "-size 512,8,2000,100")
    if rc != 42:
        failures.append("colour probe: exit code %r, expected 42" % rc)
    if params != ["one", "two", "three"]:
        failures.append("params: %r" % params)
    for key, want in COLOUR_EXPECTED.items():
        if report.get(key) != want:
            failures.append("%s: got %r, expected %r" % (key, report.get(key), want))
    if report.get("head_read") != str(os.path.getsize(os.path.join(out, "test", "PROBE.EXE"))):
        failures.append("head_read: a short file reads whole: %r" % report.get("head_read"))
    # ... and ignored: the file keeps the time it was written (DOSBox 0.74).
    if report.get("time") == str(0x4000) and report.get("date") == str(0x278F):
        failures.append("DOSBox now honours 5701h: the install tests can check file times")

    # 64 KB clusters: 128 x 65,535 x 512 bytes is more than a signed size holds.
    rc, report, _ = probe(out, dosrig.fresh_dir(os.path.join(work, "mono")), "hercules",
                          "-size 512,128,65535,65535")
    for key, want in [("video_mode_bits", "3"), ("video", str(ord("Z"))),
                      ("cursor_shape", str(9 << 8)), ("free", str(0x7FFFFFFF))]:
        if report.get(key) != want:
            failures.append("hercules %s: got %r, expected %r" % (key, report.get(key), want))

    check_header(failures, os.path.join(out, "image.exe"))

    dosrig.finish(failures, "platform/dos: every service as expected")


if __name__ == "__main__":
    main()
