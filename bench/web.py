"""The web page against the QEMU rig: the same boot floppy and C: disk
(tools/web/webpage.py makes both for either), the same installation typed
page by page once each page has settled (tests/runs/web/session.mjs in the
browser, tests/runs/dos/freedos.py under QEMU).

    python3 bench/web.py BUILD_DIR       (BENCH_RUNS runs of each, default 3)

Measured: from the start of the page load (QEMU: of its process) to the
welcome page, and to a finished fresh install (the shell has run VT); the
bytes the page's load transferred from `make web`'s server, and what a
plain static host would send. Medians."""
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.dirname(HERE)
sys.dont_write_bytecode = True
for d in (("tests", "runs", "web"), ("tests", "runs", "dos"), ("tools", "web"), ("tools",)):
    sys.path.insert(0, os.path.join(SRC, *d))
import cli  # noqa: E402
import dosrig  # noqa: E402
import freedos  # noqa: E402
import webpage  # noqa: E402
import weblib  # noqa: E402

RUNS = int(os.environ.get("BENCH_RUNS", "3"))
WELCOME_GOAL_MS = 2000
QEMU_RATIO_GOAL = 2.0
TRANSFER_GOAL = 4 * 1000 * 1000


def browser_runs(build, release):
    server = weblib.Server(build, release)
    try:
        if server.url is None:
            sys.exit("make web printed no URL:\n" + "".join(server.output))
        done = subprocess.run(["node", os.path.join(HERE, "web.mjs"), weblib.node_modules(build),
                               server.url, str(RUNS)], capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit("bench/web.mjs failed:\n" + done.stdout + done.stderr)
    finally:
        server.stop()
    site = os.path.join(build, "web", "site")
    with open(os.path.join(site, "site.json")) as f:
        plain = sum(a["bytes"] for a in json.load(f)["assets"])
    plain += sum(os.path.getsize(os.path.join(site, n)) for n in webpage.PAGE_FILES + ("site.json",))
    return [json.loads(l) for l in done.stdout.splitlines() if l.startswith("{")], plain


def qemu_run(build, release, floppy, n):
    work = dosrig.fresh_dir(os.path.join(build, "bench-web", "qemu%d" % n))
    disk = webpage.hard_disk(webpage.release_files(release), work)
    flush = os.path.join(work, "FLUSH.COM")
    with open(flush, "wb") as f:
        f.write(webpage.FLUSH_COM)
    # The page's AUTOEXEC.BAT; the VM writes its own "@echo off" first.
    vm = freedos.VM(work, floppy, [disk], webpage.AUTOEXEC[1:], {"flush": flush}, end=False)
    started = time.time()
    try:
        vm.start()
        steps = freedos.install_steps("C:\\VT")
        times = {}
        for name, ready, act in steps:
            vm.wait_page(ready, "the %s page" % name)
            if name == "welcome":
                times["welcome_ms"] = (time.time() - started - freedos.SETTLE) * 1000
            act(vm)
        vm.wait_page(lambda s: any(s.has(r, "is running in") for r in range(25)), "VT run")
        times["installed_ms"] = (time.time() - started - freedos.SETTLE) * 1000
        return times
    finally:
        vm.stop()


def main():
    p = cli.parser(__doc__, "web.py")
    p.add_argument("build", metavar="BUILD_DIR")
    p.parse_args()
    weblib.require()
    floppy = freedos.require()
    build = dosrig.build_dir()
    release = dosrig.ensure_built(build)
    web, plain = browser_runs(build, release)
    qemu = [qemu_run(build, release, floppy, n) for n in range(RUNS)]

    def median(runs, key):
        return statistics.median(r[key] for r in runs)
    welcome, qwelcome = median(web, "welcome_ms"), median(qemu, "welcome_ms")
    installed, qinstalled = median(web, "installed_ms"), median(qemu, "installed_ms")
    sent = median(web, "transferred")
    print("| measure (medians of %d runs) | web page (v86, headless Chromium) | QEMU rig | ratio | goal |"
          % RUNS)
    print("|---|---:|---:|---:|---|")
    print("| load (QEMU: start) to the welcome page | %.0f ms | %.0f ms | %.2f | ≤ %d ms, ≤ %.0f× |"
          % (welcome, qwelcome, welcome / qwelcome, WELCOME_GOAL_MS, QEMU_RATIO_GOAL))
    print("| load to a finished fresh install (VT run) | %.0f ms | %.0f ms | %.2f | – |"
          % (installed, qinstalled, installed / qinstalled))
    print("| bytes transferred (`make web`'s server, gzip) | %s B | – | – | ≤ %s B |"
          % (format(int(sent), ","), format(TRANSFER_GOAL, ",")))
    print("| bytes a plain static host sends | %s B | – | – | – |" % format(plain, ","))
    print("\nweb welcome ms %s, installed ms %s; QEMU welcome ms %s, installed ms %s"
          % ([round(r["welcome_ms"]) for r in web], [round(r["installed_ms"]) for r in web],
             [round(r["welcome_ms"]) for r in qemu], [round(r["installed_ms"]) for r in qemu]))
    met = welcome <= WELCOME_GOAL_MS and welcome <= QEMU_RATIO_GOAL * qwelcome and sent <= TRANSFER_GOAL
    print("goals met" if met else "GOALS MISSED")


if __name__ == "__main__":
    main()
