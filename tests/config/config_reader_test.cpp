// The reader of VELMOR.CFG: where the file is found, the parms line and the
// first-line question, the kinds of lines of the list pass, and the ends of
// the run that a faulty file causes.
#include "config/config_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_test_support.h"
#include "support/fault_dos.h"

namespace {

using configtest::Elements;
using configtest::Lines;
using Strings = std::vector<std::string>;

// In these tests Read gives -1 when the run goes on and the exit code when the reader ended it: 0
// after a reported error, 255 after a question that got no key. Tests that look at the lists or
// settings therefore assert -1 first.
class ConfigReaderTest : public configtest::ConfigTest {};

// Elements shows each list entry as path=mark/number. The mark is 16 for a line that starts with
// "*" and 1 otherwise. The number is 1 in the file list unless the word after the path is 0; in
// the two other lists it is 0 in all the cases here.
TEST_F(ConfigReaderTest, TheExampleFileGivesItsParmsAndItsLists) {
  disk.AddFile("C:\\VELMOR.CFG", Lines(configtest::ExampleFile()));
  ASSERT_EQ(Read(), -1);

  EXPECT_EQ(run().config.configFile, "C:\\VELMOR.CFG");
  EXPECT_TRUE(run().config.configRead);
  EXPECT_EQ(run().config.parmsLine, "Parms: /Q+ BAK TMP");
  EXPECT_FALSE(run().config.firstLineIsParms);
  EXPECT_FALSE(run().config.offerSettingsSave);
  // /Q+ in the parms line sets this, which shows that the line was parsed and not just stored.
  EXPECT_EQ(run().settings.confirmAny, 1);
  EXPECT_EQ(Elements(run().lists.DontScan), Strings{"C:\\DOS\\=1/0"});
  EXPECT_EQ(Elements(run().lists.DontRemoveFiles),
            (Strings{"C:\\WORK\\KEEP.BAK=16/1", "C:\\WORK\\EMPTY.TMP=1/0"}));
  EXPECT_EQ(Elements(run().lists.DontRemoveDirs), Strings{"C:\\TEMP\\=1/0"});
  EXPECT_TRUE(run().lists.DontScan.fromFile &&
              run().lists.DontRemoveFiles.fromFile &&
              run().lists.DontRemoveDirs.fromFile);
  // The progress text is left for the next output to cover.
  EXPECT_EQ(console.CurrentLine(), "Read configuration...");
}

// One file mixes headers, near-headers, comments, marks and blank lines, so a line wrongly taken
// for a header would move the elements after it into another list. The working directory is
// C:\WORK because elements without a full path are completed from it.
TEST_F(ConfigReaderTest, EachKindOfLineIsTreatedByItsFirstWords) {
  disk.AddDir("C:\\WORK");
  disk.SetCurrentDirectory("C:\\WORK");
  disk.AddFile("C:\\WORK\\VELMOR.CFG",
               Lines({
                   "   ; a comment after blanks",
                   "C:\\ABOVE\\",  // above the first header: ignored
                   "Don't scan:",
                   "   C:\\DOS\\",
                   "don't scan:",  // no header: the element DON'T
                   "   ;C:\\NOT\\",
                   " * ",  // a mark without a path adds nothing
                   "Don't keep files:",  // first and third words count
                   " * C:\\WORK\\KEEP.BAK 0",
                   " * C:\\WORK\\FULL.BAK",
                   "   C:\\WORK\\ZERO.TMP 0",
                   "   C:\\WORK\\MARK.TMP X",
                   "Don't know dirs:",
                   "   OLD\\",  // relative to the current directory
                   "Don't scan:",  // a section again: added to the list
                   " * C:\\UTIL\\ 0",
                   "Parms: /Z-",
                   "Don't care",
                   "      ",
               }));
  ASSERT_EQ(Read(), -1);

  // DON'T comes twice: from the lower-case "don't scan:" and from "Don't care" near the end. The
  // latter lands here because the Parms line before it neither ends the section nor adds an
  // element.
  EXPECT_EQ(Elements(run().lists.DontScan),
            (Strings{"C:\\DOS\\=1/0", "C:\\WORK\\DON'T=1/0", "C:\\UTIL\\=16/0",
                     "C:\\WORK\\DON'T=1/0"}));
  // Only the word 0 clears the second number; the X after MARK.TMP leaves it at 1, as if nothing
  // followed the path.
  EXPECT_EQ(Elements(run().lists.DontRemoveFiles),
            (Strings{"C:\\WORK\\KEEP.BAK=16/0", "C:\\WORK\\FULL.BAK=16/1",
                     "C:\\WORK\\ZERO.TMP=1/0", "C:\\WORK\\MARK.TMP=1/1"}));
  EXPECT_EQ(Elements(run().lists.DontRemoveDirs),
            Strings{"C:\\WORK\\OLD\\=1/0"});
  // The parms line counts although it stands below several sections.
  EXPECT_EQ(run().config.parmsLine, "Parms: /Z-");
  EXPECT_EQ(run().settings.showSize, 0);
}

// In the LONG.TMP line the 0 is character 265 (14 + 250 + 1), past the limit, so the element keeps
// its 1. The dropped rest must not be read as a line of its own, or it would add an element before
// NEXT.TMP.
TEST_F(ConfigReaderTest, LongLinesAreReadTo255CharactersAndCtrlZEndsTheFile) {
  disk.AddFile("C:\\VELMOR.CFG",
               "; " + std::string(400, 'x') + "\r\n" +
                   Lines({"Don't remove files:",
                          "   C:\\LONG.TMP" + std::string(250, ' ') + "0",
                          "   C:\\NEXT.TMP 0"}) +
                   "\x1a" + Lines({"   C:\\AFTER.TMP 0"}));
  ASSERT_EQ(Read(), -1);
  EXPECT_EQ(Elements(run().lists.DontRemoveFiles),
            (Strings{"C:\\LONG.TMP=1/1", "C:\\NEXT.TMP=1/0"}));
}

// /J governs the don't-scan list and /B both don't-remove lists. The switches come from the
// command line here, so the sections can be loaded only after the command tail has been parsed
// too.
TEST_F(ConfigReaderTest, ASectionWhoseSwitchIsOffIsNotLoaded) {
  struct Case {
    const char* tail;
    bool dontScan;
    bool dontRemove;
  } cases[] = {
      {"", true, true},
      {"/J-", false, true},
      {"/B-", true, false},
      {"/J- /B-", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    Restart();
    disk.AddFile("C:\\VELMOR.CFG", Lines(configtest::ExampleFile()));
    ASSERT_EQ(Read(c.tail), -1);
    // A section that is switched off must leave its list empty and also not marked as coming from
    // the file.
    EXPECT_EQ(run().lists.DontScan.first != nullptr, c.dontScan);
    EXPECT_EQ(run().lists.DontScan.fromFile, c.dontScan);
    EXPECT_EQ(run().lists.DontRemoveFiles.first != nullptr, c.dontRemove);
    // The files list is checked by its first element and the dirs list by its flag, so one value
    // of /B covers both.
    EXPECT_EQ(run().lists.DontRemoveDirs.fromFile, c.dontRemove);
  }
}

// A blank line, a comment and a line whose first word is "Don't" raise no question, even when that
// line is no valid header. Anything else does, including a plain path such as C:\DOS\.
TEST_F(ConfigReaderTest, OnlyAFirstLineThatMayHoldParmsIsAskedAbout) {
  struct Case {
    const char* firstLine;
    bool asked;
  } cases[] = {
      {"/S BAK", true},     {"C:\\DOS\\", true}, {"; note", false},
      {"   ;note", false},  {"", false},         {"    ", false},
      {"Don't scan:", false}, {"Don't care", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    Restart();
    disk.AddFile("C:\\VELMOR.CFG", Lines({c.firstLine, "Don't scan:",
                                          "   C:\\DOS\\"}));
    // Without keys a question ends the run as a break would.
    EXPECT_EQ(Read(), c.asked ? 255 : -1);
    // The question ended the run in these cases, so there is no result left to check.
    if (c.asked) continue;
    // Without parms the line is the bare key, which the parser skips as a word.
    EXPECT_EQ(run().config.parmsLine, "Parms:");
    EXPECT_EQ(Elements(run().lists.DontScan), Strings{"C:\\DOS\\=1/0"});
  }
}

// With "y" the first line is stored behind the "Parms:" key and parsed, so /Z- turns showSize off.
// With "n" it is ignored and showSize keeps its default of 1.
TEST_F(ConfigReaderTest, TheAnswerDecidesWhetherTheFirstLineHoldsTheParms) {
  for (const bool yes : {true, false}) {
    Restart();
    disk.AddFile("C:\\VELMOR.CFG",
                 Lines({"/Z- BAK", "Don't scan:", "   C:\\DOS\\"}));
    ASSERT_EQ(Read("", yes ? "y" : "n"), -1);
    EXPECT_TRUE(Shown("WARNING: Find file \"VELMOR.CFG\". Is first string "
                      "contain parms? " +
                      std::string(yes ? "Yes" : "No")));
    EXPECT_EQ(run().config.firstLineIsParms, yes);
    EXPECT_EQ(run().config.offerSettingsSave, yes);
    EXPECT_EQ(run().config.parmsLine, yes ? "Parms: /Z- BAK" : "Parms:");
    EXPECT_EQ(run().settings.showSize, yes ? 0 : 1);
    // The first line stands above any header, so it adds no element.
    EXPECT_EQ(Elements(run().lists.DontScan), Strings{"C:\\DOS\\=1/0"});
  }
}

// Had the second line counted, its /S would have set scanOnly. The comment on the first line keeps
// the question about parms away.
TEST_F(ConfigReaderTest, OnlyTheFirstParmsLineCounts) {
  disk.AddFile("C:\\VELMOR.CFG",
               Lines({"; settings", "Parms: /Z-", "Parms: /S /Q"}));
  ASSERT_EQ(Read(), -1);
  EXPECT_EQ(run().config.parmsLine, "Parms: /Z-");
  EXPECT_EQ(run().settings.scanOnly, 0);
  EXPECT_EQ(run().settings.showSize, 0);
}

// The files hold different switches, /S on the PATH and /Z- in the current directory, so the
// settings tell which one was read. C:\BIN has no file, which makes the search go on to the second
// PATH entry.
TEST_F(ConfigReaderTest, TheFileIsLookedForInTheCurrentDirectoryThenAlongPath) {
  disk.MapDrive('D');
  disk.AddDir("C:\\BIN");
  disk.AddFile("D:\\CFG\\VELMOR.CFG", Lines({"Parms: /S"}));
  disk.SetEnv("PATH", "C:\\BIN;D:\\CFG");
  ASSERT_EQ(Read(), -1);
  EXPECT_EQ(run().config.configFile, "D:\\CFG\\VELMOR.CFG");
  EXPECT_EQ(run().settings.scanOnly, 1);

  // The one in the current directory comes first, named by its full path
  // so that the rewrite still reaches it once the directory has changed.
  Restart();
  disk.AddFile("C:\\VELMOR.CFG", Lines({"Parms: /Z-"}));
  ASSERT_EQ(Read(), -1);
  EXPECT_EQ(run().config.configFile, "C:\\VELMOR.CFG");
  EXPECT_EQ(run().settings.scanOnly, 0);
  EXPECT_EQ(run().settings.showSize, 0);

  Restart();
  disk.AddFile("D:\\WORK\\SUB\\VELMOR.CFG", Lines({"Parms: /Z-"}));
  disk.SetCurrentDirectory("D:\\WORK\\SUB");
  ASSERT_EQ(Read(), -1);
  EXPECT_EQ(run().config.configFile, "D:\\WORK\\SUB\\VELMOR.CFG");
}

// The parms line is built from the joined command line, where one blank follows each argument;
// hence the blank at the end, and "Parms: " for an empty tail. A target alone, such as BAK, gives
// nothing to offer.
TEST_F(ConfigReaderTest, WithoutAFileASwitchOnTheCommandLineIsOfferedForSaving) {
  struct Case {
    const char* tail;
    bool offered;
    const char* parmsLine;
  } cases[] = {
      {"/S BAK", true, "Parms: /S BAK "},
      {"BAK", false, "Parms: BAK "},
      {"", false, "Parms: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    Restart();
    ASSERT_EQ(Read(c.tail), -1);
    EXPECT_EQ(run().config.configFile, "");
    EXPECT_FALSE(run().config.configRead);
    EXPECT_EQ(run().config.offerSettingsSave, c.offered);
    EXPECT_EQ(run().config.parmsLine, c.parmsLine);
  }
}

// "/QQ" has the length of a switch with a suffix, but its third character is neither "+" nor "-".
// The parser shows the error above the usage screen and ends the program with code 0.
TEST_F(ConfigReaderTest, AFaultyParmsLineEndsTheRunBeforeAnyListIsLoaded) {
  disk.AddFile("C:\\VELMOR.CFG",
               Lines({"Don't scan:", "   C:\\DOS\\", "Parms: /QQ"}));
  dos::FaultDos faults(disk);  // only to count the opens
  // The counting wrapper has to be in place before Read, or the opens would go to the disk
  // uncounted.
  UsePlatform(faults, console);
  EXPECT_EQ(Read(), 0);
  EXPECT_TRUE(Shown("ERROR: Illegal parameter \"/QQ\"."));
  // The list pass would have opened the file a second time.
  EXPECT_EQ(faults.CountCalls(dos::FaultOp::OpenRead, "VELMOR.CFG"), 1);
}

// The valid element before the faulty one does not save the run. Code 0 is also what a parameter
// error gives, so the message is what tells the two apart.
TEST_F(ConfigReaderTest, AnElementWithoutDirectoryEndsTheRun) {
  disk.AddFile("C:\\VELMOR.CFG",
               Lines({"Don't scan:", "   C:\\DOS\\", "   1:\\BAD\\",
                      "   C:\\LATER\\"}));
  EXPECT_EQ(Read(), 0);
  EXPECT_TRUE(Shown("ERROR: Invalid file or dir name in \"VELMOR.CFG\"."));
}

TEST_F(ConfigReaderTest, AFileThatCannotBeReadIsReportedAndTheRunGoesOn) {
  disk.AddFile("C:\\VELMOR.CFG", Lines(configtest::ExampleFile()));
  dos::FaultDos faults(disk);
  // The file stays on the disk, so the search still finds it; only opening it for reading fails,
  // and does so at each attempt.
  faults.FailAlways(dos::FaultOp::OpenRead, dos::kAccessDenied, "VELMOR.CFG");
  UsePlatform(faults, console);
  ASSERT_EQ(Read("/Z-"), -1);

  EXPECT_TRUE(Shown("ERROR: Can't read \"VELMOR.CFG\"."));
  // One bell means one report, although a successful read opens the file twice.
  EXPECT_EQ(console.BellCount(), 1);
  EXPECT_TRUE(run().runState.pendingWarning);
  EXPECT_EQ(run().config.configFile, "C:\\VELMOR.CFG");
  EXPECT_FALSE(run().config.configRead);
  // Here the line stays the bare key and does not take over the /Z- of the command line, unlike a
  // run that finds no file.
  EXPECT_EQ(run().config.parmsLine, "Parms:");
  EXPECT_EQ(run().settings.showSize, 0);  // the command line still counts
  EXPECT_EQ(run().lists.DontScan.first, nullptr);
  EXPECT_EQ(run().lists.DontRemoveFiles.first, nullptr);
}

}  // namespace
