"""What a Linux user is told after each refusal and after an unattended
installation: the console line on standard output as DOS has it, then one line
on standard error with the cause found on the host and what to do."""
import os
import shutil
import subprocess
import unittest

from runlib import ESC, HEAD, Drive, edit_directory, fresh_install_keys, read, write

ADVICE = "VE170DO.EXE: "


def entry_2_one_byte_longer(total, sizes, offsets):
    """A damaged directory whose total still equals the file's length."""
    sizes[1] += 1
    return total
class Refusals(unittest.TestCase):

    def refused(self, drive, line, advice, args=(), env=None):
        r = drive.run(args=args, env=env)
        self.assertEqual(r.returncode, 200, r)
        self.assertEqual(r.stdout.decode(), line + "\n")
        self.assertEqual(r.stderr.decode(), ADVICE + advice + ".\n")
        return r

    def test_each_refusal_names_its_cause_and_the_fix(self):
        whole = None
        cases = [
            # what, how the drive is spoilt, console line, advice ({exe} the release's host path)
            ("a parameter", None, "No parameters are applicable",
             "takes no parameters; unattended installs read their keys from standard input, see README"),
            ("read-only", lambda exe: os.chmod(exe, 0o555), "Unable to open release file",
             "needs write access: chmod u+w {exe}"),
            ("cut inside the head", lambda exe: write(exe, whole[:HEAD - 1]), "Release file empty",
             "{exe} is 46381 bytes, too short: download it again"),
            ("cut short", lambda exe: write(exe, whole[:-1000]), "Release file invalid",
             "{exe} is %d bytes, its directory says %d: download it again"),
            ("a byte added", lambda exe: write(exe, whole + b"\0"), "Release file invalid",
             "{exe} is %d bytes, its directory says %d: download it again"),
            ("no room", None, "Insufficient disk space, an additional 2134k is required.",
             # 1000 bytes are less than one 32 KB cluster: DOS reports none.
             "drive C: is {c}, 0 bytes free, 2185705 needed (less the files replaced): make room there"),
        ]
        for what, spoil, line, advice in cases:
            with self.subTest(what):
                d = Drive(self)
                exe = os.path.realpath(os.path.join(d.download, "VE170DO.EXE"))
                whole = read(exe)
                if spoil:
                    spoil(exe)
                if "%d" in advice:
                    advice = advice % (os.path.getsize(exe), len(whole))
                self.refused(d, line, advice.format(exe=exe, c=os.path.realpath(d.c)),
                             args=["/?"] if what == "a parameter" else (),
                             env={"VANTRELL_FREE": "1000"} if what == "no room" else None)

    def test_a_release_file_another_user_owns(self):
        if os.geteuid() != 0 or not shutil.which("setpriv"):
            self.skipTest("needs root and setpriv to run the installer as another user")
        d = Drive(self)
        exe = os.path.realpath(os.path.join(d.download, "VE170DO.EXE"))
        for top, dirs, _ in os.walk(d.root):
            for name in dirs:
                os.chmod(os.path.join(top, name), 0o755)
        os.chmod(d.root, 0o755)
        os.chmod(exe, 0o755)   # writable by its owner, root, and not by the one who runs it
        r = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", exe],
                           cwd=d.download, capture_output=True,
                           env=dict(os.environ, VANTRELL_DRIVES="C=" + d.c))
        if r.returncode == 126 or b"Permission denied" in r.stderr and not r.stdout:
            self.skipTest("the build folder is not open to other users: %s" % r.stderr)
        self.assertEqual((r.returncode, r.stdout), (200, b"Unable to open release file\n"))
        self.assertEqual(r.stderr.decode(), ADVICE + "cannot be opened for reading and writing: "
                         "chmod u+rw %s.\n" % exe)

    def test_an_invalid_file_of_the_right_length_is_not_called_short(self):
        d = Drive(self)
        exe = os.path.realpath(os.path.join(d.download, "VE170DO.EXE"))
        try:
            os.setxattr(exe, "user.DOSATTRIB", b"0x22")
        except OSError as e:
            self.skipTest("no user.* extended attributes here: %s" % e)
        # Hidden: the installer's search for its own file finds nothing.
        self.refused(d, "Release file invalid",
                     "is hidden or system: setfattr -x user.DOSATTRIB " + exe)
        os.removexattr(exe, "user.DOSATTRIB")
        write(exe, edit_directory(read(exe), entry_2_one_byte_longer))
        r = d.run()
        self.assertEqual(r.stdout, b"Release file invalid\n")
        self.assertEqual(r.stderr.decode(), ADVICE + exe + " is %d bytes as its directory says, but the "
                         "directory is damaged: download it again.\n" % os.path.getsize(exe))

    def test_no_room_on_the_installation_drive(self):
        d = Drive(self)
        d_drive = os.path.realpath(os.path.join(d.root, "D"))
        os.makedirs(d_drive)
        # A product file in the start folder counts as room there, so only D: is short.
        with open(d.path("DOWNLOAD", "VT.EXE"), "wb") as f:
            f.truncate(3 << 20)
        r = d.run("x" + "AGREE\r" + ESC + "D:\\VT" + "\x1b[21~",
                  env={"VANTRELL_DRIVES": "C=%s;D=%s" % (d.c, d_drive), "VANTRELL_FREE": "65536"})
        self.assertEqual(r.returncode, 200, r.stderr)
        self.assertEqual(r.stdout.decode(), "Insufficient disk space, an additional 2070k is required.\n")
        self.assertEqual(r.stderr.decode(), ADVICE + "drive D: is %s, 65536 bytes free, 2185705 needed "
                         "(less the files replaced): make room there.\n" % d_drive)


class Unattended(unittest.TestCase):

    def test_a_completed_run_says_where_it_installed(self):
        d = Drive(self)
        vt = os.path.join(os.path.realpath(d.c), "VT")
        r = d.run(fresh_install_keys())
        self.assertEqual((r.returncode, r.stdout), (0, b""), r.stderr)
        self.assertEqual(r.stderr.decode(), ADVICE + "installed 18 files in %s.\n" % vt)
        r = d.run("x" + "AGREE\r" + "\x1b[21~" * 2)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr.decode(), ADVICE + "installed 18 files in %s.\n" % vt)

    def test_a_cancel_says_so_and_names_the_page(self):
        for keys, page in [("x" + "AGREE" + ESC, "AGREEMENT: ESC-Cancel"),
                           ("x" + "AGREE\r" + ESC + ESC, "INSTALLATION: F10-Continue, ESC-Cancel")]:
            with self.subTest(page=page):
                d = Drive(self)
                r = d.run(keys)
                self.assertEqual((r.returncode, r.stdout), (0, b"Vantrell installation cancelled.\n"))
                self.assertEqual(r.stderr.decode(), "Vantrell installation cancelled. Esc was pressed "
                                 "on the page [%s].\n" % page)

    def test_other_endings_add_nothing(self):
        d = Drive(self)
        r = d.run("x" + "AGREE\r")
        self.assertEqual(r.returncode, 200)
        self.assertNotIn(ADVICE.encode(), r.stderr)


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
