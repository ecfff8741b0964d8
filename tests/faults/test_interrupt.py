"""SIGTERM in the middle of the extraction, on a terminal (a pty). The
installer is held inside one read of its release file (a fanotify permission
gate), so the signal lands at a known point: the terminal gets its modes back,
stderr names the file that was being written, and that file really is short."""
import os
import signal
import subprocess
import termios
import unittest

from faultlib import CHUNK, ESC, F10, OFFSET, SIZE, WAIT, Drive, ReadGate, env_for, screens, \
    wait_for_screen
from drainedpty import DrainedPty  # noqa: E402  (tests/support, put on the path by faultlib)

# Plain rendition, cursor shown, a fresh line under the page (the pty adds a
# carriage return of its own to the line feed).
RESTORE = b"\x1b[0m\x1b[?25h\x1b[25;1H\r\r\n"


class Interrupted(unittest.TestCase):

    def test_sigterm_names_the_file_left_short(self):
        cases = [
            ("before the first byte of a file", "VT02.170", 0),
            ("half way through a file", "HISTORY.TXT", 2),
        ]
        for what, name, chunks in cases:
            with self.subTest(what):
                d = Drive(self)
                release = os.path.join(d.download, "VE170DO.EXE")
                gate = ReadGate(self, release)
                term = DrainedPty(self)
                p = subprocess.Popen([release], cwd=d.download, stdin=term.slave,
                                     stdout=term.slave, stderr=subprocess.PIPE, env=env_for(d))
                self.addCleanup(p.kill)
                gate.hold(p.pid, OFFSET[name] + chunks * CHUNK)
                seen = 0
                for page, keys in (("Press any key", "x"), ('Type "AGREE"', "AGREE\r"),
                                   ("CONTAINING RELEASE", ESC),
                                   ("DIRECTORY TO INSTALL", "C:\\VT" + F10)):
                    seen = wait_for_screen(d, page, after=seen)
                    term.type(keys)
                self.assertTrue(gate.held.wait(WAIT), "the extraction never got there")
                p.send_signal(signal.SIGTERM)
                gate.release()
                _, err = p.communicate(timeout=WAIT)
                term.stop = True
                term.reader.join()

                self.assertEqual(p.returncode, -signal.SIGTERM)
                self.assertEqual(err.decode(),
                                 "Installation interrupted. %s was left incomplete.\n" % name)
                written = os.path.getsize(d.path("VT", name))
                self.assertEqual(written, chunks * CHUNK)
                self.assertLess(written, SIZE[name])
                self.assertEqual(termios.tcgetattr(term.slave), term.modes)
                self.assertTrue(bytes(term.output).endswith(RESTORE), term.output[-80:])
                # The last screen is the progress page, with no word of success.
                last = str(screens(d)[-1])
                self.assertIn("INSTALLATION PROGRESS", last)
                self.assertNotIn("complete", last)


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
