#!/usr/bin/env python3
"""check_layers.py LIBRARY... : the libraries' symbol graph runs one way.

The libraries are named from the top down (the installer's: core, platform,
host, text). Each object file is a node; an undefined symbol that another
object defines is an edge to it. Fails (exit 1) on a cycle among the objects,
naming the symbols on each edge, and on a library that uses one named above it.
Needs nm (binutils)."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli  # noqa: E402

DEFINED = set("TDBRVWGSi")   # global definitions (weak ones too)


def symbols(library):
    """{object: (defined, undefined)} from nm's archive listing."""
    out = subprocess.run(["nm", "-A", library], capture_output=True, text=True, check=True).stdout
    objects = {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2 or line.count(":") < 2:
            continue
        name = line.split(":")[1]   # ARCHIVE:OBJECT:ADDRESS KIND SYMBOL
        kind, symbol = fields[-2], fields[-1]
        defined, undefined = objects.setdefault(name, (set(), set()))
        if kind == "U":
            undefined.add(symbol)
        elif kind in DEFINED:
            defined.add(symbol)
    return objects


def cycles(graph):
    """Strongly connected components of more than one node (Tarjan, iterative)."""
    index, low, stack, on, found, counter = {}, {}, [], set(), [], [0]
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = counter[0]
        counter[0] += 1
        stack.append(root)
        on.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                    advanced = True
                    break
                if child in on:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    top = stack.pop()
                    on.discard(top)
                    component.append(top)
                    if top == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def main(argv):
    p = cli.parser(__doc__, "check_layers.py")
    p.add_argument("libraries", metavar="LIBRARY", nargs="+")
    libraries = p.parse_args(argv[1:]).libraries
    owner, definer, uses = {}, {}, {}
    for rank, library in enumerate(libraries):
        lib = os.path.basename(library)
        for obj, (defined, undefined) in symbols(library).items():
            node = "%s:%s" % (lib, obj)
            owner[node] = rank
            uses[node] = undefined
            for symbol in defined:
                definer.setdefault(symbol, node)
    graph = {node: {} for node in uses}
    for node, undefined in uses.items():
        for symbol in undefined:
            target = definer.get(symbol)
            if target and target != node:
                graph[node].setdefault(target, []).append(symbol)
    failures = []
    for component in cycles({n: set(e) for n, e in graph.items()}):
        lines = ["a cycle among " + ", ".join(component) + ":"]
        for node in component:
            for target in component:
                if target in graph[node]:
                    lines.append("  %s -> %s (%s)" % (node, target, ", ".join(sorted(graph[node][target])[:3])))
        failures.append("\n".join(lines))
    for node in sorted(graph):
        for target, syms in sorted(graph[node].items()):
            if owner[target] < owner[node]:
                failures.append("%s uses %s, a library above it (%s)" % (node, target, ", ".join(sorted(syms)[:3])))
    for f in failures:
        print("check_layers: " + f, file=sys.stderr)
    if not failures:
        print("check_layers: %d objects in %d libraries, no cycle, every use downwards" % (len(graph), len(libraries)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
