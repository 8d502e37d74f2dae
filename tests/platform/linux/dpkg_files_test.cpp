// Tests of dpkg's records on a fixture root: what the lists and the
// diversions name is held, also through the merged /usr's top links; only
// .list files count; a record that cannot be read is said; and the cheap
// test tells which directories may hold recorded paths.
#include "platform/dpkg_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host_tree.h"

namespace {

using dos::InstalledPaths;

// Each test starts from a fresh tree shaped like a small Debian root: lists under
// var/lib/dpkg/info, a diversions file, and top links that lead into usr. Load gathers the records
// into an InstalledPaths, whose state, problem and paths are then checked, while MayLieUnder only
// asks whether given directories may hold a recorded path. Both get the tree's own root, so the
// records of the machine the tests run on play no part. Tests that change a record rewrite the
// file and ask again.
class DpkgRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.MakeDir("var/lib/dpkg/info");
    tree.WriteFile("var/lib/dpkg/info/base-files.list",
                   "/.\n/bin\n/etc\n/etc/issue\n/home\n/usr\n/var\n/var/cache\n/var/lib\n");
    tree.WriteFile("var/lib/dpkg/info/libc6:amd64.list",
                   "/.\n/lib\n/lib/x86_64-linux-gnu\n/lib/x86_64-linux-gnu/libc.so.6\n"
                   "/usr/share/doc/libc6/changelog.gz\n");
    // The space in the last path belongs to the name: a record is a whole line, not a word.
    tree.WriteFile("var/lib/dpkg/info/python3-pkg.list",
                   "/usr/lib/python3/dist-packages/pkg\n"
                   "/usr/lib/python3/dist-packages/pkg/__init__.py\n"
                   "/usr/share/doc/python3-pkg/my notes.txt");  // no line end at the end
    tree.WriteFile("var/lib/dpkg/info/app-cache.list", "/var/cache/app\n/var/cache/app/data.bin\n");
    tree.WriteFile("var/lib/dpkg/info/app-cache.md5sums", "0123 home/not-a-list\n");
    tree.WriteFile("var/lib/dpkg/info/app-cache.conffiles", "/home/not-a-list-either\n");
    // A diversion is three lines: the path, the path it is diverted to, and the package. The first
    // two are held; pkg-a must not be taken for a path.
    tree.WriteFile("var/lib/dpkg/diversions", "/usr/bin/tool\n/usr/bin/tool.distrib\npkg-a\n");
    tree.MakeDir("usr/lib");
    tree.MakeDir("usr/bin");
    // One link is relative and one absolute. The absolute target has to be read below the
    // fixture's root, so that /bin becomes usr/bin in the tree.
    tree.Symlink("usr/lib", "lib");
    tree.Symlink("/usr/bin", "bin");
    tree.MakeDir("home/u/proj");
  }

  InstalledPaths Load() { return dos::LoadInstalledPaths(files, tree.Root()); }
  bool MayLieUnder(const std::vector<std::string>& dirs) {
    return dos::InstalledPathsMayLieUnder(files, tree.Root(), dirs);
  }

  host_test::HostTree tree;
  dos::StdFileSource files;
};

TEST_F(DpkgRoot, HoldsWhatTheListsAndDiversionsRecord) {
  const InstalledPaths installed = Load();
  ASSERT_EQ(installed.state, InstalledPaths::kListed) << installed.problem;
  for (const char* path : {"etc", "etc/issue", "home", "var/cache", "var/cache/app",
                           "var/cache/app/data.bin", "usr/lib/python3/dist-packages/pkg",
                           "usr/lib/python3/dist-packages/pkg/__init__.py",
                           "usr/share/doc/python3-pkg/my notes.txt",
                           "usr/bin/tool", "usr/bin/tool.distrib"}) {
    EXPECT_TRUE(installed.paths.Contains(path)) << path;
  }
  // A recorded directory does not cover what lies in it, and a longer name such as etc/issue.bak
  // is not its recorded prefix.
  for (const char* path : {"home/u", "home/u/proj", "etc/issue.bak", "var/cache/app/new.tmp",
                           "home/not-a-list", "home/not-a-list-either", "pkg-a",
                           "usr/lib/python3/dist-packages/pkg/new.py"}) {
    EXPECT_FALSE(installed.paths.Contains(path)) << path;
  }
  // A lookup by scope and bare name must agree with the lookup by full path above.
  const dos::PathScope app = installed.paths.ScopeOf("var/cache/app");
  EXPECT_TRUE(installed.paths.Contains(app, "data.bin"));
  EXPECT_FALSE(installed.paths.Contains(app, "data.bin.bak"));
}

// /lib and /bin lead into /usr: a path recorded through them is where the
// walk finds it, below usr/.
TEST_F(DpkgRoot, HoldsPathsRecordedThroughATopLinkWhereTheLinkLeads) {
  const InstalledPaths installed = Load();
  for (const char* path : {"lib/x86_64-linux-gnu/libc.so.6",
                           "usr/lib/x86_64-linux-gnu/libc.so.6", "usr/lib/x86_64-linux-gnu",
                           "usr/lib", "usr/bin"}) {
    EXPECT_TRUE(installed.paths.Contains(path)) << path;
  }
  // A path already below usr must not be led through the lib link a second time.
  EXPECT_FALSE(installed.paths.Contains("usr/usr/lib"));
}

TEST_F(DpkgRoot, SaysWhichRecordCannotBeReadAndKeepsTheRest) {
  // Both entries end in .list but are no regular files: a plain open of a FIFO for reading blocks
  // until a writer comes, and a directory cannot be read as text.
  ASSERT_EQ(::mkfifo(tree.Path("var/lib/dpkg/info/stuck.list").c_str(), 0600), 0);
  tree.MakeDir("var/lib/dpkg/info/odd.list");
  const InstalledPaths installed = Load();  // a FIFO is not waited on
  EXPECT_EQ(installed.state, InstalledPaths::kUnreadable);
  EXPECT_NE(installed.problem.find(".list"), std::string::npos) << installed.problem;
  EXPECT_TRUE(installed.paths.Contains("var/cache/app/data.bin"));
  // No readable record names anything here, but the unreadable ones might, so the answer has to be
  // yes.
  EXPECT_TRUE(MayLieUnder({"home/u/proj"}));
}

TEST_F(DpkgRoot, RecordsNothingWithoutADatabase) {
  host_test::HostTree bare;
  bare.MakeDir("var/lib");
  const InstalledPaths installed = dos::LoadInstalledPaths(files, bare.Root());
  EXPECT_EQ(installed.state, InstalledPaths::kNoDatabase);
  EXPECT_EQ(installed.paths.Size(), 0u);
  // The whole root, "", gives true in the fixture; without a database even that is false.
  EXPECT_FALSE(dos::InstalledPathsMayLieUnder(files, bare.Root(), {""}));
}

TEST_F(DpkgRoot, TellsCheaplyWhichDirectoriesMayHoldRecordedPaths) {
  struct Case {
    std::vector<std::string> dirs;
    bool may;
  };
  const Case cases[] = {
      {{""}, true},
      {{"home/u/proj"}, false},
      {{"home/u"}, false},
      {{"home"}, true},
      {{"var/cache"}, true},
      {{"var/cache/app"}, true},
      {{"var/cache/other"}, false},
      {{"var/cach"}, false},
      {{"usr/lib/x86_64-linux-gnu"}, true},  // recorded as /lib/...
      {{"usr/bin"}, true},
      {{"opt"}, false},
      {{"tmp", "home/u/proj"}, false},
      {{"home/u/proj", "var/cache/app"}, true},
      {{}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayLieUnder(c.dirs), c.may) << (c.dirs.empty() ? "(none)" : c.dirs.front());
  }
  // A diversion alone turns the answer, as no list names a path below home/u/proj.
  tree.WriteFile("var/lib/dpkg/diversions", "/home/u/proj/x\n/home/u/proj/x.orig\n:\n");
  EXPECT_TRUE(MayLieUnder({"home/u/proj"}));
}

TEST_F(DpkgRoot, TheSearchsStampChangesWithWhatItWouldRead) {
  const auto stamp = [this](const std::vector<std::string>& dirs) {
    dos::RecordSearch search;
    EXPECT_TRUE(dos::PrepareRecordSearch(files, tree.Root(), dirs, search));
    return dos::RecordSearchStamp(files, search);
  };
  const uint64_t before = stamp({"home/u/proj"});
  EXPECT_EQ(stamp({"home/u/proj"}), before);
  EXPECT_NE(stamp({"home/u"}), before);
  // The new text is 30 bytes against 39, so the file's size differs even if both writes fall in
  // one clock tick.
  tree.WriteFile("var/lib/dpkg/info/app-cache.list", "/var/cache/app\n/home/u/proj/x\n");
  const uint64_t rewritten = stamp({"home/u/proj"});
  EXPECT_NE(rewritten, before);
  // The new list names nothing below home/u/proj, yet the stamp must change: it stands for what
  // would be read, not for the answer.
  tree.WriteFile("var/lib/dpkg/info/new.list", "/opt\n");
  EXPECT_NE(stamp({"home/u/proj"}), rewritten);
}

}  // namespace
