"""The disks FreeDOS runs the DOS release from: the boot floppy (found by a
variable or above the checkout), FAT hard-disk images (an MBR with one FAT
partition from sector 63, 16 heads and 63 sectors a track, made with mkfs.fat
and filled with mtools) and a reader of the raw FAT directory entries, for
the dates and attributes that mtools does not show. The FreeDOS tests and
the web page's disk use it."""
import calendar
import os
import struct
import subprocess

PART_START = 63           # sectors: the partition's first sector (16 heads, 63 sectors a track)
CYLINDER = 16 * 63        # sectors
FLOPPY_VARIABLE = "VANTRELL_FREEDOS_FLOPPY"
FLOPPY_NAME = os.path.join("shared", "freedos", "freedos144.img")


def find_floppy(checkout):
    """(path, None) or (None, reason). The variable wins; else a shared/
    freedos/freedos144.img in a folder above the checkout."""
    named = os.environ.get(FLOPPY_VARIABLE)
    if named:
        if os.path.isfile(named):
            return named, None
        return None, "%s names %s, which is not a file" % (FLOPPY_VARIABLE, named)
    here = checkout
    while True:
        candidate = os.path.join(here, FLOPPY_NAME)
        if os.path.isfile(candidate):
            return candidate, None
        parent = os.path.dirname(here)
        if parent == here:
            return None, ("no FreeDOS boot floppy: set %s to a FreeDOS boot floppy image "
                          "(or place %s above the checkout)" % (FLOPPY_VARIABLE, FLOPPY_NAME))
        here = parent


class Entry:
    """One raw 32-byte directory entry."""

    def __init__(self, raw):
        self.raw = raw
        base = raw[:8].decode("latin-1").rstrip()
        ext = raw[8:11].decode("latin-1").rstrip()
        self.name = base + ("." + ext if ext else "")
        self.attr = raw[11]
        self.time, self.date, self.cluster, self.size = struct.unpack("<HHHI", raw[22:32])

    def is_dir(self):
        return bool(self.attr & 0x10)


class Fat:
    """A FAT12/FAT16 volume inside an image file, read directly."""

    def __init__(self, image, offset):
        with open(image, "rb") as f:
            f.seek(offset)
            boot = f.read(512)
        (self.sector, self.per_cluster, reserved, fats, roots, total16, _, fat_sectors) = \
            struct.unpack("<HBHBHHBH", boot[11:24])
        total = total16 or struct.unpack("<I", boot[32:36])[0]
        self.image, self.offset = image, offset
        self.fat_at = offset + reserved * self.sector
        self.root_at = self.fat_at + fats * fat_sectors * self.sector
        self.root_bytes = roots * 32
        root_sectors = (self.root_bytes + self.sector - 1) // self.sector
        self.data_at = self.root_at + root_sectors * self.sector
        data_sectors = total - (self.data_at - offset) // self.sector
        self.clusters = data_sectors // self.per_cluster
        self.bits = 12 if self.clusters < 4085 else 16
        self.cluster_bytes = self.sector * self.per_cluster
        with open(image, "rb") as f:
            f.seek(self.fat_at)
            self.fat = f.read(fat_sectors * self.sector)

    def next(self, n):
        if self.bits == 16:
            return struct.unpack_from("<H", self.fat, n * 2)[0]
        v = struct.unpack_from("<H", self.fat, n * 3 // 2)[0]
        return v >> 4 if n & 1 else v & 0xFFF

    def free_clusters(self):
        return sum(1 for n in range(2, self.clusters + 2) if self.next(n) == 0)

    def free_bytes(self):
        return self.free_clusters() * self.cluster_bytes

    def chain(self, first):
        end = 0xFF8 if self.bits == 12 else 0xFFF8
        n = first
        while 2 <= n < end:
            yield n
            n = self.next(n)

    def _read_chain(self, first):
        out = b""
        with open(self.image, "rb") as f:
            for n in self.chain(first):
                f.seek(self.data_at + (n - 2) * self.cluster_bytes)
                out += f.read(self.cluster_bytes)
        return out

    def _entries(self, raw):
        out = []
        for i in range(0, len(raw), 32):
            e = raw[i:i + 32]
            if e[0] == 0:
                break
            if e[0] == 0xE5 or e[11] == 0x0F or e[11] & 0x08 or e[:1] == b".":
                continue
            out.append(Entry(e))
        return out

    def listing(self, path=""):
        """Entries of a directory ("" is the root; "VT\\DATA" a subfolder)."""
        with open(self.image, "rb") as f:
            f.seek(self.root_at)
            entries = self._entries(f.read(self.root_bytes))
        for part in [p for p in path.upper().split("\\") if p]:
            found = [e for e in entries if e.name == part and e.is_dir()]
            if not found:
                return None
            entries = self._entries(self._read_chain(found[0].cluster))
        return {e.name: e for e in entries}

    def entry(self, path):
        folder, _, name = path.upper().rpartition("\\")
        listing = self.listing(folder)
        return listing.get(name) if listing else None

    def read(self, path):
        e = self.entry(path)
        if e is None or e.is_dir():
            return None
        return self._read_chain(e.cluster)[:e.size] if e.size else b""


class Disk:
    """A hard-disk image: an MBR with one FAT partition from sector 63.
    Files go in through mtools (image@@offset) while no VM runs."""

    def __init__(self, path, mbytes, per_cluster=None, fat=None, label="VANTRELL",
                 whole_cylinders=False):
        self.path = path
        sectors = mbytes * 2048
        if whole_cylinders:
            # Emulators that take the geometry from the partition table (v86)
            # want the disk to end on a cylinder, or FreeDOS calls it suspect.
            sectors -= sectors % CYLINDER
        part = sectors - PART_START
        with open(path, "wb") as f:
            f.truncate(sectors * 512)         # sparse
            f.write(self._mbr(part, mbytes))
        cmd = ["mkfs.fat", "-S", "512", "-h", str(PART_START), "-g", "16/63",
               "--offset", str(PART_START), "-n", label, "-i", "1999C0DE"]
        if per_cluster:
            cmd += ["-s", str(per_cluster)]
        if fat:
            cmd += ["-F", str(fat)]
        subprocess.run(cmd + [path, str(part // 2)], check=True, capture_output=True)
        self.target = "%s@@%d" % (path, PART_START * 512)

    @staticmethod
    def _mbr(part, mbytes):
        def chs(lba):
            c, rest = divmod(lba, 16 * 63)
            if c > 1023:
                return bytes([0xFE, 0xFF, 0xFF])
            h, s = divmod(rest, 63)
            return bytes([h, (s + 1) | (c >> 8) << 6, c & 0xFF])
        # FAT12 below 16 MB, FAT16 below 32 MB, FAT16 beyond; LBA past CHS reach.
        kind = 0x01 if mbytes < 16 else 0x04 if mbytes < 32 else 0x06 if mbytes < 500 else 0x0E
        entry = (b"\x80" + chs(PART_START) + bytes([kind]) + chs(PART_START + part - 1)
                 + struct.pack("<II", PART_START, part))
        return bytes(446) + entry + bytes(48) + b"\x55\xaa"

    def mtools(self, *args):
        env = dict(os.environ, MTOOLS_SKIP_CHECK="1", TZ="UTC")
        subprocess.run(list(args[:1]) + ["-i", self.target] + list(args[1:]), check=True,
                       capture_output=True, env=env)

    def mkdir(self, dos_dir):
        parts = [p for p in dos_dir.split("\\") if p]
        for i in range(len(parts)):
            sub = "::/" + "/".join(parts[:i + 1])
            done = subprocess.run(["mdir", "-i", self.target, "-b", sub], capture_output=True,
                                  env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
            if done.returncode != 0:
                self.mtools("mmd", sub)

    def put(self, dos_path, data, stamp=None):
        """Writes bytes to DOS_PATH (folders made); stamp (y, m, d, H, M, S) dates it."""
        folder = dos_path.rpartition("\\")[0]
        if folder:
            self.mkdir(folder)
        tmp = "%s.put" % self.path
        with open(tmp, "wb") as f:
            f.write(data)
        if stamp:
            when = calendar.timegm(stamp + (0, 0, 0))    # mtools runs with TZ=UTC
            os.utime(tmp, (when, when))
        self.mtools("mcopy", "-o", "-m", tmp, "::/" + dos_path.replace("\\", "/"))
        os.remove(tmp)

    def attrib(self, dos_path, flags):
        """flags such as "+r", "+h": mattrib's own spelling."""
        self.mtools("mattrib", *flags.split(), "::/" + dos_path.replace("\\", "/"))

    def fat(self):
        return Fat(self.path, PART_START * 512)


def floppy_image(path, kbytes):
    """A blank FAT floppy of 1440 or 2880 KB (no partition: Fat(path, 0) reads it)."""
    if os.path.exists(path):
        os.remove(path)
    subprocess.run(["mkfs.fat", "-C", path, str(kbytes)], check=True, capture_output=True)


def dos_date(y, m, d):
    return (y - 1980) << 9 | m << 5 | d


def dos_time(H, M, S):
    return H << 11 | M << 5 | S // 2


RELEASE_STAMP = (dos_date(1999, 12, 15), dos_time(8, 0, 0))   # 278Fh, 4000h
