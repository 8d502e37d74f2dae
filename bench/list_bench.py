#!/usr/bin/env python3
"""What a large VELMOR.CFG costs a walk: the removal run (/N) on the deep
tree with a 200,000-element configuration against the same run with none.

    python3 bench/list_bench.py                 # uses build/velmor
    python3 bench/list_bench.py --velmor PATH   # another build

It makes, in a temporary folder (prefix velmor-listbench-), the deep tree of
run_bench.py (200,000 files) and two configuration files with the same parms
line: one with no elements, one with 200,000 (see bench/README.md, "Large
protected lists"). Every run has VELMOR_DRIVES, VELMOR_HOME and HOME inside
that folder and starts in the tree; each removal runs on a fresh copy of
the tree, made with cp -a and not timed, and the warm-up checks that both
removals left the same tree. A third run has the elements on an empty
drive: what reading, copying and merging the lists cost by themselves.
The runs alternate (one warm-up each, then --runs counted runs);
the table gives the medians of the wall times, with the median CPU time in
brackets. The folder is removed at the end, also on Ctrl-C or SIGTERM.
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_bench import (DEEP_FANOUT, SMALL_FANOUT,  # noqa: E402
                       machine_lines, make_deep_tree, remove_tree, run,
                       tree_listing)

PARMS = "Parms:\r\n"
# /N: the walk of a removal run, which consults the lists (a listing, /S,
# turns them off). /T-: every element in the scope of the drive counts as
# met, so the review has nothing to save and the file is not rewritten.
# On the command line, as run_bench.py gives /N: a parms line's /N comes
# before the defaults' /! of BAK, which would leave those files queried.
ARGS = ["/N", "/T-"]


def dos_dirs(root):
    """The tree's directories as DOS paths (C:\\D000\\D001\\), root first."""
    out = []
    for dirpath, dirnames, _ in os.walk(root):
        dirnames.sort()
        rel = os.path.relpath(dirpath, root)
        parts = [] if rel == "." else rel.upper().split(os.sep)
        out.append("C:\\" + "".join(p + "\\" for p in parts))
    return out


def list_config(dirs, elements):
    """A VELMOR.CFG of the given number of elements, spread over the tree's
    directories, none of which names an entry of the tree: every lookup of
    the walk then finds elements in its directory and has to tell them from
    the entry, and the scan does the same work as without the lists. Three
    elements in four go to "Don't remove files", one in eight to each of the
    other two lists."""
    files = elements * 3 // 4
    scan = (elements - files) // 2
    keep_dirs = elements - files - scan
    lines = [PARMS, "\r\n", "Don't scan:\r\n"]
    lines += ["   %sX%05d\\ 0\r\n" % (dirs[i % len(dirs)], i) for i in range(scan)]
    lines += ["\r\n", "Don't remove files:\r\n"]
    lines += ["   %sG%05d.BAK\r\n" % (dirs[i % len(dirs)], i % 100000)
              for i in range(files)]
    lines += ["\r\n", "Don't remove dirs:\r\n"]
    lines += ["   %sY%05d\\ 0\r\n" % (dirs[i % len(dirs)], i) for i in range(keep_dirs)]
    return "".join(lines).encode("ascii")


def env_for(drive_root, work):
    """The drive map and the program's home inside the work folder; nothing
    of the caller's environment that could point elsewhere."""
    drive_root = os.path.realpath(drive_root)
    assert drive_root.startswith(os.path.realpath(work) + os.sep), drive_root
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    return {
        "PATH": "/usr/bin:/bin",
        "LANG": "C.UTF-8",
        "TZ": "UTC",
        "VELMOR_DRIVES": "C=" + drive_root,
        "VELMOR_HOME": os.path.join(home, "velmor"),
        "HOME": home,
    }


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("list_bench: terminated"))
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(here, "..", "build"))
    ap.add_argument("--velmor", help="the program itself (overrides --build)")
    ap.add_argument("--runs", type=int, default=7, help="counted runs per command")
    ap.add_argument("--elements", type=int, default=200_000)
    ap.add_argument("--small", action="store_true", help="a tree a tenth the size")
    args = ap.parse_args()
    velmor = os.path.abspath(args.velmor or os.path.join(args.build, "velmor"))
    if not os.access(velmor, os.X_OK):
        sys.exit("list_bench: build velmor first: " + velmor)

    work = tempfile.mkdtemp(prefix="velmor-listbench-")
    try:
        print("velmor: %s" % velmor)
        print("\n".join(machine_lines(work)))
        started = time.perf_counter()
        deep = os.path.join(work, "deep")
        os.mkdir(deep)
        scale = 10 if args.small else 1
        counts = make_deep_tree(deep, 200_000 // scale,
                                SMALL_FANOUT if args.small else DEEP_FANOUT, plain=True)
        nfiles, ndirs, nfound = counts.files, counts.dirs, counts.found_files
        empty = os.path.join(work, "empty")
        os.mkdir(empty)
        config = list_config(dos_dirs(deep), args.elements)
        print("deep tree: %d files in %d directories; VELMOR.CFG of %d elements"
              " (%.1f MB)" % (nfiles, ndirs, args.elements, len(config) / 1e6),
              flush=True)

        def fresh_copy(name):
            dst = os.path.join(work, name)
            remove_tree(dst, work)
            subprocess.run(["cp", "-a", deep, dst], check=True)
            subprocess.run(["sync", "-f", dst], check=False)
            return dst

        left = {}

        def removal(name, cfg, tree=True):
            """/N on a fresh copy of the tree (or on the empty drive) with
            the given VELMOR.CFG in its root; the file is one more entry in
            both runs of the pair and is no target."""
            def go(first):
                root = fresh_copy(name) if tree else empty
                with open(os.path.join(root, "VELMOR.CFG"), "wb") as f:
                    f.write(cfg)
                r = run([velmor] + ARGS, work, env=env_for(root, work), keys=b"n", cwd=root,
                        capture=first)
                if r.code != 0:
                    sys.exit("list_bench: velmor ended with %d" % r.code)
                if first and tree:
                    left[name] = tree_listing(root)
                    if len(left[name]) != nfiles + ndirs - nfound + 1:
                        sys.exit("list_bench: %s left %d entries, expected %d" %
                                 (name, len(left[name]), nfiles + ndirs - nfound + 1))
                if first and "Removed" not in (r.out or ""):
                    sys.exit("list_bench: no totals in the transcript:\n" + (r.out or ""))
                return r
            return go

        rows = [("deep tree, no list elements", removal("plain", PARMS.encode())),
                ("deep tree, %d elements" % args.elements, removal("lists", config)),
                ("empty drive, %d elements" % args.elements,
                 removal("empty", config, tree=False))]
        times = {name: [] for name, _ in rows}
        for i in range(args.runs + 1):
            order = rows if i % 2 == 0 else list(reversed(rows))
            for name, fn in order:
                r = fn(i == 0)
                if i > 0:
                    times[name].append(r)

        def med(name):
            rs = times[name]
            return (statistics.median(r.wall for r in rs),
                    statistics.median(r.cpu for r in rs))

        base = med(rows[0][0])[0]
        if left["plain"] != left["lists"]:
            sys.exit("list_bench: the removals with and without the lists differ")
        print()
        print("| run | median s (CPU s) | against the walk without elements |")
        print("|---|---|---|")
        for name, _ in rows:
            wall, cpu = med(name)
            print("| %s | %.3f (%.3f) | %.2f |" % (name, wall, cpu, wall / base))
        ratio = med(rows[1][0])[0] / base
        lists_alone = med(rows[2][0])[0]
        print()
        print("goal: the walk with the elements at most 1.3x the walk without: %.2f, %s"
              % (ratio, "met" if ratio <= 1.3 else "NOT met"))
        print("goal: the lists alone (read, disk copy, merge) under 1 s: %.3f s, %s"
              % (lists_alone, "met" if lists_alone < 1 else "NOT met"))
        print("counted runs per command: %d after one warm-up; %.0f s in all" %
              (args.runs, time.perf_counter() - started))
    finally:
        remove_tree(work, tempfile.gettempdir())


if __name__ == "__main__":
    main()
