"""vtpack list and check, and their --json forms (parsed, not compared as
text), on the sample release, on one whose directory is damaged and on one
whose archive fails its integrity stamp; check's verdict on the release is the
line the installer itself writes."""
import json
import os
import shutil
import subprocess
import unittest
import zlib

from test_pack_stamp import rescramble
from toolslib import NAMES, SAMPLE, read, run, scratch, tool, write

VTPACK = tool("vtpack")


class ListAndCheck(unittest.TestCase):
    def setUp(self):
        self.dir = scratch(self, "listcheck-")
        self.release = os.path.join(self.dir, "VE170DO.EXE")
        self.archive = os.path.join(self.dir, "ve170do.zip")   # found in any case, as DOS finds it
        shutil.copy(os.path.join(SAMPLE, "VE170DO.EXE"), self.release)
        shutil.copy(os.path.join(SAMPLE, "VE170DO.ZIP"), self.archive)

    def json(self, *args):
        r = run(VTPACK, *args, "--json")
        return r.returncode, json.loads(r.stdout), r.stderr

    def test_sample_release(self):
        files = os.path.join(SAMPLE, "files")
        code, listed, err = self.json("list", self.release)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual([e["name"] for e in listed["entries"]], NAMES)
        self.assertEqual([e["entry"] for e in listed["entries"]], list(range(1, 19)))
        for e in listed["entries"]:
            data = read(os.path.join(files, e["name"]))
            self.assertEqual((e["size"], e["crc32"], e["date"]),
                             (len(data), "%08x" % zlib.crc32(data), "1999-12-15T08:00:00"), e)
        self.assertEqual(listed["total_size"], sum(e["size"] for e in listed["entries"]))
        self.assertTrue(listed["ok"])
        text = run(VTPACK, "list", self.release)
        self.assertEqual(text.returncode, 0)
        self.assertEqual(len(text.stdout.splitlines()), 2 + 18 + 2)
        self.assertIn("%08x  VT.EXE" % zlib.crc32(read(os.path.join(files, "VT.EXE"))), text.stdout)

        code, checked, err = self.json("check", self.release)
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(checked["ok"] and checked["release"]["ok"] and checked["archive"]["ok"])
        self.assertEqual(checked["archive"]["path"], self.archive)
        self.assertTrue(checked["archive"]["beside"])
        os.remove(self.archive)
        code, checked, _ = self.json("check", self.release)
        self.assertEqual((code, checked["ok"], checked["archive"]), (0, True, None))

    def test_damaged_directory(self):
        def shift_entry_3(d):
            at = 310 + 4 * 2
            d[at:at + 4] = (int.from_bytes(d[at:at + 4], "little") + 1).to_bytes(4, "little")
        write(self.release, rescramble(read(self.release), shift_entry_3))
        installer = subprocess.run([self.release], cwd=self.dir, stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=20)
        self.assertEqual(installer.returncode, 200)
        for command in ("list", "check"):
            with self.subTest(command):
                code, out, err = self.json(command, self.release)
                verdict = out["release"] if command == "check" else out
                self.assertEqual((code, verdict["ok"]), (1, False))
                self.assertEqual(verdict["line"], installer.stdout.strip())
                self.assertEqual(verdict["reason"],
                                 "entry 3 (VT01.170) does not start where the one before it ends")
                self.assertEqual(err, "vtpack: %s: %s: %s\n" % (self.release, verdict["line"],
                                                                verdict["reason"]))
        self.assertEqual(out["archive"]["ok"], True)   # each is checked for itself
        self.assertEqual(self.json("list", self.release)[1]["entries"], [])

    def test_archive_failing_its_stamp(self):
        data = bytearray(read(self.archive))
        data[len(data) // 2] ^= 0x20
        bad = write(os.path.join(self.dir, "COPY.ZIP"), bytes(data))
        for args in [(self.release, bad), (bad.replace("COPY.ZIP", "VE170DO.EXE"),)]:
            if len(args) == 1:
                os.replace(bad, self.archive)
            with self.subTest(args=args):
                code, out, err = self.json("check", *args)
                self.assertEqual((code, out["ok"], out["release"]["ok"], out["archive"]["ok"]),
                                 (1, False, True, False))
                self.assertEqual(out["archive"]["line"], "The release has FAILED the integrity test")
                self.assertEqual(out["archive"]["beside"], len(args) == 1)
                self.assertIn("FAILED the integrity test", err)
                r = run(VTPACK, "check", *args)
                self.assertEqual(r.returncode, 1)
                self.assertIn("FAILED the integrity test", r.stdout)

    def test_inspect_json(self):
        code, out, _ = self.json("inspect", self.release)
        self.assertEqual((code, out["well_formed"], out["length"]), (0, True, os.path.getsize(self.release)))
        self.assertEqual([e["name"] for e in out["entries"]], NAMES)
        self.assertEqual((out["installer_names"], out["reason"]), (True, ""))
        write(self.release, read(self.release) + b"x")
        code, out, _ = self.json("inspect", self.release)
        self.assertEqual((code, out["well_formed"]), (1, False))
        self.assertIn("length", out["reason"])


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
