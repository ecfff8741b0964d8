"""tools/install-deps.sh against a stand-in package manager: which packages
each task asks for, and the clang-specific names taken from the machine."""
import os
import shutil
import subprocess
import unittest

from toolslib import SOURCE, scratch

SCRIPT = os.path.join(SOURCE, "tools", "install-deps.sh")


def listed(name):
    with open(os.path.join(SOURCE, "tools", name)) as f:
        return [l.split("#")[0].strip() for l in f if l.split("#")[0].strip()]


class InstallDeps(unittest.TestCase):
    def machine(self, uid, clang=None, candidate=None, installed=(), provides=""):
        """A PATH with only the tools the script uses, and a fake dpkg, dpkg-query
        (PROVIDES: one installed package's Provides field), apt-cache and apt-get."""
        bin_ = scratch(self, "deps-")
        self.log = os.path.join(bin_, "apt-get.log")
        for tool in ("sed", "head", "dirname", "tr", "grep"):
            os.symlink(shutil.which(tool), os.path.join(bin_, tool))
        fakes = {
            "id": "echo %d" % uid,
            "dpkg": 'case " %s " in *" $2 "*) exit 0;; esac; exit 1' % " ".join(installed),
            "apt-cache": "echo clang; echo '  Depends: clang-%s'" % candidate if candidate else "exit 100",
            "apt-get": 'echo "$@" >> %s' % self.log,
            "dpkg-query": "echo ''; echo '%s'" % provides,
        }
        if clang:
            fakes["clang"] = "echo 'Debian clang version %s.0.6'; echo 'Target: x86_64'" % clang
        for name, body in fakes.items():
            path = os.path.join(bin_, name)
            with open(path, "w") as f:
                f.write("#!/bin/sh\n%s\n" % body)
            os.chmod(path, 0o755)
        return dict(os.environ, PATH=bin_)

    def run_script(self, env, *task):
        return subprocess.run(["/bin/sh", SCRIPT, *task], env=env, capture_output=True, text=True)

    def installs(self):
        with open(self.log) as f:
            return [l.split() for l in f]

    def test_each_task_asks_for_its_own_lists(self):
        demo = listed("demo-packages.txt")
        every = (demo + listed("test-packages.txt") + listed(os.path.join("dos", "ci-packages.txt"))
                 + ["clang", "libclang-rt-16-dev"] + listed("web-packages.txt"))
        for task, wanted in ((["demo"], demo), (["test"], every), ([], every)):
            with self.subTest(task=task):
                r = self.run_script(self.machine(1000, clang="16"), *task)
                self.assertEqual(r.returncode, 1)
                self.assertIn("missing packages: %s\n" % " ".join(wanted), r.stderr)

    def test_clang_names_follow_the_machine(self):
        cases = [
            ("installed clang 16", dict(clang="16", candidate="19"), "libclang-rt-16-dev"),
            ("apt's clang is clang-19", dict(candidate="19"), "libclang-rt-19-dev"),
        ]
        for what, machine, package in cases:
            with self.subTest(what):
                r = self.run_script(self.machine(0, **machine), "test")
                self.assertEqual(r.returncode, 0, r.stderr)
                install = [l for l in self.installs() if l[0] == "install"][0]
                self.assertIn(package, install)
                self.assertFalse([p for p in install if "@" in p or "-14-" in p], install)

    def test_nothing_missing_installs_nothing(self):
        demo = listed("demo-packages.txt")
        r = self.run_script(self.machine(0, installed=demo), "demo")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertFalse(os.path.exists(self.log))

    def test_a_name_an_installed_package_provides_is_not_installed(self):
        # nodejs from another vendor carries npm; Debian's npm would replace it.
        every = (listed("demo-packages.txt") + listed("test-packages.txt")
                 + listed(os.path.join("dos", "ci-packages.txt")) + listed("web-packages.txt")
                 + ["clang", "libclang-rt-16-dev"])
        others = [p for p in every if p != "npm"]
        for provides, missing in (("nodejs-dev, npm, nodejs-legacy (= 1.0)", None),
                                  ("npm-extra, nodejs-dev", "npm")):
            with self.subTest(provides=provides):
                r = self.run_script(self.machine(1000, clang="16", installed=others,
                                                 provides=provides), "test")
                if missing:
                    self.assertEqual(r.returncode, 1)
                    self.assertIn("missing packages: %s\n" % missing, r.stderr)
                else:
                    self.assertEqual((r.returncode, r.stderr), (0, ""))

    def test_no_clang_version_to_be_had_is_said(self):
        r = self.run_script(self.machine(0), "test")
        self.assertEqual(r.returncode, 1)
        self.assertIn("no clang version to complete: libclang-rt-@CLANG@-dev", r.stderr)
        update, install = self.installs()
        self.assertEqual(update, ["update", "-q"])
        self.assertIn("clang", install)


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
