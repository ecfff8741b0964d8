"""The DOS build's entry, up to the message of its processor check, holds
only 8086 instructions (disassembled from VE170DO.EXE with ndisasm at the
entry point its MZ header gives): no operand or address size prefix, no FS
or GS, no two-byte opcode, no mnemonic the 8086 lacks. Every path through it
either reaches the 80386 code or ends the program. (That the message is
printed is among the FreeDOS refusals.)"""
import os
import re
import shutil
import struct
import subprocess
import sys

sys.dont_write_bytecode = True   # keep the source tree clean
import dosrig  # noqa: E402

I8086 = set("""aaa aad aam aas adc add and call cbw clc cld cli cmc cmp cmpsb cmpsw cwd daa das
dec div hlt idiv imul in inc int int3 into iret ja jae jb jbe jc jcxz je jg jge jl jle jmp jna
jnae jnb jnbe jnc jne jng jnge jnl jnle jno jnp jns jnz jo jp jpe jpo js jz lahf lds lea les
lock lodsb lodsw loop loope loopne loopnz loopz mov movsb movsw mul neg nop not or out pop
popf push pushf rcl rcr rep repe repne ret retf rol ror sahf sal sar sbb scasb scasw shl shr
stc std sti stosb stosw sub test wait xchg xlatb xor""".split())
# What ends a path: the exit call, or the jump into the 80386 code.
EXIT = ("mov ax,0x4cc8", "int 0x21")


def symbols(elf):
    out = subprocess.run(["nm", elf], check=True, capture_output=True, text=True).stdout
    return {p[2]: int(p[0], 16) for p in (l.split() for l in out.splitlines()) if len(p) == 3}


def main():
    if shutil.which("ndisasm") is None:
        dosrig.skip("missing ndisasm (nasm; see tools/dos/ci-packages.txt)")
    dosrig.require()
    build = dosrig.build_dir()
    out = dosrig.ensure_built(build)
    exe = dosrig.read(os.path.join(out, "VE170DO.EXE"))
    header = struct.unpack_from("<H", exe, 8)[0] * 16
    ip, cs = struct.unpack_from("<HH", exe, 0x14)
    sym = symbols(os.path.join(out, "image.elf"))
    start, message, cpu386 = header + cs * 16 + ip, sym["OldCpuLine"], sym["Cpu386"]
    failures = []
    if cs * 16 + ip != sym["_start"]:
        failures.append("the entry point %04X:%04X is not _start" % (cs, ip))
    code = exe[start:start + message]
    listing = subprocess.run(["ndisasm", "-b", "16", "-"], input=code, check=True,
                             capture_output=True).stdout.decode().splitlines()
    jumps = []
    for line in listing:
        offset, raw, text = line[:8], line[10:26].strip(), line[28:].strip()
        mnemonic = text.split()[0] if text else ""
        if raw[:2].lower() in ("66", "67", "64", "65", "0f") or mnemonic not in I8086 \
                or re.search(r"\b(e[abcd]x|e[sd]i|e[sb]p|[fg]s)\b", text):
            failures.append("not an 8086 instruction at %s: %s %s" % (offset, raw, text))
        if mnemonic.startswith("j"):
            jumps.append(int(text.split()[-1], 16))
    if not all(j <= message or j == cpu386 for j in jumps):
        failures.append("a jump leaves the checked code elsewhere than to the 80386 code: %s"
                        % [hex(j) for j in jumps])
    if not any(EXIT[0] in l for l in listing) or not listing[-1].endswith(EXIT[1]):
        failures.append("the message path does not end the program:\n" + "\n".join(listing))
    dosrig.finish(failures, "the entry's processor check: %d 8086 instructions, then the "
                  "80386 code or exit" % len(listing))


if __name__ == "__main__":
    main()
