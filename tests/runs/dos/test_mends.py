"""Mended faults in the DOS build under DOSBox.

- The upgrade clean-up's disk-space refusal gives the DOS prompt its cursor
  back. DOSBox reports a fixed free space for a mounted folder, so the
  backup's PKZIP here is a batch file that mounts the installation drive
  again with 1 MB free, as if the backup had filled the disk.
- The start command's push into the BIOS keyboard ring holds interrupts off
  (pushf, cli ... popf) around the tail; the fresh install of test_install
  runs exactly this code, so its linked image is checked here."""
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True   # keep the source tree clean
import dosrig  # noqa: E402

STATE = b"C:\\DOWNLOAD\r\nC:\\VT\r\n"


def page(row, text, kind="K"):
    return lambda s: s.kind == kind and s.has(row, text)


UPGRADE = [
    (page(24, "Press any key to begin installation procedure", "W"), lambda t: t.key("Return")),
    (page(0, "AGREEMENT: ESC-Cancel"), lambda t: (t.type("AGREE"), t.key("Return"))),
    (page(0, "INTEGRITY TEST: F10-Perform test"), lambda t: t.key("Escape")),
    (lambda s: page(15, "DIRECTORY TO INSTALL VANTRELL")(s) and s.has(17, "C:\\VT"),
     lambda t: t.key("F10")),
]


def cursor_visible(screen):
    # As the BIOS takes the shape: start after end, the off bit or a start below the cell hides it.
    return screen.start <= screen.end and not screen.start & 0x20 and screen.start < 8


def clean_up_refusal(out, work):
    c = dosrig.fresh_dir(os.path.join(work, "c"))
    d = dosrig.fresh_dir(os.path.join(work, "d"))
    download, vt, tools = (os.path.join(c, n) for n in ("DOWNLOAD", "VT", "TOOLS"))
    for folder in (download, vt, tools):
        os.makedirs(folder)
    for name in ("VE170DO.EXE", "VE170DO.ZIP"):
        shutil.copy(os.path.join(out, "test", name), download)
    shutil.copy(os.path.join(out, "VT.EXE"), vt)
    dosrig.write_dos_text(os.path.join(download, "VANTREL.INS"), ["C:\\DOWNLOAD", "C:\\VT"])
    dosrig.write_dos_text(os.path.join(tools, "PKZIP.BAT"), [
        "@echo off", "mount -u c >NUL", "mount c %s -freesize 1 >NUL" % c, "c:", "cd \\VT"])
    lines = ["c:", "cd \\DOWNLOAD", "VE170DO.EXE", "set RC=0"]
    lines += ["if errorlevel %d set RC=%d" % (n, n) for n in (1, 200, 201)]
    lines += ["echo %RC%>D:\\RC.TXT", "exit"]
    session = dosrig.Session(work, {"C": c, "D": d}, lines,
                             env={"VTDUMP": "D:\\", "PATH": "Z:\\;C:\\TOOLS"})
    dumps = dosrig.Dumps(d)
    fired = session.run_typed(UPGRADE, lambda: session.rc() is not None, dumps)
    return session.rc(), len(fired), dumps.last(), os.listdir(vt)


def check_clean_up_refusal(build, out):
    work = dosrig.fresh_dir(os.path.join(build, "dos-runs", "mends", "clean-up-refusal"))
    rc, fired, screen, left = clean_up_refusal(out, work)
    f = []
    if fired != len(UPGRADE):
        f.append("only %d of %d key steps were reached" % (fired, len(UPGRADE)))
    if rc != 200:
        f.append("exit code %r, expected 200" % rc)
    if "VT.EXE" not in left:
        f.append("the clean-up deleted files before refusing: %s" % sorted(left))
    if screen is None or screen.kind != "X":
        f.append("no screen at exit")
        return f
    line = screen.text(screen.row - 1).rstrip()
    if not line.startswith("Insufficient disk space, an additional "):
        f.append("the line above the cursor reads %r\n%s" % (line, screen.dump()))
    if not screen.has(2, "SOFTWARE INSTALLATION") or not screen.has(14, "25%"):
        f.append("the refusal did not stand over the progress page\n" + screen.dump())
    if not cursor_visible(screen):
        f.append("the cursor is hidden at the DOS prompt (shape %02x-%02x)"
                 % (screen.start, screen.end))
    return f


def function_calls(elf, symbol):
    """The functions that one function of a linked 16-bit program calls, in order."""
    text = subprocess.run(["objdump", "-d", "-m", "i8086", "-C", "--disassemble=" + symbol, elf],
                          check=True, capture_output=True, text=True).stdout
    return re.findall(r"call\w*\s+\w+ <([^>(]+)", text), text


def check_ring_push(out):
    f = []
    for elf in (os.path.join(out, "image.elf"), os.path.join(out, "test", "image.elf")):
        name = os.path.relpath(elf, out)
        calls, _ = function_calls(elf, "RingPush(unsigned char, unsigned char)")
        data = [i for i, c in enumerate(calls) if c.startswith(("BiosDataWord", "SetBiosDataWord"))]
        holds = [i for i, c in enumerate(calls) if c == "BiosHoldInterrupts"]
        resumes = [i for i, c in enumerate(calls) if c == "BiosResumeInterrupts"]
        if not data or not holds or not resumes or not holds[0] < data[0] <= data[-1] < resumes[-1]:
            f.append("%s: RingPush does not hold interrupts around the tail: %s" % (name, calls))
        _, hold = function_calls(elf, "BiosHoldInterrupts()")
        if not re.search(r"pushf.*\n.*\bcli\b", hold):
            f.append("%s: BiosHoldInterrupts is not pushf, cli:\n%s" % (name, hold))
        _, resume = function_calls(elf, "BiosResumeInterrupts(unsigned short)")
        if "popf" not in resume:
            f.append("%s: BiosResumeInterrupts does not pop the flags:\n%s" % (name, resume))
        calls, _ = function_calls(elf, "KitPushKeys(Text const&)")
        if "RingPush" not in calls:
            f.append("%s: the start command does not go through RingPush: %s" % (name, calls))
    return f


def main():
    dosrig.require(keys=True)
    if shutil.which("objdump") is None:
        dosrig.skip("missing objdump (binutils)")
    build = dosrig.build_dir()
    out = dosrig.ensure_built(build)
    failures = ["ring push: " + m for m in check_ring_push(out)]
    failures += ["clean-up refusal: " + m for m in check_clean_up_refusal(build, out)]
    dosrig.finish(failures, "the clean-up's refusal leaves the cursor shown; the ring push holds "
                  "interrupts off")


if __name__ == "__main__":
    main()
