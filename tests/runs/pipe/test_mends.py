"""Whole runs of the faults the installer mends: a damaged release directory,
the configuration backup of an upgrade and a payload name the installer may
not write."""
import os
import struct
import subprocess
import unittest

from runlib import (BUILD, DIRECTORY, ENTRY_KEY_STRIDE, F10, FILES, HEAD, PAYLOAD, Drive,
                    edit_directory, fresh_install_keys, read, unscramble, write)

def pack(image, files):
    """A release file packed here, independently of vtpack: the image, zeros to
    46,000, the directory scrambled with the bytes before it, then each entry
    XORed with the image byte at 997 i - 1."""
    head = bytearray(image + bytes(DIRECTORY - len(image)))
    directory = bytearray(382)
    offset, body = HEAD, b""
    for i, name in enumerate(PAYLOAD):
        data = files[name]
        directory[4 + 13 * i] = len(name)
        directory[5 + 13 * i:5 + 13 * i + len(name)] = name.encode("ascii")
        struct.pack_into("<i", directory, 238 + 4 * i, len(data))
        struct.pack_into("<i", directory, 310 + 4 * i, offset)
        key = head[(i + 1) * ENTRY_KEY_STRIDE - 1]
        body += bytes(c ^ key for c in data)
        offset += len(data)
    struct.pack_into("<i", directory, 0, offset)
    return bytes(unscramble(bytes(head) + bytes(directory))) + body


def tree(root):
    found = {}
    for top, dirs, files in os.walk(root):
        for n in dirs + files:
            p = os.path.join(top, n)
            found[os.path.relpath(p, root)] = None if os.path.isdir(p) else read(p)
    return found


class DamagedDirectory(unittest.TestCase):
    """A directory whose entries do not lie back to back from the end of the
    head to the end of the file is refused before any page, however right
    its total is."""

    def test_damaged_directories_are_refused(self):
        def cut_to_head(total, sizes, offsets):
            sizes[:] = [0] * 18
            return HEAD

        def shift(field, i, by):
            def edit(total, sizes, offsets):
                (sizes if field == "size" else offsets)[i] += by
                return total
            return edit

        def all_offsets_zero(total, sizes, offsets):
            offsets[:] = [0] * 18
            return total

        def negative(total, sizes, offsets):
            sizes[3], sizes[4] = sizes[3] + sizes[4] + 5, -5
            offsets[4] = offsets[3] + sizes[3]
            return total

        def past_the_total(total, sizes, offsets):
            sizes[0] = 0x7FFFFFFF
            return total

        cases = [("a size one more", shift("size", 6, 1), None),
                 ("a size one less", shift("size", 6, -1), None),
                 ("the last size one more", shift("size", 17, 1), None),
                 ("an offset one more", shift("offset", 9, 1), None),
                 ("an offset one less", shift("offset", 9, -1), None),
                 ("entry 1 one past the head", shift("offset", 0, 1), None),
                 ("all offsets 0", all_offsets_zero, None),
                 ("a negative size, the next offset chained", negative, None),
                 ("sizes summing past the total", past_the_total, None),
                 ("all sizes 0, the file cut to the head", cut_to_head, HEAD)]
        d = Drive(self)
        exe = os.path.join(d.download, "VE170DO.EXE")
        whole = read(exe)
        before = tree(d.c)
        for what, edit, cut in cases:
            with self.subTest(what):
                damaged = edit_directory(whole, edit)
                write(exe, damaged[:cut] if cut else damaged)
                r = d.run()
                self.assertEqual(r.returncode, 200, r.stderr)
                self.assertEqual(r.stdout, b"Release file invalid\n")
                write(exe, whole)
                self.assertEqual(tree(d.c), before, "something was written")
                self.assertEqual(str(r.screen).strip(), "Release file invalid", "a page was drawn")

    def test_releases_of_both_packers_install(self):
        files = {n: read(os.path.join(FILES, n)) for n in PAYLOAD}
        image = read(os.path.join(BUILD, "vtimage"))
        for packer in ("vtpack", "python"):
            with self.subTest(packer):
                d = Drive(self)
                if packer == "python":
                    write(os.path.join(d.download, "VE170DO.EXE"), pack(image, files))
                r = d.run(fresh_install_keys())
                self.assertEqual(r.returncode, 0, r.stderr)
                for n in PAYLOAD:
                    self.assertEqual(read(d.path("VT", n)), files[n], n)


class UpgradeBackup(unittest.TestCase):
    """The earlier OLD-CFG.ZIP is set aside while PKZIP runs and comes back
    when no new archive was made; a new one holds only this run's files."""

    def test_an_earlier_backup_survives_unless_a_new_one_is_made(self):
        shells = [("unset", None, 'COMSPEC is not set'),
                  ("a missing program", "C:\\NOPE.COM", 'COMSPEC "C:\\NOPE.COM" names no program'),
                  ("not startable", "C:\\DOSONLY.COM", 'COMSPEC "C:\\DOSONLY.COM" cannot be started'),
                  ("the shipped interpreter", "C:\\COMMAND.COM", None)]
        for what, comspec, why in shells:
            for earlier in (False, True):
                with self.subTest(comspec=what, earlier=earlier):
                    d = Drive(self)
                    self.assertEqual(d.run(fresh_install_keys()).returncode, 0)
                    vt = d.path("VT")
                    write(d.path("DOSONLY.COM"), b"\xb4\x4c\xcd\x21")   # a real DOS program
                    write(os.path.join(vt, "STALE.AUT"), b"from an earlier run")
                    old = None
                    if earlier:
                        subprocess.run(["zip", "-q", "-j", os.path.join(vt, "OLD-CFG.ZIP"),
                                        os.path.join(vt, "STALE.AUT")], check=True)
                        old = read(os.path.join(vt, "OLD-CFG.ZIP"))
                    os.remove(os.path.join(vt, "STALE.AUT"))
                    # An empty value is how the stand-in reads an unset one (DOS keeps none).
                    env = {"COMSPEC": comspec or ""}
                    r = d.run("x" + "AGREE\r" + F10 + F10, env=env)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertIn(b"Upgrade to 1.70 is complete.", r.stdout)
                    names = sorted(os.listdir(vt))
                    self.assertFalse([n for n in names if n.endswith(".$$$")], names)
                    archive = os.path.join(vt, "OLD-CFG.ZIP")
                    lines = r.stderr.decode().splitlines()
                    # A completed unattended run always closes with where it installed.
                    self.assertEqual(lines[-1:], ["VE170DO.EXE: installed 18 files in %s." % vt])
                    lines = lines[:-1]
                    if why is None:
                        listing = subprocess.run(["unzip", "-Z1", archive], capture_output=True,
                                                 text=True, check=True).stdout.split()
                        self.assertEqual(listing, ["VANTREL.AUT"])
                        self.assertEqual(lines, [])
                    else:
                        if earlier:
                            self.assertEqual(read(archive), old)
                        else:
                            self.assertFalse(os.path.exists(archive))
                        self.assertEqual(lines, [
                            'Command "VT EXPORT VANTREL.AUT >NUL" not run: %s.' % why,
                            'Command "PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL" not run: %s.' % why])


class NotCreated(unittest.TestCase):
    """A payload name the create refuses (a hidden file, as DOS refuses it) is
    the user's file: named as not written, with its contents and its date."""

    def test_a_hidden_vt_exe_keeps_its_date(self):
        d = Drive(self)
        vt = d.path("VT")
        os.makedirs(vt)
        exe = os.path.join(vt, "VT.EXE")
        write(exe, b"the user's own")
        try:
            os.setxattr(exe, "user.DOSATTRIB", b"0x22")   # hidden and archive, as Samba keeps it
        except OSError:
            self.skipTest("the build folder keeps no user.* attributes")
        os.utime(exe, (1262304000, 1262304000))
        r = d.run(fresh_install_keys())
        self.assertEqual(r.returncode, 200, r.stderr)
        self.assertIn("Unable to write VT.EXE completely.", str(r.screen))
        self.assertEqual(read(exe), b"the user's own")
        self.assertEqual(os.stat(exe).st_mtime, 1262304000)
        self.assertEqual(read(d.path("VT", "READ.ME")), read(os.path.join(FILES, "READ.ME")))


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
