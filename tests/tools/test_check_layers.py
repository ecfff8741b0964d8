"""tools/check_layers.py: the installer's libraries as built run one way, and
the check fails on what it is there to catch: a cycle among objects and a
library that uses one above it."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from toolslib import BUILD, SOURCE, run, scratch, write  # noqa: E402

CHECK = os.path.join(SOURCE, "tools", "check_layers.py")
LIBRARIES = ["libvt_core.a", "libvt_platform.a", "libvt_host.a", "libvt_text.a"]


class CheckLayers(unittest.TestCase):
    def archive(self, folder, name, sources):
        """A static library of C files, each {name: text}."""
        objects = []
        for source, text in sources.items():
            c = write(os.path.join(folder, source), text.encode())
            obj = c[:-2] + ".o"
            self.assertEqual(run("cc", "-c", "-o", obj, c).returncode, 0)
            objects.append(obj)
        lib = os.path.join(folder, name)
        self.assertEqual(run("ar", "rcs", lib, *objects).returncode, 0)
        return lib

    def test_the_installers_libraries_have_no_cycle(self):
        r = run(sys.executable, CHECK, *[os.path.join(BUILD, n) for n in LIBRARIES])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("no cycle", r.stdout)

    def test_a_cycle_and_an_upward_use_fail(self):
        folder = scratch(self, "layers-")
        top = self.archive(folder, "libtop.a", {
            "a.c": "int b(void); int a(void) { return b(); }",
            "b.c": "int c(void); int a(void); int b(void) { return a() + c(); }",
        })
        bottom = self.archive(folder, "libbottom.a", {
            "c.c": "int a(void); int c(void) { return a(); }",
            "d.c": "int d(void) { return 4; }",
        })
        r = run(sys.executable, CHECK, top, bottom)
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertIn("a cycle among libbottom.a:c.o, libtop.a:a.o, libtop.a:b.o", r.stderr)
        self.assertIn("libbottom.a:c.o uses libtop.a:a.o, a library above it (a)", r.stderr)
        self.assertNotIn("d.o", r.stderr)
        # The same objects without the call back up pass.
        fixed = self.archive(folder, "libfixed.a", {"c.c": "int c(void) { return 3; }"})
        top2 = self.archive(folder, "libtop2.a", {"a.c": "int c(void); int a(void) { return c(); }"})
        self.assertEqual(run(sys.executable, CHECK, top2, fixed).returncode, 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
