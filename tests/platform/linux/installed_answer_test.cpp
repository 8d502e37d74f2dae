// The answer of the look at dpkg's records kept between runs: kept for one
// stamp only, in a directory made when missing, and a file that is not the
// program's own line (another stamp, a link, nothing) keeps no answer.
#include "platform/linux/installed_answer.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/host_tree.h"

namespace {

TEST(InstalledAnswer, IsKeptForItsStampAlone) {
  host_test::HostTree tree;
  const std::string dir = tree.Path("cache/velmor");
  EXPECT_FALSE(dos::KeptNoneFor(dir, 1, 5));
  EXPECT_FALSE(dos::KeptNoneFor("", 1, 5));
  dos::KeepNoneFor(dir, 1, 5);
  EXPECT_TRUE(dos::KeptNoneFor(dir, 1, 5));
  EXPECT_FALSE(dos::KeptNoneFor(dir, 1, 6));
  dos::KeepNoneFor(dir, 1, 6);
  EXPECT_TRUE(dos::KeptNoneFor(dir, 1, 6));
  EXPECT_FALSE(dos::KeptNoneFor(dir, 1, 5));
  EXPECT_EQ(tree.Names("cache/velmor").size(), 1u);  // no temporary file left
  // Another set of drives has its own.
  EXPECT_FALSE(dos::KeptNoneFor(dir, 2, 6));
  dos::KeepNoneFor(dir, 2, 6);
  EXPECT_TRUE(dos::KeptNoneFor(dir, 2, 6));
  EXPECT_TRUE(dos::KeptNoneFor(dir, 1, 6));
}

TEST(InstalledAnswer, AFileNotWrittenByTheProgramKeepsNone) {
  host_test::HostTree tree;
  const std::string dir = tree.Path("cache");
  dos::KeepNoneFor(dir, 1, 7);
  const std::string line = tree.Read("cache/installed-paths-0000000000000001");
  tree.WriteFile("cache/installed-paths-0000000000000001", line.substr(0, line.size() - 1));
  EXPECT_FALSE(dos::KeptNoneFor(dir, 1, 7));
  tree.WriteFile("elsewhere", line);
  ASSERT_EQ(::unlink(tree.Path("cache/installed-paths-0000000000000001").c_str()), 0);
  tree.Symlink(tree.Path("elsewhere"), "cache/installed-paths-0000000000000001");
  EXPECT_FALSE(dos::KeptNoneFor(dir, 1, 7));
}

}  // namespace
