// Tests of the host settings: the VELMOR_DRIVES and VELMOR_HEAP parsers,
// the match of host paths against drive roots, the DOS directory limit and
// the drive table.
#include "platform/linux/drive_map.h"

#include <sched.h>

#include <gtest/gtest.h>

#include "platform/host_tree.h"

namespace {

using dos::DriveMapping;

// The tests follow the drive settings from text to lookup. ParseDriveMap and DefaultDriveMap fill
// a list of DriveMapping or give a one-line error that begins with the setting's name;
// CheckDriveRoots then looks at the directories on the host; a DriveTable built from mappings
// finds drives by letter, number or host path. The root matching, the directory length limit and
// the default thread count are tested by themselves. Most tests run a table of cases through one
// function, with a fresh list and error string for each.
TEST(ParseDriveMap, ReadsLettersDirectoriesAndTheReadOnlyMark) {
  std::vector<DriveMapping> drives;
  std::string error;
  // Empty parts between semicolons are skipped, a trailing slash is dropped except from "/"
  // itself, and the option's case does not matter. The drives keep the order of the text, not of
  // their letters.
  ASSERT_TRUE(dos::ParseDriveMap("C=/;D=/srv/data/;A=/media/floppy,ro;;B=/x,RO;",
                                 drives, error))
      << error;
  ASSERT_EQ(drives.size(), 4u);
  const struct {
    char letter;
    const char* root;
    bool readOnly;
  } expected[] = {{'C', "/", false},
                  {'D', "/srv/data", false},
                  {'A', "/media/floppy", true},
                  {'B', "/x", true}};
  for (size_t i = 0; i < drives.size(); ++i) {
    EXPECT_EQ(drives[i].letter, expected[i].letter);
    EXPECT_EQ(drives[i].root, expected[i].root);
    EXPECT_EQ(drives[i].readOnly, expected[i].readOnly);
  }
}

// With no map C: is the start directory, whole: a ";" or a trailing ",ro"
// in its name is no part of a map.
TEST(DefaultDriveMap, IsTheStartDirectoryAsDriveC) {
  std::vector<DriveMapping> drives;
  std::string error;
  // The map parser would split this name at the semicolon and take ",ro" as an option; here it
  // must come through unchanged.
  ASSERT_TRUE(dos::DefaultDriveMap("/home/u/a;D=/etc,ro", drives, error)) << error;
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(drives[0].letter, 'C');
  EXPECT_EQ(drives[0].root, "/home/u/a;D=/etc,ro");
  EXPECT_FALSE(drives[0].readOnly);
  EXPECT_FALSE(dos::DefaultDriveMap("", drives, error));
  EXPECT_EQ(error.rfind("VELMOR_DRIVES: ", 0), 0u) << error;
}

// A drive whose directory is missing or is a file would give empty totals
// and no word; only A: and B:, removable media, may be not ready.
TEST(CheckDriveRoots, RefusesAMissingDirectoryOrAFileExceptOnAAndB) {
  host_test::HostTree tree;
  tree.MakeDir("there");
  tree.WriteFile("file");
  const struct {
    const char* map;  // "%" stands for the tree
    const char* mentions;  // empty: accepted
  } cases[] = {
      {"C=%/there", ""},
      {"C=%/there;D=%/gone", "drive D: \"%/gone\" does not exist"},
      {"D=%/file", "drive D: \"%/file\" is not a directory"},
      {"E=%/file/below", "does not exist"},
      {"A=%/gone;B=%/file,ro;C=%/there", ""},
  };
  for (const auto& c : cases) {
    auto fill = [&](std::string text) {
      // The search starts again from the front after each replacement, so the tree's root must not
      // contain a "%" itself, or the loop would not end.
      for (size_t at; (at = text.find('%')) != std::string::npos;)
        text.replace(at, 1, tree.Root());
      return text;
    };
    SCOPED_TRACE(c.map);
    std::vector<DriveMapping> drives;
    std::string error;
    // The parser judges only the text, so a map with missing directories still has to parse; the
    // fault shows in the next call.
    ASSERT_TRUE(dos::ParseDriveMap(fill(c.map), drives, error)) << error;
    const bool accepted = dos::CheckDriveRoots(drives, error);
    EXPECT_EQ(accepted, *c.mentions == '\0') << error;
    if (accepted) continue;
    EXPECT_EQ(error.rfind("VELMOR_DRIVES: ", 0), 0u) << error;
    EXPECT_NE(error.find(fill(c.mentions)), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(ParseDriveMap, RefusesMalformedMapsWithOneLineNamingTheFault) {
  // Options are taken off before the directory is judged, so "C=,ro" and "C=,xdev,ro" leave an
  // empty, not absolute, one. In "C=ro,/a" nothing is taken off, as "ro" does not follow a comma
  // at the end. Lower-case letters are refused here, though DriveTable::Find accepts them.
  const struct {
    const char* value;
    const char* mentions;
  } cases[] = {
      {"1=/x", "\"1\" is not a drive letter"},
      {"c=/x", "\"c\" is not a drive letter"},
      {"CD=/x", "\"CD\" is not a drive letter"},
      {"=/x", "\"\" is not a drive letter"},
      {"C", "not of the form"},
      {"C=relative/dir", "not absolute"},
      {"C=", "not absolute"},
      {"C=,ro", "not absolute"},
      {"C=/a;C=/b", "more than once"},
      {"C=,xdev,ro", "not absolute"},
      {"C=ro,/a", "not absolute"},
      {"", "no drive"},
      {";;", "no drive"},
  };
  for (const auto& c : cases) {
    std::vector<DriveMapping> drives;
    std::string error;
    EXPECT_FALSE(dos::ParseDriveMap(c.value, drives, error)) << c.value;
    EXPECT_EQ(error.rfind("VELMOR_DRIVES: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.value << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// A comma is part of the directory's name unless it starts one of the
// options at the end: ",ro" and ",xdev", in either order, each once.
TEST(ParseDriveMap, TakesOnlyTrailingOptionsAndLeavesOtherCommasToTheDirectory) {
  // Options come off from the end until one is unknown or repeated. "/a,xdev,ro,xdev" loses xdev,
  // then ro, and stops at the second xdev, which leaves "/a,xdev" with both flags set. The
  // trailing slash goes after the options: "/my,dir/,ro" becomes "/my,dir/" and then "/my,dir".
  const struct {
    const char* value;
    const char* root;
    bool readOnly;
    bool stayOnRootFs;
  } cases[] = {
      {"C=/a,b", "/a,b", false, false},
      {"C=/a,rw", "/a,rw", false, false},
      {"C=/a,", "/a,", false, false},
      {"C=/a,ro", "/a", true, false},
      {"C=/a,xdev", "/a", false, true},
      {"C=/a,ro,xdev", "/a", true, true},
      {"C=/a,XDEV,Ro", "/a", true, true},
      {"C=/a,ro,ro", "/a,ro", true, false},
      {"C=/a,xdev,ro,xdev", "/a,xdev", true, true},
      {"C=/a,ro,b", "/a,ro,b", false, false},
      {"C=/a,,ro", "/a,", true, false},
      {"C=/my,dir/,ro", "/my,dir", true, false},
      {"C=/,xdev", "/", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<DriveMapping> drives;
    std::string error;
    ASSERT_TRUE(dos::ParseDriveMap(c.value, drives, error)) << error;
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].root, c.root);
    EXPECT_EQ(drives[0].readOnly, c.readOnly);
    EXPECT_EQ(drives[0].stayOnRootFs, c.stayOnRootFs);
  }
  // Two drives with commas, one map.
  std::vector<DriveMapping> drives;
  std::string error;
  ASSERT_TRUE(dos::ParseDriveMap("C=/x,y,xdev;D=/z,ro", drives, error)) << error;
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].root, "/x,y");
  EXPECT_TRUE(drives[0].stayOnRootFs);
  EXPECT_EQ(drives[1].root, "/z");
  EXPECT_TRUE(drives[1].readOnly);
}

TEST(DefaultThreadCount, IsTheCpusTheProcessMayRunOnAtMostSixteen) {
  const unsigned byDefault = dos::DefaultThreadCount();
  EXPECT_GE(byDefault, 1u);
  EXPECT_LE(byDefault, 16u);
  // Held to one CPU (as taskset or a container's cpuset does), one thread.
  cpu_set_t saved;
  // The mask is saved because the change would otherwise last for the tests that run later in this
  // process.
  ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  // The CPU is picked from the saved mask, since CPU 0 may not be allowed here and setting a mask
  // without any allowed CPU fails.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  // A failure here must not end the test, or the saved mask would not be put back.
  EXPECT_EQ(dos::DefaultThreadCount(), 1u);
  ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
}

TEST(LongestRootOf, MatchesWholeComponentsAndPrefersTheLongestRoot) {
  // The roots at 2 and 4 differ only by a trailing slash and count as equal, so the lower index
  // wins. "/srv/data/xy" begins with the text of root 2 but not with its whole last component, so
  // it falls to root 1 with "xy" left over.
  const std::vector<std::string> roots = {"/", "/srv/data", "/srv/data/x",
                                          "/srv/database", "/srv/data/x/"};
  const struct {
    const char* path;
    int index;
    std::vector<std::string> rest;
  } cases[] = {
      {"/srv/data/x/y", 2, {"y"}},  // the first of two equal roots
      {"/srv/data/xy", 1, {"xy"}},
      {"/srv/database/a", 3, {"a"}},
      {"/srv/dat", 0, {"srv", "dat"}},
      {"/srv/data", 1, {}},
      {"/", 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> rest;
    EXPECT_EQ(dos::LongestRootOf(roots, c.path, rest), c.index) << c.path;
    EXPECT_EQ(rest, c.rest) << c.path;
  }
  std::vector<std::string> rest;
  // Without "/" among the roots a path may match none: "/srv" lies above the root, and
  // "/srv/database" only shares its first letters.
  EXPECT_EQ(dos::LongestRootOf({"/srv/data"}, "/srv", rest), -1);
  EXPECT_EQ(dos::LongestRootOf({"/srv/data"}, "/srv/database", rest), -1);
}

TEST(WithinDirLimit, CountsTheTrailingBackslash) {
  const std::string deep = "C:\\" + std::string(63, 'A');  // 66 characters
  EXPECT_TRUE(dos::WithinDirLimit("C:\\"));
  EXPECT_TRUE(dos::WithinDirLimit(deep));
  EXPECT_TRUE(dos::WithinDirLimit(deep + "\\"));
  // The limit is 67 with the trailing backslash. The 66 characters of deep just fit, with the
  // backslash written or not; one more letter makes 67 and, with the backslash, 68.
  EXPECT_FALSE(dos::WithinDirLimit(deep + "B"));
}

TEST(DriveTable, FindsDrivesAndHoldsHostPathsByTheirResolvedRoots) {
  host_test::HostTree tree;
  tree.MakeDir("real/sub");
  tree.Symlink(tree.Path("real"), "link");
  // C: holds every absolute path, so D: can win below only by a longer match.
  const dos::DriveTable table({{'C', "/", false}, {'D', tree.Path("link"), true}});

  EXPECT_EQ(table.Current(), 'C');
  ASSERT_TRUE(table.Find('D'));
  EXPECT_EQ(table.Find('d'), table.Find('D'));
  // Numbers count from A: as 1, so 4 is D:, and 0 means the current drive.
  EXPECT_EQ(table.Find(4), table.Find('D'));
  EXPECT_EQ(table.Find(0), table.Find('C'));
  EXPECT_FALSE(table.Find('E'));
  EXPECT_TRUE(table.Find('D')->readOnly);
  EXPECT_EQ(table.CurrentDirOf('D'), "D:\\");
  // A letter without a drive still gets its root directory as an answer.
  EXPECT_EQ(table.CurrentDirOf('E'), "E:\\");

  dos::DriveTable copy = table;
  std::vector<std::string> rest;
  // The path goes through "real" and does not begin with D:'s own root, "link", so it matches only
  // by the resolved root. Asking the copy checks that resolved roots are copied along with the
  // table.
  const dos::Drive* drive = copy.DriveOf(tree.Path("real/sub"), rest);
  ASSERT_TRUE(drive);
  EXPECT_EQ(drive->letter, 'D');
  EXPECT_EQ(drive->root, tree.Path("link"));  // still opened by its own path
  EXPECT_EQ(rest, std::vector<std::string>{"sub"});
}

}  // namespace
