// Reading directories ahead of the walk changes nothing that the program
// shows or does: the same transcript and the same tree for every number of
// threads, and nothing read before a question is shown after it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

// A tree of mixed-case names, targets, files that stay, and empty
// directories that empty their parents when they go, with fixed times.
void MakeMixedTree(TempTree& tree, const std::string& base) {
  int n = 0;
  auto file = [&](const std::string& rel, const std::string& content) {
    tree.WriteFile(base + "/" + rel, content);
    const struct timespec times[2] = {{1600000000 + n * 7919, 0},
                                      {1600000000 + n * 7919, 0}};
    ++n;
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path(base + "/" + rel).c_str(), times, 0), 0);
  };
  for (int a = 0; a < 6; ++a) {
    const std::string top = (a % 2 ? "Dir" : "dir") + std::to_string(a);
    file(top + "/Keep.txt", "keep");
    for (int b = 0; b < 5; ++b) {
      const std::string mid = top + "/" + (b % 3 ? "Sub" : "sub") + std::to_string(b);
      file(mid + "/old" + std::to_string(b) + ".BAK", "backup");
      file(mid + "/Notes.Txt", "text");
      file(mid + "/empty.txt", "");
      if (b % 2) file(mid + "/a long name.tmp", "t");
      tree.MakeDir(base + "/" + mid + "/Empty/Emptier/Emptiest");
      tree.MakeDir(base + "/" + mid + "/.git/refs/tags");
      for (int c = 0; c < 3; ++c) {
        file(mid + "/leaf" + std::to_string(c) + "/F" + std::to_string(c) + ".$$$", "x");
        file(mid + "/leaf" + std::to_string(c) + "/G.swp", "");
      }
    }
  }
}

RunResult RunWith(RunOptions options, const std::string& threads) {
  options.env["VELMOR_THREADS"] = threads;
  return RunVelmor(options);
}

TEST(ReadAhead, SameTranscriptAndSameTreeForEveryNumberOfThreads) {
  TempTree tree;
  for (const char* copy : {"t1", "t2", "t16"}) MakeMixedTree(tree, copy);
  auto onCopy = [&](const std::string& copy, std::vector<std::string> args) {
    RunOptions o;
    o.drives = Drive('C', tree, copy);
    o.cwd = tree.Path(copy);
    o.args = std::move(args);
    o.keys = "n";
    return o;
  };
  // The listing, three times over one tree.
  const RunResult one = RunWith(onCopy("t1", {"/S"}), "1");
  ASSERT_EQ(one.exitCode, 0) << one.transcript << one.errors;
  for (const char* threads : {"2", "16"}) {
    SCOPED_TRACE(threads);
    const RunResult other = RunWith(onCopy("t1", {"/S"}), threads);
    EXPECT_EQ(other.exitCode, 0);
    EXPECT_EQ(other.transcript, one.transcript);
  }
  // The removal without questions, each on its own copy.
  const RunResult removedOne = RunWith(onCopy("t1", {"/N"}), "1");
  ASSERT_EQ(removedOne.exitCode, 0) << removedOne.transcript << removedOne.errors;
  for (const char* threads : {"2", "16"}) {
    SCOPED_TRACE(threads);
    const std::string copy = std::string("t") + threads;
    const RunResult removed = RunWith(onCopy(copy, {"/N"}), threads);
    EXPECT_EQ(removed.exitCode, 0);
    EXPECT_EQ(removed.transcript, removedOne.transcript);
    EXPECT_EQ(tree.List(copy), tree.List("t1"));
  }
}

// What the user changes while a question waits is what the walk sees after
// it, also in directories that the readers had read before the question:
// a file that was empty and has gained data (its directory unchanged) is
// no longer found.
TEST(ReadAhead, NothingReadBeforeAQuestionIsShownAfterIt) {
  TempTree tree;
  tree.WriteFile("c/A/X.BAK", "x");
  for (int i = 0; i < 8; ++i) {
    tree.WriteFile("c/R" + std::to_string(i) + "/EMPTY.TXT", "");
    tree.WriteFile("c/R" + std::to_string(i) + "/S/ALSO.TXT", "");
  }
  auto fill = [&] {
    // Time for the readers to have read every directory ahead.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 8; ++i) {
      for (const std::string rel : {"/EMPTY.TXT", "/S/ALSO.TXT"}) {
        const int fd = ::open(tree.Path("c/R" + std::to_string(i) + rel).c_str(),
                              O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "data", 4), 4);
        ::close(fd);
      }
    }
  };
  RunOptions options = QuietOnDriveC(tree);
  options.env["VELMOR_THREADS"] = "16";
  const RunResult r = RunSteps(
      options,
      {{"WARNING: In the directory exist this files with name \"X\" only.\n",
        fill, "n"}},
      "nnnn");
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  EXPECT_NE(r.transcript.find("X.BAK"), std::string::npos) << r.transcript;
  EXPECT_EQ(r.transcript.find("EMPTY.TXT"), std::string::npos) << r.transcript;
  EXPECT_EQ(r.transcript.find("ALSO.TXT"), std::string::npos) << r.transcript;
}


// Directories renamed beside the walk while it reads: every directory D<n>
// of copy holds backups and a subdirectory that another process renames S
// to S2 and back without pause, from the making of the object to its end.
// Each D<n> changes at every rename, so a view of it read ahead is stale by
// the time the walk takes it and is read again: that read must give the
// directory's entries, never none; and a read that met S under one name
// and looked for it after it had the other must not leave it out.
class RenamedBesideTheWalk {
 public:
  static constexpr int kDirs = 120;
  static constexpr int kBackups = 10;

  explicit RenamedBesideTheWalk(TempTree& tree, const std::vector<std::string>& copies)
      : dirs_(MakeDirs(tree, copies)), renamer_([this] { RenameRound(); }) {}

 private:
  static std::vector<std::string> MakeDirs(TempTree& tree,
                                           const std::vector<std::string>& copies) {
    std::vector<std::string> dirs;
    for (const std::string& copy : copies) {
      for (int d = 0; d < kDirs; ++d) {
        char name[8];
        std::snprintf(name, sizeof name, "D%03d", d);
        const std::string dir = copy + "/" + name;
        dirs.push_back(tree.Path(dir));
        for (int f = 0; f < kBackups; ++f) {
          tree.WriteFile(dir + "/F" + std::to_string(f) + ".BAK", "x");
        }
        tree.WriteFile(dir + "/S/T.TXT", "t");
      }
    }
    return dirs;
  }
  void RenameRound() const {
    for (const char* way : {"/S /S2", "/S2 /S"}) {
      const std::string from(way, std::strchr(way, ' '));
      const std::string to(std::strchr(way, ' ') + 1);
      for (const std::string& dir : dirs_) ::rename((dir + from).c_str(), (dir + to).c_str());
    }
  }

  const std::vector<std::string> dirs_;
  const ChangeLoop renamer_;
};

// At every thread count the listing finds all backups and takes no
// directory for empty.
TEST(ReadAhead, RenamesBesideTheWalkHideNoFileAndEmptyNoDirectory) {
  constexpr int kFiles = RenamedBesideTheWalk::kDirs * RenamedBesideTheWalk::kBackups;
  TempTree tree;
  const RenamedBesideTheWalk renames(tree, {"c"});
  char total[40];
  std::snprintf(total, sizeof total, " - Files  : %d,%03d -- ", kFiles / 1000, kFiles % 1000);
  for (const char* threads : {"1", "4", "16"}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(threads) + " threads, round " + std::to_string(round));
      const RunResult r = RunWith(OnDriveC(tree, {"/S"}, "n"), threads);
      EXPECT_EQ(r.exitCode, 0) << r.errors;
      EXPECT_EQ(Count(r.transcript, "Found empty directory"), 0u);
      EXPECT_EQ(Count(r.transcript, ".BAK\""), size_t{kFiles});
      EXPECT_NE(r.transcript.find(total), std::string::npos)
          << r.transcript.substr(r.transcript.find("\u2550"));
    }
  }
}

// And the removal removes all of them and tries to remove no directory.
TEST(ReadAhead, RenamesBesideTheRemovalLeaveNoFileAndEmptyNoDirectory) {
  constexpr int kFiles = RenamedBesideTheWalk::kDirs * RenamedBesideTheWalk::kBackups;
  TempTree tree;
  const RenamedBesideTheWalk renames(tree, {"n1", "n4", "n16"});
  for (const char* threads : {"1", "4", "16"}) {
    SCOPED_TRACE(std::string(threads) + " threads");
    const std::string copy = std::string("n") + threads;
    RunOptions o;
    o.drives = Drive('C', tree, copy);
    o.cwd = tree.Path(copy);
    o.args = {"/N"};
    o.keys = "n";
    const RunResult r = RunWith(o, threads);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    for (const std::string& line : Lines(r.transcript)) {
      EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    }
    EXPECT_EQ(Count(r.transcript, ".BAK\" (1 bytes) removed."), size_t{kFiles});
    size_t left = 0;
    for (int d = 0; d < RenamedBesideTheWalk::kDirs; ++d) {
      char name[16];
      std::snprintf(name, sizeof name, "/D%03d/F0.BAK", d);
      left += tree.Exists(copy + name);
    }
    EXPECT_EQ(left, 0u);
  }
}

}  // namespace
}  // namespace e2e
