// Measures the readers of what git tracks and what dpkg installed, for
// bench/tracked_bench.py: the load of a work tree's index (time, the set's
// size, the peak memory it adds) and the cost of a lookup as the walk makes
// it (each directory entered once, each name looked up in its directory's
// scope), for names that are tracked and names that are not; and the load
// of dpkg's records under a root, and the cheap test before it.
//
//   velmor_tracked_bench git WORKTREE PATHS_FILE RUNS
//   velmor_tracked_bench dpkg ROOT DIRECTORY RUNS
//
// PATHS_FILE holds the tracked paths, NUL-separated (git ls-files -z).
// Prints one "name value" line a figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dpkg_files.h"
#include "platform/git_work_tree.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The peak resident memory so far, in KiB (VmHWM).
long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

std::vector<std::string> ReadPaths(const char* file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> paths;
  std::string path;
  while (std::getline(text, path, '\0')) {
    if (!path.empty()) paths.push_back(path);
  }
  return paths;
}

// The tree of the paths as the walk meets it: each directory with its
// subdirectories and its files' names.
struct Dir {
  std::map<std::string, Dir> dirs;
  std::vector<std::string> files;
};

Dir TreeOf(const std::vector<std::string>& paths) {
  Dir root;
  for (const std::string& path : paths) {
    Dir* dir = &root;
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
      dir = &dir->dirs[path.substr(start, slash - start)];
    }
    dir->files.push_back(path.substr(start));
  }
  return root;
}

// Looks up every file of the tree (with suffix appended to each name) the
// walk's way; answers how many the set holds.
size_t Walk(const dos::PathSet& set, const Dir& dir, dos::PathScope scope,
            const std::string& suffix, std::string& name) {
  size_t held = 0;
  for (const std::string& file : dir.files) {
    name.assign(file).append(suffix);
    held += set.Contains(scope, name);
  }
  for (const auto& [sub, inner] : dir.dirs) {
    held += Walk(set, inner, set.Enter(scope, sub), suffix, name);
  }
  return held;
}

int BenchGit(const char* workTree, const char* pathsFile, int runs) {
  dos::StdFileSource files;
  // The peak is taken before anything else of size is made.
  const long before = PeakKiB();
  std::vector<double> loads;
  size_t memory = 0, keys = 0;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    const dos::TrackedPaths tracked =
        dos::LoadTrackedPaths(files, dos::LocateGitDir(files, workTree), false);
    loads.push_back(Seconds(start));
    if (tracked.state != dos::TrackedPaths::kListed) {
      std::fprintf(stderr, "index not read: %s\n", tracked.problem.c_str());
      return 1;
    }
    memory = tracked.paths.MemoryBytes();
    keys = tracked.paths.Size();
  }
  const long after = PeakKiB();
  const std::vector<std::string> paths = ReadPaths(pathsFile);
  std::string index;
  std::vector<double> reads;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    files.ReadWhole(dos::LocateGitDir(files, workTree).indexFile, size_t{1} << 31, index);
    reads.push_back(Seconds(start));
  }
  const dos::TrackedPaths tracked =
      dos::LoadTrackedPaths(files, dos::LocateGitDir(files, workTree), false);
  const Dir tree = TreeOf(paths);
  std::vector<double> hits, misses;
  std::string name;
  for (int run = 0; run < runs; ++run) {
    Clock::time_point start = Clock::now();
    const size_t held = Walk(tracked.paths, tree, tracked.paths.Root(), "", name);
    hits.push_back(Seconds(start));
    start = Clock::now();
    const size_t strays = Walk(tracked.paths, tree, tracked.paths.Root(), ".orig", name);
    misses.push_back(Seconds(start));
    if (held != paths.size() || strays != 0) {
      std::fprintf(stderr, "lookups wrong: %zu held of %zu, %zu strays\n", held,
                   paths.size(), strays);
      return 1;
    }
  }
  std::printf("paths %zu\nindex_bytes %zu\nkeys %zu\nset_bytes %zu\n", paths.size(),
              index.size(), keys, memory);
  std::printf("peak_added_kib %ld\n", after - before);
  std::printf("read_index_ms %.3f\nload_ms %.3f\n", Median(reads) * 1e3, Median(loads) * 1e3);
  std::printf("lookup_hit_ns %.1f\nlookup_miss_ns %.1f\n",
              Median(hits) * 1e9 / paths.size(), Median(misses) * 1e9 / paths.size());
  return 0;
}

int BenchDpkg(const char* root, const char* directory, int runs) {
  dos::StdFileSource files;
  std::vector<double> loads, tests;
  size_t keys = 0, memory = 0;
  bool may = false;
  for (int run = 0; run < runs; ++run) {
    Clock::time_point start = Clock::now();
    may = dos::InstalledPathsMayLieUnder(files, root, {directory});
    tests.push_back(Seconds(start));
    start = Clock::now();
    const dos::InstalledPaths installed = dos::LoadInstalledPaths(files, root);
    loads.push_back(Seconds(start));
    keys = installed.paths.Size();
    memory = installed.paths.MemoryBytes();
  }
  std::printf("keys %zu\nset_bytes %zu\n", keys, memory);
  std::printf("load_ms %.3f\nmay_lie_under_ms %.3f\nmay_lie_under %d\n",
              Median(loads) * 1e3, Median(tests) * 1e3, may ? 1 : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "git") {
    return BenchGit(argv[2], argv[3], std::max(1, std::atoi(argv[4])));
  }
  if (argc == 5 && std::string(argv[1]) == "dpkg") {
    return BenchDpkg(argv[2], argv[3], std::max(1, std::atoi(argv[4])));
  }
  std::fprintf(stderr, "usage: %s git WORKTREE PATHS_FILE RUNS | dpkg ROOT DIRECTORY RUNS\n",
               argv[0]);
  return 2;
}
