"""tools/web/webpage.py refusing what it cannot build a page from: each
case a clear message, exit code 1, and nothing written or removed."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
SCRIPT = os.path.join(SRC, "tools", "web", "webpage.py")


class Refusals(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="webpage-")
        self.addCleanup(shutil.rmtree, self.dir)
        self.release = os.path.join(self.dir, "release")
        os.makedirs(self.release)
        for name in ("ve170do.exe", "VE170DO.ZIP"):     # any case, as DOS sees it
            with open(os.path.join(self.release, name), "wb") as f:
                f.write(b"x")
        self.floppy = os.path.join(self.dir, "floppy.img")
        with open(self.floppy, "wb") as f:
            f.write(bytes(1474560))

    def build(self, release=None, out=None, env=None):
        cmd = [sys.executable, SCRIPT, "--release", release or self.release, "--modules",
               os.path.join(self.dir, "node_modules"), "--out", out or os.path.join(self.dir, "site")]
        environment = dict(os.environ, VANTRELL_FREEDOS_FLOPPY=self.floppy)
        environment.update(env or {})
        return subprocess.run(cmd, capture_output=True, text=True, env=environment)

    def tree(self):
        return sorted(os.path.relpath(os.path.join(r, n), self.dir)
                      for r, ds, fs in os.walk(self.dir) for n in ds + fs)

    def test_each_refusal_says_why_and_writes_nothing(self):
        kept = os.path.join(self.dir, "kept")
        os.makedirs(kept)
        with open(os.path.join(kept, "notes.txt"), "w") as f:
            f.write("mine")
        no_zip = os.path.join(self.dir, "no-zip")
        os.makedirs(no_zip)
        shutil.copy(os.path.join(self.release, "ve170do.exe"), no_zip)
        cases = [
            ("an output folder the script did not make", dict(out=kept),
             "is no web page folder; not replacing it"),
            ("no such folder", dict(release=os.path.join(self.dir, "nowhere")), "is not a folder"),
            ("no archive", dict(release=no_zip), "holds no VE170DO.ZIP"),
            ("a floppy that is not there", dict(env={"VANTRELL_FREEDOS_FLOPPY": "/nonexistent.img"}),
             "VANTRELL_FREEDOS_FLOPPY names /nonexistent.img, which is not a file"),
        ]
        for what, kw, message in cases:
            with self.subTest(what):
                before = self.tree()
                r = self.build(**kw)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertEqual(self.tree(), before)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
