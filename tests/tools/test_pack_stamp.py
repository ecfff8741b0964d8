"""vtpack and vtstamp on small fixtures: the layout they write, read back
independently, their refusals, and the stamp against real zip/unzip."""
import os
import random
import unittest
import zipfile

from toolslib import (CONST, DIRECTORY, HEAD, NAMES, directory, entry_bytes, lanes, read, run,
                      scratch, tool, write)

VTPACK, VTSTAMP = tool("vtpack"), tool("vtstamp")

# Chunk edges, an empty entry and a one-byte entry among ordinary sizes.
SIZES = [0, 1, 16384, 16385, 700, 3, 40000, 255, 256, 257, 12, 9000, 1, 2, 5000, 77, 16383, 10]


def make_payload(folder, sizes=SIZES):
    rng = random.Random(7)
    paths = []
    for name, size in zip(NAMES, sizes):
        path = os.path.join(folder, name.lower())
        with open(path, "wb") as f:
            f.write(bytes(rng.randrange(256) for _ in range(size)))
        paths.append(path)
    return paths


def make_image(path, size):
    rng = random.Random(size)
    with open(path, "wb") as f:
        f.write(bytes(rng.randrange(1, 256) for _ in range(size)))
    return path


def rescramble(release, edit):
    """Apply edit(plain directory bytearray) and store it scrambled again."""
    out = bytearray(release)
    plain = bytearray(out[i] ^ out[i - CONST["DirectoryKeyDistance"]] for i in range(DIRECTORY, HEAD))
    edit(plain)
    for i, b in enumerate(plain):
        out[DIRECTORY + i] = b ^ out[DIRECTORY + i - CONST["DirectoryKeyDistance"]]
    return bytes(out)


class Pack(unittest.TestCase):
    def setUp(self):
        self.dir = scratch(self, "pack-")
        self.files = make_payload(self.dir)
        self.image = make_image(os.path.join(self.dir, "image"), 20000)
        self.out = os.path.join(self.dir, "VE170DO.EXE")

    def pack(self, image=None, files=None, out=None):
        return run(VTPACK, "pack", image or self.image, out or self.out, *(files or self.files))

    def test_release_has_the_layout_and_the_entries_come_back(self):
        r = self.pack()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(os.stat(self.out).st_mode & 0o777, 0o755)
        data = read(self.out)
        image = read(self.image)
        self.assertEqual(data[:len(image)], image)
        self.assertEqual(data[len(image):DIRECTORY], bytes(DIRECTORY - len(image)))

        total, entries = directory(data)
        self.assertEqual(total, len(data))
        offset = HEAD
        for i, ((name, size, at, slot), path) in enumerate(zip(entries, self.files), 1):
            self.assertEqual((name, size, at), (NAMES[i - 1], os.path.getsize(path), offset))
            self.assertEqual(slot[1 + len(name):], bytes(12 - len(name)))
            self.assertEqual(entry_bytes(data, i, at, size), read(path), name)
            offset += size
        self.assertEqual(offset, total)

        r = run(VTPACK, "inspect", self.out)
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertNotIn("FAILED", r.stdout)
        self.assertNotIn("\nnote ", r.stdout)
        self.assertEqual(r.stdout.count("\nok "), 1)

        unpacked = os.path.join(self.dir, "unpacked")
        self.assertEqual(run(VTPACK, "extract", self.out, unpacked).returncode, 0)
        for name, path in zip(NAMES, self.files):
            self.assertEqual(read(os.path.join(unpacked, name)),
                             read(path), name)

    def test_refusals_write_nothing(self):
        big = make_image(os.path.join(self.dir, "big"), 46000)
        just_fits = make_image(os.path.join(self.dir, "fits"), 45999)
        huge = os.path.join(self.dir, "huge")
        with open(huge, "wb") as f:   # sparse: never read, the sizes alone refuse it
            f.truncate(2**31 - 1 - HEAD - sum(SIZES[1:]) + 1)
        missing = self.files[:5] + [os.path.join(self.dir, "nope")] + self.files[6:]
        cases = [
            ("image of 46,000 bytes", big, self.files, "46000"),
            ("missing payload file", None, missing, "nope"),
            ("payload is a folder", None, self.files[:-1] + [self.dir], "VTMODEM.DAT"),
            ("total over 2^31-1", None, [huge] + self.files[1:], "32-bit"),
        ]
        with open(self.out, "wb") as f:
            f.write(b"old release")
        for what, image, files, message in cases:
            with self.subTest(what):
                r = self.pack(image=image, files=files)
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)
                self.assertEqual(read(self.out), b"old release")
                self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.startswith(".")), [])
        self.assertEqual(self.pack(image=just_fits).returncode, 0)

    def test_warns_for_entries_stored_in_the_clear_only(self):
        # The gauge is exact at any size: a release past 37,675,151 bytes draws no warning.
        large = os.path.join(self.dir, "large")
        with open(large, "wb") as f:
            f.truncate(37675152 - HEAD - sum(SIZES[1:]))
        r = self.pack(files=[large] + self.files[1:])
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        # Key bytes of entries 2 and 14 (997 i - 1) set to 00h; an image too short for entry 18.
        image = bytearray(read(self.image))
        for i in (2, 14):
            image[i * CONST["EntryKeyStride"] - 1] = 0
        cases = [(bytes(image), [2, 14]), (bytes(image[:17000]), [2, 14, 18])]
        for data, clear in cases:
            with self.subTest(image=len(data)):
                r = self.pack(image=write(os.path.join(self.dir, "keyed"), data))
                self.assertEqual(r.returncode, 0, r.stderr)
                warned = [int(l.split()[3]) for l in r.stderr.splitlines()]
                self.assertEqual(warned, clear, r.stderr)
                self.assertIn("(HISTORY.TXT) is stored in the clear", r.stderr)
                total, entries = directory(read(self.out))
                for i in clear:   # in the clear indeed
                    name, size, at, _ = entries[i - 1]
                    self.assertEqual(read(self.out)[at:at + size], read(self.files[i - 1]), name)

    def test_inspect_names_each_broken_rule(self):
        self.assertEqual(self.pack().returncode, 0)
        good = read(self.out)

        def put(at, value):
            return lambda d: d.__setitem__(slice(at, at + 4), value.to_bytes(4, "little", signed=True))

        # The installer's reason, one line (the whole table against the
        # installer itself is tests/tools/damaged_directory_test.cpp).
        cases = [
            ("byte appended", good + b"\0", 1, "the total is not the file's length"),
            ("cut short", good[:-1], 1, "the total is not the file's length"),
            ("entry 1 moved", rescramble(good, put(310, HEAD + 1)), 1,
             "entry 1 (VT.EXE) does not start where the one before it ends"),
            ("gap before entry 9", rescramble(good, put(310 + 32, directory(good)[1][8][2] + 1)), 1,
             "entry 9 (SAMPLES.ZIP) does not start where the one before it ends"),
            ("last size too big", rescramble(good, put(238 + 68, SIZES[17] + 1)), 1,
             "entry 18 (VTMODEM.DAT) runs past the total"),
            ("a name changed", rescramble(good, lambda d: d.__setitem__(5, ord("W"))), 0,
             "the names are not the installer's PayloadNames; it installs under its own"),
        ]
        broken = os.path.join(self.dir, "broken")
        for what, data, code, reason in cases:
            with self.subTest(what):
                with open(broken, "wb") as f:
                    f.write(data)
                r = run(VTPACK, "inspect", broken)
                self.assertEqual(r.returncode, code, r.stdout)
                lines = [l[8:] for l in r.stdout.splitlines() if l.startswith(("FAILED ", "note "))]
                self.assertEqual(lines, [reason], r.stdout)

        short = os.path.join(self.dir, "short")
        with open(short, "wb") as f:
            f.write(good[:HEAD - 1])
        self.assertEqual(run(VTPACK, "inspect", short).returncode, 1)


class Stamp(unittest.TestCase):
    def setUp(self):
        self.dir = scratch(self, "stamp-")
        rng = random.Random(3)
        with open(os.path.join(self.dir, "RANDOM.BIN"), "wb") as f:   # three blocks
            f.write(bytes(rng.randrange(256) for _ in range(40000)))
        with open(os.path.join(self.dir, "READ.ME"), "w") as f:
            f.write("a small text\n" * 50)
        self.zip = os.path.join(self.dir, "VE170DO.ZIP")
        r = run("zip", "-q", "-X", "-0", "-j", self.zip,
                os.path.join(self.dir, "RANDOM.BIN"), os.path.join(self.dir, "READ.ME"))
        self.assertEqual(r.returncode, 0, r.stderr)

    def verify(self, data=None):
        if data is not None:
            with open(self.zip, "wb") as f:
                f.write(data)
        return run(VTSTAMP, "verify", self.zip)

    def test_stamp_is_the_comment_and_passes(self):
        before = read(self.zip)
        self.assertEqual(run(VTSTAMP, "stamp", self.zip).returncode, 0)
        data = read(self.zip)
        size = len(data)
        self.assertEqual(size, len(before) + 70)
        self.assertEqual(data[:size - 72], before[:-2])
        self.assertEqual(data[size - 72:size - 70], (70).to_bytes(2, "little"))
        text = data[size - 70:]
        self.assertTrue(all(0x20 <= b < 0x7F for b in text), text)
        self.assertEqual(int(text[5:10], 16), size - 72 + 2)
        expected = lanes(data, size - 72)
        self.assertEqual([int(text[10 + 4 * k:14 + 4 * k], 16) for k in range(4)], expected)
        self.assertEqual(text[5:26], text[5:26].upper())

        self.assertEqual(self.verify().returncode, 0)
        r = run("unzip", "-tq", self.zip)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_an_archive_that_fails_its_own_crc_is_not_stamped(self):
        good = read(self.zip)
        readme = good.find(b"a small text")       # READ.ME's stored data
        directory = good.rfind(b"PK\5\6") + 16   # the central directory's offset
        cases = [("a member's data", readme + 3, "member READ.ME fails its CRC-32"),
                 ("a member's recorded CRC", good.rfind(b"PK\1\2") + 16, "member READ.ME fails its CRC-32"),
                 ("the central directory's offset", directory, "its central directory is damaged")]
        for what, at, message in cases:
            with self.subTest(what):
                damaged = bytearray(good)
                damaged[at] ^= 0x20
                with open(self.zip, "wb") as f:
                    f.write(damaged)
                r = run(VTSTAMP, "stamp", self.zip)
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)
                self.assertEqual(read(self.zip), bytes(damaged))
                self.assertEqual(sorted(os.listdir(self.dir)), ["RANDOM.BIN", "READ.ME", "VE170DO.ZIP"])
                r = run(VTSTAMP, "stamp", "--force", self.zip)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(self.verify().returncode, 0)

    def test_restamping_replaces_an_old_comment(self):
        r = run("zip", "-q", "-z", self.zip, input="an old comment\nof two lines\n")
        self.assertEqual(r.returncode, 0)
        for _ in range(2):
            self.assertEqual(run(VTSTAMP, "stamp", self.zip).returncode, 0)
            self.assertEqual(self.verify().returncode, 0)
        self.assertNotIn(b"old comment", read(self.zip))

    def test_a_changed_covered_byte_fails_and_the_free_text_does_not(self):
        run(VTSTAMP, "stamp", self.zip)
        good = read(self.zip)
        size = len(good)
        # Covered: everything before the comment length (size - 72).
        cases = [(0, 1), (16384, 1), (30000, 1), (size - 73, 1), (size - 72, 0),
                 (size - 40, 0), (size - 1, 0)]
        for at, fails in cases:
            with self.subTest(offset=at):
                changed = bytearray(good)
                changed[at] = ord("x") if changed[at] != ord("x") else ord("y")
                self.assertEqual(self.verify(bytes(changed)).returncode, fails)

    def test_covered_length_outside_the_window_means_the_whole_archive(self):
        run(VTSTAMP, "stamp", self.zip)
        good = read(self.zip)
        size = len(good)
        for covered, used in ((size - 8192, size - 8192), (size - 8193, size),
                              (size, size), (size + 1, size)):
            with self.subTest(covered=covered):
                data = bytearray(good)
                data[size - 65:size - 60] = b"%05x" % (covered + 2)   # lower case reads the same
                r = self.verify(bytes(data))
                self.assertIn("covered   %d bytes" % used, r.stdout)

    def test_refusals_leave_the_file_unchanged(self):
        def archive(name, end_record_at):
            # Stored, no extra fields: the end record lands where the data size puts it.
            path = os.path.join(self.dir, name)
            data = random.Random(5).randbytes(end_record_at)
            for _ in range(2):
                with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
                    z.writestr(zipfile.ZipInfo("DATA.BIN", (1999, 12, 15, 8, 0, 0)), data)
                at = read(path).rfind(b"PK\5\6")
                data = data[:len(data) + end_record_at - at]
            return path

        # The covered length is everything before the comment length: end record + 20.
        fits = archive("FITS.ZIP", 1048573 - 20)
        over = archive("OVER.ZIP", 1048574 - 20)
        bare = os.path.join(self.dir, "BARE.ZIP")
        with open(bare, "wb") as f:
            f.write(b"PK\3\4 but no end record" * 10)
        for path, refused in ((bare, True), (over, True), (fits, False)):
            with self.subTest(os.path.basename(path)):
                before = read(path)
                r = run(VTSTAMP, "stamp", path)
                self.assertEqual(r.returncode, 1 if refused else 0, r.stderr)
                if refused:
                    self.assertEqual(read(path), before)
                else:
                    self.assertEqual(read(path)[-65:-60], b"FFFFF")
                    self.assertEqual(run(VTSTAMP, "verify", path).returncode, 0)
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.startswith(".")), [])

if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
