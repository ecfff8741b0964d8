"""A tmux server of a test's own: one session "t" running sh, gone with the test."""

import os
import subprocess
import uuid

# What the installer reads from its environment to choose a look or dump screens;
# a test sets these itself when it wants them.
INSTALLER_SWITCHES = ("NO_COLOR", "VANTRELL_MONO", "VANTRELL_SCREEN", "VANTRELL_SCREENS", "TMUX",
                      "VANTRELL_KEEP_PAGE")


class TmuxServer:
    def __init__(self, test, name, width, height, cwd, env):
        # A name never used before: a server told to go may still be going
        # away when the next test starts one.
        self.socket = "vt-%s-%d-%s" % (name, os.getpid(), uuid.uuid4().hex[:12])
        self.cwd = cwd
        self.env = {k: v for k, v in os.environ.items() if k not in INSTALLER_SWITCHES}
        # The pages are checked on the screen they stay on after exit: DOS's
        # way, a setting; the alternate screen (the default) has tests of its own.
        self.env.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "VANTRELL_KEEP_PAGE": "1"})
        self.env.update(env)
        self.server = ""
        test.addCleanup(self.close)
        self.tmux("new-session", "-d", "-x", str(width), "-y", str(height), "-s", "t",
                  "-c", cwd, "sh")
        self.server = self.tmux("display", "-p", "-t", "t", "#{socket_path}").strip()

    def tmux(self, *args):
        done = subprocess.run(["tmux", "-u", "-L", self.socket, "-f", "/dev/null", *args],
                              env=self.env, cwd=self.cwd, capture_output=True, text=True,
                              timeout=30)
        if done.returncode != 0:
            raise AssertionError("tmux %s failed (%d): %s" % (" ".join(args), done.returncode,
                                                                done.stderr.strip()))
        return done.stdout

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
        if self.server and os.path.exists(self.server):   # tmux leaves its socket behind
            os.remove(self.server)
