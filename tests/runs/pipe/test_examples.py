"""The answers files and the script of examples/ against what a drive may
already hold: no state file, one that remembers longer directories, one that
remembers the same ones."""
import os
import subprocess
import tempfile
import unittest

from runlib import BUILD, FILES, PAYLOAD, Drive, read

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "examples")


def answers(name):
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read()


STATES = {
    "no state file": None,
    "longer directories": b"C:\\DOWNLOAD\\OLDER\\RELEASE\r\nC:\\VANTRELL\\MAILER\r\n",
    "the same directories": b"C:\\DOWNLOAD\r\nC:\\VT\r\n",
}


class AnswersFiles(unittest.TestCase):

    def test_fresh_then_upgrade_whatever_the_fields_hold(self):
        for what, state in STATES.items():
            with self.subTest(what):
                d = Drive(self)
                if state is not None:
                    with open(d.path("DOWNLOAD", "VANTREL.INS"), "wb") as f:
                        f.write(state)
                r = d.run(answers("fresh.answers"))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(sorted(os.listdir(d.c)), ["COMMAND.COM", "DOWNLOAD", "VT"])
                for name in PAYLOAD:
                    self.assertEqual(read(d.path("VT", name)), read(os.path.join(FILES, name)), name)
                self.assertEqual(read(d.path("DOWNLOAD", "VANTREL.INS")), b"C:\\DOWNLOAD\r\nC:\\VT\r\n")

                r = d.run(answers("upgrade.answers"))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(b"Upgrade to 1.70 is complete.", r.stdout)
                self.assertTrue(os.path.exists(d.path("VT", "OLD-CFG.ZIP")))

    def test_cancel_writes_nothing(self):
        d = Drive(self)
        r = d.run(answers("cancel.answers"))
        self.assertEqual((r.returncode, r.stdout), (0, b"Vantrell installation cancelled.\n"))
        self.assertEqual(sorted(os.listdir(d.download)), ["VE170DO.EXE", "VE170DO.ZIP"])


class Script(unittest.TestCase):
    SCRIPT = os.path.join(EXAMPLES, "unattended.sh")

    def run_script(self, *args, cwd):
        tmp = tempfile.mkdtemp(prefix="tmp-", dir=BUILD)
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", tmp]))
        env = dict(os.environ, TMPDIR=tmp)
        r = subprocess.run(["sh", self.SCRIPT, *args], cwd=cwd, env=env, capture_output=True,
                           text=True, timeout=120)
        return r, tmp

    def test_a_relative_drive_folder_is_kept(self):
        work = tempfile.mkdtemp(prefix="ex-", dir=BUILD)
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", work]))
        r, tmp = self.run_script(os.path.relpath(BUILD, work), "drive/C", cwd=work)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        c = os.path.join(work, "drive", "C")
        self.assertIn("drive C: is %s\n" % os.path.realpath(c), r.stdout)
        self.assertIn("upgrade: exit code 0", r.stdout)
        self.assertTrue(os.path.exists(os.path.join(c, "VT", "OLD-CFG.ZIP")))
        self.assertEqual(os.listdir(tmp), [])

    def test_a_temporary_drive_is_removed(self):
        r, tmp = self.run_script(BUILD, cwd=BUILD)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("OLD-CFG.ZIP", r.stdout)
        self.assertEqual(os.listdir(tmp), [])


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
