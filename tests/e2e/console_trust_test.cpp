// What an unattended run and a run whose reader goes away may do, and
// where the program keeps its lists: the end of piped input answers No to
// every question (a script or cron job removes nothing it would be asked
// about, and ends with exit code 0); an output that cannot be written (its
// reader has gone, it is closed or full) stops the run at once, before the
// next removal; the lists saved in the program's home protect their files
// from whatever directory the program starts in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

const std::string kConfig =
    "/W+\r\n"
    "Don't remove files:\r\n"
    "   C:\\KEEP\\GONE.BAK\r\n";

struct Edition {
  const char* name;
  const char* program;
  const char* erasedNot;  // the Erase? question answered No
  const char* noBreak;    // the break line, never to be seen
};

const Edition kEditions[] = {
    {"English", VELMOR_BIN, "Erase?  No\n", "User break"},
    {"Russian", VELMOR_RU_BIN,
     "\xD0\xA3\xD0\xB4\xD0\xB0\xD0\xBB\xD1\x8F\xD1\x82\xD1\x8C?  "
     "\xD0\x9D\xD0\xB5\xD1\x82\n",  // "Удалять?  Нет"
     "^C"},
};

// Each kind of question comes once: the first line as parms and Continue?
// are answered Yes, then the input ends at Erase? (C:), and the run still
// meets the pause of the write-protected D:, Erase? on A:, Scan another
// disk? (under /M), the settings question and the review of a list.
TEST(EndOfInput, EveryLaterQuestionIsAnsweredNoAndTheRunEndsNormally) {
  for (const Edition& edition : kEditions) {
    SCOPED_TRACE(edition.name);
    TempTree tree;
    tree.WriteFile("c/VELMOR.CFG", kConfig);
    tree.WriteFile("c/DOC/R.BAK", "r");
    tree.WriteFile("d/X.$$$", "x");
    tree.WriteFile("a/Y.BAK", "y");
    RunOptions o;
    o.program = edition.program;
    o.drives = Drive('C', tree, "c") + ";" + Drive('D', tree, "d", true) + ";" +
               Drive('A', tree, "a");
    o.cwd = tree.Path("c");
    o.args = {"C:", "D:", "A:", "/M", "/'"};
    o.keys = "yy";
    const RunResult r = RunVelmor(o);
    EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
    EXPECT_NE(r.transcript.find(edition.erasedNot), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find(edition.noBreak), std::string::npos) << r.transcript;
    // The pause of D: passed, A: was scanned, and then Scan another disk? No.
    EXPECT_NE(r.transcript.find(" C: D: A: \xE2\x95\x90\xE2\x95\x90\n"), std::string::npos)
        << r.transcript;
    EXPECT_EQ(tree.ReadFile("c/DOC/R.BAK"), "r");
    EXPECT_EQ(tree.ReadFile("a/Y.BAK"), "y");
    EXPECT_EQ(tree.ReadFile("c/VELMOR.CFG"), kConfig);  // not saved: No
    EXPECT_TRUE(tree.Exists(InHome("VELMOR.REP")));
  }
}

// velmor /S < /dev/null: a clean listing with exit code 0, so that a script
// can tell it from a failed run.
TEST(EndOfInput, AListingFromNoInputEndsWithExitCodeZero) {
  TempTree tree;
  tree.WriteFile("c/SUB/A.BAK", "a");
  tree.WriteFile("c/B.TMP", "b");
  const RunResult r = RunVelmor(OnDriveC(tree, {"/S"}));
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  EXPECT_NE(r.transcript.find("Found file \"C:\\SUB\\A.BAK\" (1 bytes).\n"),
            std::string::npos)
      << r.transcript;
  EXPECT_NE(r.transcript.find(" - Files  : 2 -- 2 bytes\n"), std::string::npos)
      << r.transcript;
  EXPECT_EQ(r.transcript.find("User break"), std::string::npos);
  EXPECT_EQ(tree.List("c"), (std::vector<std::string>{"B.TMP", "SUB/", "SUB/A.BAK"}));
}

// velmor /N | head -1: once the reader has gone, nothing more is removed.
TEST(ClosedOutput, ARunWhoseReaderHasGoneStopsAtOnce) {
  constexpr int kFiles = 20000;
  TempTree tree;
  tree.WriteFile("c/VELMOR.CFG", "Parms: /C /K- /R-\r\n");
  for (int i = 0; i < kFiles; ++i) tree.WriteFile("c/MANY/F" + std::to_string(i) + ".$$$");
  tree.MakeDir("home");
  const std::string command =
      "cd '" + tree.Path("c") + "' && (env -i PATH=/usr/bin:/bin TZ=UTC HOME='" +
      tree.Path("home") + "' VELMOR_HOME='" + tree.Path("home") + "' VELMOR_DRIVES='" +
      Drive('C', tree, "c") + "' '" VELMOR_BIN "' /N < /dev/null; echo $? > '" +
      tree.Path("rc") + "') | head -1 > '" + tree.Path("first") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(tree.ReadFile("first"), "VELMOR 1.00 (22.12.2026)  Disk clean-up utility\n");
  EXPECT_EQ(tree.ReadFile("rc"), "255\n");  // a user break
  const size_t left = tree.List("c/MANY").size();
  // How many go before head has read its line depends on the machine's
  // speed (none at all under the sanitizers); that most stay does not.
  EXPECT_GT(left, kFiles / 2u) << "files removed after the reader had gone";
}

// Files that go without a question, in directories of their own, under a
// VELMOR.CFG that asks nothing and turns the report on: what was removed
// can be read there.
size_t MakeManyFiles(TempTree& tree, int dirs, int files) {
  tree.WriteFile("c/VELMOR.CFG", "Parms: /C /K- /R- /'\r\n");
  for (int d = 0; d < dirs; ++d)
    for (int f = 0; f < files; ++f)
      tree.WriteFile("c/D" + std::to_string(d) + "/F" + std::to_string(f) + ".$$$");
  return static_cast<size_t>(dirs) * static_cast<size_t>(files);
}

size_t FilesLeft(const TempTree& tree) {
  size_t left = 0;
  for (const std::string& entry : tree.List("c"))
    if (entry.find(".$$$") != std::string::npos) ++left;
  return left;
}

// velmor /N >&- 2>&- < /dev/null, velmor /N >&- and velmor /N > /dev/full:
// the first line (the banner) cannot be written, which is the user's break
// before anything is changed: no file goes and no report is made.
TEST(ClosedOutput, AnOutputThatCannotBeWrittenAtStartChangesNothing) {
  const struct {
    const char* name;
    const char* output;
    const char* errors;
  } cases[] = {
      {"standard output and error closed", "&-", "&-"},
      {"standard output closed", "&-", ""},
      {"a full device", "/dev/full", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    MakeManyFiles(tree, 4, 50);
    const std::vector<std::string> before = tree.List("c");
    RunOptions o = OnDriveC(tree, {"/N"});
    o.output = c.output;
    o.errorOutput = c.errors;
    const RunResult r = RunVelmor(o);
    EXPECT_EQ(r.exitCode, 255) << r.errors;  // a user break
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(tree.List("c"), before) << "changed with nobody reading";
  }
}

// A FIFO whose reader goes after the first removal it has seen: the run
// ends as a user break before its next removals. At most the batch of
// files that was being removed as the reader went goes after it, and every
// file that went is in the report and in its totals.
TEST(ClosedOutput, AFifoWhoseReaderGoesStopsTheRemovals) {
  constexpr size_t kBatch = 64;  // files removed together, at most
  TempTree tree;
  const size_t files = MakeManyFiles(tree, 40, 500);
  const std::string fifo = tree.Path("screen");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string seen;
  size_t leftWhenGone = 0;
  std::thread reader([&] {
    const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char bytes[4096];
    ssize_t got;
    while (seen.find(" removed.\n") == std::string::npos &&
           (got = read(fd, bytes, sizeof bytes)) > 0)
      seen.append(bytes, static_cast<size_t>(got));
    close(fd);
    leftWhenGone = FilesLeft(tree);
  });
  RunOptions o = OnDriveC(tree, {"/N"});
  o.output = fifo;
  const RunResult r = RunVelmor(o);
  reader.join();
  EXPECT_EQ(r.exitCode, 255) << r.errors;
  ASSERT_EQ(seen.rfind("VELMOR 1.00", 0), 0u) << seen;
  const size_t left = FilesLeft(tree);
  EXPECT_GT(left, 0u) << "the run went on to its end";
  EXPECT_LE(leftWhenGone - left, kBatch) << "removed after the reader had gone";
  const std::string report = tree.ReadFile(InHome("VELMOR.REP"));
  EXPECT_EQ(Count(report, ".$$$\" (0 bytes) removed.\r\n"), files - left) << report;
  EXPECT_NE(report.find(" * User break *\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\r\n - Removed: " + Grouped(files - left) + " --"),
            std::string::npos)
      << report.substr(report.size() > 300 ? report.size() - 300 : 0);
}

// ---- The program's home ----

RunOptions WithHome(const TempTree& tree, const std::string& cwd,
                    std::vector<std::string> args, std::string keys) {
  RunOptions o = OnDriveC(tree, std::move(args), std::move(keys));
  o.cwd = tree.Path(cwd);
  o.env["VELMOR_HOME"] = tree.Path("c/conf/velmor");
  return o;
}

// A list saved at the end of one run protects its file in the next, started
// in another directory: the home, made when the first VELMOR.CFG is written
// there, is on the DOS PATH that the configuration search follows.
TEST(ProgramHome, TheSavedListProtectsFromAnyStartDirectory) {
  TempTree tree;
  tree.WriteFile("c/SUB/WORK/KEEP.BAK", "k");
  tree.WriteFile("c/SUB/WORK/X.BAK", "x");
  tree.WriteFile("c/OTHER/NOTE.TXT", "n");
  // Continue? Yes, KEEP.BAK No (a new element), X.BAK Yes; the list and the
  // settings saved.
  const RunResult first =
      RunVelmor(WithHome(tree, "c/SUB/WORK", {"C:", "/'"}, "ynyyyyyy"));
  ASSERT_EQ(first.exitCode, 0) << first.transcript << first.errors;
  EXPECT_EQ(first.transcript.find("WARNING: VELMOR.EXE"), std::string::npos)
      << "the integrity check must read the running program";
  const std::string saved = tree.ReadFile("c/conf/velmor/VELMOR.CFG");
  EXPECT_NE(saved.find("Don't remove files:\r\n   C:\\SUB\\WORK\\KEEP.BAK\r\n"),
            std::string::npos)
      << saved;
  EXPECT_TRUE(tree.Exists("c/conf/velmor/VELMOR.REP"));
  EXPECT_FALSE(tree.Exists("c/SUB/WORK/VELMOR.REP"));
  EXPECT_FALSE(tree.Exists("c/SUB/WORK/VELMOR.CFG"));
  struct stat st {};
  ASSERT_EQ(::stat(tree.Path("c/conf/velmor").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  tree.WriteFile("c/SUB/WORK/Y.BAK", "y");
  const RunResult second = RunVelmor(WithHome(tree, "c/OTHER", {"C:", "/N"}, ""));
  EXPECT_EQ(second.exitCode, 0) << second.transcript << second.errors;
  EXPECT_EQ(tree.ReadFile("c/SUB/WORK/KEEP.BAK"), "k") << second.transcript;
  EXPECT_FALSE(tree.Exists("c/SUB/WORK/Y.BAK")) << second.transcript;
}

// The home follows the variables, is made at start (a listing makes it
// too), and takes the report wherever it lies: a home outside the drives
// is a drive of its own, never the directory the run started in.
TEST(ProgramHome, IsMadeAtStartAndFollowsTheVariables) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;  // relative to the tree
    const char* home;                        // where VELMOR.REP lands
    const char* neighbour = nullptr;         // a file made beforehand
  };
  const Case kCases[] = {
      {"VELMOR_HOME", {{"VELMOR_HOME", "c/mine"}, {"XDG_CONFIG_HOME", "c/xdg"}}, "c/mine"},
      {"XDG_CONFIG_HOME", {{"VELMOR_HOME", ""}, {"XDG_CONFIG_HOME", "c/xdg"},
                           {"HOME", "c/user"}},
       "c/xdg/velmor"},
      {"HOME", {{"VELMOR_HOME", ""}, {"HOME", "c/user"}}, "c/user/.config/velmor"},
      {"a home outside the drives", {{"VELMOR_HOME", "outside/velmor"}}, "outside/velmor"},
      // The home cannot take the DOS name VELMOR, which the file beside it
      // holds: it is found by the name its directory's view gives it.
      {"a neighbour with the home's DOS name", {{"VELMOR_HOME", "c/xdg/velmor"}},
       "c/xdg/velmor", "c/xdg/VELMOR"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.WriteFile("c/START/A.BAK", "a");
    tree.MakeDir("outside");
    if (c.neighbour != nullptr) tree.WriteFile(c.neighbour, "not the home");
    RunOptions o = OnDriveC(tree, {"/S"});
    o.cwd = tree.Path("c/START");
    for (const auto& [name, value] : c.env)
      o.env[name] = value.empty() ? "" : tree.Path(value);
    const RunResult listing = RunVelmor(o);
    EXPECT_EQ(listing.exitCode, 0) << listing.transcript << listing.errors;
    EXPECT_EQ(tree.List(c.home), std::vector<std::string>{});
    EXPECT_EQ(tree.List("c/START"), std::vector<std::string>{"A.BAK"});

    o.args = {"/S", "/'"};
    const RunResult reported = RunVelmor(o);
    EXPECT_EQ(reported.exitCode, 0) << reported.transcript << reported.errors;
    EXPECT_EQ(tree.List(c.home), std::vector<std::string>{"VELMOR.REP"})
        << reported.transcript;
    EXPECT_EQ(tree.List("c/START"), std::vector<std::string>{"A.BAK"});
    if (c.neighbour != nullptr) {
      EXPECT_EQ(tree.ReadFile(c.neighbour), "not the home");
    }
  }
}

TEST(ProgramHome, ARelativeHomeStopsBeforeTheBanner) {
  TempTree tree;
  tree.MakeDir("c");
  // The harness refuses a home outside a temporary folder, so the relative
  // one is given through env -i.
  const std::string command = "cd '" + tree.Path("c") +
                              "' && env -i VELMOR_HOME=relative VELMOR_DRIVES='" +
                              Drive('C', tree, "c") + "' '" VELMOR_BIN "' /S > '" +
                              tree.Path("out") + "' 2> '" + tree.Path("err") +
                              "' < /dev/null; echo $? > '" + tree.Path("rc") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_NE(tree.ReadFile("rc"), "0\n");
  EXPECT_EQ(tree.ReadFile("out"), "");
  EXPECT_NE(tree.ReadFile("err").find("VELMOR_HOME"), std::string::npos);
  EXPECT_FALSE(tree.Exists("c/relative"));
}

}  // namespace
}  // namespace e2e
