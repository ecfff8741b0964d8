"""make install with PREFIX and DESTDIR: the four tools and their manual
pages land where PREFIX says, below DESTDIR, and the pages pass mandoc's lint
(groff's warnings where mandoc is missing)."""
import os
import shutil
import subprocess
import unittest

from toolslib import BUILD, SOURCE, run, scratch

TOOLS = ["vtpack", "vtstamp", "vtsample", "vtcmd"]
VERSION = open(os.path.join(SOURCE, "VERSION")).read().strip()


class Install(unittest.TestCase):
    def test_tools_and_pages_under_destdir_and_prefix(self):
        stage = scratch(self, "install-")
        r = run("make", "-C", SOURCE, "install", "BUILD=" + BUILD, "DESTDIR=" + stage,
                "PREFIX=/opt/vantrell", timeout=280)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        prefix = os.path.join(stage, "opt", "vantrell")
        found = sorted(os.path.relpath(os.path.join(d, f), prefix)
                       for d, _, files in os.walk(stage) for f in files)
        self.assertEqual(found, sorted(["bin/" + t for t in TOOLS] +
                                       ["share/man/man1/%s.1" % t for t in TOOLS]))
        for t in TOOLS:
            with self.subTest(t):
                program = os.path.join(prefix, "bin", t)
                self.assertTrue(os.access(program, os.X_OK))
                self.assertEqual(run(program, "--version").stdout,
                                 "%s (Vantrell installer) %s\n" % (t, VERSION))
                page = os.path.join(prefix, "share", "man", "man1", t + ".1")
                text = open(page).read()
                self.assertIn('"Vantrell installer %s"' % VERSION, text)
                if shutil.which("mandoc"):
                    lint = run("mandoc", "-T", "lint", page)
                else:
                    lint = run("groff", "-man", "-ww", "-z", page)
                self.assertEqual((lint.returncode, lint.stdout, lint.stderr), (0, "", ""))
                if not shutil.which("man"):
                    continue
                rendered = subprocess.run(["man", "-l", page], capture_output=True, text=True,
                                          env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING=""))
                self.assertIn("SYNOPSIS", rendered.stdout)


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
