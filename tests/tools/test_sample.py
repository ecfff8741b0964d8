"""The sample package and the sample release the build packs from it."""
import os
import subprocess
import unittest

from toolslib import (BUILD, CONST, HEAD, NAMES, SAMPLE, SOURCE, directory, entry_bytes, read, run,
                      scratch, tool)

RELEASE = os.path.join(SAMPLE, "VE170DO.EXE")
ARCHIVE = os.path.join(SAMPLE, "VE170DO.ZIP")
FILES = os.path.join(SAMPLE, "files")


class SampleRelease(unittest.TestCase):
    def test_sizes(self):
        self.assertEqual(sum(os.path.getsize(os.path.join(FILES, n)) for n in NAMES), 2073787)
        self.assertEqual(os.path.getsize(RELEASE), 2120169)
        # The stamp's five hex digits cover at most about a megabyte.
        self.assertLess(os.path.getsize(ARCHIVE), 1000000)

    def test_release_holds_the_sample_files(self):
        data = read(RELEASE)
        total, entries = directory(data)
        self.assertEqual(total, len(data))
        self.assertEqual(entries[0][2], HEAD)
        for i, (name, size, offset, _) in enumerate(entries, 1):
            self.assertEqual(entry_bytes(data, i, offset, size), read(os.path.join(FILES, name)), name)

    def test_archive_holds_the_release_and_passes_its_stamp(self):
        r = run("unzip", "-tq", ARCHIVE)
        self.assertEqual(r.returncode, 0, r.stdout)
        listed = run("unzip", "-Z1", ARCHIVE).stdout.split()
        self.assertIn("VE170DO.EXE", listed)
        self.assertEqual(subprocess.run(["unzip", "-p", ARCHIVE, "VE170DO.EXE"],
                                        capture_output=True).stdout, read(RELEASE))
        self.assertEqual(run(tool("vtstamp"), "verify", ARCHIVE).returncode, 0)

    def test_the_build_names_the_entries_stored_in_the_clear(self):
        out = scratch(self, "make-sample-")
        r = run("sh", os.path.join(SOURCE, "tools", "make_sample.sh"), os.path.join(BUILD, "vtimage"),
                tool("vtsample"), tool("vtpack"), tool("vtstamp"), out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read(os.path.join(out, "VE170DO.EXE")), read(RELEASE))
        data = read(RELEASE)
        clear = [i for i in range(1, 19) if data[i * CONST["EntryKeyStride"] - 1] == 0]
        warned = [int(l.split()[3]) for l in r.stderr.splitlines() if "stored in the clear" in l]
        self.assertEqual(warned, clear, r.stderr)

    def test_the_same_files_every_time(self):
        again = scratch(self, "sample-")
        self.assertEqual(run(tool("vtsample"), again).returncode, 0)
        for name in NAMES:
            self.assertEqual(read(os.path.join(again, name)), read(os.path.join(FILES, name)), name)

    def test_archives_inside_are_real_zips(self):
        for name in ("SAMPLES.ZIP", "EXTRAS.ZIP"):
            with self.subTest(name):
                r = run("unzip", "-tq", os.path.join(FILES, name))
                self.assertEqual(r.returncode, 0, r.stdout)


class SampleProgram(unittest.TestCase):
    """VT.EXE as the installer and the demo use it: a script without execute bit."""

    def setUp(self):
        self.c = scratch(self, "vt-")
        self.home = os.path.join(self.c, "Vt")
        os.mkdir(self.home)
        self.env = dict(os.environ, VANTRELL_DRIVES="C=" + self.c)
        self.script = os.path.join(FILES, "VT.EXE")
        self.assertEqual(read(self.script)[:10], b"#!/bin/sh\n")

    def vt(self, *args):
        return run("sh", self.script, *args, cwd=self.home, env=self.env)

    def test_says_where_it_runs(self):
        r = self.vt()
        self.assertEqual(r.returncode, 0)
        self.assertIn("Vantrell 1.70 (sample) is running in C:\\VT\n", r.stdout)

    def test_export_writes_a_configuration(self):
        for command in ("EXPORT", "export"):
            with self.subTest(command):
                r = self.vt(command, "VANTREL.AUT")
                self.assertEqual((r.returncode, r.stdout), (0, ""))
                text = read(os.path.join(self.home, "VANTREL.AUT")).decode()
                self.assertIn("sample package", text)
                self.assertIn("Home=C:\\VT\r\n", text)
                self.assertTrue(text.endswith("\r\n"))

    def test_unknown_command_fails(self):
        self.assertEqual(self.vt("FROBNICATE").returncode, 1)


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
