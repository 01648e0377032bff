#!/usr/bin/env python3
"""Checks that the source folders include one another only along the allowed edges.

Every `#include "..."` line of a source tree is mapped to the folder of the file it names (the
folder relative to the tree's root; "." for the root itself). Each edge between two different
folders must be on the list of allowed edges, and the folders must not include one another in a
cycle. Includes that name no file of the tree (system and generated headers) are not edges.

    check_layering.py --root src --allowed allowed_edges.txt
    check_layering.py --self-test

The allowed-edges file has one line per folder: `folder: folder folder ...`, naming every folder
it may include; `#` starts a comment. Every folder of the tree must have its line. A line whose
key starts with "<" names the only folders that may include library headers of that prefix:
`<cups/: platform/cups` keeps `#include <cups/...>` in platform/cups.
"""

import argparse
import pathlib
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
LIBRARY_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c"}


def folder_of(path, root):
    folder = path.parent.relative_to(root).as_posix()
    return folder if folder else "."


def include_edges(root):
    """The folders, {(from folder, to folder): [(file, included name), ...]} for edges between
    folders, and [(folder, file, library header), ...]."""
    edges = {}
    folders = set()
    library_includes = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        source = folder_of(path, root)
        folders.add(source)
        text = path.read_text(encoding="utf-8", errors="replace")
        for name in LIBRARY_INCLUDE.findall(text):
            library_includes.append((source, path.relative_to(root).as_posix(), name))
        for name in INCLUDE.findall(text):
            # The compiler looks next to the including file first, then at the root.
            for candidate in (path.parent / name, root / name):
                if candidate.is_file():
                    target = folder_of(candidate.resolve(), root.resolve())
                    if target != source:
                        where = (path.relative_to(root).as_posix(), name)
                        edges.setdefault((source, target), []).append(where)
                    break
    return folders, edges, library_includes


def read_allowed(path):
    """({folder: folders it may include}, {library header prefix: folders that may include it})."""
    allowed = {}
    libraries = {}
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        folder, colon, targets = line.partition(":")
        if not colon:
            raise ValueError(f"{path}:{number}: expected `folder: folder ...`")
        table = libraries if folder.strip().startswith("<") else allowed
        table[folder.strip().lstrip("<")] = set(targets.split())
    return allowed, libraries


def find_cycle(graph):
    """One cycle of the graph {node: set of nodes} as a list of nodes, or None."""
    state = {}  # node -> "open" while on the path, "done" after

    def visit(node, path):
        state[node] = "open"
        path.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                cycle = visit(nxt, path)
                if cycle:
                    return cycle
        path.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            cycle = visit(node, [])
            if cycle:
                return cycle
    return None


def check(root, rules):
    """The list of problems of the tree; empty when it keeps to the allowed edges."""
    allowed, libraries = rules
    problems = []
    folders, edges, library_includes = include_edges(root)
    cycle = find_cycle(allowed)
    if cycle:
        problems.append("the allowed edges form a cycle: " + " -> ".join(cycle))
    for folder in sorted(folders - allowed.keys()):
        problems.append(f"folder {folder} has no line in the allowed edges")
    for (source, target), places in sorted(edges.items()):
        if target not in allowed.get(source, set()):
            file, name = places[0]
            problems.append(f"{source} -> {target} is not an allowed edge "
                            f"({file} includes \"{name}\"; {len(places)} include(s) in all)")
    for source, file, name in library_includes:
        for prefix, owners in libraries.items():
            if name.startswith(prefix) and source not in owners:
                problems.append(f"{file} includes <{name}>, which only "
                                f"{', '.join(sorted(owners))} may include")
    graph = {}
    for source, target in edges:
        graph.setdefault(source, set()).add(target)
    cycle = find_cycle(graph)
    if cycle:
        steps = []
        for source, target in zip(cycle, cycle[1:]):
            file, name = edges[(source, target)][0]
            steps.append(f"{source} -> {target} ({file} includes \"{name}\")")
        problems.append("the folders include one another in a cycle: " + ", ".join(steps))
    return problems


def self_test():
    """The check on small trees: a clean one passes, a cycle and an unlisted edge fail."""
    def tree(base, files):
        for name, text in files.items():
            (base / name).parent.mkdir(parents=True, exist_ok=True)
            (base / name).write_text(text, encoding="utf-8")

    layered = {
        "low/a.h": "#pragma once\n#include <vector>\n",
        "high/b.h": '#include "low/a.h"\n#include "generated/not_in_tree.h"\n',
        "high/b.cpp": '#include "high/b.h"\n#include "b.h"\n',
        "main.cpp": '#include "high/b.h"\n',
    }
    cases = [
        # (what, files added to the layered tree, allowed edges, expected problem or None)
        ("a tree that keeps to its edges", {}, "low:\nhigh: low\n.: high\n", None),
        ("an include upwards", {"low/c.cpp": '#include "high/b.h"\n'},
         "low:\nhigh: low\n.: high\n", "low -> high is not an allowed edge"),
        ("a cycle that the list allows", {"low/c.cpp": '  #  include "high/b.h"\n'},
         "low: high\nhigh: low\n.: high\n", "cycle"),
        ("a folder without a line", {"odd/d.h": '#include "low/a.h"\n'},
         "low:\nhigh: low\n.: high\n", "folder odd has no line"),
        ("a library header outside its folder", {"high/e.cpp": "#include <lib/x.h>\n"},
         "low:\nhigh: low\n.: high\n<lib/: low\n", "high/e.cpp includes <lib/x.h>"),
    ]
    failures = 0
    for what, extra, allowed_text, expected in cases:
        with tempfile.TemporaryDirectory() as scratch:
            base = pathlib.Path(scratch)
            tree(base / "src", {**layered, **extra})
            (base / "allowed.txt").write_text(allowed_text, encoding="utf-8")
            problems = check(base / "src", read_allowed(base / "allowed.txt"))
        if expected is None:
            ok = not problems
        else:
            ok = any(expected in problem for problem in problems)
        if not ok:
            failures += 1
            print(f"self-test failed: {what}: expected {expected!r}, got {problems}")
    print(f"self-test: {len(cases) - failures} of {len(cases)} cases as expected")
    return failures == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=pathlib.Path)
    parser.add_argument("--allowed", type=pathlib.Path)
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return 0 if self_test() else 1
    if not args.root or not args.allowed:
        parser.error("--root and --allowed are needed")
    problems = check(args.root, read_allowed(args.allowed))
    for problem in problems:
        print(problem)
    if not problems:
        print(f"{args.root}: every include between folders is on an allowed edge; no cycle")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
