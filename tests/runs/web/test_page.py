"""The web page as a user gets it: `make web` builds and serves it (the
test starts it the same way, with the DOS build's release and a free port),
and headless Chromium, driven by playwright-core with real key events and
the page's buttons (tests/runs/web/drive.mjs), runs two machines side by side:

- a fresh install through every page, whose welcome page is drawn pixel
  for pixel as docs/screens/welcome.png; the restart button; an upgrade
  over it that ends "Upgrade to 1.70 is complete";
- Esc on the terms page, which cancels;
- the archive's location typed over, drawn as docs/screens/location-edit.png
  but for the cursor's scan lines (the emulated VGA BIOS sets them one line
  lower), then Esc twice: cancelled.

The C: images the page's download button gives after each run are read
back with our own FAT reader: the 18 files byte for byte and dated
1999-12-15 08:00:00, both VANTREL.INS files, the exit code AUTOEXEC.BAT
wrote, and VT run by the shell from the keyboard buffer."""
import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True   # keep the source tree clean
from weblib import HERE, SRC, Server, fatdisk, node_modules, require  # noqa: E402
sys.path.insert(0, os.path.join(SRC, "tests", "runs", "dos"))
import dosrig  # noqa: E402

STATE = b"C:\\DOWNLOAD\r\nC:\\VT\r\n"
PICTURES = os.path.join(SRC, "docs", "screens")
DRIVE_TIMEOUT = 280


def payload_checks(build, fat, what):
    f = []
    files = os.path.join(build, "dos", "files")
    names = sorted(os.listdir(files))
    if len(names) != 18:
        f.append("the payload has %d files" % len(names))
    for name in names:
        entry = fat.entry("VT\\" + name)
        if entry is None or fat.read("VT\\" + name) != dosrig.read(os.path.join(files, name)):
            f.append("%s: VT\\%s differs from the payload" % (what, name))
        elif (entry.date, entry.time) != fatdisk.RELEASE_STAMP:
            f.append("%s: VT\\%s dated %04Xh %04Xh, expected 278Fh 4000h"
                     % (what, name, entry.date, entry.time))
    for where in ("DOWNLOAD", "VT"):
        if fat.read(where + "\\VANTREL.INS") != STATE:
            f.append("%s: C:\\%s\\VANTREL.INS is %r" % (what, where, fat.read(where + "\\VANTREL.INS")))
    return f


def exit_code(fat):
    data = fat.read("DOWNLOAD\\EXITCODE.TXT")
    return data.decode("ascii", "replace").strip() if data is not None else None


def on_screen(rows, text):
    return rows is not None and any(text in r for r in rows)


def check_install(build, r):
    if "error" in r:
        return ["install: " + r["error"]]
    f = []
    if r["pages"] != ["welcome", "terms", "location", "directory", "welcome again", "upgrade directory"]:
        f.append("pages reached: %r" % r["pages"])
    if r["pixels"].get("differing") != 0:
        f.append("the welcome page is not drawn as docs/screens/welcome.png: %r" % r["pixels"])
    floppy = fatdisk.find_floppy(SRC)[0]
    notice = os.path.join(os.path.dirname(floppy), "NOTICE.md")
    if os.path.isfile(notice) and r["notice"] != dosrig.read(notice).decode("utf-8", "replace"):
        f.append("the page does not show the floppy's NOTICE.md: %r" % r["notice"][:80])
    fresh = fatdisk.Fat(r["fresh_disk"], fatdisk.PART_START * 512)
    if exit_code(fresh) != "0":
        f.append("fresh install: exit code %r" % exit_code(fresh))
    f += payload_checks(build, fresh, "fresh install")
    if fresh.read("VT\\VTRAN.MRK") != b"VT ran\r\n" or \
            not on_screen(r["fresh_screen"], "Vantrell 1.70 (sample) is running in C:\\VT"):
        f.append("the shell did not run VT in C:\\VT after the install:\n" + "\n".join(r["fresh_screen"]))
    upgraded = fatdisk.Fat(r["upgrade_disk"], fatdisk.PART_START * 512)
    if exit_code(upgraded) != "0":
        f.append("upgrade: exit code %r" % exit_code(upgraded))
    if not on_screen(r["upgrade_screen"], "Upgrade to 1.70 is complete.  Type \"VT\" to run Vantrell."):
        f.append("no closing line of the upgrade:\n" + "\n".join(r["upgrade_screen"]))
    f += payload_checks(build, upgraded, "upgrade")
    if upgraded.read("VT\\VANTREL.AUT") is None:
        f.append("the upgrade exported no configuration (VT EXPORT through COMSPEC)")
    return f + ["install: " + l for l in r["log"]]


def check_cancel(r):
    if "error" in r:
        return ["cancel: " + r["error"]]
    f = []
    disk = fatdisk.Fat(r["disk"], fatdisk.PART_START * 512)
    if not on_screen(r["screen"], "Vantrell installation cancelled."):
        f.append("Esc on the terms page did not cancel:\n" + "\n".join(r["screen"]))
    if exit_code(disk) != "0":
        f.append("cancel: exit code %r" % exit_code(disk))
    if disk.listing("VT") is not None or disk.entry("DOWNLOAD\\VANTREL.INS"):
        f.append("the cancel wrote to the disk: %r" % sorted(disk.listing("")))
    return f + ["cancel: " + l for l in r["log"]]


# SeaVGABIOS sets the underline cursor on scan lines 14-15 of a 16-line
# cell; the pictures' BIOS (DOSBox's) on 13-14. All else is the same.
CURSOR_LINES = {"17,24": [13, 15]}


def check_location(r):
    if "error" in r:
        return ["location: " + r["error"]]
    f = []
    cells = {k: sorted(v) for k, v in r["pixels"].get("cells", {}).items()}
    if cells != CURSOR_LINES:
        f.append("the location typed over is not drawn as docs/screens/location-edit.png but for "
                 "the cursor's scan lines %r: %r" % (CURSOR_LINES, r["pixels"]))
    if not on_screen(r["screen"], "Vantrell installation cancelled."):
        f.append("Esc on the directory page did not cancel:\n" + "\n".join(r["screen"]))
    return f + ["location: " + l for l in r["log"]]


def main():
    require()
    build = dosrig.build_dir()
    dosrig.ensure_built(build)
    out = dosrig.fresh_dir(os.path.join(build, "web-runs"))
    server = Server(build, os.path.join(build, "dos"))
    try:
        if server.url is None:
            sys.exit("make web printed no URL:\n" + "".join(server.output))
        done = subprocess.run(["node", os.path.join(HERE, "drive.mjs"), node_modules(build), server.url, out,
                               PICTURES], capture_output=True, text=True, timeout=DRIVE_TIMEOUT)
        if done.returncode != 0:
            sys.exit("drive.mjs failed:\n" + done.stdout + done.stderr)
    finally:
        server.stop()
    with open(os.path.join(out, "result.json")) as f:
        result = json.load(f)
    failures = (check_install(build, result["install"]) + check_cancel(result["cancel"])
                + check_location(result["location"]))
    for line in failures:
        print("FAIL " + line)
    if failures:
        sys.exit(1)
    i = result["install"]
    print("web page from make web: fresh install on every page (welcome page pixel-equal, %d ms "
          "after load; installed %d ms after load), files, dates, state files, exit codes, VT run; "
          "restart and upgrade; Esc on the terms page cancels; the location typed over drawn as "
          "its picture" % (i["welcome_ms"], i["installed_ms"]))


if __name__ == "__main__":
    main()
