// Host names seen as DOS names, links never followed, and the transcript of
// a piped run.
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

// The tests give the program small trees holding host names that DOS could not store, symbolic
// links or nested directories, then check its transcript and, for the links, what is left on disk.
// ListOnly supplies the /S run with the single key "n", and a test that needs another switch
// overrides the arguments afterwards. Has accepts a line only when it matches in full, so name,
// path and size must be right together, while checks for absence search the raw transcript.
RunOptions ListOnly(const TempTree& tree) { return OnDriveC(tree, {"/S"}, "n"); }

bool Has(const RunResult& r, const std::string& line) {
  for (const std::string& l : Lines(r.transcript))
    if (l == line) return true;
  return false;
}

TEST(Names, HostNamesAreShownAsDosNames) {
  TempTree tree;
  tree.WriteFile("c/notes.txt.swp", "a");
  tree.WriteFile("c/.bashrc.bak", "b");
  tree.WriteFile("c/FOO.BAK", "cc");
  // On the case-sensitive host this is a second file beside FOO.BAK. The sizes tell them apart: 2
  // bytes must stand beside the plain name and 3 beside the one with a tilde.
  tree.WriteFile("c/foo.bak", "ddd");
  tree.WriteFile("c/Old Logs/day 1.tmp", "eeee");
  RunResult r = RunVelmor(ListOnly(tree));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_TRUE(Has(r, "Found file \"C:\\NOTE~48C.SWP\" (1 bytes).")) << r.transcript;
  EXPECT_TRUE(Has(r, "Found file \"C:\\BASH~MUW.BAK\" (1 bytes).")) << r.transcript;
  EXPECT_TRUE(Has(r, "Found file \"C:\\FOO.BAK\" (2 bytes).")) << r.transcript;
  EXPECT_TRUE(Has(r, "Found file \"C:\\FOO~EQF.BAK\" (3 bytes).")) << r.transcript;
  EXPECT_TRUE(Has(r, "Found file \"C:\\OLDL~77L\\DAY1~DPE.TMP\" (4 bytes).")) << r.transcript;
}

TEST(Names, LinksAreNeverEnteredNorFollowedByAChange) {
  TempTree tree;
  tree.WriteFile("outside/SECRET.BAK", "keep me");
  tree.WriteFile("outside/DEEP/X.$$$", "keep me too");
  tree.WriteFile("c/REAL.$$$", "x");
  // Asserted, because without the link the checks below would pass with nothing tested.
  ASSERT_EQ(symlink(tree.Path("outside").c_str(), tree.Path("c/LINKDIR").c_str()), 0);
  ASSERT_EQ(symlink(tree.Path("outside/SECRET.BAK").c_str(),
                    tree.Path("c/LINK.$$$").c_str()), 0);
  RunOptions o = ListOnly(tree);
  // Replaces /S, so this run removes what it finds instead of listing it.
  o.args = {"/N"};
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  // The directory link is a file that is no target; the file link is a
  // target whose removal takes the link, never what it points to.
  EXPECT_EQ(r.transcript.find("SECRET"), std::string::npos) << r.transcript;
  EXPECT_EQ(r.transcript.find("DEEP"), std::string::npos) << r.transcript;
  EXPECT_EQ(tree.ReadFile("outside/SECRET.BAK"), "keep me");
  EXPECT_EQ(tree.ReadFile("outside/DEEP/X.$$$"), "keep me too");
  EXPECT_TRUE(tree.Exists("c/LINKDIR"));
  EXPECT_FALSE(tree.Exists("c/LINK.$$$"));
  // An ordinary target must go, which shows that the run did remove files and that the outside
  // files were not spared by an idle run.
  EXPECT_FALSE(tree.Exists("c/REAL.$$$"));
}

TEST(Names, PipedTranscriptIsTheScreenWithoutStatusLines) {
  TempTree tree;
  tree.WriteFile("c/A/B/C/X.TMP", "12345");
  RunResult r = RunVelmor(ListOnly(tree));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.transcript.find("Current directory"), std::string::npos);
  EXPECT_EQ(r.transcript.find('\r'), std::string::npos);
  EXPECT_EQ(r.transcript.find('\a'), std::string::npos);
  EXPECT_TRUE(Has(r, "Found file \"C:\\A\\B\\C\\X.TMP\" (5 bytes).")) << r.transcript;
}

}  // namespace
}  // namespace e2e
