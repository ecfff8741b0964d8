"""tools/demo.sh end to end, keys from a pipe: the drive it sets up, a fresh
installation, then the upgrade it offers on the second run."""
import os
import signal
import subprocess
import time
import unittest

from toolslib import BUILD, SOURCE, read, run, scratch

F10 = "\x1b[21~"


class Demo(unittest.TestCase):
    def demo(self, keys, *flags, env=None):
        return subprocess.run(["sh", os.path.join(SOURCE, "tools", "demo.sh"), BUILD,
                               "--drive", self.c, *flags],
                              input=keys.encode(), capture_output=True, timeout=120,
                              env=dict(os.environ, **(env or {})))

    def advice(self, r):
        """The closing lines: after 'installed in', the start command and how to upgrade."""
        out = r.stdout.decode()
        return out[out.index("Vantrell is installed"):] if "Vantrell is installed" in out else ""

    def test_fresh_install_then_upgrade(self):
        self.c = os.path.join(scratch(self, "demo-"), "C")
        r = self.demo("x" + "AGREE\r" + F10 + "C:\\VT" + F10)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b"DEVICE=C:\\X00\\X00.EXE\r\n", read(os.path.join(self.c, "CONFIG.SYS")))
        self.assertEqual(read(os.path.join(self.c, "COMMAND.COM")), read(os.path.join(BUILD, "tools", "vtcmd")))
        for name in ("VE170DO.EXE", "VE170DO.ZIP"):
            self.assertEqual(read(os.path.join(self.c, "DOWNLOAD", name)),
                             read(os.path.join(BUILD, "sample", name)))
        self.assertTrue(os.path.isfile(os.path.join(self.c, "VT", "VT.EXE")))
        advice = self.advice(r).splitlines()
        home = os.path.join(os.path.realpath(self.c), "VT")
        self.assertEqual(advice[0], "Vantrell is installed in C:\\VT (%s)." % home)
        self.assertEqual(advice[-1], "Run sh %s again to upgrade it." % os.path.join(SOURCE, "tools", "demo.sh"))
        # The start command it gives runs the installed product.
        started = subprocess.run(["sh", "-c", advice[2] + " && " + advice[3]], capture_output=True,
                                 text=True)
        self.assertEqual(started.returncode, 0, started.stderr)
        self.assertTrue(started.stdout.startswith("Vantrell 1.70 (sample) is running in C:\\VT\n"),
                        started.stdout)

        # A cancel, a refusal or a signal after that installation: no closing advice.
        for keys, env in (("x" + "AGREE" + "\x1b", {}), ("", {"VANTRELL_FREE": "1000"}),
                          ("x" + "AGREE\r" + F10 + "\x1b", {})):
            r = self.demo(keys, env=env)
            self.assertEqual(self.advice(r), "", r.stdout)
        r = subprocess.Popen(["sh", os.path.join(SOURCE, "tools", "demo.sh"), BUILD, "--drive", self.c],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        r.stdin.write(b"x")   # the input stays open: the installer waits on the terms page
        r.stdin.flush()
        children = "/proc/%d/task/%d/children" % (r.pid, r.pid)
        deadline = time.monotonic() + 30
        while not read(children).split():
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.01)
        time.sleep(0.2)
        os.kill(int(read(children).split()[0]), signal.SIGTERM)
        out, _ = r.communicate(timeout=30)
        self.assertEqual(r.returncode, 143)
        self.assertNotIn(b"Vantrell is installed", out)

        r = self.demo("x" + "agree\r" + F10 + F10, env={"VANTRELL_DEMO_AGAIN": "make demo"})
        self.assertEqual(r.returncode, 0, r.stderr)
        listed = run("unzip", "-Z1", os.path.join(self.c, "VT", "OLD-CFG.ZIP")).stdout.split()
        self.assertEqual(listed, ["VANTREL.AUT"])
        self.assertTrue(self.advice(r).endswith("Run make demo again to upgrade it.\n"), r.stdout)

        r = self.demo("\x1b", "--fresh")
        self.assertFalse(os.path.exists(os.path.join(self.c, "VT")))

    def test_fresh_wipes_only_a_demo_drive(self):
        self.c = scratch(self, "precious-")
        open(os.path.join(self.c, "KEEP.ME"), "w").close()
        r = self.demo("", "--fresh")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(os.listdir(self.c), ["KEEP.ME"])


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
