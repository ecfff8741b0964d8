#!/usr/bin/env python3
"""Builds the web page that runs the DOS release on FreeDOS in the browser:
v86 (from npm) with Debian's SeaBIOS, a copy of a FreeDOS boot floppy whose
AUTOEXEC.BAT starts the installer, and a FAT hard disk C: with the release
in C:\\DOWNLOAD. The page (web/) draws the text screen itself.

    webpage.py --release DIR --modules NODE_MODULES --out SITE [--floppy IMG]

The floppy is VANTRELL_FREEDOS_FLOPPY, or shared/freedos/freedos144.img in
a folder above the checkout, as for the FreeDOS tests; --floppy names
another. FreeDOS is not ours: the page shows where the floppy came from and
the NOTICE.md found beside it."""
import gzip
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SRC = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True   # keep the source tree clean
sys.path.insert(0, os.path.join(SRC, "tools", "dos"))
sys.path.insert(0, os.path.join(SRC, "tools"))
import cli  # noqa: E402
import fatdisk  # noqa: E402

RELEASE_FILES = ("VE170DO.EXE", "VE170DO.ZIP")
DISK_MBYTES = 16         # FAT16; the page inflates every byte of it, so no more than needed
SEABIOS = "/usr/share/seabios"
BIOS_FILES = {"bios.bin": "bios.bin", "vgabios.bin": "vgabios-stdvga.bin"}
V86_FILES = ("libv86.js", "v86.wasm")
PAGE_FILES = ("index.html", "page.js", "screen.js", "page.css")
# The exit code file the batch writes on C:, beside the release.
EXIT_CODE_FILE = "C:\\DOWNLOAD\\EXITCODE.TXT"
# FLUSH.COM: int 21h function 0Dh (write DOS's buffers to the disk), then
# function 4Ch: what the page's C: image holds is then what DOS wrote.
FLUSH_COM = bytes([0xB4, 0x0D, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21])
AUTOEXEC = ["@echo off", "C:", "cd \\DOWNLOAD", "VE170DO.EXE",
            "echo %%ERRORLEVEL%%>%s" % EXIT_CODE_FILE, "A:\\FLUSH.COM"]


def fail(message):
    sys.exit("webpage.py: " + message)


def release_files(folder):
    """The release's two files by their DOS names, whatever their case on the host."""
    if not os.path.isdir(folder):
        fail("%s is not a folder (RELEASE names the folder of VE170DO.EXE and VE170DO.ZIP)" % folder)
    names = {n.upper(): os.path.join(folder, n) for n in os.listdir(folder)}
    missing = [n for n in RELEASE_FILES if n not in names or not os.path.isfile(names[n])]
    if missing:
        fail("%s holds no %s" % (folder, " and no ".join(missing)))
    return [(n, names[n]) for n in RELEASE_FILES]


def mtools_env():
    return dict(os.environ, MTOOLS_SKIP_CHECK="1", TZ="UTC")


def boot_floppy(floppy, work):
    """A copy of the floppy with the page's AUTOEXEC.BAT and FLUSH.COM."""
    boot = os.path.join(work, "boot.img")
    shutil.copyfile(floppy, boot)
    os.chmod(boot, 0o644)
    for name, data in (("AUTOEXEC.BAT", "".join(l + "\r\n" for l in AUTOEXEC).encode("ascii")),
                       ("FLUSH.COM", FLUSH_COM)):
        local = os.path.join(work, name)
        with open(local, "wb") as f:
            f.write(data)
        subprocess.run(["mcopy", "-o", "-i", boot, local, "::" + name], check=True,
                       capture_output=True, env=mtools_env())
    return boot


def hard_disk(files, work):
    disk = fatdisk.Disk(os.path.join(work, "c.img"), DISK_MBYTES, whole_cylinders=True)
    for name, path in files:
        with open(path, "rb") as f:
            data = f.read()
        disk.put("DOWNLOAD\\" + name, data, stamp=tuple(time.gmtime(os.path.getmtime(path)))[:6])
    return disk


SECTOR = 512


def sector_runs(src, dst):
    """A disk image as its runs of sectors that are not all zeros, gzipped:
    for each run its first sector and its count (32-bit little-endian),
    then its bytes. The page lays them into a zeroed buffer of the image's
    size, so that it never inflates the empty rest of a disk."""
    with open(src, "rb") as f:
        data = f.read()
    if len(data) % SECTOR:
        fail("%s is no whole number of sectors" % src)
    zero = bytes(SECTOR)
    out = []
    first = None
    for n in range(len(data) // SECTOR + 1):
        empty = n * SECTOR >= len(data) or data[n * SECTOR:(n + 1) * SECTOR] == zero
        if first is None and not empty:
            first = n
        elif first is not None and empty:
            out.append(struct.pack("<II", first, n - first) + data[first * SECTOR:n * SECTOR])
            first = None
    with open(dst, "wb") as f:
        f.write(gzip.compress(b"".join(out), 9, mtime=0))
    return len(data), os.path.getsize(dst)


def gzipped(src, dst):
    with open(src, "rb") as f:
        data = f.read()
    with open(dst, "wb") as f:
        f.write(gzip.compress(data, 9, mtime=0))
    return len(data), os.path.getsize(dst)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def build(args):
    out = args.out
    if os.path.lexists(out):
        # Only a page this script built is replaced.
        if not os.path.isdir(out) or os.path.islink(out) or \
                (os.listdir(out) and not os.path.isfile(os.path.join(out, "site.json"))):
            fail("%s is there and is no web page folder; not replacing it" % out)
    files = release_files(args.release)
    floppy = args.floppy
    if not floppy:
        floppy, reason = fatdisk.find_floppy(SRC)
        if floppy is None:
            fail(reason)
    elif not os.path.isfile(floppy):
        fail("the floppy %s is not a file" % floppy)
    for tool in ("mcopy", "mmd", "mkfs.fat"):
        if shutil.which(tool) is None:
            fail("%s is missing (apt-get install mtools dosfstools)" % tool)
    v86 = os.path.join(args.modules, "v86", "build")
    sources = [(n, os.path.join(v86, n)) for n in V86_FILES]
    sources += [(n, os.path.join(SEABIOS, b)) for n, b in BIOS_FILES.items()]
    sources += [(n, os.path.join(SRC, "web", n)) for n in PAGE_FILES]
    missing = [p for _, p in sources if not os.path.isfile(p)]
    if missing:
        fail("missing %s (seabios from Debian; v86 from npm ci)" % ", ".join(missing))

    if os.path.lexists(out):
        shutil.rmtree(out)
    os.makedirs(out)
    assets = []
    for name, path in sources:
        dst = os.path.join(out, name)
        shutil.copyfile(path, dst)
        if name in PAGE_FILES:
            continue
        # The server sends FILE.gz in its place to a browser that takes gzip;
        # a plain static host sends FILE: the page reads the same bytes.
        size, packed = gzipped(dst, dst + ".gz")
        # libv86.js comes by its script element, before the page's script runs.
        assets.append({"name": name, "bytes": size, "gzip": packed, "fetch": not name.endswith(".js")})
    with tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(out))) as work:
        for name, path in (("freedos", boot_floppy(floppy, work)), ("c", hard_disk(files, work).path)):
            size, packed = sector_runs(path, os.path.join(out, name + ".runs.gz"))
            # The page inflates these itself: any static host serves them.
            assets.append({"name": name + ".runs.gz", "bytes": packed, "image": size})
    notice_path = os.path.join(os.path.dirname(os.path.abspath(floppy)), "NOTICE.md")
    notice = None
    if os.path.isfile(notice_path):
        with open(notice_path, encoding="utf-8", errors="replace") as f:
            notice = f.read()
    site = {
        "assets": assets,
        "release": [{"name": n, "bytes": os.path.getsize(p)} for n, p in files],
        "release_folder": os.path.abspath(args.release),
        "floppy": {"path": os.path.abspath(floppy), "sha256": sha256(floppy), "notice": notice},
        "exit_code_file": EXIT_CODE_FILE,
    }
    with open(os.path.join(out, "site.json"), "w") as f:
        json.dump(site, f, indent=1)
    return site


def main():
    p = cli.parser(__doc__, "webpage.py")
    p.add_argument("--release", required=True)
    p.add_argument("--modules", required=True, help="node_modules holding v86")
    p.add_argument("--out", required=True)
    p.add_argument("--floppy")
    args = p.parse_args()
    site = build(args)
    total = sum(a.get("gzip", a["bytes"]) for a in site["assets"])
    print("web page in %s (%.1f MB to send)" % (args.out, total / 1e6))


if __name__ == "__main__":
    main()
