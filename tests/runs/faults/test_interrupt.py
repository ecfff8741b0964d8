"""Signals on a terminal (a pty). The installer is held inside one read of
its release file (a fanotify permission gate), so a signal lands at a known
point of the extraction: the terminal gets its modes back, stderr names the
file that was being written, and that file really is short. SIGPIPE and
SIGXFSZ stand for a failed write and change nothing by themselves; the write
that really fails is reported as a short one."""
import os
import resource
import signal
import subprocess
import termios
import unittest

from faultlib import BLOCK, ESC, F10, OFFSET, PAYLOAD, SIZE, WAIT, Drive, ReadGate, Screen, \
    env_for, reported, screens, wait_for_screen
from drainedpty import DrainedPty  # noqa: E402  (tests/support, put on the path by faultlib)

# An xterm: stop any sequence, plain rendition, the terminal's own cursor
# shape, cursor shown, its meta key mode put back, its own screen back.
RESTORE = b"\x18\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1036r\x1b[?1049l"


PAGES = (("Press any key", "x"), ('Type "AGREE"', "AGREE\r"), ("CONTAINING RELEASE", ESC),
         ("DIRECTORY TO INSTALL", "C:\\VT" + F10))


def start(test, d, term, stdout=None, limit=None):
    def cap():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    release = os.path.join(d.download, "VE170DO.EXE")
    p = subprocess.Popen([release], cwd=d.download, stdin=term.slave,
                         stdout=term.slave if stdout is None else stdout,
                         stderr=subprocess.PIPE, env=env_for(d, TERM="xterm"),
                         preexec_fn=cap if limit else None,
                         start_new_session=stdout is not None)   # no /dev/tty to show pages on
    test.addCleanup(p.kill)
    return p


def walk(d, term, pages):
    seen = 0
    for page, keys in pages:
        seen = wait_for_screen(d, page, after=seen)
        term.type(keys)


def end(p, term):
    _, err = p.communicate(timeout=WAIT)
    term.stop = True
    term.reader.join()
    return err.decode()


class Interrupted(unittest.TestCase):

    def test_signals_at_a_page_and_during_the_extraction(self):
        ends = (signal.SIGUSR1, signal.SIGALRM)
        ignored = (signal.SIGPIPE, signal.SIGXFSZ)
        for sig in ends + ignored:
            for during in (False, True):
                with self.subTest(signal=sig.name, during="extraction" if during else "page"):
                    d = Drive(self)
                    term = DrainedPty(self)
                    gate = ReadGate(self, os.path.join(d.download, "VE170DO.EXE"))
                    p = start(self, d, term)
                    if during:
                        gate.hold(p.pid, OFFSET["VT.EXE"] + BLOCK)
                        walk(d, term, PAGES)
                        self.assertTrue(gate.held.wait(WAIT), "the extraction never got there")
                    else:
                        walk(d, term, PAGES[:1])
                        wait_for_screen(d, 'Type "AGREE"')
                    p.send_signal(sig)
                    if sig in ignored:
                        if during:
                            gate.release()
                        else:
                            walk(d, term, PAGES[1:])
                    else:
                        gate.release()
                    err = end(p, term)
                    self.assertEqual(termios.tcgetattr(term.slave), term.modes)
                    if sig in ignored:
                        # Nothing happened: the installation is complete.
                        self.assertEqual(p.returncode, 0, err)
                        for name in PAYLOAD:
                            self.assertEqual(os.path.getsize(d.path("VT", name)), SIZE[name])
                        continue
                    self.assertEqual(p.returncode, -sig)
                    self.assertTrue(bytes(term.output).endswith(RESTORE), term.output[-80:])
                    left = " VT.EXE was left incomplete." if during else ""
                    self.assertEqual(err, "Installation interrupted.%s\n" % left)
                    if during:
                        self.assertEqual(os.path.getsize(d.path("VT", "VT.EXE")), BLOCK)

    def test_failed_writes_are_reported_not_fatal(self):
        # A file size limit cuts the larger files (SIGXFSZ), and standard output
        # is a pipe that nobody reads (SIGPIPE at each console line).
        limit = 150000
        cut = [n for n in PAYLOAD if SIZE[n] > limit]
        for closed in (False, True):
            with self.subTest(stdout="closed pipe" if closed else "pipe"):
                d = Drive(self)
                term = DrainedPty(self)
                r, w = os.pipe()
                if closed:
                    os.close(r)
                p = start(self, d, term, stdout=w, limit=limit)
                os.close(w)
                walk(d, term, PAGES)
                out = b""
                if not closed:
                    with os.fdopen(r, "rb") as f:
                        out = f.read()
                err = end(p, term)
                self.assertEqual(p.returncode, 200, err)
                self.assertEqual(termios.tcgetattr(term.slave), term.modes)
                for name in PAYLOAD:
                    size = os.path.getsize(d.path("VT", name))
                    self.assertEqual(size, min(SIZE[name], limit), name)
                lines = str(Screen(d.dump))
                for name in cut:
                    self.assertIn("Unable to write %s completely." % name, lines)
                self.assertIn("Vantrell installation is incomplete.", lines)
                if not closed:
                    self.assertEqual(reported(out), cut)

    def test_sigterm_names_the_file_left_short(self):
        cases = [
            ("before the first byte of a file", "VT02.170", 0),
            ("half way through a file", "VT.HLP", 1),
        ]
        for what, name, blocks in cases:
            with self.subTest(what):
                d = Drive(self)
                release = os.path.join(d.download, "VE170DO.EXE")
                gate = ReadGate(self, release)
                term = DrainedPty(self)
                p = subprocess.Popen([release], cwd=d.download, stdin=term.slave,
                                     stdout=term.slave, stderr=subprocess.PIPE, env=env_for(d, TERM="xterm"))
                self.addCleanup(p.kill)
                gate.hold(p.pid, OFFSET[name] + blocks * BLOCK)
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
                self.assertEqual(written, blocks * BLOCK)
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
