"""Whole runs against a hostile drive: links planted in the installation
directory must change nothing outside the drive and name what was not
written; beside case variants of the release file or of its folder the run
installs the payload of the file it was started from."""
import glob
import os
import subprocess
import unittest

from runlib import BUILD, ESC, F10, FILES, PAYLOAD, Drive, Screen, fresh_install_keys, read

UPGRADE_KEYS = "x" + "agree\r" + F10 + F10
DEL = "\x1b[3~"


def tree(top):
    """Every entry below top, links not followed: kind, bytes or target, mode, user.* attributes."""
    out = {}
    for folder, dirs, files in os.walk(top):
        for name in dirs + files:
            p = os.path.join(folder, name)
            st = os.lstat(p)
            if os.path.islink(p):
                data = "link " + os.readlink(p)
            elif os.path.isdir(p):
                data = "folder"
            else:
                data = read(p)
            try:
                attrs = {a: os.getxattr(p, a, follow_symlinks=False)
                         for a in os.listxattr(p, follow_symlinks=False)}
            except OSError:
                attrs = {}
            out[os.path.relpath(p, top)] = (data, st.st_mode, attrs)
    return out


class LinksInTheInstallationDirectory(unittest.TestCase):

    def outside(self, d):
        """A folder beside the drive's: a file with a DOS attribute, a read-only
        module, and a folder of *.VT? files."""
        out = os.path.join(d.root, "outside")
        os.makedirs(os.path.join(out, "data"))
        for name, content, mode in (("victim.txt", b"precious", 0o644),
                                    ("module.170", b"not yours", 0o444),
                                    ("data/CONFIG.VTA", b"keep me", 0o644),
                                    ("data/NODES.VTB", b"and me", 0o644)):
            p = os.path.join(out, name)
            with open(p, "wb") as f:
                f.write(content)
            os.chmod(p, mode)
        try:
            os.setxattr(os.path.join(out, "victim.txt"), "user.DOSATTRIB", b"0x21")
        except OSError:
            pass   # a folder without user.* attributes: bytes and modes still count
        return out

    def test_links_change_nothing_outside_and_are_named(self):
        # name of the link, its target under the outside folder, a fresh
        # install or an upgrade over a clean one, files named as not written.
        cases = [
            ("READ.ME", "victim.txt", "fresh", ["READ.ME"]),
            ("VT.HLP", "nothere.txt", "fresh", ["VT.HLP"]),
            ("VT01.170", "module.170", "fresh", ["VT01.170"]),
            ("VT01.170", "module.170", "upgrade", ["VT01.170"]),
            ("DATA", "data", "upgrade", []),
        ]
        for link, target, kind, named in cases:
            with self.subTest(link=link, kind=kind):
                d = Drive(self)
                out = self.outside(d)
                vt = d.path("VT")
                if kind == "upgrade":
                    self.assertEqual(d.run(fresh_install_keys()).returncode, 0)
                    if os.path.exists(os.path.join(vt, link)):
                        os.remove(os.path.join(vt, link))
                else:
                    os.makedirs(vt)
                os.symlink(os.path.join(out, target), os.path.join(vt, link))
                before = tree(out)

                r = d.run(fresh_install_keys() if kind == "fresh" else UPGRADE_KEYS)

                self.assertEqual(tree(out), before)
                self.assertTrue(os.path.islink(os.path.join(vt, link)))
                shown = str(r.screen)
                for name in named:
                    self.assertIn("Unable to write %s completely." % name, shown)
                if named:
                    self.assertEqual(r.returncode, 200, r.stderr)
                    self.assertIn("Vantrell installation is incomplete.", shown)
                else:
                    self.assertEqual(r.returncode, 0, r.stderr)
                for n in PAYLOAD:
                    if n not in named:
                        self.assertEqual(read(os.path.join(vt, n)), read(os.path.join(FILES, n)), n)

    def test_a_probe_file_that_is_a_link_refuses_the_directory(self):
        d = Drive(self)
        out = self.outside(d)
        vt = d.path("VT")
        os.makedirs(vt)
        os.symlink(os.path.join(out, "victim.txt"), os.path.join(vt, "TE$T.$$$"))
        before = tree(out)
        shots = os.path.join(d.root, "screens")
        # The archive test skipped (Esc), the directory typed over the offered one, then Esc.
        r = d.run("x" + "AGREE\r" + ESC + "C:\\VT" + DEL * 20 + F10 + ESC, env={"VANTRELL_SCREENS": shots})
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(tree(out), before)
        messages = {Screen(p).text(21, 5, 72).rstrip() for p in glob.glob(os.path.join(shots, "*.txt"))}
        self.assertIn('ERROR: "C:\\VT" cannot be created', messages)
        self.assertEqual(os.listdir(vt), ["TE$T.$$$"])


class TheStartedFile(unittest.TestCase):
    """Another release beside the one started, differing only in case."""

    def other_release(self, d):
        files = os.path.join(d.root, "other-files")
        os.makedirs(files)
        paths = []
        for n in PAYLOAD:
            paths.append(os.path.join(files, n))
            with open(paths[-1], "wb") as f:
                f.write(b"another release's " + n.encode() + b"\r\n")
        exe = os.path.join(d.root, "other.exe")
        subprocess.run([os.path.join(BUILD, "tools", "vtpack"), "pack", os.path.join(BUILD, "vtimage"),
                        exe, *paths], check=True, capture_output=True)
        os.chmod(exe, 0o755)
        return exe

    def test_case_variants_of_the_file_and_its_folder(self):
        # The started release (host path under C:), and where the other one lies.
        cases = [("download/ve170do.exe", "download/VE170DO.EXE"),
                 ("DOWNLOAD/VE170DO.EXE", "DOWNLOAD/ve170do.exe"),
                 ("download/VE170DO.EXE", "DOWNLOAD/VE170DO.EXE"),
                 ("Download/ve170do.exe", "DOWNLOAD/VE170DO.EXE")]
        for started, other in cases:
            with self.subTest(started=started, other=other):
                d = Drive(self)
                sample = os.path.join(d.download, "VE170DO.EXE")
                archive = os.path.join(d.download, "VE170DO.ZIP")
                exe, beside = d.path(started), d.path(other)
                os.makedirs(os.path.dirname(exe), exist_ok=True)
                os.makedirs(os.path.dirname(beside), exist_ok=True)
                # The release and its archive go to the started spelling, the other release beside.
                os.rename(archive, os.path.join(os.path.dirname(exe), "ve170do.zip"))
                os.rename(sample, exe + ".tmp")
                os.rename(self.other_release(d), beside)
                os.rename(exe + ".tmp", exe)

                r = d.run(fresh_install_keys(), release=exe, start=os.path.dirname(exe))

                self.assertEqual(r.returncode, 0, r.stderr)
                for n in PAYLOAD:
                    self.assertEqual(read(d.path("VT", n)), read(os.path.join(FILES, n)), n)
                # The names shown stay DOS's; the state file is in the folder it started in.
                state = b"C:\\DOWNLOAD\r\nC:\\VT\r\n"
                self.assertEqual(read(d.path("VT", "VANTREL.INS")), state)
                self.assertEqual(read(os.path.join(os.path.dirname(exe), "VANTREL.INS")), state)
                if os.path.dirname(beside) != os.path.dirname(exe):
                    self.assertFalse(os.path.exists(os.path.join(os.path.dirname(beside), "VANTREL.INS")))

    def test_a_release_file_reached_through_a_link_is_read(self):
        # Started through a link in C:\DOWNLOAD to the file kept elsewhere, in the drive or not.
        for place in ("C/STORE", "elsewhere"):
            with self.subTest(place):
                d = Drive(self)
                store = os.path.join(d.root, place)
                os.makedirs(store)
                real = os.path.join(store, "VE170DO.EXE")
                os.rename(os.path.join(d.download, "VE170DO.EXE"), real)
                os.symlink(real, os.path.join(d.download, "VE170DO.EXE"))
                r = d.run(fresh_install_keys())
                self.assertEqual(r.returncode, 0, r.stderr)
                for n in PAYLOAD:
                    self.assertEqual(read(d.path("VT", n)), read(os.path.join(FILES, n)), n)


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
