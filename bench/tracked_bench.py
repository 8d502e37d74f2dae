#!/usr/bin/env python3
"""What reading git's index and dpkg's records costs.

    python3 bench/tracked_bench.py                  # uses build/tests/velmor_tracked_bench
    python3 bench/tracked_bench.py --build DIR      # another build directory
    python3 bench/tracked_bench.py --files 20000    # a smaller index

In a temporary folder (prefix velmor-bench-, removed at the end) it makes a
git repository whose index lists --files paths (100,000 by default: ten
directories of ten of ten, a hundred files in each, names of the shapes a
source tree has) without writing the files themselves (git update-index
--index-info, then write-tree for the cache-tree extension), and measures
velmor_tracked_bench on it as git wrote it (version 2), as version 4, and
as a split index with a few changes on top of its shared index: the index
file's read alone, the whole load (read, parse, set), the set's size, the
peak memory the load adds, and the cost of one lookup as the walk makes it
(the directory's scope entered once, then one lookup per name), for a
tracked name and for one that is not. Then the load of this machine's own
dpkg records (/var/lib/dpkg, read only) and the cheap test before it, for a
directory no package installs into and for /var/cache.

Every git runs with HOME inside the folder and no system or user
configuration. Nothing outside the folder is written.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def git_env(home):
    env = {
        "HOME": home,
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "GIT_CONFIG_NOSYSTEM": "1",
        "GIT_CONFIG_GLOBAL": os.path.join(home, "gitconfig"),
        "GIT_AUTHOR_NAME": "Bench", "GIT_AUTHOR_EMAIL": "bench@example.org",
        "GIT_COMMITTER_NAME": "Bench", "GIT_COMMITTER_EMAIL": "bench@example.org",
        "LC_ALL": "C",
    }
    return env


def git(repo, env, *args, stdin=None):
    return subprocess.run(["git", *args], cwd=repo, env=env, input=stdin,
                          check=True, stdout=subprocess.PIPE).stdout


def tracked_paths(count):
    shapes = ["src_{:03d}.cpp", "Include{:03d}.h", "test_{:03d}_case.py",
              "README.{:03d}.md", "data file {:03d}.json", "__init__{:03d}.py",
              "fixture{:03d}.bak", "x{:03d}"]
    paths = []
    i = 0
    while len(paths) < count:
        top, mid, low, n = i // 1000 % 10, i // 100 % 10, i // 10 % 10, i % 10
        directory = f"module_{top:02d}/Part {mid}/unit{low}"
        for k in range(10):
            if len(paths) == count:
                break
            paths.append(f"{directory}/" + shapes[(n + k) % len(shapes)].format(n * 10 + k))
        i += 1
    return sorted(set(paths))


def make_repo(repo, env, paths):
    os.makedirs(repo)
    git(repo, env, "init", "-q")
    with open(os.path.join(repo, "blob"), "w") as f:
        f.write("content\n")
    blob = git(repo, env, "hash-object", "-w", "blob").decode().strip()
    os.remove(os.path.join(repo, "blob"))
    lines = "".join(f"100644 {blob}\t{p}\n" for p in paths).encode()
    git(repo, env, "update-index", "--index-info", stdin=lines)
    git(repo, env, "write-tree")


def run_bench(program, args):
    out = subprocess.run([program, *args], check=True, stdout=subprocess.PIPE,
                         text=True).stdout
    return dict(line.split(" ", 1) for line in out.splitlines())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--files", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=11)
    options = parser.parse_args()
    program = os.path.join(options.build, "tests", "velmor_tracked_bench")
    if not os.access(program, os.X_OK):
        sys.exit(f"{program} not found: build first (cmake --build --preset default)")
    folder = tempfile.mkdtemp(prefix="velmor-bench-")
    try:
        home = os.path.join(folder, "home")
        os.makedirs(home)
        env = git_env(home)
        repo = os.path.join(folder, "repo")
        paths = tracked_paths(options.files)
        make_repo(repo, env, paths)
        listing = os.path.join(folder, "paths")
        with open(listing, "wb") as f:
            f.write(git(repo, env, "ls-files", "-z"))
        rows = []
        figures = run_bench(program, ["git", repo, listing, str(options.runs)])
        rows.append(("version 2", figures))
        git(repo, env, "update-index", "--index-version", "4")
        rows.append(("version 4", run_bench(program, ["git", repo, listing, str(options.runs)])))
        git(repo, env, "update-index", "--index-version", "2")
        git(repo, env, "update-index", "--split-index")
        changed = "".join(f"100644 {'1' * 40}\t{p}\n" for p in paths[::1000]).encode()
        git(repo, env, "update-index", "--index-info", stdin=changed)
        rows.append(("split", run_bench(program, ["git", repo, listing, str(options.runs)])))
        print(f"git index of {int(figures['paths']):,} paths, median of {options.runs} runs:")
        print("| index | file | read | load | set | peak added | lookup, tracked | lookup, not |")
        print("|---|---|---|---|---|---|---|---|")
        for name, f in rows:
            print(f"| {name} | {int(f['index_bytes']) / 2**20:.1f} MiB | {float(f['read_index_ms']):.1f} ms"
                  f" | {float(f['load_ms']):.1f} ms | {int(f['set_bytes']) / 2**20:.1f} MiB"
                  f" | {int(f['peak_added_kib']) / 1024:.1f} MiB"
                  f" | {float(f['lookup_hit_ns']):.0f} ns | {float(f['lookup_miss_ns']):.0f} ns |")
        if os.path.isdir("/var/lib/dpkg/info"):
            print("\ndpkg's records of this machine (read only):")
            for directory in ("home/nobody/project", "var/cache"):
                d = run_bench(program, ["dpkg", "/", directory, str(options.runs)])
                print(f"- may lie under /{directory}: {'yes' if d['may_lie_under'] == '1' else 'no'}"
                      f" in {float(d['may_lie_under_ms']):.1f} ms; the load {float(d['load_ms']):.1f} ms,"
                      f" {int(d['keys']):,} keys in {int(d['set_bytes']) / 2**20:.1f} MiB")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
