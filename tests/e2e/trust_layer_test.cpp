// Attacks on what the program removes, made while it runs: the directory
// being cleaned moved out of the drive (with or without a link put in its
// place) during a /N run, at a question and under /E; the file asked about
// growing or being renamed over; a read-only file outside the drive
// hard-linked into it. Nothing outside the drive may change, and nothing
// but what the program showed may go.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

// The ways a directory leaves its DOS path while the walk is inside it.
struct Move {
  const char* name;
  bool link;  // a link to where it went is put in its place
};
constexpr Move kMoves[] = {{"moved out of the drive", false},
                           {"moved out, a link put in its place", true}};

void MoveOut(const TempTree& tree, const std::string& rel, const Move& m) {
  ASSERT_EQ(std::rename(tree.Path(rel).c_str(), tree.Path("outside/moved").c_str()), 0);
  if (m.link) {
    ASSERT_EQ(symlink(tree.Path("outside/moved").c_str(), tree.Path(rel).c_str()), 0);
  }
}

// The /N run over thousands of files is stopped as soon as the first of
// C:\SUB is shown removed, and the directory is moved: every file still in
// it stays, each with its error line, and the walk goes on on the drive.
TEST(TrustLayer, DirectoryMovedOutDuringANoQueryRunIsNotCleanedThere) {
  constexpr int kFiles = 3000;
  for (const Move& m : kMoves) {
    SCOPED_TRACE(m.name);
    TempTree tree;
    tree.MakeDir("outside");
    for (int i = 0; i < kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "c/SUB/F%05d.$$$", i);
      tree.WriteFile(name, "x");
    }
    tree.WriteFile("c/Z/LAST.$$$", "on the drive");
    RunOptions o = OnDriveC(tree, {"/N"}, "");
    o.env["VELMOR_HOME"] = tree.Path("home");
    o.env["HOME"] = tree.Path("home");
    Session session(o);
    ASSERT_TRUE(session.WaitForText("\"C:\\SUB\\F0")) << session.Transcript();
    session.Signal(SIGSTOP);
    MoveOut(tree, "c/SUB", m);
    session.Signal(SIGCONT);
    session.Send("nnnn");
    const RunResult r = session.Finish();
    EXPECT_EQ(r.exitCode, 0) << r.errors;

    const std::vector<std::string> left = tree.List("outside/moved");
    ASSERT_GT(left.size(), 0u) << "the walk ended before the move";
    for (const std::string& file : left) {
      EXPECT_EQ(tree.ReadFile("outside/moved/" + file), "x") << file;
    }
    // Every file gone from it was shown removed before the move; every file
    // still in it was shown as an error.
    const size_t removed = Count(r.transcript, ".$$$\" (1 bytes) removed.");
    EXPECT_EQ(removed + left.size(), static_cast<size_t>(kFiles)) << r.transcript;
    EXPECT_EQ(Count(r.transcript, "ERROR: Can't remove"), left.size());
    EXPECT_FALSE(tree.Exists("c/Z/LAST.$$$")) << "the walk stopped";
  }
}

// At the question about C:\SUB\A.BAK the directory goes out of the drive;
// the Yes, and the walk after it, change nothing there.
TEST(TrustLayer, YesAfterTheDirectoryWasMovedOutRemovesNothingThere) {
  for (const Move& m : kMoves) {
    SCOPED_TRACE(m.name);
    TempTree tree;
    tree.MakeDir("outside");
    tree.WriteFile("c/SUB/A.BAK", "a");
    tree.MakeDir("c/SUB/B");  // empty: removed without a question
    tree.WriteFile("c/SUB/C/D.$$$", "d");
    RunResult r = RunSteps(QuietOnDriveC(tree),
                           {{Alone("A"), [&] { MoveOut(tree, "c/SUB", m); }, "y"}},
                           "yyyy");
    EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
    EXPECT_EQ(tree.List("outside/moved"),
              (std::vector<std::string>{"A.BAK", "B/", "C/", "C/D.$$$"}))
        << r.transcript;
    EXPECT_TRUE(HasLine(r, "ERROR: Can't remove this file.")) << r.transcript;
  }
}

// VELMOR.BAT here removes what it is given, as a user's may; on its first
// call it also swaps C:\SUB for a link out of the drive. The second find,
// listed before the swap, must not be handed over as a path that now goes
// through the link.
TEST(TrustLayer, BatchFileIsNeverHandedAPathThatNowLeadsThroughALink) {
  TempTree tree;
  tree.MakeDir("outside");
  tree.WriteFile("c/SUB/A.BAK", "a");
  tree.WriteFile("c/SUB/B.BAK", "b");
  tree.WriteFile("c/VELMOR.BAT",
                 "printf '%s\\n' \"$1\" >> \"$FINDS\"\n"
                 "rm -f -- \"$1\"\n"
                 "case \"$1\" in */A.BAK)\n"
                 "  mv \"$SUBDIR\" \"$MOVED\" && ln -s \"$MOVED\" \"$SUBDIR\";;\n"
                 "esac\n");
  RunOptions o = OnDriveC(tree, {"/E"}, "y    nnn");
  o.env["FINDS"] = tree.Path("finds.log");
  o.env["SUBDIR"] = tree.Path("c/SUB");
  o.env["MOVED"] = tree.Path("outside/moved");
  o.env["VELMOR_HOME"] = tree.Path("home");
  o.env["HOME"] = tree.Path("home");
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  EXPECT_EQ(tree.ReadFile("finds.log"), tree.Path("c/SUB/A.BAK") + "\n") << r.transcript;
  EXPECT_EQ(tree.ReadFile("outside/moved/B.BAK"), "b");
}

// What the question showed is what a Yes removes: not the file after it
// has received data, not another file renamed over its name.
TEST(TrustLayer, YesRemovesOnlyTheFileThatWasShown) {
  const struct {
    const char* name;
    std::string file;
    std::string content;
    std::string asked;
    std::string after;  // what the name holds after the change
  } cases[] = {
      {"an empty file that grows during the question", "c/X.DAT", "",
       "Found empty file \"C:\\X.DAT\" (0 bytes).\n", "27 bytes written meanwhile."},
      {"another file renamed over the name", "c/X.BAK", "old backup", Alone("X"),
       "someone else's data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.WriteFile(c.file, c.content);
    auto change = [&] {
      if (c.content.empty()) {
        std::ofstream(tree.Path(c.file), std::ios::app) << c.after;
      } else {
        tree.WriteFile("c/OTHER.TXT", c.after);
        ASSERT_EQ(std::rename(tree.Path("c/OTHER.TXT").c_str(), tree.Path(c.file).c_str()), 0);
      }
    };
    RunResult r = RunSteps(QuietOnDriveC(tree), {{c.asked, change, "y"}}, "n");
    EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
    EXPECT_EQ(tree.ReadFile(c.file), c.after) << r.transcript;
    EXPECT_TRUE(HasLine(r, "ERROR: Can't remove this file.")) << r.transcript;
  }
}

// With /A, a read-only file outside the drive that is hard-linked into it
// loses only the name on the drive: its mode and data outside stay. Run
// as root and as an ordinary user (who may change the mode of an own file).
TEST(TrustLayer, HardLinkedReadOnlyFileKeepsItsModeOutsideTheDrive) {
  for (const bool asUser : {false, true}) {
    SCOPED_TRACE(asUser ? "an ordinary user" : "the running user");
    TempTree tree;
    tree.WriteFile("outside/PRECIOUS.TXT", "precious");
    tree.MakeDir("c");
    tree.MakeDir("home");
    ASSERT_EQ(link(tree.Path("outside/PRECIOUS.TXT").c_str(), tree.Path("c/X.BAK").c_str()),
              0);
    RunOptions o = OnDriveC(tree, {"/A", "/N"}, "nnn");
    o.env["VELMOR_HOME"] = tree.Path("home");
    o.env["HOME"] = tree.Path("home");
    if (asUser && geteuid() == 0) {
      ASSERT_EQ(chmod(tree.Root().c_str(), 0755), 0);
      for (const char* rel : {"outside", "outside/PRECIOUS.TXT", "c", "home"}) {
        ASSERT_EQ(chown(tree.Path(rel).c_str(), 65534, 65534), 0) << rel;
      }
      o.program = "/usr/bin/setpriv";
      o.args = {"--reuid=65534", "--regid=65534", "--clear-groups", VELMOR_BIN, "/A", "/N"};
    }
    ASSERT_EQ(chmod(tree.Path("outside/PRECIOUS.TXT").c_str(), 0444), 0);
    RunResult r = RunVelmor(o);
    EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
    EXPECT_FALSE(tree.Exists("c/X.BAK")) << r.transcript;
    struct stat st;
    ASSERT_EQ(stat(tree.Path("outside/PRECIOUS.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(tree.ReadFile("outside/PRECIOUS.TXT"), "precious");
  }
}

}  // namespace
}  // namespace e2e
