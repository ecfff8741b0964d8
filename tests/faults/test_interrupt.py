"""SIGTERM in the middle of the extraction, on a terminal (a pty). The
installer is held inside one read of its release file (a fanotify permission
gate), so the signal lands at a known point: the terminal gets its modes back,
stderr names the file that was being written, and that file really is short."""
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import termios
import threading
import unittest

from faultlib import CHUNK, ESC, F10, OFFSET, SIZE, WAIT, Drive, ReadGate, env_for, screens, \
    wait_for_screen

# Plain rendition, cursor shown, a fresh line under the page (the pty adds a
# carriage return of its own to the line feed).
RESTORE = b"\x1b[0m\x1b[?25h\x1b[25;1H\r\r\n"


class Terminal:
    """A pty of 80 x 25 whose output is drained all the time."""

    def __init__(self, test):
        self.master, self.slave = pty.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.modes = termios.tcgetattr(self.slave)
        self.output = bytearray()
        self.stop = False
        self.reader = threading.Thread(target=self._drain, daemon=True)
        self.reader.start()
        test.addCleanup(self.close)

    def _drain(self):
        while not self.stop:
            if select.select([self.master], [], [], 0.05)[0]:
                try:
                    self.output += os.read(self.master, 65536)
                except OSError:
                    return

    def type(self, keys):
        os.write(self.master, keys.encode("latin-1"))

    def close(self):
        self.stop = True
        self.reader.join()
        os.close(self.master)
        os.close(self.slave)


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
                term = Terminal(self)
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
