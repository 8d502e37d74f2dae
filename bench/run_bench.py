#!/usr/bin/env python3
"""Benchmarks of the built velmor against the tools a user would pick instead.

One command, after a build:

    python3 bench/run_bench.py                 # uses build/velmor
    python3 bench/run_bench.py --build DIR     # another build directory

It generates its trees in a temporary folder (prefix velmor-bench-), runs
each pair of commands alternately (one warm-up each, then --runs counted
runs, in the order A B, B A, A B, ...), checks on the warm-up that both
commands did the work they are compared for, and prints a table of medians
and ratios from that one run, and the median of the paired ratios of each
ratio pair with a 90% bootstrap interval. Nothing outside the temporary folder is
touched: every velmor run has VELMOR_DRIVES pointing at a tree inside it,
starts in that tree, and answers the question at its end (whether to save
the settings to VELMOR.CFG) with a piped "n". The folder is removed at the
end.

Pairs (see bench/README.md), A against B:
  listing      velmor /S on the deep tree   vs  find -printf '%s %T@ %m %p\n'
  bfs          velmor /S                    vs  bfs (no stat, default output; if installed)
  fd           velmor /S                    vs  fdfind -u, and fdfind -u -j1 (if installed)
  findstat     velmor /S                    vs  find that lstats every entry, prints nothing
  threads      velmor /S, VELMOR_THREADS=1 and =2, each vs find -printf
  removal      velmor /N on a fresh copy    vs  find ... -delete on a fresh copy
  siblings     velmor on 25,000 files       vs  velmor on 2,500 files
  memory       peak RSS of velmor /S on 1,000,000 files and on the deep tree
  tracked      velmor /S on a git work tree of 100,000 tracked files  vs  the same
               tree with its .git moved aside (git makes the index; velmor never
               runs git)
  trash        velmor /N, VELMOR_TRASH=1    vs  velmor /N, fresh copies
  trashput     velmor /N, VELMOR_TRASH=1    vs  trash-put of the same files (if installed)
  giotrash     velmor /N, VELMOR_TRASH=1    vs  gio trash of the same files (if installed)
  journal      velmor /N with VELMOR_LOG    vs  velmor /N, fresh copies
  undo         velmor --undo of 20,000 trashed files vs trash-restore of one of them
Every trash lies inside the temporary folder (HOME and XDG_DATA_HOME point
there).
  busy         velmor /S (default threads) vs VELMOR_THREADS=1 on the deep tree, with
               as many CPU-bound processes as CPUs running (stress-ng --cpu N, or
               busy loops), started and ended by the runner
  small        velmor /S (default threads) vs VELMOR_THREADS=1 on a 10,000-file tree
  huge         one directory of 200,000 entries: velmor /S (one thread) vs find -printf,
               and its time per entry against one directory of 25,000; peak RSS and
               newfstatat per entry (strace) reported
  cold         velmor /S vs fdfind -u with the page cache dropped before each run
               (root only: echo 3 > /proc/sys/vm/drop_caches; left out when refused)
  cascade      peak RSS of velmor /S on a tree of 1,160 cascading directories and 9%
               targets at 1,000,000 files against the same shape at 200,000

--cpus 0,1 runs the runner, and so every command, on those CPUs only.
"""

import argparse
import json
import os
import platform
import random
import re
import signal
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# Extensions as users spell them, in mixed case. Every one of them either
# is a default target under DOS rules (BAK, TMP, $$$, SWP, ~??) or is not,
# whatever its case: none longer than three characters starts with a target
# (".tmpx" would be TMP to DOS and not *.tmp to find).
TARGET_EXTS = ["bak", "BAK", "Bak", "tmp", "TMP", "swp", "SWP", "$$$", "~1", "~bk"]
OTHER_EXTS = ["txt", "TXT", "c", "h", "dat", "Doc", "pas", "cpp", "ini", "log",
              "cfg", "html", "jpeg", "JSON"]
# Five levels below the root: 5 + 25 + 150 + 1,050 + 6,300 directories.
DEEP_FANOUT = [5, 5, 6, 7, 6]
SMALL_FANOUT = [5, 5, 6, 7, 1]
# Modification times spread over 1990 to 2025, nanoseconds included, so
# that hardly two entries share a second.
T_FIRST, T_LAST = 631_152_000, 1_767_225_599
# What `velmor /N` removes under the default switches, as find says it:
# the default targets (BAK, TMP, ~??, $$$, SWP), empty files, and then,
# in depth order, every directory left empty (find tests -empty on a
# directory after it has deleted its contents, so the removal cascades).
FIND_TARGETS = ["(", "-iname", "*.bak", "-o", "-iname", "*.tmp", "-o",
                "-iname", "*.$$$", "-o", "-iname", "*.swp", "-o",
                "-iname", "*.~", "-o", "-iname", "*.~?", "-o",
                "-iname", "*.~??", "-o", "-empty", ")"]
FIND_DELETE = (["-mindepth", "1", "(", "-type", "f"] + FIND_TARGETS +
               ["-o", "-type", "d", "-empty", ")", "-delete"])
ALL_PAIRS = ("listing,bfs,fd,findstat,threads,removal,siblings,memory,tracked,"
             "trash,trashput,giotrash,journal,undo,busy,small,huge,cold,cascade")
FD_EXTS = ["-e", "bak", "-e", "tmp", "-e", "swp", "-e", "$$$", "-e", "~1", "-e", "~bk"]


# ---- Trees -----------------------------------------------------------------

def write_file(path, size, mtime_ns):
    """A sparse file: the listing sees its size, the disk holds no block.
    Freeing blocks would measure the disk rather than the programs (a file
    system mounted with discard waits for the device at every unlink)."""
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    try:
        os.ftruncate(fd, size)
        os.utime(fd, ns=(mtime_ns, mtime_ns))
    finally:
        os.close(fd)


def random_mtime_ns(rng):
    return rng.randrange(T_FIRST, T_LAST) * 1_000_000_000 + rng.randrange(1_000_000_000)


def file_name(rng, i, ext):
    """Host names of many shapes: most are valid DOS names in some case
    (kept, upper-cased), the others get aliases (long stems, blanks, two
    dots, characters DOS does not allow). i keeps them unique."""
    style = rng.randrange(10)
    if style < 4:
        return "f%05d.%s" % (i, ext)
    if style == 4:
        return "F%05d.%s" % (i, ext.upper())
    if style == 5:
        return "Report_Final_%d.%s" % (i, ext.upper())
    if style == 6:
        return "notes%d.txt.%s" % (i, ext)
    if style == 7:
        return "My Document %d.%s" % (i, ext)
    if style == 8:
        return "ReadMe%d.%s" % (i, ext.capitalize())
    return "a+b_%d.%s" % (i, ext)


def dir_name(rng, i, depth):
    """Directory names; on the two upper levels also names that get an
    alias. DOS allows a directory path 67 characters: the deepest junk
    directory (below) stands at C:\ + 11 + 11 + 7 + 7 + 7 + 21 = 67."""
    style = rng.randrange(4 if depth < 2 else 2)
    if style == 0:
        return "d%03d" % i
    if style == 1:
        return "Dir%03d" % i
    if style == 2:
        return "Project Files %d" % i
    return "src.archive.%d" % i


class TreeCounts:
    """What the generator made and what velmor must find and leave."""
    def __init__(self):
        self.files = 0          # regular files
        self.dirs = 0           # directories below the root
        self.found_files = 0    # targets and empty files (listing and removal)
        self.empty_dirs = 0     # directories with no entries (listing)
        self.removed_dirs = 0   # directories the removal takes, cascading


def add_file(path, rng, counts, target, size=None):
    ext = rng.choice(TARGET_EXTS if target else OTHER_EXTS)
    size = rng.randrange(2001) if size is None else size
    write_file(path(ext), size, random_mtime_ns(rng))
    counts.files += 1
    counts.found_files += 1 if target or size == 0 else 0


def make_junk_tree(parent, k, rng, counts):
    """A subtree that holds nothing worth keeping, three levels deep:
    'Old Backups k' holds targets, an empty file and 'Cache', which holds
    targets (or none) and 'Empty', which holds nothing. A listing finds
    'Empty' as an empty directory; a removal takes the files, then Empty,
    Cache and Old Backups in turn, each made empty by the one before.
    Returns the number of files made."""
    top = os.path.join(parent, "Old Backups %d" % k)
    cache = os.path.join(top, "Cache")
    empty = os.path.join(cache, "Empty")
    os.makedirs(empty)
    made = 0
    for i in range(1 + rng.randrange(3)):
        add_file(lambda e: os.path.join(top, file_name(rng, i, e)), rng, counts, True)
        made += 1
    add_file(lambda e: os.path.join(top, "placeholder.txt"), rng, counts, False, size=0)
    made += 1
    for i in range(rng.randrange(3)):
        add_file(lambda e: os.path.join(cache, "Thumb%d.%s" % (i, e)), rng, counts, True)
        made += 1
    counts.dirs += 3
    counts.empty_dirs += 1
    counts.removed_dirs += 3
    return made, [top, cache, empty]


def make_deep_tree(root, files, fanout, seed=1, plain=False):
    """Directories five levels deep with mixed-case names, the files spread
    evenly over all of them, sizes 0 to 2,000 bytes, times spread over 35
    years, about one file in eleven a default target. One directory in
    fifteen also holds a junk subtree that a removal empties and removes
    from the bottom up, and one in seventeen holds both SAVED.BAK and
    saved.bak (the second gets an alias). plain makes the tree without
    those and with only names that DOS keeps (dNNN, fNNNNN.ext, lower
    case), for a benchmark that names the tree's directories in DOS terms.
    Returns a TreeCounts."""
    rng = random.Random(seed)
    counts = TreeCounts()
    dirs = [root]
    level = [root]
    for depth, width in enumerate(fanout):
        nxt = []
        for d in level:
            for i in range(width):
                p = os.path.join(d, "d%03d" % i if plain else dir_name(rng, i, depth))
                os.mkdir(p)
                nxt.append(p)
        dirs += nxt
        level = nxt
    counts.dirs = len(dirs) - 1
    all_dirs = list(dirs)
    left = files
    for k, d in enumerate(dirs):
        if plain:
            continue
        if k % 15 == 7:
            made, junk = make_junk_tree(d, k, rng, counts)
            left -= made
            all_dirs += junk
        if k % 17 == 3:
            for name in ("SAVED.BAK", "saved.bak"):
                add_file(lambda e: os.path.join(d, name), rng, counts, True, size=1 + rng.randrange(2000))
                left -= 1
    base, extra = divmod(left, len(dirs))
    for k, d in enumerate(dirs):
        for i in range(base + (1 if k < extra else 0)):
            target = rng.randrange(11) == 0
            if plain:
                add_file(lambda e: os.path.join(d, "f%05d.%s" % (i, e.lower()[:3])), rng, counts, target)
            else:
                add_file(lambda e: os.path.join(d, file_name(rng, i, e)), rng, counts, target)
    # The directories' own times, set last (each new entry moved them).
    for d in all_dirs[1:]:
        t = random_mtime_ns(rng)
        os.utime(d, ns=(t, t))
    return counts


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
        write_file(src, 1000 + rng.randrange(1000), t_new * 1_000_000_000)
        write_file(bak, 10 + rng.randrange(500), t_old * 1_000_000_000)
    for i in range(files - 2 * baks):
        write_file(os.path.join(root, "o%06d.txt" % i), 1 + rng.randrange(2000),
                   random_mtime_ns(rng))


def make_huge_dir(root, files, seed=6):
    """One directory of files named as the deep tree's are (file_name), a
    target about one in eleven."""
    rng = random.Random(seed)
    counts = TreeCounts()
    os.makedirs(root)
    for i in range(files):
        add_file(lambda e: os.path.join(root, file_name(rng, i, e)), rng, counts,
                 rng.randrange(11) == 0)
    return counts


def make_cascade_tree(root, files, seed=7):
    """290 directories (10 top ones of 29 each), each holding a cascade of
    four directories ('Old N/Cache/Tmp/Empty', 1,160 in all): the three
    upper ones hold one target each and Empty nothing, so that a removal
    empties them from the bottom up. The other files spread over the root,
    the top directories and the 290; 9% of all files are targets."""
    rng = random.Random(seed)
    counts = TreeCounts()
    os.makedirs(root)
    dirs = [root]
    chains = []
    for t in range(10):
        top = os.path.join(root, "Top%02d" % t)
        os.mkdir(top)
        dirs.append(top)
        for k in range(29):
            d = os.path.join(top, "Project %d" % k)
            chain = [os.path.join(d, "Old %d" % k)]
            for name in ("Cache", "Tmp", "Empty"):
                chain.append(os.path.join(chain[-1], name))
            os.makedirs(chain[-1])
            dirs.append(d)
            chains.append(chain)
    counts.dirs = len(dirs) - 1 + 4 * len(chains)
    counts.empty_dirs = len(chains)
    counts.removed_dirs = 4 * len(chains)
    for chain in chains:
        for d in chain[:-1]:
            add_file(lambda e: os.path.join(d, "Stale.%s" % e), rng, counts, True, size=1)
    left = files - 3 * len(chains)
    per_mille = max(0, (90 * files - 3000 * len(chains)) * 1000 // (1000 * left))
    base, extra = divmod(left, len(dirs))
    for k, d in enumerate(dirs):
        for i in range(base + (1 if k < extra else 0)):
            add_file(lambda e: os.path.join(d, file_name(rng, i, e)), rng, counts,
                     rng.randrange(1000) < per_mille)
    return counts


class CpuLoad:
    """As many CPU-bound processes as the runner may use CPUs: stress-ng
    --cpu N (Debian's stress-ng), or busy loops of Python's own without it.
    Ended, each by its process id, when the block ends."""
    def __init__(self, cpus):
        self.cpus, self.procs = cpus, []

    def __enter__(self):
        stress = shutil.which("stress-ng")
        if stress:
            self.procs.append(subprocess.Popen([stress, "--cpu", str(self.cpus), "--quiet"],
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
        else:
            for _ in range(self.cpus):
                self.procs.append(subprocess.Popen([sys.executable, "-c", "while True: pass"]))
        time.sleep(1)  # the load up before the first run
        return self

    def __exit__(self, *exc):
        for p in self.procs:
            p.terminate()
        for p in self.procs:
            p.wait()


def drop_caches():
    """The page cache, dentries and inodes dropped (root only); False when
    refused."""
    try:
        subprocess.run(["sync"], check=False)
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
        return True
    except OSError:
        return False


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


def git_env(home):
    """git with a home inside the work folder and no system or user
    configuration, so that nothing of the machine's own set-up counts."""
    return {"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "GIT_CONFIG_NOSYSTEM": "1", "GIT_CONFIG_GLOBAL": os.path.join(home, "gitconfig"),
            "GIT_AUTHOR_NAME": "Bench", "GIT_AUTHOR_EMAIL": "bench@example.org",
            "GIT_COMMITTER_NAME": "Bench", "GIT_COMMITTER_EMAIL": "bench@example.org",
            "LC_ALL": "C"}


def make_work_tree(root, home):
    """Makes root a git work tree whose index lists every file below it, as
    `git add -A` would, with one blob for all (the index is what a walk
    reads; 100,000 objects would only cost the set-up), and the cache-tree
    extension that a commit leaves. Returns the number of paths listed."""
    env = git_env(home)
    subprocess.run(["git", "init", "-q"], cwd=root, env=env, check=True)
    blob = subprocess.run(["git", "hash-object", "-w", "--stdin"], cwd=root, env=env,
                          input=b"content\n", check=True, stdout=subprocess.PIPE).stdout
    blob = blob.decode().strip()
    records = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = [d for d in dirnames if d != ".git"]
        rel = os.path.relpath(dirpath, root)
        for name in filenames:
            path = name if rel == "." else os.path.join(rel, name)
            records.append(("100644 %s\t%s" % (blob, path)).encode() + b"\0")
    subprocess.run(["git", "update-index", "-z", "--add", "--index-info"], cwd=root,
                   env=env, input=b"".join(records), check=True)
    subprocess.run(["git", "write-tree"], cwd=root, env=env, check=True,
                   stdout=subprocess.DEVNULL)
    return len(records)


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


def velmor_env(drive_root, work, threads=None, extra=None):
    """The caller's environment with the drive map, VELMOR_HOME, HOME and
    the XDG data (so the trash), cache and configuration homes inside the
    work folder; VELMOR_THREADS
    only when given, and the extra variables."""
    drive_root = os.path.realpath(drive_root)
    assert drive_root.startswith(os.path.realpath(work) + os.sep), drive_root
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ)
    for name in ("VELMOR_HEAP", "COMSPEC", "VELMOR_THREADS", "VELMOR_TRASH", "VELMOR_LOG"):
        env.pop(name, None)
    env["VELMOR_DRIVES"] = "C=" + drive_root
    env["VELMOR_HOME"] = home
    env["HOME"] = home
    env["XDG_DATA_HOME"] = os.path.join(home, ".local", "share")
    env["XDG_CACHE_HOME"] = os.path.join(home, ".cache")
    env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
    if threads is not None:
        env["VELMOR_THREADS"] = str(threads)
    for name, value in (extra or {}).items():
        assert name != "VELMOR_LOG" or os.path.realpath(value).startswith(
            os.path.realpath(work) + os.sep), value
        env[name] = value
    return env


def trash_of(work):
    """The home trash of the bench's own HOME."""
    return os.path.join(work, "home", ".local", "share", "Trash")


def trashed_count(work):
    """(entries in files/, info files) of the bench's trash."""
    trash = trash_of(work)
    files = os.listdir(os.path.join(trash, "files")) if os.path.isdir(trash) else []
    infos = os.listdir(os.path.join(trash, "info")) if os.path.isdir(trash) else []
    return len(files), len(infos)


def totals(transcript):
    """(files found, files removed, empty directories found, removed) from
    the totals block of a transcript; None where a line is missing."""
    t = transcript or ""
    files = re.search(r" - Files +: +([0-9,]+)", t)
    removed = re.findall(r" - Removed *: +([0-9,]+)", t)
    dirs = re.search(r" - Empty directories: +([0-9,]+)", t)

    def num(m):
        return int(m.replace(",", "")) if m is not None else None
    return (num(files and files.group(1)), num(removed[0] if removed else None),
            num(dirs and dirs.group(1)), num(removed[1] if len(removed) > 1 else None))


def found_count(transcript):
    return totals(transcript)[0]


class Pair:
    def __init__(self, name, a, b, goal, check=None, a_label="velmor", b_label="other",
                 load=0):
        self.name, self.a, self.b, self.goal, self.check = name, a, b, goal, check
        self.a_label, self.b_label = a_label, b_label
        self.load = load  # CPU-bound processes running beside it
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


def paired_ratio(ra, rb, resamples=2000):
    """The median of the ratios of the runs made side by side (A and B of
    one round, next to each other in time) and a 90% bootstrap interval of
    it: the ratio of medians moves with the machine's drift over a run,
    this one much less."""
    ratios = [a.wall / b.wall for a, b in zip(ra, rb)]
    rng = random.Random(1)
    medians = sorted(statistics.median(rng.choice(ratios) for _ in ratios)
                     for _ in range(resamples))
    return (statistics.median(ratios), medians[int(0.05 * resamples)],
            medians[int(0.95 * resamples) - 1])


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
    ap.add_argument("--only", default=ALL_PAIRS,
                    help="comma-separated pairs to run (default: %s)" % ALL_PAIRS)
    ap.add_argument("--cpus", help="run everything on these CPUs only, e.g. 0,1 (as taskset -c)")
    args = ap.parse_args()
    velmor = os.path.abspath(args.velmor or os.path.join(args.build, "velmor"))
    if not os.access(velmor, os.X_OK):
        fail("build velmor first: " + velmor)
    if args.runs < 5 and not args.small:
        fail("--runs must be at least 5")
    if args.cpus:
        # The children inherit the mask: velmor and its peers alike.
        os.sched_setaffinity(0, {int(c) for c in args.cpus.split(",")})
    only = set(args.only.split(","))
    unknown = only - set(ALL_PAIRS.split(","))
    if unknown:
        fail("unknown pairs: " + ",".join(sorted(unknown)))
    fd = shutil.which("fdfind") or shutil.which("fd")
    bfs = shutil.which("bfs")
    scale = 10 if args.small else 1
    fanout = SMALL_FANOUT if args.small else DEEP_FANOUT

    work = tempfile.mkdtemp(prefix="velmor-bench-")
    try:
        print("velmor: %s" % velmor)
        print("\n".join(machine_lines(work)))
        started = time.perf_counter()
        deep = os.path.join(work, "deep")
        os.mkdir(deep)
        tree = make_deep_tree(deep, 200_000 // scale, fanout)
        print("deep tree: %d files in %d directories; a listing finds %d files (targets"
              " or empty) and %d empty directories, a removal takes the files and %d"
              " directories (%.0f s to make)" %
              (tree.files, tree.dirs, tree.found_files, tree.empty_dirs, tree.removed_dirs,
               time.perf_counter() - started), flush=True)

        def velmor_run(root, argv, keys=b"n", threads=None):
            env = velmor_env(root, work, threads)
            return lambda capture=False: run([velmor] + argv, work, env=env, keys=keys,
                                             cwd=root, capture=capture)

        def checked_listing(fn, what):
            def go(first):
                r = fn(capture=first)
                if r.code != 0:
                    fail("%s ended with %d" % (what, r.code))
                if first:
                    got = totals(r.out)
                    if (got[0], got[2]) != (tree.found_files, tree.empty_dirs):
                        fail("%s found %s files and %s empty directories, expected %d and %d" %
                             (what, got[0], got[2], tree.found_files, tree.empty_dirs))
                return r
            return go

        def plain_velmor(root, argv, threads=None):
            fn = velmor_run(root, argv, threads=threads)

            def go(first):
                r = fn()
                if r.code != 0:
                    fail("velmor %s on %s ended with %d" % (" ".join(argv), root, r.code))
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
        listing = checked_listing(velmor_run(deep, ["/S"]), "velmor /S")
        find_printf = plain(["find", deep, "-printf", "%s %T@ %m %p\n"])
        if "listing" in only:
            pairs.append(Pair("`velmor /S` vs `find -printf '%s %T@ %m %p\\n'`", listing,
                              find_printf, ("ratio", 0.25), b_label="find -printf"))
        if "bfs" in only:
            if bfs:
                pairs.append(Pair("`velmor /S` vs `bfs` (no stat, default output)", listing,
                                  plain([bfs, deep]), ("ratio", 0.8), b_label="bfs"))
            else:
                print("bfs is not installed: the bfs pair is left out")
        if "fd" in only:
            if fd:
                pairs.append(Pair("`velmor /S` vs `fdfind -u` (all threads)", listing,
                                  plain([fd, "-u"] + FD_EXTS + [".", deep]),
                                  ("ratio", 0.5), b_label="fdfind -u"))
                pairs.append(Pair("`velmor /S` vs `fdfind -u -j1`", listing,
                                  plain([fd, "-u", "-j1"] + FD_EXTS + [".", deep]),
                                  ("report", None), b_label="fdfind -u -j1"))
            else:
                print("fdfind is not installed: the fd pairs are left out")
        if "findstat" in only:
            # -newer needs each entry's lstat; -printf '' prints nothing.
            pairs.append(Pair("`velmor /S` vs `find -newer T -printf ''` (stat, no output)",
                              listing, plain(["find", deep, "-newer", deep, "-printf", ""]),
                              ("report", None), b_label="find stat"))
        if "threads" in only:
            for n, goal in ((1, 0.82), (2, 0.6)):
                pairs.append(Pair("`velmor /S` with `VELMOR_THREADS=%d` vs `find -printf`" % n,
                                  checked_listing(velmor_run(deep, ["/S"], threads=n),
                                                  "velmor /S (VELMOR_THREADS=%d)" % n),
                                  find_printf, ("ratio", goal),
                                  a_label="velmor, %d thread%s" % (n, "s" if n > 1 else ""),
                                  b_label="find -printf"))

        # Each removal runs on a fresh copy of the deep tree, with the trash
        # emptied; neither is timed.
        def fresh_copy(name):
            dst = os.path.join(work, name)
            remove_tree(dst, work)
            remove_tree(trash_of(work), work)
            subprocess.run(["cp", "-a", deep, dst], check=True)
            subprocess.run(["sync", "-f", dst], check=False)
            return dst

        if "removal" in only:

            def velmor_remove(first):
                root = fresh_copy("rm-velmor")
                r = run([velmor, "/N"], work, env=velmor_env(root, work), keys=b"n", cwd=root,
                        capture=first)
                if r.code != 0:
                    fail("velmor /N ended with %d" % r.code)
                if first:
                    want = (tree.found_files, tree.found_files, tree.removed_dirs, tree.removed_dirs)
                    if totals(r.out) != want:
                        fail("velmor /N counted %s (files found, removed, empty directories"
                             " found, removed), expected %s" % (totals(r.out), want))
                return r

            def find_remove(first):
                root = fresh_copy("rm-find")
                r = run(["find", root] + FIND_DELETE, work)
                if r.code != 0:
                    fail("find -delete ended with %d" % r.code)
                if first:
                    # The warm-up ran velmor just before: both must leave the same tree.
                    left = tree_listing(os.path.join(work, "rm-velmor"))
                    if left != tree_listing(root):
                        fail("velmor /N and find -delete left different trees")
                    want = tree.files + tree.dirs - tree.found_files - tree.removed_dirs
                    if len(left) != want:
                        fail("the removal left %d entries, expected %d" % (len(left), want))
                return r

            pairs.append(Pair("`velmor /N` vs `find ( -type f ( -iname '*.bak' -o ... -o -empty )"
                              " -o -type d -empty ) -delete`, fresh copies",
                              velmor_remove, find_remove, ("ratio", 0.75),
                              b_label="find -delete"))

        trash_put = shutil.which("trash-put")
        gio = shutil.which("gio")
        removal_counts = (tree.found_files, tree.found_files, tree.removed_dirs, tree.removed_dirs)

        def velmor_removal(name, extra, check=None):
            """velmor /N on a fresh copy, with the extra variables."""
            def go(first):
                root = fresh_copy(name)
                env = velmor_env(root, work, extra=extra)
                r = run([velmor, "/N"], work, env=env, keys=b"n", cwd=root, capture=first)
                if r.code != 0:
                    fail("velmor /N (%s) ended with %d" % (extra, r.code))
                if first:
                    if totals(r.out) != removal_counts:
                        fail("velmor /N (%s) counted %s, expected %s" %
                             (extra, totals(r.out), removal_counts))
                    if check:
                        check(root)
                return r
            return go

        def trashed_all(root):
            got = trashed_count(work)
            want = tree.found_files + tree.removed_dirs
            if got != (want, want):
                fail("the trash holds %s entries and infos, expected %d of each" % (got, want))

        trash_on = {"VELMOR_TRASH": "1"}
        if "trash" in only:
            pairs.append(Pair("`velmor /N` with `VELMOR_TRASH=1` vs `velmor /N`, fresh copies",
                              velmor_removal("tr-velmor", trash_on, trashed_all),
                              velmor_removal("tr-plain", {}), ("ratio", 1.8),
                              a_label="velmor, trash", b_label="velmor, removal"))

        def tool_trash(name, tool, label):
            """A trash tool given the files velmor removes (targets and empty
            files; the directories that they leave empty are not its work)."""
            def go(first):
                root = fresh_copy(name)
                find = ["find", root, "-type", "f"] + FIND_TARGETS + ["-print0"]
                cmd = ["sh", "-c", " ".join(shlex.quote(w) for w in find) +
                       " | xargs -0 " + " ".join(shlex.quote(w) for w in tool)]
                r = run(cmd, work, env=velmor_env(root, work))
                if first and trashed_count(work)[0] != tree.found_files:
                    fail("%s trashed %d files, expected %d" %
                         (label, trashed_count(work)[0], tree.found_files))
                return r
            return go

        if "trashput" in only:
            if trash_put:
                pairs.append(Pair("`velmor /N` with `VELMOR_TRASH=1` vs `trash-put` of the same"
                                  " files", velmor_removal("tp-velmor", trash_on, trashed_all),
                                  tool_trash("tp-tool", [trash_put], "trash-put"),
                                  ("ratio", 0.1), a_label="velmor, trash", b_label="trash-put"))
            else:
                print("trash-put is not installed: the trashput pair is left out")
        if "giotrash" in only:
            if gio:
                pairs.append(Pair("`velmor /N` with `VELMOR_TRASH=1` vs `gio trash` of the same"
                                  " files", velmor_removal("gt-velmor", trash_on, trashed_all),
                                  tool_trash("gt-tool", [gio, "trash"], "gio trash"),
                                  ("ratio", 0.5), a_label="velmor, trash", b_label="gio trash"))
            else:
                print("gio is not installed: the giotrash pair is left out")
        if "journal" in only:
            log = os.path.join(work, "journal.jsonl")

            def journal_checked(root):
                with open(log, encoding="utf-8") as f:
                    events = [json.loads(line)["event"] for line in f]
                os.unlink(log)
                if events.count("removed") != tree.found_files + tree.removed_dirs:
                    fail("the journal holds %d removals, expected %d" %
                         (events.count("removed"), tree.found_files + tree.removed_dirs))

            def logged(first):
                if os.path.exists(log):
                    os.unlink(log)
                return velmor_removal("jr-velmor", {"VELMOR_LOG": log}, journal_checked)(first)

            pairs.append(Pair("`velmor /N` with `VELMOR_LOG` vs `velmor /N`, fresh copies",
                              logged, velmor_removal("jr-plain", {}), ("ratio", 1.10),
                              a_label="velmor, journal", b_label="velmor"))
        if "undo" in only:
            # 20,000 files moved to the trash by velmor (not timed), then put
            # back: by velmor --undo all of them, by trash-restore (which
            # restores one file an invocation, reading the whole trash) one.
            flat = os.path.join(work, "undo")
            count = 20_000 // scale
            log = os.path.join(work, "undo.jsonl")

            def trash_flat():
                remove_tree(flat, work)
                remove_tree(trash_of(work), work)
                if os.path.exists(log):
                    os.unlink(log)
                for d in range(100):
                    os.makedirs(os.path.join(flat, "d%03d" % d))
                    for i in range(count // 100):
                        write_file(os.path.join(flat, "d%03d" % d, "f%05d.tmp" % i), 10,
                                   random_mtime_ns(random.Random(i)))
                env = velmor_env(flat, work, extra={"VELMOR_TRASH": "1", "VELMOR_LOG": log})
                r = run([velmor, "/N", "/D-"], work, env=env, keys=b"n", cwd=flat)
                if r.code != 0 or trashed_count(work)[0] != count:
                    fail("velmor /N moved %d files to the trash, expected %d" %
                         (trashed_count(work)[0], count))

            def undo(first):
                trash_flat()
                r = run([velmor, "--undo", log], work, env=velmor_env(flat, work),
                        cwd=flat, capture=True)
                if r.code != 0 or r.out.count("\nrestored: ") != count:
                    fail("velmor --undo ended with %d, %d lines restored" %
                         (r.code, r.out.count("\nrestored: ")))
                return r

            def restore_one(first):
                trash_flat()
                r = run([shutil.which("trash-restore"), flat], work, env=velmor_env(flat, work),
                        keys=b"0\n", cwd=flat)
                if first and trashed_count(work)[0] != count - 1:
                    fail("trash-restore left %d files in the trash, expected %d" %
                         (trashed_count(work)[0], count - 1))
                return r

            if shutil.which("trash-restore"):
                pairs.append(Pair("`velmor --undo` of %d trashed files vs `trash-restore` of one"
                                  " of them (it restores one an invocation)" % count,
                                  undo, restore_one, ("report", None),
                                  a_label="velmor --undo, all", b_label="trash-restore, one"))
            else:
                print("trash-restore is not installed: the undo pair is left out")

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

        if "tracked" in only:
            # The same files with and without their .git, which is moved
            # aside (one rename, outside the tree) for each run of B and
            # back for each run of A: the same inodes and the same cache.
            wt = os.path.join(work, "worktree")
            os.mkdir(wt)
            t0 = time.perf_counter()
            wtree = make_deep_tree(wt, 100_000 // scale, fanout, seed=4)
            listed = make_work_tree(wt, os.path.join(work, "githome"))
            print("work tree: %d files in %d directories, %d of them in its index"
                  " (%.0f s to make)" % (wtree.files, wtree.dirs, listed,
                                          time.perf_counter() - t0), flush=True)
            dot_git, aside = os.path.join(wt, ".git"), os.path.join(work, "git-aside")
            wt_listing = velmor_run(wt, ["/S"])

            def with_git(present):
                def go(first):
                    if present != os.path.isdir(dot_git):
                        os.rename(aside, dot_git) if present else os.rename(dot_git, aside)
                    r = wt_listing(capture=first)
                    if r.code != 0:
                        fail("velmor /S on the work tree ended with %d" % r.code)
                    if first:
                        got = totals(r.out)
                        if (got[0], got[2]) != (wtree.found_files, wtree.empty_dirs):
                            fail("velmor /S on the work tree (%s .git) found %s files and %s"
                                 " empty directories, expected %d and %d" %
                                 ("with" if present else "without", got[0], got[2],
                                  wtree.found_files, wtree.empty_dirs))
                    return r
                return go

            pairs.append(Pair("`velmor /S` on a git work tree of %d tracked files vs the same"
                              " without .git" % listed, with_git(True), with_git(False),
                              ("ratio", 1.15), a_label="tracked", b_label="no .git"))

        if "small" in only:
            small = os.path.join(work, "small")
            os.mkdir(small)
            stree = make_deep_tree(small, 10_000 // scale, [5, 5, 6, 7], seed=8)
            print("small tree: %d files in %d directories" % (stree.files, stree.dirs))
            pairs.append(Pair("`velmor /S` vs `VELMOR_THREADS=1 velmor /S`, %d-file tree, quiet"
                              % stree.files, plain_velmor(small, ["/S"]),
                              plain_velmor(small, ["/S"], threads=1), ("ratio", 1.05),
                              a_label="default", b_label="1 thread"))

        if "busy" in only:
            cpus = len(os.sched_getaffinity(0))
            pairs.append(Pair("`velmor /S` vs `VELMOR_THREADS=1 velmor /S`, busy (%d CPU-bound"
                              " processes)" % cpus, listing,
                              checked_listing(velmor_run(deep, ["/S"], threads=1),
                                              "velmor /S (VELMOR_THREADS=1)"),
                              ("ratio", 1.0), a_label="default", b_label="1 thread",
                              load=cpus))

        huge_info = None
        if "huge" in only:
            huge, huge_small = os.path.join(work, "huge"), os.path.join(work, "huge25k")
            hcount, hsmall = 200_000 // scale, 25_000 // scale
            t0 = time.perf_counter()
            make_huge_dir(huge, hcount)
            make_huge_dir(huge_small, hsmall)
            print("huge directories: %d and %d entries (%.0f s to make)" %
                  (hcount, hsmall, time.perf_counter() - t0), flush=True)
            one_huge = plain_velmor(huge, ["/S"], threads=1)
            pairs.append(Pair("one directory of %d entries: `VELMOR_THREADS=1 velmor /S` vs"
                              " `find -printf`" % hcount, one_huge,
                              plain(["find", huge, "-printf", "%s %T@ %m %p\n"]),
                              ("ratio", 1.0), a_label="velmor, 1 thread",
                              b_label="find -printf"))
            pairs.append(Pair("`VELMOR_THREADS=1 velmor /S`, one directory of %d vs %d entries"
                              " (goal: %.2f per entry)" % (hcount, hsmall, 1.15),
                              one_huge, plain_velmor(huge_small, ["/S"], threads=1),
                              ("growth", 1.15 * hcount / hsmall),
                              a_label="%d" % hcount, b_label="%d" % hsmall))
            code, kib = peak_rss_kib([velmor, "/S"], work, velmor_env(huge, work, 1), b"n", huge)
            calls = None
            if shutil.which("strace"):
                trace = os.path.join(work, "strace.txt")
                subprocess.run(["strace", "-f", "-c", "-o", trace, velmor, "/S"], cwd=huge,
                               env=velmor_env(huge, work, 1), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                with open(trace) as f:
                    for line in f:
                        fields = line.split()
                        if fields and fields[-1] == "newfstatat":
                            calls = int(fields[3])
            huge_info = (hcount, kib / 1024, calls)

        if "cold" in only:
            if not fd:
                print("fdfind is not installed: the cold pair is left out")
            elif not drop_caches():
                print("the page cache cannot be dropped (not root): the cold pair is left out")
            else:
                def cold(fn):
                    def go(first):
                        drop_caches()
                        return fn(first)
                    return go
                pairs.append(Pair("`velmor /S` vs `fdfind -u`, page cache dropped before each run",
                                  cold(listing), cold(plain([fd, "-u"] + FD_EXTS + [".", deep])),
                                  ("ratio", 0.8), b_label="fdfind -u"))

        for p in pairs:
            if p.load:
                with CpuLoad(p.load):
                    measure(p, args.runs)
            else:
                measure(p, args.runs)

        def listing_peak_rss(root, counts, what):
            """The largest peak RSS of three runs of velmor /S on root, after
            one run checked to find what the generator made; and its wall."""
            env = velmor_env(root, work)
            r = run([velmor, "/S"], work, env=env, keys=b"n", cwd=root, capture=True)
            got = totals(r.out)
            if r.code != 0 or (got[0], got[2]) != (counts.found_files, counts.empty_dirs):
                fail("velmor /S on the %s: code %d, found %s, expected %d files and %d empty"
                     " directories" % (what, r.code, got, counts.found_files, counts.empty_dirs))
            peaks = []
            for i in range(3):
                code, kib = peak_rss_kib([velmor, "/S"], work, env, b"n", root)
                if code != 0:
                    fail("velmor /S ended with %d" % code)
                peaks.append(kib)
            return max(peaks) / 1024, r.wall

        rss = None
        if "memory" in only:
            million = os.path.join(work, "million")
            os.mkdir(million)
            t0 = time.perf_counter()
            mtree = make_deep_tree(million, 1_000_000 // scale, fanout, seed=3)
            print("million tree: %d files in %d directories (%.0f s to make)" %
                  (mtree.files, mtree.dirs, time.perf_counter() - t0), flush=True)
            m, wall_m = listing_peak_rss(million, mtree, "million tree")
            d, _ = listing_peak_rss(deep, tree, "deep tree")
            rss = (m, d, wall_m)
            remove_tree(million, work)

        cascade_rss = None
        if "cascade" in only:
            cascade_rss = []
            for n, name in ((1_000_000 // scale, "cascade1m"), (200_000 // scale, "cascade200k")):
                root = os.path.join(work, name)
                t0 = time.perf_counter()
                ctree = make_cascade_tree(root, n)
                print("cascade tree: %d files in %d directories (%.0f s to make)" %
                      (ctree.files, ctree.dirs, time.perf_counter() - t0), flush=True)
                cascade_rss.append((ctree.files, listing_peak_rss(root, ctree, name)[0]))
                remove_tree(root, work)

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
            print("| peak RSS of `velmor /S` (largest of 3) | %s files | %.1f MiB (%.2f s) | "
                  "%s files | %.1f MiB | %+.1f MiB | <= 16 MiB and within 2 MiB: %s |" %
                  ("{:,}".format(mtree.files), m, wall_m, "{:,}".format(tree.files), d, m - d, "met" if ok else "NOT met"))
        if huge_info:
            n, mib, calls = huge_info
            print("| peak RSS of `VELMOR_THREADS=1 velmor /S`, one directory of %d | %.1f MiB |"
                  " | | | | <= 32 MiB: %s |" % (n, mib, "met" if mib <= 32 else "NOT met"))
            if calls is not None:
                print("| `newfstatat` of `velmor /S` started in that directory (strace -f -c) |"
                      " %d | | | | %.3f per entry | <= 1.01: %s |" %
                      (calls, calls / n, "met" if calls / n <= 1.01 else "NOT met"))
        if cascade_rss:
            (nm, m), (nd, d) = cascade_rss
            print("| peak RSS of `velmor /S`, cascade tree (largest of 3) | %s files | %.1f MiB |"
                  " %s files | %.1f MiB | %+.1f MiB | within 2 MiB: %s |" %
                  ("{:,}".format(nm), m, "{:,}".format(nd), d, m - d,
                   "met" if m - d <= 2 else "NOT met"))
        ratio_pairs = [p for p in pairs if p.goal[0] in ("ratio", "growth") and len(p.ra) > 1]
        if ratio_pairs:
            print()
            print("| pair | median of the paired ratios | 90% interval |")
            print("|---|---|---|")
            for p in ratio_pairs:
                mid, low, high = paired_ratio(p.ra, p.rb)
                print("| %s | %.3f | %.3f to %.3f |" % (p.name, mid, low, high))
        print()
        print("counted runs per command: %d after one warm-up; %.0f s in all" %
              (args.runs, time.perf_counter() - started))
    finally:
        remove_tree(work, tempfile.gettempdir())


if __name__ == "__main__":
    main()
