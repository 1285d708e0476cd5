#!/usr/bin/env python3
"""Fails when the object files of a build tree call each other in a cycle.

An object file depends on another when it uses a symbol the other defines
(a function or a variable, strongly: inline functions and templates, which
every user holds a copy of, are no dependency). A cycle of such dependencies
means no file of it can be read, tested or replaced without the others: break
it by moving the shared piece into a file of its own, by moving a function
up to the files it calls, or by calling upward through a hook the wiring
installs. Includes are checked apart (scripts/check-includes.sh); this check
sees the calls the includes allow.

The check reads every object file of the tree's libraries and programs, not
those of tests/, bench/ or the fuzz targets, and reports each cycle with the
symbols that close it (one per edge).

Usage: check-cycles.py [build tree] (build/asan by default). Prints each
cycle and exits 1 when there is one; exits 2 when the tree holds no objects.
"""
import os
import subprocess
import sys
from collections import defaultdict
from concurrent.futures import ThreadPoolExecutor

# Folders that had cycles when this check came and are still being built:
# a cycle within one of them is listed and passes; a cycle anywhere else, or
# one that leaves its folder, fails. Break them, then take the folder off.
STILL_TO_BREAK = {
}

# Folders of the source tree whose objects are not part of a deliverable.
SKIPPED = ("tests/", "bench/", "fuzz/", "_deps/", "CMakeFiles/")
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STRONG = set("TDBRGS")  # defined: text, data, bss, read-only, small data


def objects(tree):
    """The object files of the tree's targets, keyed by their source path."""
    found = {}
    for root, _, files in os.walk(tree):
        for name in files:
            if not name.endswith(".o"):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, tree)
            # <folder>/CMakeFiles/<target>.dir/<source path>.o
            parts = rel.split(os.sep)
            if "CMakeFiles" not in parts:
                continue
            i = parts.index("CMakeFiles")
            if i + 1 >= len(parts) or not parts[i + 1].endswith(".dir"):
                continue
            source = "/".join(parts[i + 2:])[:-2]
            target = parts[i + 1][:-4]
            folder = "/".join(parts[:i])
            where = (folder + "/" if folder else "") + source
            if any(where.startswith(s) or ("/" + s) in where for s in SKIPPED[:3]):
                continue
            # An object whose source is gone is a leftover of an earlier build.
            if not os.path.exists(os.path.join(ROOT, where)):
                continue
            if target.endswith("_test") or target.endswith("_tests") or "fuzz" in target:
                continue
            found[(target, where)] = path
    return found


def symbols(paths):
    """What each object file of `paths` defines and uses, keyed by its path.
    One nm reads them all: nm takes longer to start (its plug-ins) than to
    read an object file, and one run per file was most of this check's time."""
    out = subprocess.run(["nm", "-P", "-A", *paths], capture_output=True, text=True, check=True).stdout
    read = {path: (set(), set()) for path in paths}
    for line in out.splitlines():
        # "<path>: <name> <kind> [<value> <size>]"
        path, sep, rest = line.partition(": ")
        fields = rest.split()
        if not sep or len(fields) < 2:
            continue
        if path not in read:
            raise RuntimeError(f"nm named a file it was not given: {line}")
        defined, used = read[path]
        name, kind = fields[0], fields[1]
        if kind == "U":
            used.add(name)
        elif kind in STRONG:
            defined.add(name)
    return read


def cycles(graph):
    """Strongly connected components of more than one node (Tarjan)."""
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        work = [(v, iter(sorted(graph[v])))]
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        while work:
            node, it = work[-1]
            advanced = False
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(sorted(graph[w]))))
                    advanced = True
                    break
                if w in on:
                    low[node] = min(low[node], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    component.append(w)
                    if w == node:
                        break
                if len(component) > 1:
                    out.append(sorted(component))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return out


def demangle(names):
    if not names:
        return []
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True)
    return out.stdout.splitlines() if out.returncode == 0 else names


def main():
    tree = sys.argv[1] if len(sys.argv) > 1 else "build/asan"
    found = objects(tree)
    if not found:
        print(f"check-cycles: no object files under {tree}: build it first", file=sys.stderr)
        return 2
    # Each target is linked on its own: edges join objects of one target
    # (a static library, or a program with the libraries it links).
    # nm runs on batches of object files, four batches a core, as many side
    # by side as there are cores (JOBS when set).
    by_target = defaultdict(dict)
    keys = sorted(found)
    workers = max(1, int(os.environ.get("JOBS") or os.cpu_count() or 1))
    paths = [found[k] for k in keys]
    size = max(1, -(-len(paths) // (workers * 4)))
    batches = [paths[i:i + size] for i in range(0, len(paths), size)]
    read = {}
    with ThreadPoolExecutor(max_workers=workers) as pool:
        for batch in pool.map(symbols, batches):
            read.update(batch)
    for key in keys:
        target, source = key
        by_target[target][source] = read[found[key]]
    definer = defaultdict(dict)  # symbol -> {node}
    for target, files in by_target.items():
        for source, (defined, _) in files.items():
            for name in defined:
                definer[name][source] = True
    graph = defaultdict(set)
    why = {}
    for target, files in by_target.items():
        for source, (_, used) in files.items():
            graph[source]
            for name in sorted(used):
                # The target's own definition first, as the linker takes it.
                owners = definer.get(name, {})
                own = [o for o in owners if o in files]
                for other in own or owners:
                    if other != source:
                        graph[source].add(other)
                        why.setdefault((source, other), name)
    bad = []
    for component in cycles(graph):
        folders = {f.split("/")[0] for f in component}
        folder = folders.pop() if len(folders) == 1 else None
        if folder in STILL_TO_BREAK:
            print(f"call cycle still to break among {len(component)} files of {folder}/ "
                  f"({STILL_TO_BREAK[folder]}): {' '.join(component)}")
        else:
            bad.append(component)
    for component in bad:
        members = set(component)
        print(f"call cycle among {len(component)} files:")
        for source in component:
            for other in sorted(graph[source] & members):
                name = demangle([why[(source, other)]])[0]
                print(f"  {source} -> {other}  ({name})")
    if bad:
        print(f"check-cycles: {len(bad)} call cycle(s) between object files (see above)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
