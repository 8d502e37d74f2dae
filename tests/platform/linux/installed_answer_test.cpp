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
  EXPECT_FALSE(dos::KeptNoneFor(dir, 5));
  EXPECT_FALSE(dos::KeptNoneFor("", 5));
  dos::KeepNoneFor(dir, 5);
  EXPECT_TRUE(dos::KeptNoneFor(dir, 5));
  EXPECT_FALSE(dos::KeptNoneFor(dir, 6));
  dos::KeepNoneFor(dir, 6);
  EXPECT_TRUE(dos::KeptNoneFor(dir, 6));
  EXPECT_FALSE(dos::KeptNoneFor(dir, 5));
  EXPECT_EQ(tree.Names("cache/velmor").size(), 1u);  // no temporary file left
}

TEST(InstalledAnswer, AFileNotWrittenByTheProgramKeepsNone) {
  host_test::HostTree tree;
  const std::string dir = tree.Path("cache");
  dos::KeepNoneFor(dir, 7);
  const std::string line = tree.Read("cache/installed-paths");
  tree.WriteFile("cache/installed-paths", line.substr(0, line.size() - 1));
  EXPECT_FALSE(dos::KeptNoneFor(dir, 7));
  tree.WriteFile("elsewhere", line);
  ASSERT_EQ(::unlink(tree.Path("cache/installed-paths").c_str()), 0);
  tree.Symlink(tree.Path("elsewhere"), "cache/installed-paths");
  EXPECT_FALSE(dos::KeptNoneFor(dir, 7));
}

}  // namespace
