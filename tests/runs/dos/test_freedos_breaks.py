"""Critical errors, Ctrl+Break and Ctrl+C on FreeDOS, with BREAK ON. The
installer's own handlers keep DOS's machinery out: no "Abort, Retry, Fail?"
over the page, no "^C", never exit code 0 after a failure. A failed DOS call
takes the path its failure has on the page; a break at a key or during the
integrity test is a cancel (exit code 0); a break during the extraction
removes the file being written, names the files not written, "Vantrell
installation is incomplete.", exit code 200, no start command. Afterwards
the cursor is shown and BREAK is as the batch set it. Drive B: is a floppy
(write-protected, empty, or made read-only over QMP during the extraction);
QEMU's -icount slows the guest so that a key lands mid-operation."""
import os
import sys
import time

sys.dont_write_bytecode = True   # keep the source tree clean
import dosrig  # noqa: E402
import freedos  # noqa: E402

CANCELLED = "Vantrell installation cancelled."
INCOMPLETE = "Vantrell installation is incomplete."
SLOW = ["-icount", "shift=6,sleep=on"]
CTRL_BREAK, CTRL_C = ("ctrl", "pause"), ("ctrl", "c")
DOS_PROMPT = ("bort", "etry", "ail?", "^c")   # (A)bort, (R)etry, (F)ail?, ^C


def floppy_b(image=None, read_only=False):
    if image is None:   # a drive with no disk in it
        return ["-drive", "if=floppy,index=1"]
    return ["-drive", "file=%s,format=raw,if=floppy,index=1%s"
            % (image, ",readonly=on" if read_only else "")]


def progress(s):
    """The progress page with its gauge's third cell painted (row 15 from
    column 12: the field colour where the bar is still in its own)."""
    attrs = s.attrs(15)
    return s.has(12, "INSTALLATION PROGRESS") and attrs[12 + 2] != attrs[12 + 56]


def f10_then(keys):
    """F10 on the location page and the break right behind it: the test of
    the sample archive lasts some 50 ms, less than a look at a busy host's
    screen takes, so the key cannot wait to see its page."""
    def act(vm):
        vm.qmp("send-key", keys=[{"type": "qcode", "data": "f10"}], **{"hold-time": 10})
        time.sleep(0.02)
        vm.key(*keys)
    return act


def message(text):
    return lambda s: any(s.has(r, text) for r in range(25))


def through_terms():
    welcome, terms = freedos.install_steps("")[:2]
    return [(welcome[0], welcome[1], welcome[2], freedos.SETTLE),
            (terms[0], terms[1], terms[2], freedos.SETTLE)]


def location(act):
    step = freedos.install_steps("")[2]
    return (step[0], step[1], act, freedos.SETTLE)


def directory(act):
    step = freedos.install_steps("")[3]
    return (step[0], step[1], act, freedos.SETTLE)


def to_extraction(target):
    return through_terms() + [location(lambda vm: vm.key("esc")),
                              directory(lambda vm: (vm.type(target), vm.key("f10")))]


def read_only_b(image):
    return lambda vm: vm.qmp("blockdev-change-medium", device="floppy1", filename=image,
                             format="raw", **{"read-only-mode": "read-only"})


# (case, drive B: as (image size in KB or None, write-protected), slowed,
#  steps (page, ready, keys, settle), exit code, closing line, files check)
CASES = [
    ("write-protected target", (1440, True), False,
     through_terms() + [location(lambda vm: vm.key("esc")),
                        directory(lambda vm: (vm.type("B:\\VT"), vm.key("f10"))),
                        ("refusal", message('ERROR: "B:\\VT" cannot be created'),
                         lambda vm: vm.key("esc"), freedos.SETTLE)],
     0, CANCELLED, "B unchanged"),
    ("no disk as the location", (None, False), False,
     through_terms() + [location(lambda vm: (vm.type("B:" + " " * 9), vm.key("f10"))),
                        ("refusal", message('ERROR: "B:\\VE170DO.ZIP" not found!'),
                         lambda vm: vm.key("esc"), freedos.SETTLE),
                        directory(lambda vm: vm.key("esc"))],
     0, CANCELLED, None),
    ("disk write-protected during the extraction", (2880, False), True,
     to_extraction("B:\\VT") + [("progress", progress, "protect", 0)],
     200, INCOMPLETE, "B whole or named"),
    ("Ctrl+Break at a page", None, False,
     through_terms()[:1] + [(through_terms()[1][0], through_terms()[1][1],
                             lambda vm: vm.key(*CTRL_BREAK), freedos.SETTLE)],
     0, CANCELLED, None),
    ("Ctrl+C at a page", None, False,
     through_terms() + [location(lambda vm: vm.key("esc")),
                        directory(lambda vm: vm.key(*CTRL_C))],
     0, CANCELLED, None),
    ("Ctrl+Break during the integrity test", None, False,
     through_terms() + [location(f10_then(CTRL_BREAK))],
     0, CANCELLED, None),
    ("Ctrl+C during the integrity test", None, False,
     through_terms() + [location(f10_then(CTRL_C))],
     0, CANCELLED, None),
    ("Ctrl+Break during the extraction", None, True,
     to_extraction("C:\\VT") + [("progress", progress, lambda vm: vm.key(*CTRL_BREAK), 0)],
     200, INCOMPLETE, "C whole or absent"),
    ("Ctrl+C during the extraction", None, True,
     to_extraction("C:\\VT") + [("progress", progress, lambda vm: vm.key(*CTRL_C), 0)],
     200, INCOMPLETE, "C whole or absent"),
]


def screen_lines(screen):
    return [screen.text(r) for r in range(25)] if screen else []


def named_not_written(rows):
    head, tail = "Unable to write ", " completely."
    lines = [r.strip() for r in rows]
    return sorted(r[len(head):-len(tail)] for r in lines if r.startswith(head) and r.endswith(tail))


def run_case(build, out, floppy, tools, index):
    name, b, slow, steps, want_rc, want_line, files = CASES[index]
    work = dosrig.fresh_dir(os.path.join(build, "dos-runs", "freedos", "breaks", str(index)))
    c = freedos.Disk(os.path.join(work, "c.img"), 32)
    for n in ("VE170DO.EXE", "VE170DO.ZIP"):
        c.put("DOWNLOAD\\" + n, dosrig.read(os.path.join(out, n)))
    qemu, image, before = list(SLOW if slow else []), None, None
    if b is not None:
        size, protected = b
        if size:
            image = os.path.join(work, "b.img")
            freedos.floppy_image(image, size)
            before = dosrig.read(image)
        qemu += floppy_b(image, protected)
    batch = ["break on", "C:", "cd \\DOWNLOAD"]
    batch += freedos.errorlevel_lines("VE170DO.EXE", "C:\\RC.TXT")
    batch += ["A:\\SNAP.COM C:\\SNAP.BIN", "break >C:\\BREAK.TXT"]
    fired = []

    def drive(vm):
        for page, ready, act, settle in steps:
            fired.append(vm.wait_page(ready, "the %s page" % page, settle))
            (read_only_b(image) if act == "protect" else act)(vm)

    ended, error = freedos.run_vm(work, floppy, [c], batch, tools, drive, qemu=qemu)
    f = [] if ended and not error else ["the VM did not end by itself: %s" % (error or "timeout")]
    fat = c.fat()
    rc = freedos.rc_of(fat, "RC.TXT")
    screen = freedos.read_snap(fat.read("SNAP.BIN"))
    rows = screen_lines(screen)
    if len(fired) != len(steps):
        f.append("only %d of %d steps were reached" % (len(fired), len(steps)))
    if rc != want_rc:
        f.append("exit code %r, expected %d" % (rc, want_rc))
    for when, s in [("at a step", x) for x in fired] + [("at exit", screen)]:
        text = "\n".join(screen_lines(s)).lower()
        if s is not None and any(w in text for w in DOS_PROMPT):
            f.append("DOS's own words on the screen %s:\n%s" % (when, s.dump()))
    if screen is None or not any(r.strip() == want_line for r in rows):
        f.append("no line %r at exit:\n%s" % (want_line, screen.dump() if screen else "-"))
    elif not (screen.start <= screen.end and not screen.start & 0x20 and screen.start < 8):
        f.append("the cursor is hidden at exit (shape %02X%02X)" % (screen.start, screen.end))
    if screen is not None and screen.keys:
        f.append("keys left in the ring: %r" % screen.keys)
    said = (fat.read("BREAK.TXT") or b"").decode("ascii", "replace").strip()
    if "on" not in said.lower():
        f.append("BREAK after the run: %r" % said)
    f += check_files(out, files, image, before, fat, rows)
    return ["%s: %s" % (name, m) for m in f]


def check_files(out, files, image, before, c_fat, rows):
    if files is None:
        return []
    if files == "B unchanged":
        return [] if dosrig.read(image) == before else ["the write-protected disk changed"]
    payload = {n: dosrig.read(os.path.join(out, "files", n))
               for n in os.listdir(os.path.join(out, "files"))}
    fat = c_fat if files.startswith("C") else freedos.Fat(image, 0)
    whole = {n for n, data in payload.items() if fat.read("VT\\" + n) == data}
    present = set((fat.listing("VT") or {}).keys())
    named = named_not_written(rows)
    f = []
    if not whole or whole == set(payload):
        f.append("%d of %d files whole: the key did not land mid-extraction"
                 % (len(whole), len(payload)))
    if named != sorted(set(payload) - whole):
        f.append("named %s; not whole: %s" % (named, sorted(set(payload) - whole)))
    if files.endswith("absent"):
        half = sorted(n for n in payload if n in present and n not in whole)
        if half:
            f.append("files left half-written: %s" % half)
        if fat.read("VT\\VANTREL.INS") is None:
            f.append("no state file in C:\\VT")
    return f


def main():
    floppy = freedos.require()
    build = dosrig.build_dir()
    out = dosrig.ensure_built(build)
    tools = freedos.helpers(build)
    results = freedos.in_parallel([lambda i=i: run_case(build, out, floppy, tools, i)
                                   for i in range(len(CASES))])
    dosrig.finish(freedos.failures_of(results),
                  "FreeDOS: %d critical-error and break cases, each on an intact page with "
                  "its own line, exit code and the cursor shown" % len(CASES))


if __name__ == "__main__":
    main()
