"""tools/demo.sh end to end, keys from a pipe: the drive it sets up, a fresh
installation, then the upgrade it offers on the second run."""
import os
import subprocess
import unittest

from toolslib import BUILD, SOURCE, read, run, scratch

F10 = "\x1b[21~"


class Demo(unittest.TestCase):
    def demo(self, keys, *flags):
        return subprocess.run(["sh", os.path.join(SOURCE, "tools", "demo.sh"), BUILD,
                               "--drive", self.c, *flags],
                              input=keys.encode(), capture_output=True, timeout=120)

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
        self.assertIn(b"installation directory C:\\VT", r.stdout)

        r = self.demo("x" + "agree\r" + F10 + F10)
        self.assertEqual(r.returncode, 0, r.stderr)
        listed = run("unzip", "-Z1", os.path.join(self.c, "VT", "OLD-CFG.ZIP")).stdout.split()
        self.assertEqual(listed, ["VANTREL.AUT"])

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
