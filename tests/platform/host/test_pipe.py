"""vt_paint without a terminal: plain text on standard output, keys from a
pipe decoded like a terminal's, the screen dump, the end of the keys."""
import os
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
PAINT = os.path.join(BUILD, "tests", "vt_paint")


def paint(keys, **env):
    e = {k: v for k, v in os.environ.items()
         if k not in ("NO_COLOR", "VANTRELL_MONO", "VANTRELL_SCREEN")}
    e.update(env)
    return subprocess.run([PAINT], input=keys, capture_output=True, env=e, timeout=30)


class Pipe(unittest.TestCase):
    def test_console_output_is_plain_text(self):
        r = paint(b"q")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stdout, b"Painting a test page\n")   # no bell, no escapes
        self.assertEqual(r.stderr, b"")

    def test_keys_from_a_pipe_and_the_screen_dump(self):
        with tempfile.TemporaryDirectory(dir=BUILD) as work:
            dump = os.path.join(work, "screen.txt")
            # An Esc before a letter is Esc, then the letter: answers files have no pauses.
            keys = b"\x1b\x1b[21~\x1bA\xe2\x94\x80\x7f\x1bOP\x1b[1;5Dq"
            r = paint(keys, VANTRELL_SCREEN=dump)
            self.assertEqual(r.returncode, 0)
            with open(dump, encoding="utf-8") as f:
                lines = f.read().split("\n")
        self.assertEqual(lines[24].rstrip(), "27:0 0:68 27:0 65:0 196:0 8:0 0:59 0:115 113:0")
        self.assertEqual(lines[2][:4], "┌──┐")
        self.assertEqual(lines[25][:6], "1F1F1F")
        self.assertEqual(lines[50], "cursor 21 0 visible")
        self.assertEqual(lines[51], "keys")

    def test_the_end_of_the_keys_stops_with_200(self):
        r = paint(b"")
        self.assertEqual(r.returncode, 200)
        # The page is told by its top line, as the installer's status line.
        self.assertEqual(r.stderr, b"Installation stopped: no more keys in the input."
                                   b" Waiting on the page [Terminal check].\n")
        self.assertEqual(r.stdout, b"Painting a test page\n")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
