// A user's own disk, tried as a user would try it: a home-like tree with
// names of blanks, editors' backups beside their sources, a template and a
// photo whose extensions are longer than three, and some real junk. What
// the user named, decided and protected is what happens; nothing else.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

// The home as drive C:. Its DOS names: docs\MYNO~V7A.BAK (my notes.bak),
// docs\MYNO~JS4.BA_ (my notes.bak~), docs\OLDL~77L\APPL~18L.TMP,
// src\MAIN~U7Z.CP_ (main.cpp~), templates\DEPL~2BZ.TM_, pictures\PHOT~VN9.JP_.
void MakeHome(TempTree& tree) {
  tree.WriteFile("c/docs/my notes.txt", "notes of the week");
  tree.WriteFile("c/docs/my notes.bak", "notes of last week");
  tree.WriteFile("c/docs/my notes.bak~", "what the editor kept");
  tree.WriteFile("c/docs/Old Logs/application.tmp", "a log still in use");
  tree.WriteFile("c/src/main.cpp", "int main() { return 0; }\n");
  tree.WriteFile("c/src/main.cpp~", "int main() {}\n");
  tree.WriteFile("c/src/pkg/__init__.py", "");
  tree.WriteFile("c/templates/deployment.tmpl", "replicas: 3\n");
  tree.WriteFile("c/pictures/photo.jpeg", "JFIF");
  tree.WriteFile("c/build/junk.tmp", "object code");
}

const char* const kProtectsMyNotes =
    "Don't scan:\r\n"
    "\r\n"
    "Don't remove files:\r\n"
    "   C:\\DOCS\\MYNO~V7A.BAK\r\n"
    "\r\n"
    "Don't remove dirs:\r\n";

// "E:" was meant, and E: is not mapped: the run must not clean C: instead.
TEST(UserTree, NamedDrivesThatAreAllAbsentCleanNothing) {
  TempTree tree;
  MakeHome(tree);
  const std::vector<std::string> before = tree.List("c");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"E:", "/N"}, {"/N", "E:", "Q:"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const RunResult r = RunVelmor(OnDriveC(tree, args));
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_TRUE(HasLine(r, "ERROR: Nothing to search.")) << r.transcript;
    EXPECT_EQ(r.transcript.find("Will be scan"), std::string::npos) << r.transcript;
    EXPECT_EQ(tree.List("c"), before);
  }
  // Of a present and an absent drive, the present one is cleaned.
  const RunResult r = RunVelmor(OnDriveC(tree, {"E:", "C:", "/N"}));
  EXPECT_TRUE(HasLine(r, "Will be scan on C:")) << r.transcript;
  EXPECT_FALSE(tree.Exists("c/build/junk.tmp"));
}

// A VELMOR.CFG saved after a /S run holds "Parms: /S" (or "/N"); the user
// who later turns it off on the command line is asked, warned and
// protected as without it. The input ends at once: every question is No.
TEST(UserTree, TheCommandLineTurnsASavedSOrNOffWhole) {
  const struct {
    const char* parms;
    const char* off;
  } cases[] = {{"Parms: /S\r\n\r\n", "/S-"}, {"Parms: /N\r\n\r\n", "/N-"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.off);
    TempTree tree;
    MakeHome(tree);
    tree.WriteFile("c/VELMOR.CFG", std::string(c.parms) + kProtectsMyNotes);
    const std::vector<std::string> before = tree.List("c");
    const RunResult r = RunVelmor(OnDriveC(tree, {c.off, "/C"}));
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_NE(r.transcript.find("Erase?  No"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("MYNO~V7A"), std::string::npos) << r.transcript;
    EXPECT_EQ(tree.List("c"), before) << r.transcript;
  }
}

// The parms line of the README's advice and /N, run from cron: the No
// that the user typed first and those the end of the input gave decide
// nothing, and VELMOR.CFG stays byte for byte as it was.
TEST(UserTree, TheEndOfTheInputProtectsNothingAndSavesNothing) {
  TempTree tree;
  MakeHome(tree);
  tree.WriteFile("c/docs/draft.md~", "an editor's backup alone");
  tree.WriteFile("c/src/util.c~", "another");
  const std::string config = std::string("Parms: /G ?~/! ??~/!\r\n\r\n") + kProtectsMyNotes;
  tree.WriteFile("c/VELMOR.CFG", config);
  const RunResult r = RunVelmor(OnDriveC(tree, {"/N"}, "n"));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_GE(Count(r.transcript, "Erase?  No"), 3u) << r.transcript;
  EXPECT_EQ(tree.ReadFile("c/VELMOR.CFG"), config);
  EXPECT_TRUE(tree.Exists("c/docs/draft.md~"));
  EXPECT_TRUE(tree.Exists("c/src/util.c~"));
}

// An alias is made from the name alone and never passes for another kind
// of file: the editor's backup of a protected backup is not that backup
// under another name, a cut extension is no .TMP nor .BAK, and removing a
// neighbour changes no alias.
TEST(UserTree, AliasesNeitherMoveNorPassForOtherFiles) {
  TempTree tree;
  MakeHome(tree);
  tree.WriteFile("c/VELMOR.CFG", std::string("Parms: /C /K-\r\n\r\n") + kProtectsMyNotes);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const RunResult r = RunVelmor(OnDriveC(tree, {"/N"}));
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_FALSE(tree.Exists("c/build/junk.tmp")) << r.transcript;
    EXPECT_TRUE(tree.Exists("c/docs/my notes.bak~")) << r.transcript;
    EXPECT_TRUE(tree.Exists("c/src/main.cpp~")) << r.transcript;
    EXPECT_TRUE(tree.Exists("c/templates/deployment.tmpl")) << r.transcript;
    EXPECT_TRUE(tree.Exists("c/pictures/photo.jpeg")) << r.transcript;
    if (run == 1) {
      // The user removes the protected backup by hand: its editor's
      // backup keeps its own alias and is still no .BAK file.
      EXPECT_TRUE(tree.Exists("c/docs/my notes.bak")) << r.transcript;
      ASSERT_EQ(std::remove(tree.Path("c/docs/my notes.bak").c_str()), 0);
    }
  }
}

// The README's masks for editors' backups: ?~ and ??~ take the backups of
// sources with one- or two-character extensions; the backup of a longer
// extension is cut to "_", taken by neither nor by the source's mask, and
// named by its alias instead.
TEST(UserTree, TheEditorsBackupMasksTakeWhatTheReadmeSays) {
  TempTree tree;
  MakeHome(tree);
  tree.WriteFile("c/src/util.c", "int util;\n");
  tree.WriteFile("c/src/util.c~", "int util\n");
  tree.WriteFile("c/README.md", "# home\n");
  tree.WriteFile("c/README.md~", "#home\n");
  tree.WriteFile("c/CHANGELOG.md~", "0.1\n");
  tree.WriteFile("c/notes~", "a backup without an extension");
  tree.WriteFile("c/VELMOR.CFG", "Parms: /G ?~/! ??~/!\r\n");
  const RunResult r = RunVelmor(OnDriveC(tree, {"/S"}));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_TRUE(HasLine(r, "Found file \"C:\\SRC\\UTIL.C~\" (9 bytes).")) << r.transcript;
  EXPECT_TRUE(HasLine(r, "Found file \"C:\\README.MD~\" (6 bytes).")) << r.transcript;
  EXPECT_TRUE(HasLine(r, "Found file \"C:\\CHAN~REH.MD~\" (4 bytes).")) << r.transcript;
  for (const char* alias : {"MAIN~U7Z.CP_", "NOTES~", "DEPL~2BZ.TM_", "PHOT~VN9.JP_",
                            "MYNO~JS4.BA_"}) {
    EXPECT_EQ(r.transcript.find(alias), std::string::npos) << alias << "\n" << r.transcript;
  }
  // What the README says instead: such a backup is named by its alias,
  // which is its own in every directory; ??_ would take a photo too.
  const RunResult named = RunVelmor(OnDriveC(tree, {"/S", "MAIN~U7Z.CP_"}));
  EXPECT_TRUE(HasLine(named, "Found file \"C:\\SRC\\MAIN~U7Z.CP_\" (14 bytes).")) << named.transcript;
  EXPECT_EQ(Count(named.transcript, "Found file"), 1u) << named.transcript;
  const RunResult cut = RunVelmor(OnDriveC(tree, {"/S", "??_"}));
  EXPECT_TRUE(HasLine(cut, "Found file \"C:\\PICTURES\\PHOT~VN9.JP_\" (4 bytes).")) << cut.transcript;
}

// At a question the user sees which file is meant: the host path under
// the item whenever the DOS path hides it, in both editions (with "\" on
// Windows); a name that carries a terminal's control sequence shows it as
// "?".
TEST(UserTree, AQuestionShowsTheHostPathTheDosPathHides) {
  TempTree tree;
  tree.WriteFile("c/docs/Old Logs/application.tmp", "a log still in use");
  tree.WriteFile("c/docs/plain.tmp", "plain");
  tree.WriteFile("c/docs/\x1b]0;owned\x07.tmp", "a hostile name");
  struct Edition {
    const char* program;
    std::string head;
  } editions[] = {{VELMOR_BIN, "  Host path: \""},
                  {VELMOR_RU_BIN, "  Путь в системе: \""}};
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.program);
    RunOptions o = OnDriveC(tree, {"/C"});
    o.program = e.program;
    const RunResult r = RunVelmor(o);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_TRUE(HasLine(r, e.head + AsShown("docs/Old Logs/application.tmp") + "\""))
        << r.transcript;
    EXPECT_TRUE(HasLine(r, e.head + AsShown("docs/?]0;owned?.tmp") + "\"")) << r.transcript;
    EXPECT_EQ(r.transcript.find("plain.tmp"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find('\x1b'), std::string::npos);
    // Each host line stands right before its question.
    const std::vector<std::string> lines = Lines(r.transcript);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(e.head, 0) == 0) {
        ASSERT_LT(i + 1, lines.size());
        EXPECT_NE(lines[i + 1].find("?  "), std::string::npos) << lines[i + 1];
      }
    }
  }
  // VELMOR_HOSTNAMES=0 gives the DOS screen alone; another value stops the
  // program before its banner.
  RunOptions dosOnly = OnDriveC(tree, {"/C"});
  dosOnly.env["VELMOR_HOSTNAMES"] = "0";
  const RunResult plain = RunVelmor(dosOnly);
  EXPECT_EQ(plain.exitCode, 0) << plain.errors;
  EXPECT_NE(plain.transcript.find("APPL~18L"), std::string::npos) << plain.transcript;
  EXPECT_EQ(plain.transcript.find("Host path"), std::string::npos) << plain.transcript;
  dosOnly.env["VELMOR_HOSTNAMES"] = "yes";
  const RunResult bad = RunVelmor(dosOnly);
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_EQ(bad.transcript, "");
  EXPECT_NE(bad.errors.find("VELMOR_HOSTNAMES"), std::string::npos) << bad.errors;
  EXPECT_EQ(Count(bad.errors, "\n"), 1u) << bad.errors;
  EXPECT_TRUE(tree.Exists("c/docs/Old Logs/application.tmp"));
}

}  // namespace
}  // namespace e2e
