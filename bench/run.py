"""Benchmarks of the installer on the sample release, side by side with the
tools a user would compare it with; prints one Markdown table.

    python3 bench/run.py BUILD_DIR     (bench/run.sh builds what it needs first)
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import ptyrun

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import cli  # noqa: E402

_cli = cli.parser(__doc__, "run.py")
_cli.add_argument("build", metavar="BUILD_DIR", nargs="?", default="build")
BUILD = os.path.abspath(_cli.parse_args().build)
SAMPLE = os.path.join(BUILD, "sample")
RELEASE = os.path.join(SAMPLE, "VE170DO.EXE")
ARCHIVE = os.path.join(SAMPLE, "VE170DO.ZIP")
FILES = os.path.join(SAMPLE, "files")
IMAGE = os.path.join(BUILD, "vtimage")
VTCMD = os.path.join(BUILD, "tools", "vtcmd")
INTEGRITY = os.path.join(BUILD, "bench", "vt_integrity_bench")
PEAK_RSS = os.path.join(BUILD, "bench", "vt_peak_rss")
IMAGE_LIMIT = 46000
F10 = "\x1b[21~"
# Welcome (any key), AGREE + Enter, F10 for the integrity test, the directory, F10.
FRESH_KEYS = "x" + "AGREE\r" + F10 + "C:\\VT" + F10
# The same with Esc on the test's prompt: no integrity test.
SKIP_TEST_KEYS = "x" + "AGREE\r" + "\x1b" + "C:\\VT" + F10
RUNS = int(os.environ.get("BENCH_RUNS", "30"))


def sh_quote(s):
    return "'" + s.replace("'", "'\\''") + "'"


class Drive:
    """C: with the release in C:\\DOWNLOAD; every install goes to C:\\VT."""

    def __init__(self, work, release=RELEASE):
        self.c = os.path.join(work, "C")
        self.download = os.path.join(self.c, "DOWNLOAD")
        os.makedirs(self.download)
        shutil.copy(release, os.path.join(self.download, "VE170DO.EXE"))
        shutil.copy(ARCHIVE, self.download)
        shutil.copy(VTCMD, os.path.join(self.c, "COMMAND.COM"))
        self.program = os.path.join(self.download, "VE170DO.EXE")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm", "LANG": "C.UTF-8",
                    "VANTRELL_DRIVES": "C=" + self.c, "COMSPEC": "C:\\COMMAND.COM",
                    "VANTRELL_FREE": "2000000000"}

    def reset(self):
        """Back to a machine on which the product was never installed."""
        shutil.rmtree(os.path.join(self.c, "VT"), ignore_errors=True)
        state = os.path.join(self.download, "VANTREL.INS")
        if os.path.exists(state):
            os.remove(state)

    def reset_command(self):
        return "rm -rf %s %s" % (sh_quote(os.path.join(self.c, "VT")),
                                 sh_quote(os.path.join(self.download, "VANTREL.INS")))

    def install_command(self, keys_file):
        """Run with env=self.env, as are the commands it is compared with: an
        `env -i` in the command would count env's own start-up as the installer's."""
        return "cd %s && ./VE170DO.EXE < %s > /dev/null 2>&1" % (sh_quote(self.download), sh_quote(keys_file))

    def installed(self):
        folder = os.path.join(self.c, "VT")
        return sorted(n for n in os.listdir(folder) if n != "VANTREL.INS") if os.path.isdir(folder) else []


def time_pair(commands, prepare, env):
    """Median wall time in seconds of each command, measured in one run."""
    if shutil.which("hyperfine"):
        with tempfile.NamedTemporaryFile(suffix=".json") as out:
            r = subprocess.run(["hyperfine", "--style", "none", "--warmup", "3", "--runs", str(RUNS),
                                "--prepare", prepare, "--export-json", out.name] + commands,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)
            if r.returncode != 0:   # its outlier warnings are noise; its errors are not
                sys.exit("bench: hyperfine failed:\n" + r.stderr)
            results = json.load(open(out.name))["results"]
        return [r["median"] for r in results], "hyperfine, median of %d" % RUNS
    times = [[] for _ in commands]
    for _ in range(RUNS):
        for i, cmd in enumerate(commands):   # interleaved, so drift hits both alike
            subprocess.run(prepare, shell=True, check=True)
            t = time.perf_counter()
            subprocess.run(cmd, shell=True, check=True, env=env)
            times[i].append(time.perf_counter() - t)
    return [statistics.median(t) for t in times], "median of %d" % RUNS


def row(what, ours, reference, goal, note=""):
    return {"what": what, "ours": ours, "reference": reference, "goal": goal, "note": note}


def ms(seconds):
    return "%.1f ms" % (seconds * 1e3)


def bench_install(work, drive):
    names = sorted(os.listdir(FILES))
    stored = os.path.join(work, "stored.zip")
    subprocess.run(["zip", "-0", "-q", "-X", "-j", stored] + [os.path.join(FILES, n) for n in names], check=True)
    unzipped = os.path.join(work, "unzipped")
    rows = []
    for label, keys in (("fresh install (with integrity test)", FRESH_KEYS),
                        ("fresh install, integrity test skipped", SKIP_TEST_KEYS)):
        keys_file = os.path.join(work, "keys-%d" % len(rows))
        with open(keys_file, "w", encoding="latin-1") as f:
            f.write(keys)
        drive.reset()
        subprocess.run(drive.install_command(keys_file), shell=True, check=True, env=drive.env)
        if drive.installed() != names:
            raise RuntimeError("the scripted install did not write the eighteen files")
        prepare = "%s && rm -rf %s && mkdir %s" % (drive.reset_command(), sh_quote(unzipped), sh_quote(unzipped))
        (ours, ref), how = time_pair([drive.install_command(keys_file),
                                      "unzip -o -qq %s -d %s" % (sh_quote(stored), sh_quote(unzipped))], prepare, drive.env)
        rows.append(row(label + " vs `unzip -o` of a stored ZIP", ms(ours), ms(ref), ("ratio", ours / ref, 1.0), how))
    return rows


def syscalls(command, env=None):
    """System calls of a shell command and its children (strace -c -f)."""
    with tempfile.NamedTemporaryFile(suffix=".txt") as out:
        subprocess.run(["strace", "-c", "-f", "-o", out.name, "sh", "-c", command], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        total = [l for l in open(out.name) if l.rstrip().endswith("total")][-1].split()
    return int(total[3])


def bench_copy(work):
    """A fresh install, integrity test skipped, against cp -r of the same 18
    files: wall time and system calls, for the sample and two large releases."""
    rows = []
    sh_count = syscalls("true")   # the shell that strace starts around each command
    for label, total, goal in (("sample release", None, 1.2), ("18 random files, 32 MB", 32 << 20, 1.5),
                               ("18 random files, 256 MB", 256 << 20, 1.5)):
        place = os.path.join(work, "copy-%d" % len(rows))
        os.makedirs(place)
        files = FILES
        release = RELEASE
        if total:
            files = os.path.join(place, "files")
            os.makedirs(files)
            for i in range(18):
                with open(os.path.join(files, "F%02d.BIN" % i), "wb") as f:
                    f.write(os.urandom(total // 18))
            release = os.path.join(place, "release.exe")
            subprocess.run([os.path.join(BUILD, "tools", "vtpack"), "pack", IMAGE, release] +
                           [os.path.join(files, n) for n in sorted(os.listdir(files))],
                           check=True, capture_output=True)
            os.chmod(release, 0o755)
        drive = Drive(place, release)
        keys_file = os.path.join(place, "keys")
        with open(keys_file, "w", encoding="latin-1") as f:
            f.write(SKIP_TEST_KEYS)
        copy = os.path.join(place, "copy")
        prepare = "%s && rm -rf %s" % (drive.reset_command(), sh_quote(copy))
        install, cp = drive.install_command(keys_file), "cp -r %s %s" % (sh_quote(files), sh_quote(copy))
        (ours, ref), how = time_pair([install, cp], prepare, drive.env)
        rows.append(row("%s: fresh install (test skipped) vs `cp -r`, wall" % label, ms(ours), ms(ref),
                        ("ratio", ours / ref, goal), how))
        subprocess.run(prepare, shell=True, check=True)
        calls = syscalls(install, drive.env) - sh_count
        ref_calls = syscalls(cp, drive.env) - sh_count
        # cp -r copies each file inside the kernel (copy_file_range), which an
        # unscrambling copy cannot: past the sample only the wall has a goal.
        rows.append(row("%s: the same, system calls (strace -c -f)" % label, "%d" % calls, "%d" % ref_calls,
                        ("ratio", calls / ref_calls, 1.5) if not total else ("ratio only", calls / ref_calls, None),
                        "without the shell's own"))
        shutil.rmtree(place, ignore_errors=True)
    return rows


def bench_integrity():
    if subprocess.run([INTEGRITY, ARCHIVE]).returncode != 0:
        raise RuntimeError("the sample archive does not pass the installer's integrity test")
    if subprocess.run(["unzip", "-tqq", ARCHIVE]).returncode != 0:
        raise RuntimeError("unzip -t rejects the sample archive")
    (ours, ref), how = time_pair([INTEGRITY + " " + sh_quote(ARCHIVE), "unzip -tqq " + sh_quote(ARCHIVE)], "true", None)
    lanes = subprocess.run([INTEGRITY, ARCHIVE, "lanes"], check=True, capture_output=True, text=True).stdout.split()
    note = ("%s; the four lanes over the archive in memory: %.1f ms one after another, "
            "%.1f ms as the installer runs them (two side by side in each of two passes)" % (how, float(lanes[0]), float(lanes[1])))
    return [row("integrity test (ArchivePasses) vs `unzip -t`", ms(ours), ms(ref), ("ratio", ours / ref, 1.0), note)]


def bench_terminal(drive):
    rows = []
    for label, extra in (("", {}), (", monochrome (`NO_COLOR`)", {"NO_COLOR": "1"})):
        drive.reset()
        steps = [("Press any key", "x"), ("AGREEMENT:", "AGREE\r"), ("INTEGRITY TEST: F10", F10),
                 ("INSTALLATION: F10", "C:\\VT"), ("C:\\VT", F10)]
        total, term, shots, status = ptyrun.run(drive.program, drive.download, dict(drive.env, **extra), steps)
        if status != 0 or drive.installed() != sorted(os.listdir(FILES)):
            raise RuntimeError("the pty run did not install (exit %s)" % status)
        pages = ptyrun.pages(shots)
        ref = sum(ptyrun.full_repaint(p) for p in pages)
        gauges = sum(1 for p in pages if ptyrun.has_gauge(p))
        ref += gauges * ptyrun.gauge_cost()
        note = ("reference: %d pages, each painted once in full from a cleared terminal (every cell, "
                "a cursor move per row, a rendition per change of attribute), plus %d gauge(s) of 57 "
                "cells painted once more" % (len(pages), gauges))
        rows.append(row("bytes to the terminal, scripted fresh install on a pty" + label, "%d B" % total,
                        "%d B" % ref, ("ratio", total / ref, 0.8), note))
    return rows


# Where glibc allocates on the installer's behalf, by the allocating function.
ALLOCATORS = (("__alloc_dir", "opendir (name look-ups and searches)"),
              ("tzset_internal", "glibc's time-zone code behind mktime/localtime_r"))


def heap_breakdown(xtree):
    """Allocation counts per known allocator from valgrind's xtree file."""
    if not shutil.which("callgrind_annotate"):
        return ""
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", xtree], capture_output=True,
                          text=True).stdout
    parts = []
    for fn, label in ALLOCATORS:
        m = re.search(r"^\s*\S+\s+\S+\s+[\d,]+ \([^)]*\)\s+([\d,]+) \(.*:%s\s*$" % re.escape(fn), text, re.M)
        if m:
            parts.append("%s from %s" % (m.group(1), label))
    return "; ".join(parts)


def bench_memory(work, drive):
    keys_file = os.path.join(work, "keys-memory")
    with open(keys_file, "w", encoding="latin-1") as f:
        f.write(FRESH_KEYS)
    rows = []
    if shutil.which("valgrind"):
        drive.reset()
        log, xtree = os.path.join(work, "valgrind.log"), os.path.join(work, "heap.kcg")
        with open(keys_file, "rb") as keys:
            subprocess.run(["valgrind", "--trace-children=no", "--log-file=" + log,
                            "--xtree-memory=full", "--xtree-memory-file=" + xtree, drive.program],
                           cwd=drive.download, env=drive.env, stdin=keys, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        text = open(log).read()
        m = re.search(r"total heap usage: ([\d,]+) allocs, ([\d,]+) frees, ([\d,]+) bytes allocated", text)
        allocs = int(m.group(1).replace(",", "")) if m else -1
        detail = "%s allocs, %s bytes" % (m.group(1), m.group(3)) if m else "no summary in the valgrind log"
        breakdown = heap_breakdown(xtree) if m and allocs else ""
        if breakdown:
            detail += ": " + breakdown
        rows.append(row("heap allocations, whole fresh install (valgrind)", str(allocs), "0",
                        ("at most", allocs, 0), detail))
    else:
        rows.append(row("heap allocations (valgrind)", "n/a", "0", None, "valgrind is not installed"))
    drive.reset()
    out = subprocess.run([PEAK_RSS, keys_file, drive.program], cwd=drive.download, env=drive.env,
                         check=True, capture_output=True, text=True).stdout.split()
    kib, status = int(out[0]), int(out[1])
    if status != 0:
        raise RuntimeError("the install for the memory figure ended with %d" % status)
    rows.append(row("peak resident memory, whole fresh install", "%d KiB" % kib, "2048 KiB",
                    ("at most", kib, 2048), "ru_maxrss of the installer process (bench/peak_rss.c)"))
    return rows


def bench_image():
    size = os.path.getsize(IMAGE)
    return [row("installer image size", "%d B" % size, "%d B" % IMAGE_LIMIT, ("below", size, IMAGE_LIMIT),
                "%d bytes to spare" % (IMAGE_LIMIT - size))]


def verdict(goal):
    if goal is None:
        return "-", "-"
    kind, value, limit = goal
    if kind == "ratio only":
        return "%.2f" % value, "-"
    if kind == "ratio":
        return "%.2f" % value, ("yes" if value <= limit else "NO") + " (<= %.1f)" % limit
    if kind == "at most":
        return "-", ("yes" if value <= limit else "NO") + " (<= %d)" % limit
    return "-", ("yes" if value < limit else "NO") + " (< %d)" % limit


def main():
    if not shutil.which("strace"):
        sys.exit("bench: strace is missing (apt-get install strace)")
    for path in (RELEASE, ARCHIVE, IMAGE, VTCMD, INTEGRITY, PEAK_RSS):
        if not os.path.exists(path):
            sys.exit("bench: %s is missing; build first (bench/run.sh does)" % path)
    work = tempfile.mkdtemp(prefix="bench-", dir=BUILD)
    try:
        drive = Drive(work)
        rows = bench_install(work, drive) + bench_copy(work) + bench_integrity() + bench_terminal(drive)
        rows += bench_memory(work, drive) + bench_image()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("| measure | installer | reference | ratio | goal met | how |")
    print("|---|---:|---:|---:|---|---|")
    for r in rows:
        ratio, met = verdict(r["goal"])
        print("| %s | %s | %s | %s | %s | %s |" % (r["what"], r["ours"], r["reference"], ratio, met, r["note"]))


main()
