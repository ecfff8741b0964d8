"""vtpack, vtstamp and vtsample given what they must not damage or wait on:
outputs that are devices, links, FIFOs, folders or read-only files, inputs that
are not files, and signals in the middle of a pack."""
import os
import signal
import stat
import subprocess
import time
import unittest

from toolslib import NAMES, read, run, scratch, tool, write

VTPACK, VTSTAMP, VTSAMPLE = tool("vtpack"), tool("vtstamp"), tool("vtsample")


def snapshot(path):
    """What must survive: the kind, the device number, a link's target, a file's bytes and mode."""
    st = os.lstat(path)
    if stat.S_ISLNK(st.st_mode):
        return ("link", os.readlink(path))
    if stat.S_ISREG(st.st_mode):
        return ("file", st.st_mode, read(path))
    return (stat.S_IFMT(st.st_mode), st.st_rdev)


class Fixture(unittest.TestCase):
    def setUp(self):
        self.dir = scratch(self, "bad-")
        self.image = write(self.path("image"), bytes(range(1, 256)) * 80)
        self.files = [write(self.path(n.lower()), n.encode()) for n in NAMES]
        self.kept = write(self.path("kept"), b"a file a link points at")

    def path(self, name):
        return os.path.join(self.dir, name)

    def node(self, name, kind):
        """A device node or FIFO of our own (never the machine's /dev/full)."""
        p = self.path(name)
        try:
            if kind == "fifo":
                os.mkfifo(p)
            else:   # the numbers of /dev/full and /dev/null
                os.mknod(p, 0o666 | stat.S_IFCHR, os.makedev(1, 7 if kind == "full" else 3))
        except PermissionError as e:
            self.skipTest("cannot make a %s here: %s" % (kind, e))
        return p

    def bad_outputs(self):
        """(what, path, message) for every OUT that must be left as it is."""
        link = self.path("link")
        os.symlink(self.kept, link)
        dangling = self.path("dangling")
        os.symlink(self.path("nowhere"), dangling)
        folder = self.path("folder")
        os.mkdir(folder)
        readonly = write(self.path("readonly"), b"read-only contents")
        os.chmod(readonly, 0o444)
        return [
            ("device node", self.node("full", "full"), "is a character device, not a file"),
            ("link to a file", link, "is a symbolic link, not a file"),
            ("dangling link", dangling, "is a symbolic link, not a file"),
            ("FIFO", self.node("fifo", "fifo"), "is a FIFO, not a file"),
            ("folder", folder, "is a folder, not a file"),
            ("read-only file", readonly, "is read-only; it is left as it is (chmod u+w"),
        ]

    def assertLeftAlone(self, before):
        for path, snap in before.items():
            self.assertEqual(snapshot(path), snap, path)
        self.assertFalse(os.path.exists(self.path("nowhere")))
        self.assertEqual(read(self.kept), b"a file a link points at")
        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".")], [])


class Outputs(Fixture):
    def test_pack_and_stamp_refuse_outputs_that_are_not_writable_files(self):
        for what, out, message in self.bad_outputs():
            before = {out: snapshot(out)}
            with self.subTest("pack", out=what):
                r = run(VTPACK, "pack", self.image, out, *self.files, timeout=20)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(out + " " + message, r.stderr)
                self.assertLeftAlone(before)

    def test_stamp_leaves_links_and_read_only_archives_alone(self):
        archive = self.path("VE170DO.ZIP")
        self.assertEqual(run("zip", "-q", "-j", archive, self.kept).returncode, 0)
        link = self.path("ARCHIVE.ZIP")
        os.symlink(archive, link)
        readonly = self.path("RO.ZIP")
        write(readonly, read(archive))
        os.chmod(readonly, 0o444)
        cases = [(link, "is a symbolic link, not a file; it is left as it is; not stamped"),
                 (readonly, "is read-only; it is left as it is (chmod u+w %s to allow it); "
                            "not stamped" % readonly)]
        for path, message in cases:
            before = {archive: snapshot(archive), path: snapshot(path)}
            with self.subTest(path=os.path.basename(path)):
                r = run(VTSTAMP, "stamp", path)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr, "vtstamp: %s %s\n" % (path, message))
                self.assertLeftAlone(before)
        os.chmod(readonly, 0o644)
        self.assertEqual(run(VTSTAMP, "stamp", readonly).returncode, 0)

    def test_sample_refuses_a_folder_holding_what_it_may_not_replace(self):
        for what, bad, message in self.bad_outputs():
            with self.subTest(what):
                out = self.path("files-" + what.replace(" ", "-"))
                os.mkdir(out)
                # One name taken by the bad entry (moved in), the others free.
                target = os.path.join(out, NAMES[5])
                os.rename(bad, target)
                before = {target: snapshot(target)}
                r = run(VTSAMPLE, out, timeout=20)
                self.assertEqual(r.returncode, 1)
                self.assertIn(target + " " + message, r.stderr)
                self.assertEqual(os.listdir(out), [NAMES[5]])   # nothing else written either
                self.assertEqual(snapshot(target), before[target])
        plain = write(self.path("plain"), b"x")
        r = run(VTSAMPLE, plain)
        self.assertEqual((r.returncode, r.stderr), (1, "vtsample: %s is a file, not a folder\n" % plain))


class Inputs(Fixture):
    def test_inputs_that_are_not_files_are_named_at_once(self):
        fifo, device, folder = self.node("fifo", "fifo"), self.node("null", "null"), self.dir
        out = self.path("OUT.EXE")
        cases = [
            ([VTPACK, "pack", fifo, out, *self.files], "installer image: %s is a FIFO, not a file" % fifo),
            ([VTPACK, "pack", self.image, out, *self.files[:2], device, *self.files[3:]],
             "payload file for entry 3 (VT01.170): %s is a character device, not a file" % device),
            ([VTPACK, "pack", self.image, out, *self.files[:-1], fifo],
             "payload file for entry 18 (VTMODEM.DAT): %s is a FIFO, not a file" % fifo),
            ([VTPACK, "inspect", folder], "%s is a folder, not a file" % folder),
            ([VTPACK, "inspect", fifo], "%s is a FIFO, not a file" % fifo),
            ([VTPACK, "extract", device, self.path("x")], "%s is a character device, not a file" % device),
            ([VTSTAMP, "stamp", fifo], "%s is a FIFO, not a file" % fifo),
        ]
        for argv, message in cases:
            with self.subTest(argv[1:3]):
                r = run(*argv, timeout=20)   # a FIFO opened for reading would wait forever
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr.splitlines(), [os.path.basename(argv[0]) + ": " + message])
                self.assertFalse(os.path.exists(out))
        r = run(VTSTAMP, "verify", fifo, timeout=20)
        self.assertEqual((r.returncode, r.stdout), (1, "FAIL: %s is a FIFO, not a file\n" % fifo))
        self.assertEqual(stat.S_IFMT(os.lstat(fifo).st_mode), stat.S_IFIFO)


class Signals(Fixture):
    def test_an_ended_pack_leaves_no_temporary_file(self):
        big = self.path("big")
        with open(big, "wb") as f:   # sparse; long enough to be caught in the middle
            f.truncate(256 << 20)
        out = self.path("OUT.EXE")
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                p = subprocess.Popen([VTPACK, "pack", self.image, out, big, *self.files[1:]],
                                     stderr=subprocess.PIPE)
                deadline = time.monotonic() + 20
                while not [n for n in os.listdir(self.dir) if n.startswith(".OUT.EXE.")]:
                    self.assertIsNone(p.poll(), "the pack ended before it was caught")
                    self.assertLess(time.monotonic(), deadline)
                    time.sleep(0.001)
                p.send_signal(sig)
                p.communicate(timeout=20)
                self.assertEqual(p.returncode, -sig)
                self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".")], [])
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
