"""The sample release on a pseudo-terminal under different locales and
terminal types: outside a UTF-8 codeset no byte above 7Fh reaches the
terminal, the frames come through the DEC special graphics set where the type
has it and as + - | where not; a TERM that cannot move the cursor is refused
before anything is painted."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pipe"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import runlib  # noqa: E402
from drainedpty import DrainedPty  # noqa: E402

CLEAN = {k: v for k, v in os.environ.items()
         if k not in ("LANG", "LC_ALL", "LC_CTYPE", "TERM", "NO_COLOR", "VANTRELL_MONO")}
REFUSAL = (b"VE170DO.EXE: TERM names no terminal that can show the pages; to install "
           b"unattended: VE170DO.EXE < KEYS > LOG (see README)\n")


class LocaleAndTerminal(unittest.TestCase):
    def cancel_on_terms_page(self, env):
        """Welcome, the terms page, Esc: what the terminal got, and the exit code."""
        drive = runlib.Drive(self)
        term = DrainedPty(self)
        self.shots = os.path.join(drive.root, "shots")
        e = dict(CLEAN, VANTRELL_DRIVES="C=" + drive.c, VANTRELL_SCREENS=self.shots, **env)
        p = subprocess.Popen([os.path.join(drive.download, "VE170DO.EXE")], cwd=drive.download,
                             stdin=term.slave, stdout=term.slave, stderr=subprocess.PIPE, env=e)
        self.addCleanup(p.kill)
        term.wait_for(b"ress any key to begin", "welcome screen")
        term.type("x")
        term.wait_for(b"AGREE", "terms page")
        # The page discards what was typed while it was drawn: Esc until it goes.
        for _ in range(60):
            term.type("\x1b")
            try:
                p.wait(timeout=0.5)
                break
            except subprocess.TimeoutExpired:
                pass
        _, err = p.communicate(timeout=30)
        term.wait_for(b"cancelled.", "cancel line")
        return bytes(term.output), p.returncode, err

    def test_bytes_follow_the_codeset_and_the_type(self):
        dec = {"TERM": "xterm"}
        for env, charset in [
            (dict(dec, LANG="C"), "dec"),
            (dict(dec, LANG="en_US.UTF-8", LC_ALL="C"), "dec"),
            (dict(dec, LANG="de_DE.ISO-8859-1"), "dec"),
            (dict(dec, LC_CTYPE="fr_FR@euro"), "dec"),
            ({"TERM": "ansi", "LANG": "C"}, "ascii"),
            (dict(dec, LANG="C.UTF-8"), "utf-8"),
            (dict(dec, LC_ALL="C.UTF-8", LANG="C"), "utf-8"),
        ]:
            with self.subTest(env=env):
                out, code, err = self.cancel_on_terms_page(env)
                self.assertEqual((code, err), (0, b""))
                if charset == "utf-8":
                    self.assertTrue("╒═══".encode() in out and b"\x1b(0" not in out)
                    continue
                self.assertEqual([b for b in out if b > 0x7F], [])
                frame = b"\x1b(0lqqq" if charset == "dec" else b"+---"
                self.assertTrue(frame in out, frame)
                self.assertEqual(b"\x1b(0" in out, charset == "dec")
                if charset == "dec":   # G0 is ASCII again at the end
                    self.assertGreater(out.rindex(b"\x1b(B"), out.rindex(b"\x1b(0"))
                # The screen dumps are screen memory, UTF-8 whatever the locale.
                dumps = b"".join(runlib.read(os.path.join(self.shots, n))
                                 for n in sorted(os.listdir(self.shots)))
                self.assertIn("┌SOFTWARE LICENSE AGREEMENT".encode(), dumps)

    def test_a_type_without_colours_gets_the_monochrome_rendering(self):
        import re
        for term_type in ("vt100", "xterm-mono"):
            with self.subTest(TERM=term_type):
                out, code, _ = self.cancel_on_terms_page({"TERM": term_type, "LANG": "C.UTF-8"})
                self.assertEqual(code, 0)
                renditions = set(re.findall(rb"\x1b\[([0-9;]*)m", out))
                colours = [r for r in renditions
                           if any(30 <= int(p) <= 47 or 90 <= int(p) <= 97 for p in r.split(b";") if p)]
                self.assertEqual(colours, [])
                self.assertIn(b"0;7", renditions)   # the monochrome attributes: reverse

    def test_a_terminal_that_cannot_move_the_cursor_is_refused(self):
        for term_type in (None, "", "dumb", "emacs"):
            with self.subTest(TERM=term_type):
                drive = runlib.Drive(self)
                before = sorted(os.listdir(drive.c))
                pty = DrainedPty(self)
                env = dict(CLEAN, LANG="C.UTF-8", VANTRELL_DRIVES="C=" + drive.c)
                if term_type is not None:
                    env["TERM"] = term_type
                p = subprocess.run([os.path.join(drive.download, "VE170DO.EXE")],
                                   cwd=drive.download, stdin=pty.slave, stdout=pty.slave,
                                   stderr=subprocess.PIPE, env=env, timeout=30)
                self.assertEqual((p.returncode, p.stderr), (200, REFUSAL))
                self.assertEqual(bytes(pty.output), b"")   # nothing painted
                self.assertEqual(sorted(os.listdir(drive.c)), before)
                self.assertEqual(sorted(os.listdir(drive.download)), ["VE170DO.EXE", "VE170DO.ZIP"])

    def test_unattended_runs_need_no_terminal_type(self):
        drive = runlib.Drive(self)
        r = drive.run(runlib.fresh_install_keys(), env={"TERM": "dumb", "LANG": "C"})
        self.assertEqual(r.returncode, 0, r.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
