"""Whole runs where the stand-in must keep to what DOS allows: names a new
directory may not have, the program's own name, the command tail, closed
standard descriptors and host entries that are not files."""
import glob
import os
import unittest

from runlib import ESC, F10, FILES, PAYLOAD, Drive, Screen, fresh_install_keys, read

DEL = "\x1b[3~"


def stopped_at_first_page(test, r):
    """The run got past every start-up check and waited for the first key."""
    test.assertEqual(r.returncode, 200, r.stderr)
    test.assertEqual(r.stdout, b"")
    test.assertIn(b"no more keys", r.stderr)


class NewDirectoryNames(unittest.TestCase):

    def test_names_dos_cannot_make_are_refused_on_the_page(self):
        refused = ["C:\\A*B", "C:\\A?B", "C:\\A<B", "C:\\A|B", 'C:\\A"B', "C:\\A+B", "C:\\A,B",
                   "C:\\A;B", "C:\\A=B", "C:\\A[B", "C:\\A.B.C", "C:\\.VT"]
        d = Drive(self)
        keys = "x" + "AGREE\r" + ESC
        for name in refused:
            keys += name + DEL * 20 + F10
        keys += "C:\\GOOD" + DEL * 20 + F10
        shots = os.path.join(d.root, "screens")
        r = d.run(keys, env={"VANTRELL_SCREENS": shots})
        self.assertEqual(r.returncode, 0, r.stderr)

        messages = {Screen(p).text(21, 5, 72).rstrip()
                    for p in glob.glob(os.path.join(shots, "*.txt"))}
        for name in refused:
            self.assertIn('ERROR: "%s" cannot be created' % name, messages)
        self.assertEqual(sorted(os.listdir(d.c)), ["COMMAND.COM", "DOWNLOAD", "GOOD"])
        for n in PAYLOAD:
            self.assertEqual(read(d.path("GOOD", n)), read(os.path.join(FILES, n)), n)
        state = b"C:\\DOWNLOAD\r\nC:\\GOOD\r\n"
        self.assertEqual(read(d.path("GOOD", "VANTREL.INS")), state)
        self.assertEqual(read(d.path("DOWNLOAD", "VANTREL.INS")), state)


class ProgramName(unittest.TestCase):

    def test_a_release_file_without_a_dos_name_is_refused_at_once(self):
        for name, beside in (("VE170DO-1.EXE", False), ("VE170DO (1).EXE", True),
                             ("ve170do.exe.part", False)):
            with self.subTest(name):
                d = Drive(self)
                exe = os.path.join(d.download, name)
                os.rename(os.path.join(d.download, "VE170DO.EXE"), exe)
                if beside:
                    # Another file whose 8-character cut the long name would match.
                    with open(os.path.join(d.download, "VE170DO.EXE"), "wb") as f:
                        f.write(b"MZ other")
                before = sorted(os.listdir(d.download))
                r = d.run(fresh_install_keys(), release=exe)
                self.assertEqual(r.returncode, 200)
                self.assertEqual(r.stdout, b"")
                self.assertEqual(r.stderr.decode(),
                                 'The release file "%s" needs a DOS 8.3 name: rename it '
                                 "(e.g. VE170DO.EXE) and start it again.\n" % name)
                self.assertEqual(sorted(os.listdir(d.download)), before)
                self.assertIsNone(r.screen, "nothing was started")

    def test_any_valid_short_name_will_do(self):
        for name in ("ve170do.exe", "SETUP.EXE", "VT170"):
            with self.subTest(name):
                d = Drive(self)
                exe = os.path.join(d.download, name)
                os.rename(os.path.join(d.download, "VE170DO.EXE"), exe)
                stopped_at_first_page(self, d.run(release=exe))


class CommandTail(unittest.TestCase):

    def test_parameters_are_the_words_of_the_joined_arguments(self):
        for args, refused in (([""], False), (["", ""], False), ([" ", "\t"], False),
                              (["", "x"], True), ([" a b "], True), (["\t/?"], True)):
            with self.subTest(args=args):
                d = Drive(self)
                r = d.run(args=args)
                if refused:
                    self.assertEqual(r.returncode, 200)
                    self.assertEqual(r.stdout, b"No parameters are applicable\n")
                else:
                    stopped_at_first_page(self, r)


class StandardDescriptors(unittest.TestCase):

    def test_a_closed_input_is_no_keys(self):
        d = Drive(self)
        # The shell closes standard input before the installer starts.
        exe = os.path.join(d.download, "VE170DO.EXE")
        stopped_at_first_page(self, d.run(release="/bin/sh", args=["-c", 'exec "$0" <&-', exe]))
        self.assertFalse(os.path.exists(d.path("VT")))


class HostEntriesThatAreNotFiles(unittest.TestCase):

    def test_a_config_sys_that_is_no_file_is_passed_over(self):
        for kind in ("fifo", "/dev/zero"):
            with self.subTest(kind):
                d = Drive(self)
                config = d.path("CONFIG.SYS")
                if kind == "fifo":
                    os.mkfifo(config)
                else:
                    os.symlink(kind, config)
                r = d.run(fresh_install_keys(), timeout=30)
                self.assertEqual(r.returncode, 0, r.stderr)
                for n in PAYLOAD:
                    self.assertEqual(read(d.path("VT", n)), read(os.path.join(FILES, n)), n)


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
