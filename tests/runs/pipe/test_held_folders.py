"""Whole runs, as root, against a drive that changes under the installer or
names that lie: folders swapped for links to a folder outside the drive (by a
child, by a racing thread, planted at each depth), a root typed as the
installation directory, NUL bytes in the state file, the field and a
setting, control bytes in settings on standard error, and a huge state file."""
import ctypes
import glob
import os
import re
import shutil
import subprocess
import threading
import time
import unittest

from runlib import ESC, F10, FILES, PAYLOAD, RELEASE, Drive, Screen, fresh_install_keys, read, write
from test_links_and_own_file import tree

UPGRADE_KEYS = "x" + "AGREE\r" + F10 + F10
DEL = "\x1b[3~"
RENAME_EXCHANGE = 2
libc = ctypes.CDLL(None, use_errno=True)


def exchange(a, b):
    """renameat2(RENAME_EXCHANGE): both names swap at once."""
    return libc.renameat2(-100, a.encode(), -100, b.encode(), RENAME_EXCHANGE) == 0


def outside(d):
    """A folder beside the drive's, with files named like the payload."""
    out = os.path.join(d.root, "outside")
    os.makedirs(os.path.join(out, "A", "B", "VT"))
    for n in ("VT.EXE", "READ.ME", "VANTREL.INS", "victim.txt", "A/B/VT/VT.EXE"):
        write(os.path.join(out, n), b"precious " + n.encode())
    return out


def messages(shots):
    return {Screen(p).text(21, 5, 72).rstrip() for p in glob.glob(os.path.join(shots, "*.txt"))}


def installed(test, folder):
    for n in PAYLOAD:
        test.assertEqual(read(os.path.join(folder, n)), read(os.path.join(FILES, n)), n)


class SwappedFolders(unittest.TestCase):

    def test_a_child_swaps_the_installation_folder(self):
        # The backup's PKZIP moves the folder away and leaves a link to the outside.
        d = Drive(self)
        out = outside(d)
        self.assertEqual(d.run(fresh_install_keys()).returncode, 0)
        vt = d.path("VT")
        write(os.path.join(vt, "PKZIP.COM"),
              b'#!/bin/sh\nd=$(pwd -P)\nmv "$d" "$d.real" && ln -s "%s" "$d"\n' % out.encode())
        before = tree(out)
        r = d.run(UPGRADE_KEYS)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b"Upgrade to 1.70 is complete.", r.stdout)
        self.assertEqual(tree(out), before)
        self.assertTrue(os.path.islink(vt))
        installed(self, vt + ".real")   # the folder it held, wherever it went

    def test_a_racing_thread_swaps_the_folder_during_fresh_installs(self):
        d = Drive(self)
        out = outside(d)
        vt, decoy = d.path("VT"), d.path("DECOY")
        os.makedirs(vt)
        os.symlink(out, decoy)
        before = tree(out)
        stop = time.monotonic() + 3
        swaps = [0]

        def race():
            while time.monotonic() < stop:
                swaps[0] += exchange(vt, decoy)

        thread = threading.Thread(target=race)
        thread.start()
        runs = []
        try:
            while time.monotonic() < stop:
                r = d.run(fresh_install_keys() + ESC, timeout=30)
                runs.append(r.returncode)
                self.assertIn(r.returncode, (0, 200), r.stderr)
        finally:
            thread.join()
        self.assertGreater(swaps[0], 100)
        self.assertTrue(runs)
        self.assertEqual(tree(out), before)

    def test_a_link_at_each_depth_of_the_installation_path(self):
        for depth in ("A", "A/B", "A/B/VT"):
            with self.subTest(depth=depth):
                d = Drive(self)
                out = outside(d)
                parent = os.path.dirname(d.path(depth))
                os.makedirs(parent, exist_ok=True)
                os.symlink(os.path.join(out, depth), d.path(depth))
                before = tree(out)
                shots = os.path.join(d.root, "screens")
                r = d.run("x" + "AGREE\r" + ESC + "C:\\A\\B\\VT" + DEL * 20 + F10 + ESC,
                          env={"VANTRELL_SCREENS": shots})
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(b"Vantrell installation cancelled.", r.stdout)
                self.assertIn('ERROR: "C:\\A\\B\\VT" cannot be created', messages(shots))
                self.assertEqual(tree(out), before)


class RootAsInstallationDirectory(unittest.TestCase):

    def test_the_files_go_into_the_root(self):
        for typed in ("C:\\", "c:\\", "C:\\  __", "c:\\_"):
            with self.subTest(typed=typed):
                d = Drive(self)
                r = d.run("x" + "AGREE\r" + F10 + typed + DEL * 20 + F10)
                self.assertEqual(r.returncode, 0, r.stderr)
                installed(self, d.c)
                self.assertTrue(os.path.exists(os.path.join(d.download, "VE170DO.EXE")))
                self.assertFalse(os.path.exists(os.path.join(d.download, "VT.EXE")))
                self.assertEqual(read(d.path("VANTREL.INS")), b"C:\\DOWNLOAD\r\nC:\\\r\n")


class NamesThatLie(unittest.TestCase):
    """A NUL (or another control byte) in a name is refused, never cut."""

    def test_nul_in_the_state_file_the_field_and_a_setting(self):
        letter = b"Dear reader, keep me."
        cases = [
            # what, state file, keys after the welcome, environment
            ("installation line", b"C:\\DOWNLOAD\r\nC:\\LETTER.DOC\0\r\n", "AGREE\r" + ESC + F10 + ESC, {}),
            ("download line", b"C:\\LETTER.DOC\0\r\nC:\\VT\r\n", "AGREE\r" + F10 + ESC, {}),
            ("typed in the location field", None, "AGREE\r" + DEL * 40 + "C:\\LETTER.DOC\0" + F10 + ESC, {}),
            ("typed in the directory field", None, "AGREE\r" + ESC + "C:\\LETTER.DOC\0" + DEL * 20 + F10 + ESC, {}),
            ("a setting", None, "AGREE\r" + ESC + "C:\\VT" + DEL * 20 + F10, {"COMSPEC": "C:\\COMMAND.COM\x01"}),
        ]
        for what, state, keys, env in cases:
            with self.subTest(what):
                d = Drive(self)
                write(d.path("LETTER.DOC"), letter)
                if state is not None:
                    write(os.path.join(d.download, "VANTREL.INS"), state)
                if what == "a setting":
                    self.assertEqual(d.run(fresh_install_keys()).returncode, 0)
                r = d.run("x" + keys, env=env)
                self.assertIn(r.returncode, (0, 200), r.stderr)
                self.assertEqual(read(d.path("LETTER.DOC")), letter)
                self.assertTrue(os.path.exists(os.path.join(d.download, "VE170DO.EXE")))
                self.assertFalse(os.path.exists(os.path.join(d.download, "VT.EXE")))
                self.assertNotIn(b"\x01", r.stderr)
                if what == "a setting":
                    self.assertIn(b'COMSPEC "C:\\COMMAND.COM\\x01" names no program', r.stderr)


class StandardErrorIsText(unittest.TestCase):
    """Settings echoed on standard error show their control bytes escaped, whole."""

    HOSTILE = [b"\x1b]52;c;aGVsbG8=\x07", b"\x1b[2J\x07", b"\x9b31m", b"long" + b"x" * 4000]

    @staticmethod
    def escaped(value):
        return re.sub(rb"[\x00-\x1f\x7f-\x9f]", lambda m: b"\\x%02X" % m.group()[0], value)

    def check(self, r, value):
        self.assertIsNone(re.search(rb"[\x00-\x09\x0b-\x1f\x7f-\x9f]", r.stderr), r.stderr[:200])
        self.assertIn(self.escaped(value), r.stderr)

    def test_drives_and_comspec(self):
        for value in self.HOSTILE:
            with self.subTest(value=value[:12]):
                d = Drive(self)
                env = {"VANTRELL_DRIVES": b"C=" + d.c.encode() + b";" + value}
                r = d.run("", env=env)
                for entry in value.split(b";"):   # each entry is named on its own
                    self.check(r, entry)
                self.assertEqual(d.run(fresh_install_keys()).returncode, 0)
                r = d.run(UPGRADE_KEYS, env={"COMSPEC": b"C:\\" + value})
                self.check(r, b"C:\\" + value)

    def test_the_program_name(self):
        d = Drive(self)
        for value in (b"VE\x1b[2J.EXE", b"VE\x9b (1).EXE", b"VE" + b"\x07" * 200 + b".EXE"):
            with self.subTest(value=value):
                exe = os.path.join(d.download.encode(), value)
                shutil.copy(RELEASE, exe)
                os.chmod(exe, 0o755)
                r = subprocess.run([exe], capture_output=True, input=b"", env={"VANTRELL_DRIVES": "C=" + d.c})
                self.assertEqual(r.returncode, 200)
                self.check(r, value)
                os.remove(exe)


    def test_the_advice_names_the_folder_whole(self):
        # The drive's folder holds a screen clear, BEL and C1, and runs past 255 characters.
        d = Drive(self)
        odd = os.path.join(d.root, "C\x1b[2J\x07\x9b", "y" * 200, "z" * 100)
        os.makedirs(os.path.dirname(odd))
        os.rename(d.c, odd)
        d.c, d.download = odd, os.path.join(odd, "DOWNLOAD")
        r = d.run(fresh_install_keys(), env={"VANTRELL_DRIVES": "C=" + odd})
        self.assertEqual(r.returncode, 0, r.stderr)
        self.check(r, b"installed 18 files in " + os.path.join(odd, "VT").encode() + b".")


class BoundedReads(unittest.TestCase):
    """A 1 GiB sparse state file: the installer reads its first lines only."""

    def bytes_read(self, d, state):
        path = os.path.join(d.download, "VANTREL.INS")
        write(path, state)
        os.truncate(path, 1 << 30)
        trace = os.path.join(d.root, "trace")
        r = subprocess.run(["strace", "-f", "-e", "trace=openat,read,close", "-o", trace,
                            os.path.join(d.download, "VE170DO.EXE")],
                           cwd=d.download, input=b"x" + b"AGREE\r" + ESC.encode(), capture_output=True, timeout=60,
                           env={"VANTRELL_DRIVES": "C=" + d.c, "VANTRELL_SCREEN": d.dump})
        self.assertEqual(r.returncode, 200, r.stderr)   # the keys ran out on the directory page
        fd, total = None, 0
        with open(trace) as f:
            for line in f:
                m = re.search(r'openat\(\d+, "VANTREL.INS".*\) = (\d+)', line)
                if m:
                    fd = m.group(1)
                elif fd and re.search(r"\bread\(%s, .*\) = (\d+)" % fd, line):
                    total += int(line.rsplit("=", 1)[1])
                elif fd and re.search(r"\bclose\(%s\)" % fd, line):
                    fd = None
        return total

    def test_a_huge_state_file(self):
        if not shutil.which("strace"):
            self.skipTest("strace is not installed")
        d = Drive(self)
        self.assertLessEqual(self.bytes_read(d, b"C:\\DOWNLOAD\r\nC:\\ELSEWHERE\r\n"), 1024)
        self.assertEqual(Screen(d.dump).text(17, 12, 12), "C:\\ELSEWHERE")   # the directory page offers it
        # A first line with no end in sight: the file counts as ended.
        self.assertLessEqual(self.bytes_read(d, b"C:\\DOWNLOAD"), 1024)


if __name__ == "__main__":
    unittest.main(argv=[__file__])
