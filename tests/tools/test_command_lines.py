"""Every program and script the project ships follows the GNU conventions:
--help prints usage on standard output, --version the version from VERSION,
both with exit code 0; an unknown option or a missing operand is one line and
a hint on standard error with exit code 2. Each runs in an empty folder, which
stays empty."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
VERSION = open(os.path.join(SOURCE, "VERSION")).read().strip()


def built(*path):
    return [os.path.join(BUILD, *path)]


def script(interpreter, *path):
    return [interpreter, os.path.join(SOURCE, *path)]


# (name in messages, command, takes operands: a bare call is a missing operand)
PROGRAMS = [
    ("vtpack", built("tools", "vtpack"), True),
    ("vtstamp", built("tools", "vtstamp"), True),
    ("vtsample", built("tools", "vtsample"), True),
    ("vtcmd", built("tools", "vtcmd"), True),
    ("elftrim", built("elftrim"), True),
    ("vt_integrity_bench", built("bench", "vt_integrity_bench"), True),
    ("vt_peak_rss", built("bench", "vt_peak_rss"), True),
    ("demo.sh", script("sh", "tools", "demo.sh"), False),
    ("install-deps.sh", script("sh", "tools", "install-deps.sh"), False),
    ("make_sample.sh", script("sh", "tools", "make_sample.sh"), True),
    ("sanitize.sh", script("sh", "tools", "sanitize.sh"), False),
    ("screenshots.sh", script("sh", "tools", "screenshots.sh"), True),
    ("build.sh", script("bash", "tools", "dos", "build.sh"), True),
    ("run.sh", script("sh", "bench", "run.sh"), True),
    ("unattended.sh", script("sh", "examples", "unattended.sh"), False),
    ("run.sh", script("sh", "tests", "fuzz", "run.sh"), True),
    ("run", script("bash", ".ci", "run"), False),
    ("banner_gen.py", script("python3", "tools", "banner_gen.py"), False),
    ("screenshot.py", script("python3", "tools", "screenshot.py"), True),
    ("vgafont.py", script("python3", "tools", "vgafont.py"), True),
    ("mkmz.py", script("python3", "tools", "dos", "mkmz.py"), True),
    ("check_layers.py", script("python3", "tools", "check_layers.py"), True),
    ("run.py", script("python3", "bench", "run.py"), False),
    ("freedos.py", script("python3", "bench", "freedos.py"), True),
    ("make_corpus.py", script("python3", "tests", "fuzz", "make_corpus.py"), False),
    ("webpage.py", script("python3", "tools", "web", "webpage.py"), True),
    ("serve.py", script("python3", "tools", "web", "serve.py"), True),
    ("web.py", script("python3", "bench", "web.py"), True),
]
# The web page's Node scripts, where Node.js is installed (make web needs it).
if shutil.which("node"):
    PROGRAMS += [
        ("browser.mjs", script("node", "tools", "web", "browser.mjs"), False),
        ("drive.mjs", script("node", "tests", "runs", "web", "drive.mjs"), True),
        ("web.mjs", script("node", "bench", "web.mjs"), True),
    ]


class CommandLines(unittest.TestCase):
    def setUp(self):
        self.here = tempfile.mkdtemp(prefix="cli-", dir=BUILD)
        self.addCleanup(shutil.rmtree, self.here, True)

    def call(self, command, *args):
        r = subprocess.run(command + list(args), cwd=self.here, capture_output=True, text=True,
                           timeout=60, env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
        self.assertEqual(os.listdir(self.here), [], "%s %s created files" % (command, args))
        return r

    def assertMisuse(self, name, r):
        self.assertEqual((r.returncode, r.stdout), (2, ""), r.stderr)
        lines = r.stderr.splitlines()
        self.assertEqual(len(lines), 2, r.stderr)
        self.assertTrue(lines[0].startswith(name + ": "), lines[0])
        self.assertEqual(lines[1], "Try '%s --help' for more information." % name)

    def test_every_program_and_script(self):
        for name, command, operands in PROGRAMS:
            with self.subTest(command[-1]):
                r = self.call(command, "--help")
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertIn("usage", r.stdout.lower())
                self.assertGreater(len(r.stdout.splitlines()), 1)
                r = self.call(command, "--version")
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertEqual(r.stdout, "%s (Vantrell installer) %s\n" % (name, VERSION))
                self.assertMisuse(name, self.call(command, "--no-such-option"))
                self.assertMisuse(name, self.call(command, "-Q"))
                if operands:
                    self.assertMisuse(name, self.call(command))

    def test_the_tools_refuse_wrong_commands_and_operands(self):
        vtpack, vtstamp = built("tools", "vtpack"), built("tools", "vtstamp")
        for name, command, args in [
            ("vtpack", vtpack, ["unpack", "x"]),
            ("vtpack", vtpack, ["inspect"]),
            ("vtpack", vtpack, ["inspect", "a", "b"]),
            ("vtpack", vtpack, ["extract", "--json", "a", "b"]),
            ("vtpack", vtpack, ["pack", "image", "out", "one"]),
            ("vtstamp", vtstamp, ["verify"]),
            ("vtstamp", vtstamp, ["seal", "a.zip"]),
            ("vtsample", built("tools", "vtsample"), ["a", "b"]),
            ("vtcmd", built("tools", "vtcmd"), ["dir"]),
        ]:
            with self.subTest(args=[name] + args):
                self.assertMisuse(name, self.call(command, *args))

    def test_vtcmd_keeps_the_dos_forms(self):
        vtcmd = built("tools", "vtcmd")
        r = self.call(vtcmd, "/?")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(r.stdout.startswith("usage: vtcmd /c"), r.stdout)
        # After /c every word is the program's, options included.
        r = self.call(vtcmd, "/c", "NOSUCH", "--version")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (1, "", "Bad command or file name\n"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
