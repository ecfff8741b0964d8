"""What the web page's test and benchmark share: the checks that the
machine can run a browser on the page, and `make web` started as a user
starts it, in its own process group, on a free port."""
import os
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(SRC, "tools", "dos"))
import fatdisk  # noqa: E402

SKIP = 77
SERVE_TIMEOUT = 240      # make web: npm ci on a fresh build folder, the disks, the server
BROWSER = os.path.join(SRC, "tools", "web", "browser.mjs")


def skip(reason):
    print("skipped: " + reason)
    sys.exit(SKIP)


def require():
    """Skips when the browser, Node or the FreeDOS floppy is missing."""
    if shutil.which("node") is None:
        skip("no Node.js (tools/web-packages.txt; make deps installs it)")
    found = subprocess.run(["node", BROWSER], capture_output=True, text=True)
    if found.returncode != 0:
        skip(found.stdout.strip() + " (tools/web-packages.txt; make deps installs it)")
    floppy, reason = fatdisk.find_floppy(SRC)
    if floppy is None:
        skip(reason)


class Server:
    """`make web BUILD=... RELEASE=... WEB_PORT=0` in its own process group,
    until stopped; url is None when it printed none (output says why)."""

    def __init__(self, build, release):
        cmd = ["make", "-C", SRC, "web", "BUILD=" + build, "RELEASE=" + release, "WEB_PORT=0"]
        # As from a shell: nothing of a make that runs the suite around it.
        env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     start_new_session=True, env=env)
        self.output = []
        deadline = time.time() + SERVE_TIMEOUT
        self.url = None
        while time.time() < deadline:
            line = self.proc.stdout.readline().decode("utf-8", "replace")
            if not line:
                break
            self.output.append(line)
            if "http://127.0.0.1:" in line:
                self.url = line[line.index("http://"):].split()[0]
                return

    def stop(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
        self.proc.wait()




def node_modules(build):
    return os.path.join(build, "web", "node_modules")
