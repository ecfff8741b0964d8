"""No inotify to keep a folder's names under (no instances or no watches left,
set to 0 in a user namespace of the run's own): every look reads the folder,
and an upgrade over names in other cases finds, replaces and deletes them as
with a kept listing."""
import os
import subprocess
import unittest

from faultlib import F10, FILES, PAYLOAD, Drive, fresh_install_keys, read


def run(test, d, limit, keys):
    """The installer in a user namespace whose inotify `limit` is 0."""
    program = os.path.join(d.download, "VE170DO.EXE")
    e = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "VANTRELL_MONO")}
    e.update({"VANTRELL_DRIVES": "C=" + d.c, "COMSPEC": "C:\\COMMAND.COM"})
    script = 'echo 0 > /proc/sys/user/max_inotify_%s || exit 99; exec "$0"' % limit
    r = subprocess.run(["unshare", "-U", "-r", "sh", "-c", script, program], cwd=d.download,
                       input=keys.encode("latin-1"), capture_output=True, env=e, timeout=60)
    if r.returncode == 99 or b"unshare" in r.stderr:
        test.skipTest("no user namespace with its own inotify limits here: %s" % r.stderr.decode())
    return r


class NoInotify(unittest.TestCase):

    def test_an_upgrade_over_other_cases_reads_the_folder(self):
        for limit in ("instances", "watches"):
            with self.subTest(limit):
                d = Drive(self)
                self.assertEqual(run(self, d, limit, fresh_install_keys()).returncode, 0)
                vt = d.path("VT")
                os.rename(os.path.join(vt, "VT.EXE"), os.path.join(vt, "vt.exe"))
                os.rename(os.path.join(vt, "READ.ME"), os.path.join(vt, "Read.Me"))
                with open(os.path.join(vt, "vt003.1x"), "wb") as f:   # an old group's file
                    f.write(b"old")
                r = run(self, d, limit, "x" + "agree\r" + F10 + F10)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stdout, b'Upgrade to 1.70 is complete.  Type "VT" to run Vantrell.\n')
                names = os.listdir(vt)
                self.assertNotIn("vt003.1x", names)
                for name in PAYLOAD:
                    spellings = [n for n in names if n.upper() == name]
                    self.assertEqual(len(spellings), 1, spellings)
                    self.assertEqual(read(os.path.join(vt, spellings[0])), read(os.path.join(FILES, name)))


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
