#!/usr/bin/env python3
"""Reads the VGA BIOS's 8x16 font under DOSBox: assembles tools/vgafont.S
into VGAFONT.COM (g++ -m16 and ld, as the DOS build does), runs it headless
(SDL's dummy drivers) and writes what it wrote: 4,096 bytes of glyphs in code
page 437 order, then the cursor's first and last scan line.

    vgafont.py OUT.bin
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cli  # noqa: E402
FONT_SIZE = 4096 + 2


def missing():
    """What this machine lacks to read the font, or None."""
    tools = [t for t in ("dosbox", "g++", "ld") if shutil.which(t) is None]
    if tools:
        return "missing " + ", ".join(tools)
    probe = subprocess.run(["g++", "-m16", "-x", "c++", "-c", "-o", os.devnull, "-"],
                           input=b"int x;", capture_output=True)
    return "g++ cannot build -m16 code (gcc-multilib)" if probe.returncode else None


def assemble(work):
    obj, com = os.path.join(work, "vgafont.o"), os.path.join(work, "drive", "VGAFONT.COM")
    subprocess.run(["g++", "-m16", "-c", os.path.join(HERE, "vgafont.S"), "-o", obj], check=True)
    subprocess.run(["ld", "-m", "elf_i386", "-Ttext=0x100", "-e", "_start", "--oformat", "binary",
                    "-o", com, obj], check=True)


def run_dosbox(work):
    drive = os.path.join(work, "drive")
    conf = os.path.join(work, "dosbox.conf")
    with open(conf, "w") as f:
        f.write("\n".join(["[sdl]", "output=surface", "[dosbox]", "machine=svga_s3", "memsize=4",
                           "[cpu]", "core=normal", "cycles=max", "[mixer]", "nosound=true",
                           "[speaker]", "pcspeaker=false", "[midi]", "mpu401=none", "[autoexec]",
                           "mount d " + drive, "d:", "VGAFONT.COM", "exit"]) + "\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    env.pop("DISPLAY", None)
    with open(os.path.join(work, "dosbox.log"), "w") as log:
        subprocess.run(["dosbox", "-conf", conf, "-noconsole"], env=env, stdout=log,
                       stderr=subprocess.STDOUT, timeout=60, cwd=work)
    path = os.path.join(drive, "FONT.BIN")
    data = b""
    if os.path.exists(path):
        with open(path, "rb") as f:
            data = f.read()
    if len(data) != FONT_SIZE:
        raise SystemExit("vgafont.py: DOSBox wrote %d bytes, not %d; see %s"
                         % (len(data), FONT_SIZE, os.path.join(work, "dosbox.log")))
    return data


def main(argv):
    p = cli.parser(__doc__, "vgafont.py")
    p.add_argument("out", metavar="OUT.bin")
    out = os.path.abspath(p.parse_args(argv[1:]).out)
    reason = missing()
    if reason:
        raise SystemExit("vgafont.py: " + reason + " (DOSBox reads the font)")
    work = tempfile.mkdtemp(prefix="vgafont-", dir=os.path.dirname(out))
    if " " in work:
        shutil.rmtree(work)
        raise SystemExit("vgafont.py: DOSBox cannot mount %s (a blank in the path)" % work)
    try:
        os.makedirs(os.path.join(work, "drive"))
        assemble(work)
        data = run_dosbox(work)
    except BaseException:
        print("vgafont.py: the work folder is kept: " + work, file=sys.stderr)
        raise
    with open(out + ".part", "wb") as f:
        f.write(data)
    os.replace(out + ".part", out)
    shutil.rmtree(work)


if __name__ == "__main__":
    main(sys.argv)
