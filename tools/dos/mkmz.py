#!/usr/bin/env python3
"""Wrap the flat code+data file of link.ld in an MZ header.

usage: mkmz.py ELF FLAT OUT [--limit N]

The symbols come from the linked ELF (nm). No relocations: the start-up code
finds its data group from CS. The file is padded to whole 512-byte pages
(DOSBox loads whole pages), minalloc reserves BSS, stack and (for the
installer) the release head's far segment, and maxalloc = minalloc leaves the rest of memory to
child programs. Prints the memory the program claims, PSP included.
"""
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import cli  # noqa: E402

HEAD_BYTES = 46382
HEADER = 32


def symbols(elf):
    out = subprocess.run(["nm", elf], check=True, capture_output=True, text=True).stdout
    table = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3:
            table[parts[2]] = int(parts[0], 16)
    return table


def main(argv):
    p = cli.parser(__doc__, "mkmz.py")
    p.add_argument("elf", metavar="ELF")
    p.add_argument("flat", metavar="FLAT")
    p.add_argument("out", metavar="OUT")
    p.add_argument("--limit", metavar="N", type=int)
    args = p.parse_args(argv[1:])
    elf, flat, out, limit = args.elf, args.flat, args.out, args.limit
    sym = symbols(elf)
    body = open(flat, "rb").read()
    code_paras = sym["_code_paras"]
    group_paras = sym["_group_paras"]
    expected = code_paras * 16 + sym["_data_size"]
    if len(body) > expected:
        sys.exit("mkmz: %s holds %d bytes, more than code and data (%d)" % (flat, len(body), expected))
    body += bytes(expected - len(body))
    size = HEADER + len(body)
    size += -size % 512
    load_paras = (size - HEADER) // 16
    need_paras = code_paras + group_paras
    if any("DosReadHead" in name for name in sym):   # only the installer reads a head
        need_paras += (HEAD_BYTES + 15) // 16
    extra = max(0, need_paras - load_paras)
    if extra > 0xFFFF:
        sys.exit("mkmz: %d paragraphs beyond the image cannot be reserved" % extra)
    header = struct.pack(
        "<2sHHHHHHHHHHHHH",
        b"MZ",
        0,                  # bytes in the last page: whole pages
        size // 512,        # pages
        0,                  # relocations
        HEADER // 16,       # header paragraphs
        extra,              # minalloc
        extra,              # maxalloc = minalloc: the rest stays free for children
        code_paras,         # SS, relative to the load segment
        sym["_stack_top"],  # SP
        0,                  # checksum
        sym["_start"],      # IP
        0,                  # CS
        0x1C,               # relocation table offset
        0,                  # overlay
    )
    header += bytes(HEADER - len(header))
    image = header + body + bytes(size - HEADER - len(body))
    if limit is not None and len(image) >= limit:
        sys.exit("mkmz: the image is %d bytes; it must stay below %d" % (len(image), limit))
    with open(out, "wb") as f:
        f.write(image)
    claimed = 256 + 16 * (load_paras + extra)
    print("%s: %d bytes on disk (code %d, data %d), %d bytes of memory claimed"
          % (out, len(image), code_paras * 16, sym["_data_size"], claimed))


if __name__ == "__main__":
    main(sys.argv)
