// Tests of the DOS path helpers: wildcard matching, the path split, the
// entry-name split, path expansion and the file search along PATH.
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include "support/test_platform.h"

namespace {

// Pins down the DOS path helpers, mostly as tables of input and expected result whose failure
// messages name the row. The matching and splitting tests work on plain strings. The expansion and
// search tests first fill the disk they inherit from PlatformTest, so their expected paths hold
// only for the drives, files and current directories that SetUp gives.
struct MatchCase {
  const char* name;
  const char* pattern;
  bool matches;
};

// Name part and extension are matched apart. A "?" also accepts a missing character at the end of
// its part, so "A?" takes "A"; in "A?C" it uses up the C of "AC" and leaves nothing for the
// pattern's own C. A pattern without a dot asks for an empty extension, which is why "*" refuses
// FOO.BAK.
TEST(MatchesPattern, ComparesNameAndExtensionAsDosDoes) {
  const MatchCase cases[] = {
      {"FOO.BAK", "*.*", true},
      {"FOO", "*.*", true},
      {".", "*.*", true},
      {"..", "*.*", true},
      {"FOO", "FOO.*", true},
      {"FOO.BAK", "FOO.*", true},
      {"FOO.C", "FOO.*", true},
      {"FOOD.BAK", "FOO.*", false},
      {"FO.BAK", "FOO.*", false},
      {"FOO.BAK", "*.BAK", true},
      {"FOO.BA", "*.BAK", false},
      {"FOO", "*.BAK", false},
      {".", "*.BAK", false},
      {"FOO", "*", true},
      {"FOO.BAK", "*", false},
      {"FOO", "FOO", true},
      {"FOO.BAK", "FOO", false},
      {"FOO", "*.", true},
      {"FOO.B", "*.", false},
      {"A.~1", "*.~??", true},
      {"A.~", "*.~??", true},
      {"A.X~1", "*.~??", false},
      {"FOO.$$$", "*.$$$", true},
      {"AB", "A?", true},
      {"A", "A?", true},
      {"ABC", "A?", false},
      {"AC", "A?C", false},
      {"ABC", "A?C", true},
      {"FOO.BAK", "F*.B*", true},
      {"FOO.BAK", "*O.*", true},  // a "*" ends its part: the O is ignored
      {"FOO.BAK", "C:\\DOC\\*.BAK", true},
      {"FOO.BAK", "C:FOO.BAK", true},
      {"FOO.BAK", "foo.bak", true},
      {"LONGNAMES.TXT", "*.*", false},  // not an 8.3 name
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(dos::MatchesPattern(c.name, c.pattern), c.matches)
        << c.name << " against " << c.pattern;
  }
}

// The directory keeps its last backslash or colon and the extension its dot, so the three pieces
// join to the path again unless one was cut: VERYLONGNAME.TEXT keeps eight characters of name and
// four of extension, dot included. The first dot after the directory starts the extension.
TEST(SplitDosPath, CutsDirectoryNameAndExtension) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  };
  const Case cases[] = {
      {"C:\\DOC\\FOO.BAK", "C:\\DOC\\", "FOO", ".BAK"},
      {"C:\\DOC\\", "C:\\DOC\\", "", ""},
      {"C:FOO.TXT", "C:", "FOO", ".TXT"},
      {"FOO", "", "FOO", ""},
      {"C:\\A.B\\FOO", "C:\\A.B\\", "FOO", ""},
      {"C:\\X\\VERYLONGNAME.TEXT", "C:\\X\\", "VERYLONG", ".TEX"},
      {"C:\\X\\A.B.C", "C:\\X\\", "A", ".B.C"},
      {"C:\\X\\A.", "C:\\X\\", "A", "."},
  };
  for (const Case& c : cases) {
    dos::SplitPath split = dos::SplitDosPath(c.path);
    EXPECT_EQ(split.dir, c.dir) << c.path;
    EXPECT_EQ(split.name, c.name) << c.path;
    EXPECT_EQ(split.ext, c.ext) << c.path;
  }
}

TEST(SplitDosPath, KeepsAtMost67CharactersOfTheDirectory) {
  // This directory has 3 + 70 + 1 = 74 characters. Cut to 67 it ends in an A, without its
  // backslash, while name and extension still come from the whole path.
  std::string dir = "C:\\" + std::string(70, 'A') + "\\";
  dos::SplitPath split = dos::SplitDosPath(dir + "X.BAK");
  EXPECT_EQ(split.dir, dir.substr(0, 67));
  EXPECT_EQ(split.name, "X");
  EXPECT_EQ(split.ext, ".BAK");
}

TEST(SplitEntryName, GivesNameAndDottedExtension) {
  const char* cases[][3] = {
      {"FOO.BAK", "FOO", ".BAK"}, {"FOO", "FOO", ""}, {"A.~1", "A", ".~1"},
      {".", ".", ""},             {"..", "..", ""},
  };
  for (const auto& c : cases) {
    // Both start as junk so that an output left unwritten fails, such as the empty extension of
    // "FOO".
    std::string_view name = "junk", ext = "junk";
    dos::SplitEntryName(c[0], name, ext);
    EXPECT_EQ(name, c[1]) << c[0];
    EXPECT_EQ(ext, c[2]) << c[0];
  }
}

class ExpandPathTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    disk.MapDrive('D');
    // Each drive has a current directory of its own, so "d:foo" goes by D:\DATA while a path
    // without a drive goes by C:\WORK\SUB.
    disk.SetCurrentDirectory("D:\\DATA");
    disk.SetCurrentDirectory("C:\\WORK\\SUB");
  }
};

// Steps above the root stay at the root, letters come out in upper case, and an empty result
// stands for a path that cannot be expanded.
TEST_F(ExpandPathTest, ResolvesAgainstTheCurrentDirectories) {
  const char* cases[][2] = {
      {"X.BAK", "C:\\WORK\\SUB\\X.BAK"},
      {"\\DOC\\X", "C:\\DOC\\X"},
      {"..\\X", "C:\\WORK\\X"},
      {"..\\..\\..\\X", "C:\\X"},
      {".\\a\\.\\b", "C:\\WORK\\SUB\\A\\B"},
      {"d:foo", "D:\\DATA\\FOO"},
      {"D:\\", "D:\\"},
      {"D:", "D:\\DATA"},
      {"c:\\doc\\", "C:\\DOC\\"},
      {"TEMP\\", "C:\\WORK\\SUB\\TEMP\\"},
      {"", "C:\\WORK\\SUB"},
      {".", "C:\\WORK\\SUB"},
      {"..", "C:\\WORK"},
      {"\\", "C:\\"},
      {"C:\\DOC\\\\X", "C:\\DOC\\X"},
      {"E:X", "E:\\X"},  // a drive that is not mapped has its root current
      {"1:X", ""},
      {":X", ""},
      {"C:\\A:B", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::ExpandPath(disk, c[0]), c[1]) << '"' << c[0] << '"';
  }
}

TEST_F(ExpandPathTest, FollowsAChangeOfTheCurrentDirectory) {
  // The new directory is a root, which already ends in a backslash; joining must not add a second
  // one.
  ASSERT_EQ(disk.ChangeDirectory("D:\\"), dos::kOk);
  EXPECT_EQ(dos::ExpandPath(disk, "D:X"), "D:\\X");
  EXPECT_EQ(dos::ExpandPath(disk, "X"),
            "C:\\WORK\\SUB\\X");  // C: stays current
}

class FileSearchTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    disk.MapDrive('D');
    disk.SetCurrentDirectory("C:\\WORK");
    disk.AddFile("C:\\WORK\\A.CFG");
    // D.CFG is a directory here and a file in C:\BIN, and B.CFG lies both in C:\BIN and in D:\, so
    // the rows can tell a skipped directory and the order of PATH.
    disk.AddDir("C:\\WORK\\D.CFG");
    disk.AddFile("C:\\BIN\\D.CFG");
    disk.AddFile("C:\\BIN\\B.CFG");
    disk.AddFile("D:\\B.CFG");
    disk.AddFile("D:\\TOOLS\\C.CFG");
  }
};

// A find in the current directory returns the bare name; one along PATH returns the element as
// written plus the name, with a backslash added after "C:\BIN" but not after "D:\" or "D:". Empty
// elements are passed over.
TEST_F(FileSearchTest, LooksInTheCurrentDirectoryThenAlongPath) {
  const char* cases[][3] = {
      {"A.CFG", "C:\\BIN", "A.CFG"},
      {"B.CFG", "C:\\NONE;C:\\BIN", "C:\\BIN\\B.CFG"},
      {"B.CFG", "D:\\;C:\\BIN", "D:\\B.CFG"},
      {"B.CFG", "D:", "D:B.CFG"},
      {"D.CFG", "C:\\BIN", "C:\\BIN\\D.CFG"},  // a directory is no find
      {"C.CFG", ";;D:\\TOOLS;", "D:\\TOOLS\\C.CFG"},
      {"X.CFG", "C:\\BIN;D:\\", ""},
      {"B.CFG", "", ""},
      {"TOOLS", "D:\\", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::FileSearch(disk, c[0], c[1]), c[2])
        << c[0] << " along " << c[1];
  }
}

}  // namespace
