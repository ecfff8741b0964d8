"""vtcmd as the stand-in runs it: COMSPEC with "/c ..." split over argv, in the
current folder of a DOS drive mapped by VANTRELL_DRIVES."""
import os
import shutil
import stat
import subprocess
import unittest

from toolslib import BUILD, read, run, scratch, tool, write

VTCMD = tool("vtcmd")


def script(path, text, code=0):
    """A #! script without execute bit, the way extraction leaves files."""
    write(path, ("#!/bin/sh\n%s\nexit %d\n" % (text, code)).encode())
    os.chmod(path, 0o644)
    return path


class Interpreter(unittest.TestCase):
    def setUp(self):
        self.c = scratch(self, "cmd-")
        self.here = os.path.join(self.c, "VT")
        self.util = os.path.join(self.c, "UTIL")
        self.tmp = os.path.join(self.c, "TMP")
        for d in (self.here, self.util, self.tmp):
            os.mkdir(d)
        self.env = dict(os.environ, VANTRELL_DRIVES="C=" + self.c, TMPDIR=self.tmp)

    def cmd(self, line, path=None):
        env = dict(self.env)
        if path is not None:
            env["PATH"] = path
        # The stand-in splits the parameter text on blanks.
        return run(VTCMD, *line.split(), cwd=self.here, env=env)

    def test_finds_programs_as_dos_does(self):
        cases = [
            # files present (folder, name), command, the one that runs
            ([("here", "prog.com"), ("here", "PROG.EXE")], "/c PROG", "prog.com"),
            ([("here", "Prog.Exe")], "/c prog", "Prog.Exe"),
            ([("here", "TOOL.EXE"), ("util", "TOOL.COM")], "/c tool", "TOOL.EXE"),
            ([("util", "tool.exe")], "/c TOOL", "tool.exe"),
            ([("here", "data.txt")], "/c DATA.TXT", "data.txt"),
            ([("util", "x.exe")], "/c c:\\util\\X", "x.exe"),
            ([("util", "x.exe")], "/c ..\\UTIL\\x.EXE", "x.exe"),
            ([("here", "NAMED")], "/c named", None),       # no extension: not a program
            ([("here", "VT.BIN")], "/c VT", None),
        ]
        for files, line, runs in cases:
            with self.subTest(line=line, files=files):
                paths = [script(os.path.join(getattr(self, d), n), "echo %s" % n) for d, n in files]
                r = self.cmd(line, path="C:\\NOPE;C:\\UTIL")
                if runs:
                    self.assertEqual((r.returncode, r.stdout), (0, runs + "\n"), r.stderr)
                else:
                    self.assertEqual(r.returncode, 1)
                    self.assertIn("Bad command or file name", r.stderr)
                for p in paths:
                    os.unlink(p)

    def test_host_path_list_is_searched_too(self):
        script(os.path.join(self.util, "HOSTLIST.EXE"), "echo found")
        r = self.cmd("/c hostlist", path="/nonexistent:" + self.util)
        self.assertEqual(r.stdout, "found\n")

    def test_arguments_exit_code_and_redirection(self):
        script(os.path.join(self.here, "ARGS.EXE"), 'printf "%s|" "$@"; echo', code=7)
        cases = [
            ("/c ARGS one two", "one|two|\n", None),
            ("/c args a >NUL", "", None),
            ("/c args b > out.txt", "", "b|\n"),
            ("/c args c >>OUT.TXT", "", "b|\nc|\n"),
            ("/c args d >C:\\VT\\out.txt", "", "d|\n"),
        ]
        for line, stdout, file_text in cases:
            with self.subTest(line):
                r = self.cmd(line)
                self.assertEqual((r.returncode, r.stdout), (7, stdout), r.stderr)
                if file_text is not None:
                    self.assertEqual(read(os.path.join(self.here, "out.txt")).decode(), file_text)
        self.assertEqual(sorted(os.listdir(self.here)), ["ARGS.EXE", "out.txt"])

    def test_redirections_leave_what_is_not_a_file_alone(self):
        script(os.path.join(self.here, "SAY.EXE"), "echo said")
        kept = write(os.path.join(self.c, "kept.txt"), b"kept")
        os.symlink(kept, os.path.join(self.here, "LINK.TXT"))
        os.mkfifo(os.path.join(self.here, "FIFO.TXT"))
        try:
            os.mknod(os.path.join(self.here, "DEV.TXT"), 0o666 | stat.S_IFCHR, os.makedev(1, 7))
            devices = [">DEV.TXT"]
        except PermissionError:
            devices = []
        readonly = write(os.path.join(self.here, "RO.TXT"), b"ro")
        os.chmod(readonly, 0o444)
        for redirect in [">LINK.TXT", ">>LINK.TXT", ">FIFO.TXT", "<FIFO.TXT", ">RO.TXT"] + devices:
            with self.subTest(redirect):
                r = run(VTCMD, "/c", "SAY", redirect, cwd=self.here, env=self.env, timeout=20)
                self.assertEqual((r.returncode, r.stdout), (1, ""))
                self.assertIn("it is left as it is" if ">" in redirect else "is a FIFO, not a file",
                              r.stderr)
        self.assertEqual(read(kept), b"kept")
        self.assertEqual(read(readonly), b"ro")
        self.assertTrue(os.path.islink(os.path.join(self.here, "LINK.TXT")))
        self.assertTrue(stat.S_ISFIFO(os.lstat(os.path.join(self.here, "FIFO.TXT")).st_mode))

    def test_script_interpreter_line_with_argument_and_crlf(self):
        path = os.path.join(self.here, "DOS.EXE")
        write(path, b"#!/bin/sh -e\r\necho \"$0\" $1\r\n")
        r = self.cmd("/c DOS hello")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.replace("\r", ""), path + " hello\n")

    def test_runs_an_elf_program_without_execute_bit(self):
        shutil.copy("/bin/echo", os.path.join(self.here, "ECHO.EXE"))
        os.chmod(os.path.join(self.here, "ECHO.EXE"), 0o644)
        r = self.cmd("/c echo from elf")
        self.assertEqual((r.returncode, r.stdout), (0, "from elf\n"), r.stderr)
        self.assertEqual(os.listdir(self.tmp), [])   # the executable copy is gone

    def test_programs_through_links_out_of_the_drive_are_not_run(self):
        out = scratch(self, "outside-")
        marker = os.path.join(out, "ran")
        script(os.path.join(out, "EVIL.COM"), "touch %s" % marker)
        os.symlink(os.path.join(out, "EVIL.COM"), os.path.join(self.here, "EVIL.COM"))
        os.symlink(out, os.path.join(self.c, "OUT"))
        cases = [("/c evil", None), ("/c C:\\OUT\\EVIL", None), ("/c evil", "C:\\OUT"),
                 ("/c ..\\OUT\\EVIL.COM", None)]
        for line, path in cases:
            with self.subTest(line=line, path=path):
                r = self.cmd(line, path=path)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn("Bad command or file name", r.stderr)
                self.assertFalse(os.path.exists(marker))
        # Inside the drive a link is followed as the installer follows it.
        script(os.path.join(self.util, "GOOD.COM"), "echo good")
        os.symlink(os.path.join(self.util, "GOOD.COM"), os.path.join(self.here, "GOOD.COM"))
        self.assertEqual(self.cmd("/c good").stdout, "good\n")

    def test_values_on_standard_error_are_escaped(self):
        for name in ("\x1b]52;c;aGk=\x07", "\x1b[2J", "X" * 4000):
            with self.subTest(name=name[:8]):
                r = run(VTCMD, "/c", "PKZIP", name, cwd=self.here, env=self.env)   # "cannot write NAME"
                self.assertEqual(r.returncode, 1)
                self.assertNotRegex(r.stderr, "[\x00-\x09\x0b-\x1f\x7f]")
                shown = "".join("\\x%02X" % ord(c) if ord(c) < 32 else c for c in name)
                self.assertIn(shown, r.stderr)

    def test_nothing_to_run(self):
        for line in ("/c", "/C   "):
            with self.subTest(line=line):
                r = self.cmd(line)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))


class PkzipStandIn(unittest.TestCase):
    """No PKZIP anywhere: zip makes OLD-CFG.ZIP from the DOS patterns."""

    def setUp(self):
        self.c = scratch(self, "pkzip-")
        self.env = dict(os.environ, VANTRELL_DRIVES="C=" + self.c, PATH="/usr/bin:/bin")

    def pkzip(self, line):
        return run(VTCMD, "/c", *line.split(), cwd=self.c, env=self.env)

    def listed(self, archive="OLD-CFG.ZIP"):
        r = run("unzip", "-Z1", os.path.join(self.c, archive))
        self.assertEqual(r.returncode, 0, r.stderr)
        return sorted(r.stdout.split())

    def test_archives_every_matching_file(self):
        for name in ("VANTREL.AUT", "old.dsi", "Route.Aut", "NODELIST.AUTX", "X.AU", "AUT",
                     "long file name.aut", "CONFIG.DSI.BAK"):
            write(os.path.join(self.c, name), name.encode())
        os.mkdir(os.path.join(self.c, "FOLDER.AUT"))
        write(os.path.join(self.c, "FOLDER.AUT", "IN.AUT"), b"x")
        r = self.pkzip("PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
        self.assertEqual(self.listed(), ["Route.Aut", "VANTREL.AUT", "old.dsi"])

    def test_hidden_and_system_files_stay_out(self):
        keep, hidden = os.path.join(self.c, "A.AUT"), os.path.join(self.c, "H.AUT")
        write(keep, b"a")
        write(hidden, b"h")
        try:
            os.setxattr(hidden, "user.DOSATTRIB", b"0x22")
        except OSError as e:
            self.skipTest("no user.* extended attributes here: %s" % e)
        self.pkzip("PKZIP OLD-CFG *.AUT")
        self.assertEqual(self.listed(), ["A.AUT"])

    def test_patterns_follow_dos_fields(self):
        for name in ("VT01.170", "VT01ABCD.1", "VT0.1", "VT01", "X.VT", "X.VTA", "X.VTAB"):
            write(os.path.join(self.c, name), b"x")
        cases = [("VT01*.1*", ["VT01.170", "VT01ABCD.1"]), ("*.VT?", ["X.VT", "X.VTA"]),
                 ("VT01", ["VT01"]), ("*", ["VT01"]), ("vt0?.1", ["VT0.1"])]
        for pattern, expected in cases:
            with self.subTest(pattern):
                archive = os.path.join(self.c, "T.ZIP")
                if os.path.exists(archive):
                    os.unlink(archive)
                self.assertEqual(self.pkzip("PKZIP T.ZIP " + pattern).returncode, 0)
                self.assertEqual(self.listed("T.ZIP"), expected)

    def test_links_are_archived_only_inside_the_drive_and_never_written(self):
        outside = scratch(self, "outside-")
        secret, old = os.path.join(outside, "SECRET.AUT"), os.path.join(outside, "OLD.ZIP")
        write(secret, b"not on the drive")
        write(old, b"someone else's archive")
        write(os.path.join(self.c, "A.AUT"), b"a")
        write(os.path.join(self.c, "real.txt"), b"in")
        os.symlink("real.txt", os.path.join(self.c, "IN.AUT"))
        os.symlink(secret, os.path.join(self.c, "OUT.AUT"))
        self.assertEqual(self.pkzip("PKZIP OLD-CFG.ZIP *.AUT").returncode, 0)
        self.assertEqual(self.listed(), ["A.AUT", "IN.AUT"])
        # An archive name that is a link is refused, whatever it names.
        os.symlink(old, os.path.join(self.c, "LINKED.ZIP"))
        r = self.pkzip("PKZIP LINKED.ZIP *.AUT")
        self.assertEqual(r.returncode, 1)
        self.assertIn("LINKED.ZIP is a symbolic link, not a file", r.stderr)
        self.assertEqual(read(old), b"someone else's archive")
        # So is an output redirected onto a link.
        r = self.pkzip("PKZIP NEW.ZIP *.AUT >LINKED.ZIP")
        self.assertNotEqual(r.returncode, 0)
        self.assertEqual(read(old), b"someone else's archive")
        self.assertEqual(read(secret), b"not on the drive")

    def test_no_matching_files_makes_no_archive(self):
        r = self.pkzip("PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL")
        self.assertEqual((r.stdout, r.stderr), ("", ""))
        self.assertNotEqual(r.returncode, 0)
        self.assertFalse(os.path.exists(os.path.join(self.c, "OLD-CFG.ZIP")))

    def test_dos_path_still_finds_zip_and_host_tools(self):
        # A DOS PATH names no host folder: zip, and what scripts call, come from the host's own.
        write(os.path.join(self.c, "VANTREL.AUT"), b"cfg")
        script(os.path.join(self.c, "UP.EXE"), "echo abc | tr a-z A-Z")
        for path in ("C:\\DOS;C:\\BIN", "C:\\DOS"):
            with self.subTest(path=path):
                env = dict(self.env, PATH=path)
                r = run(VTCMD, "/c", "PKZIP", "OLD-CFG.ZIP", "*.AUT", cwd=self.c, env=env)
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertEqual(self.listed(), ["VANTREL.AUT"])
                os.unlink(os.path.join(self.c, "OLD-CFG.ZIP"))
                r = run(VTCMD, "/c", "UP", cwd=self.c, env=env)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "ABC\n", ""))

    def test_upgrade_with_a_dos_path_makes_its_backup(self):
        sample = os.path.join(BUILD, "sample")
        download = os.path.join(self.c, "DOWNLOAD")
        os.mkdir(download)
        for name in ("VE170DO.EXE", "VE170DO.ZIP"):
            shutil.copy(os.path.join(sample, name), download)
        shutil.copy(VTCMD, os.path.join(self.c, "COMMAND.COM"))
        env = dict(self.env, COMSPEC="C:\\COMMAND.COM", PATH="C:\\DOS;C:\\BIN")
        f10 = "\x1b[21~"
        for keys in ("xAGREE\r" + f10 + "C:\\VT" + f10, "xAGREE\r" + f10 + f10):
            r = subprocess.run([os.path.join(download, "VE170DO.EXE")], input=keys.encode(),
                               cwd=download, env=env, capture_output=True)
            self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn(b"cannot start", r.stderr)
        self.assertEqual(self.listed(os.path.join("VT", "OLD-CFG.ZIP")), ["VANTREL.AUT"])
        export = read(os.path.join(self.c, "VT", "VANTREL.AUT"))
        self.assertIn(b"Home=C:\\VT\r\n", export)

    def test_an_archive_name_taken_by_a_link_is_refused(self):
        write(os.path.join(self.c, "VANTREL.AUT"), b"cfg")
        kept = write(os.path.join(self.c, "kept.zip"), b"not a zip")
        os.symlink(kept, os.path.join(self.c, "OLD-CFG.ZIP"))
        r = self.pkzip("PKZIP OLD-CFG.ZIP *.AUT")
        self.assertEqual(r.returncode, 1)
        self.assertIn("is a symbolic link, not a file", r.stderr)
        self.assertEqual(read(kept), b"not a zip")
        self.assertTrue(os.path.islink(os.path.join(self.c, "OLD-CFG.ZIP")))

    def test_a_real_pkzip_on_the_path_is_used(self):
        script(os.path.join(self.c, "PKZIP.EXE"), 'echo real "$@"')
        r = self.pkzip("PKZIP OLD-CFG.ZIP *.AUT")
        self.assertEqual(r.stdout, "real OLD-CFG.ZIP *.AUT\n")


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
