"""The GNU command-line conventions of the project's Python scripts: --help
prints the usage on standard output and --version the project's version
(file VERSION), both with exit code 0; an unknown option or a wrong operand
is one line and a hint on standard error, exit code 2.

    sys.path.insert(0, <the tools folder>); import cli
    args = cli.parser(__doc__).parse_args()
"""
import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def version():
    with open(os.path.join(ROOT, "VERSION")) as f:
        return f.read().strip()


class Parser(argparse.ArgumentParser):
    def error(self, message):
        sys.stderr.write("%s: %s\nTry '%s --help' for more information.\n"
                         % (self.prog, message, self.prog))
        sys.exit(2)


def parser(doc, prog=None):
    """A parser whose --help text is the script's docstring."""
    prog = prog or os.path.basename(sys.argv[0])
    p = Parser(prog=prog, description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--version", action="version",
                   version="%s (Vantrell installer) %s" % (prog, version()))
    return p
