#!/usr/bin/env python3
"""Benchmarks of the built velmor against the tools a user would pick instead.

One command, after a build:

    python3 bench/run_bench.py                 # uses build/velmor
    python3 bench/run_bench.py --build DIR     # another build directory

It generates its trees in a temporary folder (prefix velmor-bench-), runs
each pair of commands alternately (one warm-up each, then --runs counted
runs, in the order A B, B A, A B, ...), checks on the warm-up that both
commands did the work they are compared for, and prints a table of medians
and ratios from that one run. Nothing outside the temporary folder is
touched: every velmor run has VELMOR_DRIVES pointing at a tree inside it,
starts in that tree, and answers the question at its end (whether to save
the settings to VELMOR.CFG) with a piped "n". The folder is removed at the
end.

Pairs (see bench/README.md):
  listing      velmor /S on the deep tree   vs  find -printf
  fd           velmor /S on the deep tree   vs  fdfind -u -j1 -e ... (if installed)
  removal      velmor /N on a fresh copy    vs  find ... -delete on a fresh copy
  siblings     velmor on 25,000 files       vs  velmor on 2,500 files
  memory       peak RSS of velmor /S on 1,000,000 files and on the deep tree
"""

import argparse
import os
import platform
import random
import re
import signal
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TARGET_EXTS = ["bak", "tmp", "$$$", "swp", "~1"]
OTHER_EXTS = ["txt", "c", "h", "dat", "doc", "pas", "cpp", "ini", "log", "cfg"]
# Five levels below the root: 5 + 25 + 150 + 1,050 + 6,300 directories.
DEEP_FANOUT = [5, 5, 6, 7, 6]
SMALL_FANOUT = [5, 5, 6, 7, 1]
# What `velmor /N` removes under the default switches, as find says it:
# the default targets (BAK, TMP, ~??, $$$, SWP) and empty files.
FIND_TARGETS = ["(", "-iname", "*.bak", "-o", "-iname", "*.tmp", "-o",
                "-iname", "*.$$$", "-o", "-iname", "*.swp", "-o",
                "-iname", "*.~", "-o", "-iname", "*.~?", "-o",
                "-iname", "*.~??", "-o", "-empty", ")"]
FD_EXTS = ["-e", "bak", "-e", "tmp", "-e", "swp", "-e", "$$$", "-e", "~1"]


# ---- Trees -----------------------------------------------------------------

def write_file(path, size):
    """A sparse file: the listing sees its size, the disk holds no block.
    Freeing blocks would measure the disk rather than the programs (a file
    system mounted with discard waits for the device at every unlink)."""
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    try:
        os.ftruncate(fd, size)
    finally:
        os.close(fd)


def make_deep_tree(root, files, fanout, seed=1):
    """Directories five levels deep, the files spread evenly over all of
    them, sizes 0 to 2,000 bytes, about one file in eleven a default target.
    Returns (files, directories, files velmor finds: targets and empty)."""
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
    base, extra = divmod(files, len(dirs))
    found = 0
    for k, d in enumerate(dirs):
        for i in range(base + (1 if k < extra else 0)):
            target = rng.randrange(11) == 0
            ext = rng.choice(TARGET_EXTS if target else OTHER_EXTS)
            size = rng.randrange(2001)
            found += 1 if target or size == 0 else 0
            write_file(os.path.join(d, "f%05d.%s" % (i, ext)), size)
    return files, len(dirs) - 1, found


def make_flat_tree(root, files, baks, seed=2):
    """One directory: baks BAK files, each older and smaller than the PAS
    source beside it, and other files up to files; none is empty, so the
    only questions are the BAK files' (besides Continue and the save)."""
    rng = random.Random(seed)
    os.makedirs(root)
    t_old, t_new = 1_500_000_000, 1_600_000_000
    for i in range(baks):
        src = os.path.join(root, "s%06d.pas" % i)
        bak = os.path.join(root, "s%06d.bak" % i)
        write_file(src, 1000 + rng.randrange(1000))
        write_file(bak, 10 + rng.randrange(500))
        os.utime(bak, (t_old, t_old))
        os.utime(src, (t_new, t_new))
    for i in range(files - 2 * baks):
        write_file(os.path.join(root, "o%06d.txt" % i), 1 + rng.randrange(2000))


def remove_tree(path, inside):
    """rm -rf of a folder that lies inside the given one (much faster than
    shutil.rmtree on a million files)."""
    path = os.path.realpath(path)
    assert path.startswith(os.path.realpath(inside) + os.sep), path
    if os.path.lexists(path):
        subprocess.run(["rm", "-rf", "--one-file-system", "--", path], check=False)


def tree_listing(root):
    """Every path below root, relative, sorted: to compare two removals."""
    out = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        out += [os.path.join(rel, n) for n in dirnames + filenames]
    return sorted(out)


# ---- Running ----------------------------------------------------------------

class Run:
    def __init__(self, wall, cpu, rss_kib, code, out):
        self.wall, self.cpu, self.rss_kib, self.code, self.out = wall, cpu, rss_kib, code, out


def run(cmd, work, env=None, keys=None, cwd=None, capture=False):
    """One run: wall time, CPU time (user + system) and peak RSS of the
    child, from wait4. Keys come from a file; stdout goes to /dev/null, or
    to a file in the work folder when it is to be checked."""
    stdin = subprocess.DEVNULL
    if keys is not None:
        keyfile = os.path.join(work, "keys.bin")
        with open(keyfile, "wb") as f:
            f.write(keys)
        stdin = open(keyfile, "rb")
    outfile = os.path.join(work, "out.txt")
    stdout = open(outfile, "wb") if capture else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, env=env, cwd=cwd or work, stdin=stdin,
                                stdout=stdout, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
    finally:
        if stdin is not subprocess.DEVNULL:
            stdin.close()
        if capture:
            stdout.close()
    out = None
    if capture:
        with open(outfile, "rb") as f:
            out = f.read().decode("utf-8", errors="replace")
    return Run(wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss,
               proc.returncode, out)


def peak_rss_kib(cmd, work, env, keys, cwd):
    """Peak RSS of one run. wait4's figure would count the Python process
    that forked the child (Linux keeps the high-water mark across exec), so
    GNU time measures it; without it, VmHWM is sampled while it runs."""
    gnu_time = "/usr/bin/time"
    if os.access(gnu_time, os.X_OK):
        rssfile = os.path.join(work, "rss.txt")
        r = run([gnu_time, "-f", "%M", "-o", rssfile, "--"] + cmd, work, env=env,
                keys=keys, cwd=cwd)
        with open(rssfile) as f:
            return r.code, int(f.read().split()[-1])
    with open(os.path.join(work, "keys.bin"), "wb") as f:
        f.write(keys)
    with open(os.path.join(work, "keys.bin"), "rb") as stdin:
        proc = subprocess.Popen(cmd, env=env, cwd=cwd, stdin=stdin,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        peak = 0
        while proc.poll() is None:
            try:
                with open("/proc/%d/status" % proc.pid) as f:
                    for line in f:
                        if line.startswith("VmHWM:"):
                            peak = max(peak, int(line.split()[1]))
            except OSError:
                pass
            time.sleep(0.005)
    return proc.returncode, peak


def velmor_env(drive_root, work):
    """The caller's environment with the drive map inside the work folder."""
    drive_root = os.path.realpath(drive_root)
    assert drive_root.startswith(os.path.realpath(work) + os.sep), drive_root
    env = dict(os.environ)
    for name in ("VELMOR_HEAP", "COMSPEC"):
        env.pop(name, None)
    env["VELMOR_DRIVES"] = "C=" + drive_root
    return env


def found_count(transcript):
    m = re.search(r" - Files +: ([0-9,]+)", transcript or "")
    return int(m.group(1).replace(",", "")) if m else None


class Pair:
    def __init__(self, name, a, b, goal, check=None, a_label="velmor", b_label="other"):
        self.name, self.a, self.b, self.goal, self.check = name, a, b, goal, check
        self.a_label, self.b_label = a_label, b_label
        self.ra, self.rb = [], []


def measure(pair, runs):
    """Warm-up A then B (checked), then runs counted, B A, A B, ..."""
    for i in range(runs + 1):
        order = [(pair.a, pair.ra), (pair.b, pair.rb)]
        if i % 2 == 1:
            order.reverse()
        for fn, sink in order:
            r = fn(i == 0)
            if i > 0:
                sink.append(r)
    print("  %-46s done" % pair.name, flush=True)


def fail(what):
    sys.exit("bench: " + what)


# ---- Machine ----------------------------------------------------------------

def filesystem_of(path):
    best, fstype = "", "?"
    try:
        with open("/proc/self/mountinfo") as f:
            for line in f:
                fields = line.split()
                mount = fields[4]
                fs = fields[fields.index("-") + 1]
                if path == mount or path.startswith(mount.rstrip("/") + "/"):
                    if len(mount) >= len(best):
                        best, fstype = mount, fs
    except (OSError, ValueError, IndexError):
        pass
    return fstype


def machine_lines(work):
    model = "?"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    nproc = len(os.sched_getaffinity(0))
    return ["machine: %s, %d cores (nproc %d), Linux %s, temporary folder on %s" %
            (model, os.cpu_count(), nproc, platform.release(), filesystem_of(work))]


# ---- Main -------------------------------------------------------------------

def main():
    # A SIGTERM ends the run through the finally below, which removes the
    # temporary folder.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("bench: terminated"))
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(here, "..", "build"),
                    help="build directory holding velmor (default: build)")
    ap.add_argument("--velmor", help="the program itself (overrides --build)")
    ap.add_argument("--runs", type=int, default=7, help="counted runs per command (>= 5)")
    ap.add_argument("--small", action="store_true", help="trees a tenth the size, for a quick look")
    ap.add_argument("--only", default="listing,fd,removal,siblings,memory",
                    help="comma-separated pairs to run")
    args = ap.parse_args()
    velmor = os.path.abspath(args.velmor or os.path.join(args.build, "velmor"))
    if not os.access(velmor, os.X_OK):
        fail("build velmor first: " + velmor)
    if args.runs < 5 and not args.small:
        fail("--runs must be at least 5")
    only = set(args.only.split(","))
    fd = shutil.which("fdfind") or shutil.which("fd")
    scale = 10 if args.small else 1
    fanout = SMALL_FANOUT if args.small else DEEP_FANOUT

    work = tempfile.mkdtemp(prefix="velmor-bench-")
    try:
        print("velmor: %s" % velmor)
        print("\n".join(machine_lines(work)))
        started = time.perf_counter()
        deep = os.path.join(work, "deep")
        os.mkdir(deep)
        nfiles, ndirs, nfound = make_deep_tree(deep, 200_000 // scale, fanout)
        print("deep tree: %d files in %d directories, %d of them targets or empty"
              " (%.0f s to make)" % (nfiles, ndirs, nfound, time.perf_counter() - started),
              flush=True)

        def velmor_run(root, argv, keys=b"n"):
            env = velmor_env(root, work)
            return lambda capture=False: run([velmor] + argv, work, env=env, keys=keys,
                                             cwd=root, capture=capture)

        def checked_listing(fn):
            def go(first):
                r = fn(capture=first)
                if r.code != 0:
                    fail("velmor /S ended with %d" % r.code)
                if first and found_count(r.out) != nfound:
                    fail("velmor /S found %s, expected %d" % (found_count(r.out), nfound))
                return r
            return go

        def plain(cmd):
            def go(first):
                r = run(cmd, work)
                if r.code != 0:
                    fail("%s ended with %d" % (cmd[0], r.code))
                return r
            return go

        pairs = []
        listing = checked_listing(velmor_run(deep, ["/S"]))
        if "listing" in only:
            pairs.append(Pair("listing scan, default targets", listing,
                              plain(["find", deep, "-printf", "%s %T@ %m %p\n"]),
                              ("ratio", 0.8), b_label="find -printf"))
        if "fd" in only:
            if fd:
                pairs.append(Pair("listing scan vs fd (1 thread)", listing,
                                  plain([fd, "-u", "-j1"] + FD_EXTS + [".", deep]),
                                  ("report", None), b_label="fdfind -j1"))
            else:
                print("fdfind is not installed: the fd pair is left out")

        if "removal" in only:
            # Each run on a fresh copy of the deep tree; the copy is not timed.
            def fresh_copy(name):
                dst = os.path.join(work, name)
                remove_tree(dst, work)
                subprocess.run(["cp", "-a", deep, dst], check=True)
                subprocess.run(["sync", "-f", dst], check=False)
                return dst

            def velmor_remove(first):
                root = fresh_copy("rm-velmor")
                r = run([velmor, "/N"], work, env=velmor_env(root, work), keys=b"n", cwd=root)
                if r.code != 0:
                    fail("velmor /N ended with %d" % r.code)
                return r

            def find_remove(first):
                root = fresh_copy("rm-find")
                r = run(["find", root, "-type", "f"] + FIND_TARGETS + ["-delete"], work)
                if r.code != 0:
                    fail("find -delete ended with %d" % r.code)
                if first:
                    # The warm-up ran velmor just before: both must leave the same tree.
                    left = tree_listing(os.path.join(work, "rm-velmor"))
                    if left != tree_listing(root):
                        fail("velmor /N and find -delete left different trees")
                    if len(left) != nfiles + ndirs - nfound:
                        fail("the removal left %d entries, expected %d" %
                             (len(left), nfiles + ndirs - nfound))
                return r

            pairs.append(Pair("removal of every default target, no questions",
                              velmor_remove, find_remove, ("ratio", 1.2),
                              b_label="find -delete"))

        if "siblings" in only:
            # The complementary check runs only with /W on, which /S turns
            # off: the default switches, every BAK query answered "n". /K-
            # keeps the declined files out of the lists, so the only other
            # questions are "Continue?" (y) and the save at the end (n).
            flat_big = os.path.join(work, "flat25k")
            flat_small = os.path.join(work, "flat2500")
            big_baks, small_baks = 5_000 // scale, 500 // scale
            make_flat_tree(flat_big, 25_000 // scale, big_baks)
            make_flat_tree(flat_small, 2_500 // scale, small_baks)

            def sibling_run(root, baks):
                fn = velmor_run(root, ["/K-"], b"y" + b"n" * baks + b"n")

                def go(first):
                    r = fn(capture=first)
                    if r.code != 0:
                        fail("velmor /K- on %s ended with %d" % (root, r.code))
                    if first and r.out.count("Erase?") != baks:
                        fail("velmor asked %d times, expected %d" % (r.out.count("Erase?"), baks))
                    return r
                return go

            pairs.append(Pair("complementary check, %d vs %d files" % (25_000 // scale, 2_500 // scale),
                              sibling_run(flat_big, big_baks), sibling_run(flat_small, small_baks),
                              ("growth", 12.0), a_label="%d files" % (25_000 // scale),
                              b_label="%d files" % (2_500 // scale)))

        for p in pairs:
            measure(p, args.runs)

        rss = None
        if "memory" in only:
            million = os.path.join(work, "million")
            os.mkdir(million)
            t0 = time.perf_counter()
            m_files, m_dirs, m_found = make_deep_tree(million, 1_000_000 // scale, fanout, seed=3)
            print("million tree: %d files in %d directories (%.0f s to make)" %
                  (m_files, m_dirs, time.perf_counter() - t0), flush=True)
            env_m = velmor_env(million, work)
            r = run([velmor, "/S"], work, env=env_m, keys=b"n", cwd=million, capture=True)
            if r.code != 0 or found_count(r.out) != m_found:
                fail("velmor /S on the million tree: code %d, found %s, expected %d" %
                     (r.code, found_count(r.out), m_found))
            env_d = velmor_env(deep, work)
            peaks_m, peaks_d = [], []
            for i in range(3):
                for env, root, sink in ((env_m, million, peaks_m), (env_d, deep, peaks_d)):
                    code, kib = peak_rss_kib([velmor, "/S"], work, env, b"n", root)
                    if code != 0:
                        fail("velmor /S ended with %d" % code)
                    sink.append(kib)
            rss = (max(peaks_m) / 1024, max(peaks_d) / 1024, r.wall)

        print()
        print("| pair | A | median s (CPU s) | B | median s (CPU s) | ratio A/B | goal |")
        print("|---|---|---|---|---|---|---|")
        for p in pairs:
            ra, rb, la, lb = p.ra, p.rb, p.a_label, p.b_label
            wa, wb = statistics.median(r.wall for r in ra), statistics.median(r.wall for r in rb)
            ca, cb = statistics.median(r.cpu for r in ra), statistics.median(r.cpu for r in rb)
            kind, limit = p.goal
            ratio = wa / wb
            if kind == "report":
                goal = "reported"
            else:
                goal = "%s <= %g: %s" % (kind, limit, "met" if ratio <= limit else "NOT met")
            print("| %s | %s | %.3f (%.3f) | %s | %.3f (%.3f) | %.2f | %s |" %
                  (p.name, la, wa, ca, lb, wb, cb, ratio, goal))
        if rss:
            m, d, wall_m = rss
            ok = m <= 16 and m - d <= 2
            print("| peak RSS of velmor /S (largest of 3) | %s files | %.1f MiB (%.2f s) | deep tree | "
                  "%.1f MiB | %+.1f MiB | <= 16 MiB and within 2 MiB: %s |" %
                  ("{:,}".format(m_files), m, wall_m, d, m - d, "met" if ok else "NOT met"))
        print()
        print("counted runs per command: %d after one warm-up; %.0f s in all" %
              (args.runs, time.perf_counter() - started))
    finally:
        remove_tree(work, tempfile.gettempdir())


if __name__ == "__main__":
    main()
