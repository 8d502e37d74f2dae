// A user's own disk, from the host's side: with no map a run cleans the
// tree it was started in; a mapped directory that is not there stops the
// program; the report and VELMOR.CFG go to the program's home, never into
// the tree being cleaned; and one run at a time uses a home or a VELMOR.CFG.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

const std::string kBanner = "VELMOR 1.00 (22.12.2026)  Disk clean-up utility";

// A project with junk, beside another project with junk of its own.
void MakeProjects(TempTree& tree) {
  tree.WriteFile("proj/build.tmp", "object");
  tree.WriteFile("proj/src/main.c", "int main;");
  tree.WriteFile("proj/src/main.bak", "int main");
  tree.WriteFile("other/old.tmp", "someone else's");
  tree.WriteFile("other/notes.bak", "notes");
}

RunOptions NoMapIn(const TempTree& tree, const std::string& dir,
                   std::vector<std::string> args, std::string keys = "") {
  RunOptions o;
  o.noDriveMap = true;
  o.cwd = tree.Path(dir);
  o.args = std::move(args);
  o.keys = std::move(keys);
  return o;
}

// `velmor /N` typed in a project without VELMOR_DRIVES: the project is
// drive C:, and nothing above it or beside it is looked at.
TEST(DefaultMap, WithNoMapARunCleansOnlyTheTreeItStartedIn) {
  TempTree tree;
  MakeProjects(tree);
  const RunResult r = RunVelmor(NoMapIn(tree, "proj", {"/N"}, "y"));
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  EXPECT_NE(r.transcript.find("File \"C:\\BUILD.TMP\" (6 bytes) removed."),
            std::string::npos)
      << r.transcript;
  EXPECT_EQ(tree.List("proj"), (std::vector<std::string>{"src/", "src/main.c"}));
  EXPECT_EQ(tree.ReadFile("other/old.tmp"), "someone else's");
  EXPECT_EQ(tree.ReadFile("other/notes.bak"), "notes");
}

// A mistyped directory in the map stops the run before its banner instead
// of giving that drive zero totals and cleaning the others; A: and B: stand
// for removable media and may be empty.
TEST(DefaultMap, AMappedDirectoryThatIsMissingStopsBeforeTheBanner) {
  TempTree tree;
  MakeProjects(tree);
  tree.WriteFile("file", "");
  for (const std::string& typo : {std::string("dta"), std::string("file")}) {
    SCOPED_TRACE(typo);
    RunOptions o = OnDriveC(tree, {"/N", "C:", "D:"});
    o.drives = Drive('C', tree, "proj") + ";" + Drive('D', tree, typo);
    o.cwd = tree.Path("proj");
    const RunResult r = RunVelmor(o);
    EXPECT_EQ(r.exitCode, 2) << r.transcript;
    EXPECT_EQ(r.transcript, "");
    EXPECT_EQ(ErrorLines(r), "velmor: VELMOR_DRIVES: the directory of drive D: \"" +
                                 AsShown(tree.Path(typo)) + "\" " +
                                 (typo == "file" ? "is not a directory" : "does not exist") +
                                 "\n");
    EXPECT_TRUE(tree.Exists("proj/build.tmp"));
  }
  RunOptions o = OnDriveC(tree, {"/S"});
  o.drives = Drive('C', tree, "proj") + ";" + Drive('A', tree, "floppy");
  o.cwd = tree.Path("proj");
  const RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
}

// The README's narrow map, C=$PWD, leaves the home out: the report and the
// saved settings go to the home on a drive of its own, not into the
// project, and the next run from anywhere finds them there.
TEST(ProgramHome, ReportAndConfigurationNeverGoIntoTheTreeBeingCleaned) {
  TempTree tree;
  MakeProjects(tree);
  RunOptions o = OnDriveC(tree, {"TMP", "/\"", "/S"}, "y");  // save the switches: Yes
  o.drives = Drive('C', tree, "proj");
  o.cwd = tree.Path("proj");
  o.env["VELMOR_HOME"] = "";
  o.env["XDG_CONFIG_HOME"] = tree.Path("user/.config");
  const RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  EXPECT_EQ(tree.List("proj"),
            (std::vector<std::string>{"build.tmp", "src/", "src/main.bak", "src/main.c"}));
  EXPECT_EQ(tree.List("user/.config/velmor"),
            (std::vector<std::string>{"VELMOR.CFG", "VELMOR.REP"}));
  EXPECT_NE(tree.ReadFile("user/.config/velmor/VELMOR.REP").find("C:\\BUILD.TMP"),
            std::string::npos);
  // Started in src/, the next run takes its switches from the home.
  o.cwd = tree.Path("proj/src");
  o.args = {};
  o.keys = "";
  const RunResult again = RunVelmor(o);
  EXPECT_EQ(again.exitCode, 0) << again.transcript << again.errors;
  EXPECT_NE(again.transcript.find("Found file \"C:\\BUILD.TMP\""), std::string::npos)
      << again.transcript;
  EXPECT_TRUE(tree.Exists("proj/build.tmp"));  // /S came from the home's file
}

// With no map, C: is wherever the run starts, so each start directory has
// a home of its own: a path saved in one never names a file of another.
TEST(ProgramHome, EachStartDirectoryWithNoMapHasAHomeOfItsOwn) {
  TempTree tree;
  MakeProjects(tree);
  for (const char* dir : {"proj", "other", "proj"}) {
    SCOPED_TRACE(dir);
    const RunResult r = RunVelmor(NoMapIn(tree, dir, {"/S", "/\""}));
    EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  }
  const std::vector<std::string> homes = tree.List("user/.config/velmor/trees");
  ASSERT_EQ(homes.size(), 4u) << ::testing::PrintToString(homes);
  const std::string other = homes[0], proj = homes[2];
  EXPECT_EQ(other.substr(other.size() - 7), "-other/") << other;
  EXPECT_EQ(proj.substr(proj.size() - 6), "-proj/") << proj;
  const std::string trees = "user/.config/velmor/trees/";
  EXPECT_NE(tree.ReadFile(trees + proj + "VELMOR.REP").find("C:\\BUILD.TMP"),
            std::string::npos);
  EXPECT_NE(tree.ReadFile(trees + other + "VELMOR.REP").find("C:\\OLD.TMP"),
            std::string::npos);
  EXPECT_EQ(tree.List("proj"),
            (std::vector<std::string>{"build.tmp", "src/", "src/main.bak", "src/main.c"}));
  EXPECT_EQ(tree.List("other"), (std::vector<std::string>{"notes.bak", "old.tmp"}));
}

// `velmor /N` typed in the user's home with no map: the program's homes
// lie in that tree (~/.config/velmor), and neither this run's home, made
// empty at its start, nor another start directory's is cleaned as empty.
TEST(ProgramHome, ARunStartedAboveTheHomesLeavesThemAlone) {
  TempTree tree;
  tree.WriteFile("user/notes.bak", "junk");
  tree.MakeDir("user/empty");
  tree.MakeDir("user/.config/velmor/trees/home-u-other");
  const RunResult r = RunVelmor(NoMapIn(tree, "user", {"/N", "/\""}));
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  EXPECT_EQ(r.transcript.find("CONF"), std::string::npos) << r.transcript;
  EXPECT_FALSE(tree.Exists("user/notes.bak"));
  EXPECT_FALSE(tree.Exists("user/empty"));
  const std::vector<std::string> homes = tree.List("user/.config/velmor/trees");
  ASSERT_EQ(homes.size(), 3u) << ::testing::PrintToString(homes);  // and the report
  EXPECT_EQ(homes[0], "home-u-other/");
  // The report went to this run's own home, on a drive of its own.
  EXPECT_NE(tree.ReadFile("user/.config/velmor/trees/" + homes[1] + "VELMOR.REP")
                .find("C:\\NOTES.BAK"),
            std::string::npos)
      << ::testing::PrintToString(homes);
}

// The home's drive is not in the drive map: `*` and its letter named
// leave the program's own files alone.
TEST(ProgramHome, NoScanReachesTheDriveOfTheHome) {
  TempTree tree;
  tree.WriteFile("c/A.TMP", "a");
  tree.WriteFile(InHome("OLD.TMP"), "the program's own");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"*", "/N"}, std::vector<std::string>{"Z:", "/N"}}) {
    SCOPED_TRACE(args[0]);
    const RunResult r = RunVelmor(OnDriveC(tree, args));
    EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
    EXPECT_EQ(r.transcript.find("Z:"), std::string::npos) << r.transcript;
    EXPECT_EQ(tree.ReadFile(InHome("OLD.TMP")), "the program's own");
  }
  EXPECT_FALSE(tree.Exists("c/A.TMP"));  // `*` cleaned C:
}

// The one line of a run that found its home or VELMOR.CFG held by the
// first: what, the directory, and the first run's process (on Linux its
// id and name; under Wine the Windows process's).
void ExpectHeldLine(std::string errors, const std::string& what, const std::string& dir,
                    const Session& first) {
  if (errors.size() >= 2 && errors.compare(errors.size() - 2, 2, "\r\n") == 0) {
    errors.erase(errors.size() - 2, 1);  // a Windows line end
  }
  EXPECT_EQ(errors.rfind(what, 0), 0u) << errors;
  EXPECT_NE(errors.find(dir + " is in use by process "), std::string::npos) << errors;
  EXPECT_EQ(Count(errors, "\n"), 1u) << errors;
  const auto endsWith = [&](const std::string& end) {
    return errors.size() >= end.size() && errors.compare(errors.size() - end.size(),
                                                         end.size(), end) == 0;
  };
  EXPECT_TRUE(endsWith(": one run at a time\n")) << errors;
  if (errors.find('\\') == std::string::npos) {  // not a Windows path
    EXPECT_TRUE(endsWith(" " + std::to_string(first.Pid()) + " (velmor): one run at a time\n"))
        << errors;
  }
}

// Two runs at once with one home: the second stops before its banner and
// names the run that holds the home; once that one has ended, it runs.
TEST(OneRun, ASecondRunWithTheSameHomeStopsBeforeItsBanner) {
  TempTree tree;
  tree.WriteFile("c/VELMOR.CFG", "Parms: /C\r\n");
  tree.WriteFile("c/A.BAK", "a");
  Session first(OnDriveC(tree));
  ASSERT_TRUE(first.WaitFor(Alone("A"))) << first.Transcript();  // at Erase?
  const RunResult second = RunVelmor(OnDriveC(tree, {"/N"}));
  EXPECT_EQ(second.exitCode, 2) << second.transcript;
  EXPECT_EQ(second.transcript, "");
  ExpectHeldLine(second.errors, "velmor: VELMOR_HOME: the home ", "velmor-home", first);
  EXPECT_TRUE(tree.Exists("c/A.BAK"));
  first.Send("n");
  const RunResult ended = first.Finish();
  EXPECT_EQ(ended.exitCode, 0) << ended.transcript << ended.errors;
  const RunResult after = RunVelmor(OnDriveC(tree, {"/S"}));
  EXPECT_EQ(after.exitCode, 0) << after.transcript << after.errors;
}

// Two runs with homes of their own share the VELMOR.CFG of the directory
// they start in: while the first waits at a question, the second stops
// before it scans anything, so neither can lose the other's protections.
TEST(OneRun, ASharedVelmorCfgOutsideTheHomeIsUsedByOneRunAtATime) {
  TempTree tree;
  tree.WriteFile("c/VELMOR.CFG", "Parms: /C\r\n");
  tree.WriteFile("c/ONE.BAK", "1");
  RunOptions one = OnDriveC(tree);
  one.env["VELMOR_HOME"] = tree.Path("home1");
  Session first(one);
  ASSERT_TRUE(first.WaitFor(Alone("ONE"))) << first.Transcript();  // at Erase?
  RunOptions two = OnDriveC(tree, {"/N"});
  two.env["VELMOR_HOME"] = tree.Path("home2");
  const RunResult second = RunVelmor(two);
  EXPECT_EQ(second.exitCode, 2) << second.transcript;
  EXPECT_EQ(Lines(second.transcript), (std::vector<std::string>{kBanner, "", ""}));
  ExpectHeldLine(second.errors, "velmor: VELMOR.CFG: its directory ", "c", first);
  EXPECT_TRUE(tree.Exists("c/ONE.BAK"));
  first.Send("ny");  // No: protected; then the new element saved
  const RunResult ended = first.Finish();
  EXPECT_EQ(ended.exitCode, 0) << ended.transcript << ended.errors;
  EXPECT_NE(tree.ReadFile("c/VELMOR.CFG").find("C:\\ONE.BAK"), std::string::npos);
  tree.WriteFile("c/TWO.BAK", "2");
  const RunResult later = RunVelmor(two);
  EXPECT_EQ(later.exitCode, 0) << later.transcript << later.errors;
  EXPECT_TRUE(tree.Exists("c/ONE.BAK")) << later.transcript;
  EXPECT_FALSE(tree.Exists("c/TWO.BAK")) << later.transcript;
}

}  // namespace
}  // namespace e2e
