#!/usr/bin/env python3
"""Benchmarks of the built velmor against the tools a user would pick instead.

Generates its trees in a temporary folder, runs each pair of commands
alternately (one warm-up, then --runs counted runs), and prints a table of
medians and ratios from that one run. Nothing outside the temporary folder is
touched: every velmor run has VELMOR_DRIVES pointing into it.

Usage: bench/run_bench.py [--build DIR] [--runs N] [--small]
"""

import argparse
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TARGET_EXTS = ["bak", "tmp", "$$$", "swp", "~1"]
OTHER_EXTS = ["txt", "c", "h", "dat", "doc", "pas", "cpp", "ini", "log", "cfg"]


def make_file(path, size):
    # Sparse files: the listing sees the size, the disk holds nothing.
    with open(path, "wb") as f:
        f.truncate(size)


def make_deep_tree(root, files, fanout, seed=1):
    """Five levels of directories, files spread evenly, ~1 in 11 a target."""
    rng = random.Random(seed)
    dirs = [root]
    level = [root]
    for width in fanout:
        nxt = []
        for d in level:
            for i in range(width):
                p = os.path.join(d, "d%03d" % i)
                os.mkdir(p)
                nxt.append(p)
        dirs += nxt
        level = nxt
    per_dir = max(1, files // len(dirs))
    n = 0
    for d in dirs:
        for i in range(per_dir):
            if rng.randrange(11) == 0:
                ext = rng.choice(TARGET_EXTS)
            else:
                ext = rng.choice(OTHER_EXTS)
            make_file(os.path.join(d, "f%05d.%s" % (i, ext)), rng.randrange(2001))
            n += 1
    return n, len(dirs)


def make_flat_tree(root, files, baks, seed=2):
    """One directory: baks BAK files beside sources of the same name."""
    rng = random.Random(seed)
    os.makedirs(root)
    t_old, t_new = 1_500_000_000, 1_600_000_000
    for i in range(baks):
        src = os.path.join(root, "s%06d.pas" % i)
        bak = os.path.join(root, "s%06d.bak" % i)
        make_file(src, 1000 + rng.randrange(1000))
        make_file(bak, 10 + rng.randrange(500))
        os.utime(bak, (t_old, t_old))
        os.utime(src, (t_new, t_new))
    for i in range(files - 2 * baks):
        make_file(os.path.join(root, "o%06d.txt" % i), rng.randrange(2001))


def run_timed(cmd, env=None, stdin_bytes=None, cwd=None):
    """Wall time and peak RSS (KiB) of one run of cmd."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    start = time.perf_counter()
    proc = subprocess.run(cmd, env=env, input=stdin_bytes, cwd=cwd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if proc.returncode not in (0,):
        sys.exit("failed (%d): %s\n%s" % (proc.returncode, " ".join(cmd),
                                         proc.stderr.decode(errors="replace")))
    return elapsed, before


def peak_rss_kib(cmd, env, stdin_bytes, cwd):
    """Peak RSS of one run, measured by GNU time when present."""
    gnu_time = shutil.which("time") or "/usr/bin/time"
    if not os.path.exists(gnu_time):
        return None
    proc = subprocess.run([gnu_time, "-f", "%M"] + cmd, env=env, input=stdin_bytes,
                          cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        return int(proc.stderr.decode().strip().splitlines()[-1])
    except (ValueError, IndexError):
        return None


def velmor_env(drive_root):
    env = {"PATH": "/usr/bin:/bin", "TZ": "UTC", "LANG": "C.UTF-8",
           "VELMOR_DRIVES": "C=" + drive_root}
    assert drive_root.startswith(tempfile.gettempdir())
    return env


class Pair:
    def __init__(self, name, a, b, goal):
        self.name, self.a, self.b, self.goal = name, a, b, goal
        self.ta, self.tb = [], []


def measure(pair, runs):
    """Alternate the two commands: one warm-up each, then runs counted."""
    for i in range(runs + 1):
        for fn, sink in ((pair.a, pair.ta), (pair.b, pair.tb)):
            t = fn()
            if i > 0:
                sink.append(t)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--small", action="store_true", help="smaller trees, for a quick look")
    args = ap.parse_args()
    velmor = os.path.abspath(os.path.join(args.build, "velmor"))
    if not os.access(velmor, os.X_OK):
        sys.exit("build velmor first: " + velmor)
    fd = shutil.which("fdfind") or shutil.which("fd")

    work = tempfile.mkdtemp(prefix="velmor-bench-")
    try:
        scale = 10 if args.small else 1
        deep = os.path.join(work, "deep")
        os.mkdir(deep)
        nfiles, ndirs = make_deep_tree(deep, 200_000 // scale,
                                       [5, 5, 6, 7, 6] if not args.small else [5, 5, 6, 7, 1])
        flat_big = os.path.join(work, "flat25k")
        flat_small = os.path.join(work, "flat2500")
        make_flat_tree(flat_big, 25_000 // scale, 5_000 // scale)
        make_flat_tree(flat_small, 2_500 // scale, 500 // scale)
        print("trees: deep %d files in %d dirs; flat %d and %d files" %
              (nfiles, ndirs, 25_000 // scale, 2_500 // scale))

        def velmor_run(root, argv, keys=b"n\n"):
            env = velmor_env(root)
            return lambda: run_timed([velmor] + argv, env=env, stdin_bytes=keys, cwd=root)[0]

        def find_listing():
            return run_timed(["find", deep, "-printf", "%s %T@ %m %p\n"])[0]

        pairs = [Pair("listing scan, default targets", velmor_run(deep, ["/S"]),
                      find_listing, "ratio <= 0.8")]
        if fd:
            pairs.append(Pair("listing scan vs name match (fd, 1 thread)",
                              velmor_run(deep, ["/S"]),
                              lambda: run_timed([fd, "-u", "-j1", "-e", "bak", "-e", "tmp",
                                                 "-e", "swp", "-e", "$$$", ".", deep])[0],
                              "report"))

        # Removal: each run on a fresh copy of the deep tree.
        def fresh_copy(name):
            dst = os.path.join(work, name)
            if os.path.exists(dst):
                shutil.rmtree(dst)
            shutil.copytree(deep, dst, symlinks=True)
            return dst

        def velmor_remove():
            root = fresh_copy("rm-velmor")
            return run_timed([velmor, "/N"], env=velmor_env(root), stdin_bytes=b"n\n",
                             cwd=root)[0]

        def find_remove():
            root = fresh_copy("rm-find")
            expr = ["(", "-iname", "*.bak", "-o", "-iname", "*.tmp", "-o", "-iname", "*.$$$",
                    "-o", "-iname", "*.swp", "-o", "-iname", "*.~*", ")"]
            return run_timed(["find", root, "-type", "f"] + expr + ["-delete"])[0]

        pairs.append(Pair("removal of every default target, no questions",
                          velmor_remove, find_remove, "ratio <= 1.2"))

        # The complementary check: every BAK beside its source is queried
        # (and declined), so each one costs a search of its directory.
        keys_big = b"y" + b"n" * (5_000 // scale) + b"n"
        keys_small = b"y" + b"n" * (500 // scale) + b"n"
        pairs.append(Pair("complementary check, 25,000 vs 2,500 files",
                          velmor_run(flat_big, ["/K-"], keys_big),
                          velmor_run(flat_small, ["/K-"], keys_small),
                          "growth <= 12x"))

        for p in pairs:
            measure(p, args.runs)

        print()
        print("| measure | VELMOR median s | other median s | ratio | goal |")
        print("|---|---|---|---|---|")
        for p in pairs:
            ma, mb = statistics.median(p.ta), statistics.median(p.tb)
            print("| %s | %.3f | %.3f | %.2f | %s |" % (p.name, ma, mb, ma / mb, p.goal))

        # Memory: peak RSS on a tree of 1,000,000 files and on the deep tree.
        million = os.path.join(work, "million")
        os.mkdir(million)
        make_deep_tree(million, 1_000_000 // scale, [5, 5, 6, 7, 6] if not args.small else [5, 5, 6, 7, 1])
        rss_m = peak_rss_kib([velmor, "/S"], velmor_env(million), b"n\n", million)
        rss_d = peak_rss_kib([velmor, "/S"], velmor_env(deep), b"n\n", deep)
        if rss_m and rss_d:
            print("| peak RSS, 1,000,000 files vs deep tree | %.1f MiB | %.1f MiB | %+.1f MiB | "
                  "<= 16 MiB, within 2 MiB |" % (rss_m / 1024, rss_d / 1024, (rss_m - rss_d) / 1024))
        print()
        print("cores: %d" % os.cpu_count())
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
