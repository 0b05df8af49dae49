#!/usr/bin/env python3
"""Lists the include arrows between the program's folders and fails on an arrow that runs upward
(against the order below) or on a circle among the folders.

Usage: scripts/check-layers.py [--quiet] [source folder]

The program's folders, from the floor to the top; a folder may include its own headers and those
of any folder below it. The bridge (libQuillon.so) is below all of them and is reached only
through its public headers.
"""
import re
import sys
from collections import defaultdict
from pathlib import Path

LAYERS = ["base", "device", "sound", "world", "aircraft", "lessons", "cockpit", "play", "link", "shell"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def arrows(root):
    """{(from, to): [file:line, ...]} for every include of one folder's header by another."""
    found = defaultdict(list)
    for layer in LAYERS:
        for path in sorted((root / layer).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for m in INCLUDE.finditer(text):
                target = m.group(1).split("/")[0]
                if target in LAYERS and target != layer:
                    line = text.count("\n", 0, m.start()) + 1
                    found[(layer, target)].append(f"{path.relative_to(root)}:{line}")
    return found


def circles(edges):
    """The folders that lie on a circle, each circle once (as a list of folders)."""
    graph = defaultdict(set)
    for a, b in edges:
        graph[a].add(b)
    seen, result = set(), []

    def walk(node, trail):
        for nxt in sorted(graph[node]):
            if nxt in trail:
                cycle = trail[trail.index(nxt):]
                key = frozenset(cycle)
                if key not in seen:
                    seen.add(key)
                    result.append(cycle + [nxt])
            else:
                walk(nxt, trail + [nxt])

    for start in LAYERS:
        walk(start, [start])
    return result


def main(argv):
    quiet = "--quiet" in argv
    args = [a for a in argv if a != "--quiet"]
    root = Path(args[0] if args else Path(__file__).resolve().parent.parent)
    found = arrows(root)
    rank = {name: i for i, name in enumerate(LAYERS)}
    upward = [(a, b) for (a, b) in found if rank[b] > rank[a]]
    if not quiet:
        print("include arrows between folders (floor to top: " + " < ".join(LAYERS) + "):")
        for (a, b) in sorted(found, key=lambda e: (rank[e[0]], rank[e[1]])):
            mark = "  UPWARD" if (a, b) in upward else ""
            print(f"  {a:9} -> {b:9} {len(found[(a, b)]):3} include(s){mark}")
    failed = False
    for (a, b) in upward:
        failed = True
        print(f"upward include: {a}/ uses {b}/, which stands above it:", file=sys.stderr)
        for where in found[(a, b)]:
            print(f"  {where}", file=sys.stderr)
    for cycle in circles(found):
        failed = True
        print("circle: " + " -> ".join(cycle), file=sys.stderr)
    if not failed and not quiet:
        print("no upward arrow, no circle")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
