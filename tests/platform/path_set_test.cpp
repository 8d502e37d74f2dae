// Tests of the hashed path set: lookups by path and by a directory's
// scope agree, subtrees hold everything below them, the case rule, and
// growth keeps every path.
#include "platform/path_set.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using dos::PathSet;

TEST(PathSet, FindsAnEntryByItsDirectorysScopeAsByItsPath) {
  PathSet paths;
  paths.Add("src/main.c");
  paths.Add("README");
  paths.Add("src/lib/util.h");
  const dos::PathScope src = paths.Enter(paths.Root(), "src");
  EXPECT_TRUE(paths.Contains(src, "main.c"));
  EXPECT_TRUE(paths.Contains(paths.Enter(src, "lib"), "util.h"));
  EXPECT_TRUE(paths.Contains(paths.Root(), "README"));
  EXPECT_TRUE(paths.Contains(paths.ScopeOf("src/lib"), "util.h"));
  // Neither the directories leading to a path nor other arrangements of
  // its components are in the set.
  for (const char* other : {"src", "src/lib", "main.c", "lib/util.h", "src/main",
                            "srcmain.c", "src/main.c/x", "readme", ""}) {
    EXPECT_FALSE(paths.Contains(other)) << other;
  }
  EXPECT_FALSE(paths.Contains(paths.Root(), "src/main.c"));
}

TEST(PathSet, HoldsEverythingBelowASubtree) {
  PathSet paths;
  paths.AddSubtree("out/gen");
  EXPECT_TRUE(paths.Contains("out/gen"));
  EXPECT_TRUE(paths.Contains("out/gen/a"));
  EXPECT_TRUE(paths.Contains("out/gen/b/c/d"));
  EXPECT_FALSE(paths.Contains("out"));
  EXPECT_FALSE(paths.Contains("out/generated"));
  EXPECT_FALSE(paths.Root().covered);

  PathSet everything;
  everything.AddSubtree("");
  EXPECT_TRUE(everything.Root().covered);
  EXPECT_TRUE(everything.Contains("any/path/at/all"));
  everything.Clear();
  EXPECT_FALSE(everything.Contains("any"));
}

TEST(PathSet, TellsCaseApartUnlessToldNotTo) {
  PathSet exact;
  PathSet folded(true);
  for (PathSet* set : {&exact, &folded}) set->Add("Src/Main.C.long-name.txt");
  EXPECT_FALSE(exact.Contains("src/main.c.long-name.txt"));
  EXPECT_TRUE(folded.Contains("src/main.c.long-name.txt"));
  EXPECT_TRUE(folded.Contains("SRC/MAIN.C.LONG-NAME.TXT"));
  // Only ASCII letters fold: '@' and '[' stand beside 'A' and 'Z', and
  // bytes from 80h up are left as they are.
  EXPECT_FALSE(folded.Contains("src/main.c.long-name.txt`"));
  folded.Add("@[\xC3\x84]");
  EXPECT_TRUE(folded.Contains("@[\xC3\x84]"));
  EXPECT_FALSE(folded.Contains("`{\xC3\xA4}"));
}

TEST(PathSet, KeepsEveryPathAsItGrows) {
  PathSet paths;
  for (int i = 0; i < 20000; ++i) paths.Add("d" + std::to_string(i % 97) + "/f" + std::to_string(i));
  EXPECT_EQ(paths.Size(), 20000u);
  for (int i = 0; i < 20000; ++i) {
    ASSERT_TRUE(paths.Contains("d" + std::to_string(i % 97) + "/f" + std::to_string(i))) << i;
  }
  int found = 0;
  for (int i = 0; i < 20000; ++i) found += paths.Contains("d" + std::to_string(i % 97) + "/g" + std::to_string(i));
  EXPECT_EQ(found, 0);
  paths.Add("d0/f0");  // again: no second key
  EXPECT_EQ(paths.Size(), 20000u);
  EXPECT_LE(paths.MemoryBytes(), 20000u * 16 * 2);
}

}  // namespace
