// Directories too deep for a DOS path: a nested node_modules tree whose
// deepest levels pass the 67-character limit. They are not entered, and
// each is named once on the screen and, with /', in the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace e2e {
namespace {

// Eleven levels of node_modules/<letter>: with node_modules as an 8-letter
// DOS name, C:\NODE...\A\...\NODE...\E\NODE...\ has 67 characters, so F
// and G below it (69 with their "\") are too deep to be listed.
const std::string kChain =
    "c/node_modules/a/node_modules/b/node_modules/c/node_modules/d/"
    "node_modules/e/node_modules";

// The DOS name of node_modules, read off the line of the one reachable
// target, "C:\<name>\A\OLD.$$$"; empty when there is none.
std::string AliasOf(const std::string& transcript) {
  const size_t end = transcript.find("\\A\\OLD.$$$\"");
  if (end == std::string::npos) return "";
  const size_t start = transcript.rfind("\"C:\\", end);
  if (start == std::string::npos) return "";
  return transcript.substr(start + 4, end - start - 4);
}

// The DOS path of the deep directory leaf, with its "\".
std::string DeepPath(const std::string& alias, char leaf) {
  std::string path = "C:\\";
  for (const char level : std::string("ABCDE"))
    path += alias + "\\" + level + "\\";
  return path + alias + "\\" + leaf + "\\";
}

// Screen columns of a UTF-8 line.
size_t Columns(const std::string& line) {
  size_t n = 0;
  for (const unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

void MakeDeepTree(TempTree& tree) {
  tree.WriteFile("c/node_modules/a/old.$$$", "12345");  // within reach
  for (const char* leaf : {"/f", "/g"}) {
    tree.WriteFile(kChain + leaf + "/old.$$$", "x");
    // Never reached at all, so never named.
    tree.WriteFile(kChain + leaf + "/node_modules/h/old.$$$", "x");
  }
}

RunOptions DeepRun(TempTree& tree, const std::string& program,
                   std::vector<std::string> args) {
  RunOptions o = QuietOnDriveC(tree);
  if (!program.empty()) o.program = program;
  o.args = std::move(args);
  o.env["HOME"] = tree.Path("home");
  o.env["VELMOR_HOME"] = tree.Path("c");
  return o;
}

// What must hold after every run: the deep files are where they were, the
// directories above them stay (they were never empty), and the deepest
// level never shows up at all.
void ExpectDeepTreeKept(const TempTree& tree, const RunResult& r) {
  for (const char* leaf : {"/f", "/g"}) {
    EXPECT_TRUE(tree.Exists(kChain + leaf + "/old.$$$")) << leaf;
    EXPECT_TRUE(tree.Exists(kChain + leaf + "/node_modules/h/old.$$$")) << leaf;
  }
  EXPECT_EQ(r.transcript.find("\\H\\"), std::string::npos) << r.transcript;
}

struct Edition {
  const char* name;
  std::string program;
  std::string warning;     // the console line's head, in UTF-8
  std::string reportHead;  // the report line's head, in the code page
  std::string filesLine;   // the totals: the deep files are not counted
};

std::vector<Edition> Editions() {
  return {
      {"English", "", "WARNING: Path too long, not scanned: ",
       "Path too long, not scanned: ", " - Files  : 1 -- 5 bytes"},
      // "Слишком длинный путь, не просмотрен: " in code page 866.
      {"Russian", VELMOR_RU_BIN,
       "ПРЕДУПРЕЖДЕНИЕ: Слишком длинный путь, не просмотрен: ",
       "\x91\xAB\xA8\xE8\xAA\xAE\xAC \xA4\xAB\xA8\xAD\xAD\xEB\xA9 "
       "\xAF\xE3\xE2\xEC, \xAD\xA5 \xAF\xE0\xAE\xE1\xAC\xAE\xE2\xE0\xA5\xAD: ",
       " - Файлов : 1 -- 5 байт"},
  };
}

// Each deep directory has one console line: the head, then its path
// shortened from the left so that the line ends in the 79th column, still
// naming the last levels.
void ExpectNamedOnScreen(const RunResult& r, const Edition& e,
                         const std::string& alias) {
  for (const char leaf : {'F', 'G'}) {
    SCOPED_TRACE(std::string("leaf ") + leaf);
    const std::string ending = "\\E\\" + alias + "\\" + leaf + "\\\"";
    // F and G share their head, so each is told by its ending.
    int count = 0;
    for (const std::string& l : Lines(r.transcript)) {
      if (l.rfind(e.warning, 0) != 0 || l.find(ending) == std::string::npos)
        continue;
      ++count;
      EXPECT_EQ(l.rfind(e.warning + "\"C:\\...", 0), 0u) << l;
      EXPECT_EQ(l.substr(l.size() - ending.size()), ending) << l;
      EXPECT_EQ(Columns(l), 79u) << l;
    }
    EXPECT_EQ(count, 1) << r.transcript;
  }
}

// The report's lines for F and G, each once, F first, with full paths.
void ExpectNamedInReport(const TempTree& tree, const Edition& e,
                         const std::string& alias) {
  const std::string rep = tree.ReadFile("c/VELMOR.REP");
  const std::string lineF =
      "\r\n" + e.reportHead + "\"" + DeepPath(alias, 'F') + "\"\r\n";
  const std::string lineG =
      "\r\n" + e.reportHead + "\"" + DeepPath(alias, 'G') + "\"\r\n";
  EXPECT_EQ(Count(rep, lineF), 1u) << rep;
  EXPECT_EQ(Count(rep, lineG), 1u) << rep;
  EXPECT_LT(rep.find(lineF), rep.find(lineG)) << rep;
}

TEST(DeepPath, TooDeepDirectoriesAreNamedOnceWithAndWithoutTheReport) {
  for (const Edition& e : Editions()) {
    for (const bool report : {false, true}) {
      SCOPED_TRACE(std::string(e.name) + (report ? " with /'" : " without /'"));
      TempTree tree;
      MakeDeepTree(tree);
      RunResult r = RunVelmor(
          DeepRun(tree, e.program, report ? std::vector<std::string>{"/'"}
                                          : std::vector<std::string>{}));
      EXPECT_EQ(r.exitCode, 0) << r.errors;
      const std::string alias = AliasOf(r.transcript);
      ASSERT_EQ(alias.size(), 8u) << r.transcript;
      ExpectNamedOnScreen(r, e, alias);
      EXPECT_LT(r.transcript.find("\\F\\\""), r.transcript.find("\\G\\\""));
      // The reachable target goes; the deep ones are neither removed nor
      // counted.
      EXPECT_FALSE(tree.Exists("c/node_modules/a/old.$$$"));
      ExpectDeepTreeKept(tree, r);
      EXPECT_NE(r.transcript.find(e.filesLine + "\n"), std::string::npos)
          << r.transcript;
      if (report)
        ExpectNamedInReport(tree, e, alias);
      else
        EXPECT_FALSE(tree.Exists("c/VELMOR.REP"));
    }
  }
}

TEST(DeepPath, ListingOnlyNamesThemTooAndRemovesNothing) {
  TempTree tree;
  MakeDeepTree(tree);
  RunResult r = RunVelmor(DeepRun(tree, "", {"/S", "/'"}));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  const std::string alias = AliasOf(r.transcript);
  ASSERT_EQ(alias.size(), 8u) << r.transcript;
  const Edition english = Editions()[0];
  ExpectNamedOnScreen(r, english, alias);
  EXPECT_TRUE(tree.Exists("c/node_modules/a/old.$$$"));
  ExpectDeepTreeKept(tree, r);
  ExpectNamedInReport(tree, english, alias);
}

}  // namespace
}  // namespace e2e
