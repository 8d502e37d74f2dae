// A removal at sixteen threads while another process moves, renames and
// swaps the drive's directories without pause: out of the drive and back,
// for links out of the drive and into it, for each other. Whatever the
// timing, every file removed was shown removed, under the DOS path of a
// file of the drive, and nothing outside the drive changes: its canaries
// (targets all of them) keep their content and their mode.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

constexpr int kDirs = 8;
constexpr int kSubdirs = 32;  // more than the readers read ahead at a time
constexpr int kFilesPerSubdir = 3;

// What a file outside the drive holds and its mode.
struct Canary {
  std::string content;
  mode_t mode;
};

mode_t ModeOf(const TempTree& tree, const std::string& rel) {
  struct stat st;
  return ::lstat(tree.Path(rel).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string Sub(int dir, int sub) {
  return "c/A" + std::to_string(dir) + "/S" + std::to_string(sub);
}

// c/A0..A7, each with subdirectories S0..S31 of backups I<n>.BAK and
// I<n>.TMP and a file that stays; out/ beside it with canaries, an empty
// directory and a subdirectory. The files of c by name (unique in the
// tree) to their places.
std::map<std::string, std::string> MakeTree(TempTree& tree,
                                            std::map<std::string, Canary>& canaries) {
  std::map<std::string, std::string> files;
  int n = 0;
  for (int d = 0; d < kDirs; ++d) {
    for (int s = 0; s < kSubdirs; ++s) {
      tree.WriteFile(Sub(d, s) + "/keep.txt", "keep");
      for (int f = 0; f < kFilesPerSubdir; ++f, ++n) {
        const std::string name = "I" + std::to_string(n) + (f % 2 ? ".TMP" : ".BAK");
        tree.WriteFile(Sub(d, s) + "/" + name, "inside " + std::to_string(n));
        files[name] = Sub(d, s) + "/" + name;
      }
    }
  }
  for (int k = 0; k < 6; ++k) {
    const std::string rel = (k % 2 ? "out/D/CANARY" : "out/CANARY") + std::to_string(k) +
                            (k % 3 ? ".BAK" : ".TMP");
    canaries[rel] = {"canary " + std::to_string(k), k % 2 ? mode_t{0444} : mode_t{0644}};
    tree.WriteFile(rel, canaries[rel].content);
    EXPECT_EQ(::chmod(tree.Path(rel).c_str(), canaries[rel].mode), 0);
  }
  tree.MakeDir("out/E");
  return files;
}

// A moment for the walk to meet a change before it is undone.
void Linger() { std::this_thread::sleep_for(std::chrono::microseconds(200)); }

// One round of another process's changes, on the subdirectories S<at>;
// each change is undone before the round ends, so that the tree is whole
// again between rounds.
void ChangeRound(const TempTree& tree, int at) {
  const auto rename = [&tree](const std::string& from, const std::string& to) {
    return ::rename(tree.Path(from).c_str(), tree.Path(to).c_str()) == 0;
  };
  const auto swapForLink = [&tree, &rename](const std::string& dir, const std::string& target) {
    if (!rename(dir, dir + ".real")) return;
    if (::symlink(tree.Path(target).c_str(), tree.Path(dir).c_str()) == 0) {
      Linger();
      ::unlink(tree.Path(dir).c_str());
    }
    rename(dir + ".real", dir);
  };
  // Out of the drive and back.
  if (rename(Sub(1, at), "out/moved")) {
    Linger();
    rename("out/moved", Sub(1, at));
  }
  // For a link out of the drive, and for one to another directory of it.
  swapForLink(Sub(2, at), "out");
  swapForLink(Sub(3, at), "out/D");
  swapForLink(Sub(4, at), "c/A0");
  // Two directories for each other, and back.
  const std::string a = Sub(5, at), b = Sub(5, (at + 1) % kSubdirs);
  for (int twice = 0; twice < 2; ++twice) {
    if (!rename(a, a + ".swap")) break;
    if (rename(b, a)) rename(a + ".swap", b);
  }
  // A subdirectory into another directory and back.
  if (rename(Sub(6, at), Sub(7, at) + "/moved")) {
    Linger();
    rename(Sub(7, at) + "/moved", Sub(6, at));
  }
}

TEST(Stress, RemovalWhileDirectoriesMoveRemovesOnlyWhatItShowsAndNothingOutside) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempTree tree;
    std::map<std::string, Canary> canaries;
    const std::map<std::string, std::string> files = MakeTree(tree, canaries);
    const std::vector<std::string> outside = tree.List("out");
    RunOptions o = QuietOnDriveC(tree);
    o.args = {"/N"};
    o.env["VELMOR_THREADS"] = "16";
    RunResult r;
    size_t changes = 0;
    {
      int at = 0;
      const ChangeLoop changer([&tree, &at] { ChangeRound(tree, at++ % kSubdirs); });
      r = RunVelmor(o);
      changes = changer.Rounds();
    }
    EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
    EXPECT_GT(changes, 0u);
    // Nothing outside changed.
    EXPECT_EQ(tree.List("out"), outside);
    for (const auto& [rel, canary] : canaries) {
      EXPECT_EQ(tree.ReadFile(rel), canary.content) << rel;
      EXPECT_EQ(ModeOf(tree, rel), canary.mode) << rel;
    }
    EXPECT_EQ(r.transcript.find("CANARY"), std::string::npos) << r.transcript;
    // The files shown removed are files of the drive, and exactly those gone.
    std::set<std::string> shown, gone;
    for (const std::string& line : Lines(r.transcript)) {
      if (line.size() < 9 || line.compare(line.size() - 9, 9, " removed.") != 0) continue;
      const size_t end = line.rfind('"');
      const size_t start = line.rfind('\\', end) + 1;
      EXPECT_EQ(line.rfind("File \"C:\\", 0), 0u) << line;
      EXPECT_TRUE(shown.insert(line.substr(start, end - start)).second) << line;
    }
    for (const auto& [name, rel] : files) {
      if (!tree.Exists(rel)) gone.insert(name);
    }
    EXPECT_EQ(shown, gone);
    EXPECT_GT(gone.size(), files.size() / 2) << r.transcript;
  }
}

}  // namespace
}  // namespace e2e
