// The end-of-run review and the rewrite of VELMOR.CFG: what is asked and
// when, the layout of the rewritten file, the old content that must survive
// (unloaded or declined lists, a first line of parms that was not saved, a
// file beside the executable that was not read), and the failures that
// must leave the old file as it was.
#include "config/config_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_test_support.h"
#include "config/list_review.h"
#include "output/line_list.h"
#include "support/fault_dos.h"

namespace {

using configtest::Elements;
using configtest::Lines;
using Strings = std::vector<std::string>;

constexpr char kCfg[] = "C:\\VELMOR.CFG";
// Where a new file is created. Reading does not look here by itself: a start in C:\WORK without a
// PATH misses a file in this place.
constexpr char kExeCfg[] = "C:\\VELMOR\\VELMOR.CFG";

class ConfigWriterTest : public configtest::ConfigTest {
 protected:
  // Queues the keys and runs the review as the end of a run would. A result of -1 means that it
  // returned normally; a question left without a key ends the run instead, so the keys given also
  // fix how many questions may be asked.
  int Review(const std::string& keys = "") {
    console.AddKeys(keys);
    return RunToEnd([this] {
      EndOfRunReview(run().dos, run().console, run().config, run().lists,
                     run().settings, run().runState.exePath, run().report);
    });
  }
  // Adds elements as the found-item handler does after a declined query.
  static void AddNew(ProtectedList& list, const std::string& path,
                     uint8_t nonEmpty = 0) {
    // nonEmpty shows in the rewritten file: 0 is written as a blank and "0" behind the path, 1
    // adds nothing. The state New is what makes the review ask about the element.
    AddEntry(list, path, ListState::New, nonEmpty);
  }
};

// Reading and rewriting must be inverse to each other, or a file would change a little with each
// run. RewriteConfig is called directly because the example holds nothing to decide, and the
// review would leave it alone.
TEST_F(ConfigWriterTest, TheExampleGainsAnEmptyLastLineOnceAndIsThenStable) {
  const std::string example = Lines(configtest::ExampleFile());
  disk.AddFile(kCfg, example);
  ASSERT_EQ(Read(), -1);
  // Copied as text before the rewrite, which empties the lists; the later rounds compare what they
  // load with these copies.
  const Strings lists[] = {Elements(run().lists.DontScan),
                           Elements(run().lists.DontRemoveFiles),
                           Elements(run().lists.DontRemoveDirs)};

  ASSERT_EQ(RunToEnd([this] {
              RewriteConfig(run().dos, run().console, run().config, run().lists,
                            run().runState.exePath, run().report);
            }),
            -1);
  // A section that was in the file is closed by an empty line, so the example, which ends right
  // after its last element, gains one. Sections the writer appends itself get no such line at the
  // end, as the other expected contents show.
  EXPECT_EQ(disk.Content(kCfg), example + "\r\n");
  EXPECT_EQ(run().lists.DontScan.first,
            nullptr);  // each list goes with its section
  EXPECT_EQ(run().config.newConfig.lines.first, nullptr);

  // Both rounds start from a file that already ends with the empty line, so a writer that added
  // one each time would fail here.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Restart();
    ASSERT_EQ(Read(), -1);
    EXPECT_EQ(Elements(run().lists.DontScan), lists[0]);
    EXPECT_EQ(Elements(run().lists.DontRemoveFiles), lists[1]);
    EXPECT_EQ(Elements(run().lists.DontRemoveDirs), lists[2]);
    ASSERT_EQ(RunToEnd([this] {
                RewriteConfig(run().dos, run().console, run().config,
                              run().lists, run().runState.exePath,
                              run().report);
              }),
              -1);
    EXPECT_EQ(disk.Content(kCfg), example + "\r\n");
  }
}

// The path has to be fixed when the file is read. With the current directory changed to C:\, a
// bare "VELMOR.CFG" would mean the root's file, and the rewrite would destroy its lists. /V in the
// file that was read lets the review save without keys.
TEST_F(ConfigWriterTest, TheRewriteGoesToTheFileThatWasReadWhereverTheRunIsNow) {
  // The user's file in the root, and the start directory's own.
  const std::string root =
      Lines({"Don't scan:", "   C:\\PRECIOUS\\ 0", "",
             "Don't remove files:", "   C:\\OTHER.BAK", ""});
  const std::string own = "C:\\WORK\\VELMOR.CFG";
  disk.AddFile(kCfg, root);
  disk.AddFile(own, Lines({"Parms: /V"}));
  disk.SetCurrentDirectory("C:\\WORK");
  ASSERT_EQ(Read(), -1);
  AddNew(run().lists.DontRemoveDirs, "C:\\OLD\\");
  // The run has left its start directory for the parent.
  disk.SetCurrentDirectory("C:\\");
  ASSERT_EQ(Review(), -1);
  EXPECT_EQ(disk.Content(kCfg), root);
  // The file that was read had only its Parms line, so the three headings are appended in their
  // fixed order, with the new element under the last one.
  EXPECT_EQ(disk.Content(own),
            Lines({"Parms: /V", "", "Don't scan:", "", "Don't remove files:",
                   "", "Don't remove dirs:", "   C:\\OLD\\ 0"}));

  // The start directory emptied and removed during the run: its file is
  // gone with it, the save fails, and the root's file is not touched.
  Restart();
  disk.SetCurrentDirectory("C:\\WORK");
  ASSERT_EQ(Read(), -1);
  AddNew(run().lists.DontRemoveDirs, "C:\\NEW\\");
  ASSERT_EQ(disk.DeleteFileWiped(own), dos::kOk);
  disk.SetCurrentDirectory("C:\\");
  ASSERT_EQ(disk.RemoveDirectory("C:\\WORK"), dos::kOk);
  ASSERT_EQ(Review(), -1);
  EXPECT_TRUE(Shown("ERROR: Can't write \"VELMOR.CFG\".\n"));
  EXPECT_EQ(disk.Content(kCfg), root);
  EXPECT_FALSE(disk.Exists(own));
}

TEST_F(ConfigWriterTest, TheRewriteKeepsCommentsAndTurnsUnknownLinesIntoThem) {
  disk.AddFile(kCfg, Lines({
                         "; my settings",
                         "Parms: /V+",
                         "junk line",
                         "Don't scan:",
                         "   C:\\DOS\\ 0",
                         "   TEMP\\ 0",
                         "Don't care",
                         "",
                         "Don't remove files:",
                         "   C:\\WORK\\GONE.BAK",
                         " * C:\\WORK\\KEEP.BAK",
                         "Don't scan:",
                         "   C:\\UTIL\\ 0",
                     }));
  ASSERT_EQ(Read(), -1);
  // No scan runs in these tests, so the state is set by hand. The list keeps the order of the
  // file, which makes its first element GONE.BAK; saving the list then drops it.
  run().lists.DontRemoveFiles.first->state =
      ListState::NotFound;  // C:\WORK\GONE.BAK
  AddNew(run().lists.DontRemoveFiles, "C:\\WORK\\EMPTY.TMP", 0);
  AddNew(run().lists.DontRemoveDirs, "C:\\OLD\\");

  ASSERT_EQ(Review(), -1);  // /V: saved without a question
  EXPECT_EQ(disk.Content(kCfg), Lines({
                                    "; my settings",
                                    "",
                                    "Parms: /V+",
                                    ";junk line",
                                    "",
                                    "Don't scan:",
                                    "   C:\\DOS\\ 0",
                                    "   C:\\TEMP\\ 0",
                                    "   C:\\DON'T 0",
                                    "   C:\\UTIL\\ 0",
                                    ";   TEMP\\ 0",
                                    ";Don't care",
                                    "",
                                    "Don't remove files:",
                                    " * C:\\WORK\\KEEP.BAK",
                                    "   C:\\WORK\\EMPTY.TMP 0",
                                    "",
                                    "Don't scan:",
                                    "",
                                    "Don't remove dirs:",
                                    "   C:\\OLD\\ 0",
                                }));
}

// /V and /N both save without asking, and /S wins over them. NormaliseSettings turns noConfirm on
// under /S, so the review cannot go by noConfirm alone: scanOnly has to rule the saving out first.
TEST_F(ConfigWriterTest, SwitchesDecideWhetherListsAreAskedAboutOrSaved) {
  struct Case {
    const char* tail;
    bool saved;
  } cases[] = {{"/V", true}, {"/N", true}, {"/S", false}, {"/S /V", false}};
  const std::string old = Lines(configtest::ExampleFile());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    Restart();
    // Put back for each case, because a case that saves has rewritten the file.
    disk.AddFile(kCfg, old);
    ASSERT_EQ(Read(c.tail), -1);
    AddNew(run().lists.DontRemoveDirs, "C:\\NEW\\");
    AddEntry(run().lists.DontScan, "C:\\GONE\\", ListState::NotFound, 0);
    // No keys: any question would end the run.
    ASSERT_EQ(Review(), -1);
    EXPECT_FALSE(Shown("elements?"));
    const std::string content = disk.Content(kCfg);
    EXPECT_EQ(content != old, c.saved);
    EXPECT_EQ(content.find("   C:\\NEW\\ 0\r\n") != std::string::npos,
              c.saved);
    // Holds for every case: a save drops an element that was not found, and without a save the old
    // file, which has no such line, stays.
    EXPECT_EQ(content.find("GONE"), std::string::npos);
  }
}

// Once a key read has met the end of the input, its answers are nobody's
// decision: nothing is saved, not even what was answered Yes before it, nor
// what /N saves without a question.
TEST_F(ConfigWriterTest, AnInputThatHasEndedLeavesTheFileAsItWas) {
  // /N alone would save the new element, as the test of the switches shows, so an unchanged file
  // can only come from the ended input. The end is met before the review starts, which means the
  // console has to remember it.
  const std::string old = Lines(configtest::ExampleFile());
  disk.AddFile(kCfg, old);
  ASSERT_EQ(Read("/N"), -1);
  AddNew(run().lists.DontRemoveFiles, "C:\\WORK\\KEEP.BAK", 1);
  console.EndInput();
  (void)console.ReadKey();  // the scan's last question met the end
  ASSERT_EQ(Review(), -1);
  EXPECT_EQ(disk.Content(kCfg), old);
}

// The settings answered Yes, then a list's question meets the end.
TEST_F(ConfigWriterTest, AYesBeforeTheEndOfTheInputSavesNothing) {
  // With no file read and a switch on the command tail, the review first asks about the settings,
  // which takes the "y". The list's question then finds no key and counts as No, and the earlier
  // Yes must not create a file in either place.
  ASSERT_EQ(Read("/Q BAK"), -1);
  AddNew(run().lists.DontRemoveFiles, "C:\\WORK\\KEEP.BAK", 1);
  console.EndInput();
  ASSERT_EQ(Review("y"), -1);
  EXPECT_TRUE(Shown("\"Don't remove files\" -> save new elements? No"));
  EXPECT_FALSE(disk.Exists(kExeCfg));
  EXPECT_FALSE(disk.Exists(kCfg));
}

TEST_F(ConfigWriterTest, AListWithNothingToDecideIsNotMentioned) {
  disk.AddFile(kCfg, Lines(configtest::ExampleFile()));
  ASSERT_EQ(Read(), -1);
  ASSERT_EQ(Review(), -1);
  EXPECT_FALSE(Shown("elements"));
  // Equal content also proves that no rewrite took place, since a rewrite would have added the
  // empty last line.
  EXPECT_EQ(disk.Content(kCfg), Lines(configtest::ExampleFile()));
}

TEST_F(ConfigWriterTest, TheQuestionNamesWhatIsToBeDecided) {
  struct Case {
    bool withNew;
    bool withNotFound;
    const char* question;
  } cases[] = {
      {true, false, "\"Don't scan\" -> save new elements? No"},
      {false, true, "\"Don't scan\" -> remove not founded elements? No"},
      {true, true,
       "\"Don't scan\" -> save new and remove not founded elements? No"},
  };
  for (const Case& c : cases) {
    Restart();
    disk.AddFile(kCfg, Lines(configtest::ExampleFile()));
    // With /X off the question comes without the listing of the elements, so the question is the
    // last line on the screen.
    ASSERT_EQ(Read("/X-"), -1);
    if (c.withNew) AddNew(run().lists.DontScan, "C:\\NEW\\");
    if (c.withNotFound) run().lists.DontScan.first->state = ListState::NotFound;
    ASSERT_EQ(Review("n"), -1);
    EXPECT_EQ(console.CurrentLine(), c.question);
    EXPECT_FALSE(Shown("New and not founded elements of list"));
    // A No to the only question means that the file is not written at all, not even with the same
    // content.
    EXPECT_EQ(disk.Content(kCfg), Lines(configtest::ExampleFile()));
  }
}

// The key "x" tells the two cases apart. With 22 elements the pause takes it and "n" answers the
// question; with 21 there is no pause, so "x" is a wrong answer and brings up "Please type" before
// "n" is read.
TEST_F(ConfigWriterTest, TheListingShowsTheNewestFirstAndPausesEvery22Lines) {
  struct Case {
    int elements;
    bool pause;
  } cases[] = {{21, false}, {22, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elements);
    Restart();
    disk.AddFile(kCfg, Lines(configtest::ExampleFile()));
    ASSERT_EQ(Read(), -1);
    for (int i = 1; i <= c.elements; ++i)
      AddNew(run().lists.DontRemoveFiles,
             "C:\\F" + std::to_string(100 + i) + ".BAK", 1);
    // The first key goes to the pause when there is one; otherwise it is a
    // wrong answer to the question.
    ASSERT_EQ(Review("xn"), -1);
    EXPECT_EQ(Shown("Please type"), !c.pause);
    const std::string transcript = console.Transcript();
    const std::string newest =
        "  C:\\F" + std::to_string(100 + c.elements) + ".BAK  (New)";
    const size_t header = transcript.find(
        "New and not founded elements of list \"Don't remove files\":\n");
    ASSERT_NE(header, std::string::npos);
    // The element added last must stand on the line right after the header. The numbers start at
    // 101 so that all names have the same length and none is the beginning of another.
    EXPECT_EQ(transcript.find(newest), transcript.find('\n', header) + 1);
    EXPECT_TRUE(Shown("  C:\\F101.BAK  (New)\n"));
    EXPECT_FALSE(Shown("KEEP.BAK  ("));  // Permanent and Found: no decision
    EXPECT_FALSE(Shown("EMPTY.TMP  ("));
  }
}

TEST_F(ConfigWriterTest, TheListingShortensLongPathsTo60Characters) {
  disk.AddFile(kCfg, Lines(configtest::ExampleFile()));
  ASSERT_EQ(Read(), -1);
  // The path has 65 characters: 3 for the root and 31 for each of the two directories. Shortened
  // to 60 it is "C:\..." with 6 characters and the last 54 of the path.
  const std::string dir = "C:\\" + std::string(30, 'A') + "\\" +
                          std::string(30, 'B') + "\\";
  AddNew(run().lists.DontRemoveDirs, dir);
  run().lists.DontRemoveDirs.first->state = ListState::NotFound;
  ASSERT_EQ(Review("y"), -1);
  EXPECT_TRUE(Shown("  C:\\..." + dir.substr(dir.size() - 54) + "  (New)\n"));
  EXPECT_TRUE(Shown("  C:\\TEMP\\  (Not found)\n"));
}

TEST_F(ConfigWriterTest, ADeclinedReviewLeavesItsSectionAsItWas) {
  disk.AddFile(kCfg, Lines({
                         "Parms: /Z-",
                         "Don't scan:",
                         "   C:\\DOS\\ 0",
                         "   TEMP\\ 0",
                         "Don't remove files:",
                         "   C:\\WORK\\A.BAK",
                     }));
  ASSERT_EQ(Read(), -1);
  run().lists.DontScan.first->state = ListState::NotFound;
  AddNew(run().lists.DontScan, "C:\\NEW\\");
  AddNew(run().lists.DontRemoveFiles, "C:\\WORK\\B.BAK", 1);

  ASSERT_EQ(Review("ny"), -1);
  EXPECT_EQ(disk.Content(kCfg), Lines({
                                    "Parms: /Z-",
                                    "",
                                    "Don't scan:",
                                    "   C:\\DOS\\ 0",
                                    "   TEMP\\ 0",
                                    "",
                                    "Don't remove files:",
                                    "   C:\\WORK\\A.BAK",
                                    "   C:\\WORK\\B.BAK",
                                    "",
                                    "Don't remove dirs:",
                                }));
}

TEST_F(ConfigWriterTest, AListWhoseSwitchWasOffKeepsItsOldElements) {
  disk.AddFile(kCfg, Lines({
                         "Don't scan:",
                         "   C:\\DOS\\ 0",
                         " * SUB\\ 0",
                         "Don't remove files:",
                         "   C:\\WORK\\A.BAK",
                         "Parms: /J-",
                         "Don't scan:",
                         "   C:\\UTIL\\ 0",
                     }));
  ASSERT_EQ(Read(), -1);
  ASSERT_EQ(run().lists.DontScan.first, nullptr);
  AddNew(run().lists.DontRemoveFiles, "C:\\WORK\\B.BAK", 1);
  ASSERT_EQ(Review("y"), -1);
  // A heading on the first line gets no empty line in front of it; the later headings do.
  EXPECT_EQ(disk.Content(kCfg), Lines({
                                    "Don't scan:",
                                    "   C:\\DOS\\ 0",
                                    " * SUB\\ 0",
                                    "",
                                    "Don't remove files:",
                                    "   C:\\WORK\\A.BAK",
                                    "   C:\\WORK\\B.BAK",
                                    "",
                                    "Parms: /J-",
                                    "",
                                    "Don't scan:",
                                    "   C:\\UTIL\\ 0",
                                    "",
                                    "Don't remove dirs:",
                                }));
}

// The current directory is C:\, yet the new file goes to the directory of the executable. The
// first "y" saves the settings, the second the list.
TEST_F(ConfigWriterTest, TheFirstWriteOfANewFileGoesBesideTheExecutable) {
  ASSERT_EQ(Read("/Q BAK"), -1);
  AddNew(run().lists.DontRemoveFiles, "C:\\WORK\\EMPTY.TMP", 0);
  AddNew(run().lists.DontRemoveFiles, "C:\\WORK\\KEEP.BAK", 1);
  ASSERT_EQ(Review("yy"), -1);
  EXPECT_EQ(run().config.configFile, kExeCfg);
  // The blank at the end of the Parms line comes from the joined command line, in which each
  // argument is followed by one blank.
  EXPECT_EQ(disk.Content(kExeCfg), Lines({
                                       "Parms: /Q BAK ",
                                       "",
                                       "Don't scan:",
                                       "",
                                       "Don't remove files:",
                                       "   C:\\WORK\\EMPTY.TMP 0",
                                       "   C:\\WORK\\KEEP.BAK",
                                       "",
                                       "Don't remove dirs:",
                                   }));
  EXPECT_FALSE(disk.Exists(kCfg));
}

// Declined settings alone give no reason to create a file. When a list is saved as well, the file
// needs its Parms line, which is then written without any parms, so that /Q and BAK do not become
// permanent against the user's answer.
TEST_F(ConfigWriterTest, DecliningTheSettingsOfANewFileWritesTheBareKey) {
  ASSERT_EQ(Read("/Q BAK"), -1);
  ASSERT_EQ(Review("n"), -1);
  EXPECT_FALSE(disk.Exists(kExeCfg));  // nothing else to save

  Restart();
  ASSERT_EQ(Read("/Q BAK"), -1);
  AddNew(run().lists.DontRemoveDirs, "C:\\OLD\\");
  ASSERT_EQ(Review("ny"), -1);
  EXPECT_EQ(disk.Content(kExeCfg),
            Lines({"Parms:", "", "Don't scan:", "", "Don't remove files:", "",
                   "Don't remove dirs:", "   C:\\OLD\\ 0"}));
}

// The place for a new file is already taken by one this run knows nothing about. Its content has
// to be merged, not overwritten: the Parms line stays, the unloaded elements are copied as they
// are, and the new element goes in ahead of KEEP.BAK.
TEST_F(ConfigWriterTest, AFileBesideTheExecutableThatWasNotReadKeepsItsContent) {
  disk.AddDir("C:\\WORK");
  disk.SetCurrentDirectory("C:\\WORK");
  disk.AddFile(kExeCfg, Lines({
                            "Parms: /Z-",
                            "Don't scan:",
                            "   C:\\DOS\\ 0",
                            "Don't remove files:",
                            "   KEEP.BAK",
                        }));
  ASSERT_EQ(Read("BAK"), -1);  // not found: not in C:\WORK, no PATH
  ASSERT_EQ(run().config.configFile, "");
  AddNew(run().lists.DontRemoveFiles, "C:\\WORK\\B.BAK", 1);
  // The single key belongs to the list's question, so the settings are not asked about here.
  ASSERT_EQ(Review("y"), -1);
  EXPECT_EQ(disk.Content(kExeCfg), Lines({
                                       "Parms: /Z-",
                                       "",
                                       "Don't scan:",
                                       "   C:\\DOS\\ 0",
                                       "",
                                       "Don't remove files:",
                                       "   C:\\WORK\\B.BAK",
                                       "   KEEP.BAK",
                                       "",
                                       "Don't remove dirs:",
                                   }));
}

// A first line of bare parms is used only after a question at the start, which the "y" given to
// Read answers. Once saved, it leaves the first line and becomes a Parms line behind the old
// sections but ahead of the headings that are added. The question about the settings comes even
// under /S.
TEST_F(ConfigWriterTest, SavedParmsOfTheFirstLineGoBehindTheOldContent) {
  disk.AddFile(kCfg, Lines({"/S BAK", "; note", "Don't scan:",
                            "   C:\\DOS\\ 0"}));
  ASSERT_EQ(Read("", "y"), -1);
  ASSERT_EQ(Review("y"), -1);
  EXPECT_TRUE(Shown("WARNING: \"VELMOR.CFG\" need modification.\n"
                    "\n"));
  EXPECT_EQ(disk.Content(kCfg),
            Lines({"; note", "", "Don't scan:", "   C:\\DOS\\ 0", "",
                   "Parms: /S BAK", "", "Don't remove files:", "",
                   "Don't remove dirs:"}));
}

// Here "n" declines the settings and "y" saves the list. The rewrite must put the first line back
// in its old form, without the Parms key, or declined parms would count as accepted at the next
// start.
TEST_F(ConfigWriterTest, UnsavedParmsOfTheFirstLineStayWhereTheyWere) {
  const std::string old =
      Lines({"/Z- BAK", "; note", "Don't scan:", "   C:\\DOS\\ 0"});
  disk.AddFile(kCfg, old);
  ASSERT_EQ(Read("", "y"), -1);
  AddNew(run().lists.DontScan, "C:\\NEW\\");
  ASSERT_EQ(Review("ny"), -1);
  EXPECT_EQ(disk.Content(kCfg),
            Lines({"/Z- BAK", "; note", "", "Don't scan:", "   C:\\DOS\\ 0",
                   "   C:\\NEW\\ 0", "", "Don't remove files:", "",
                   "Don't remove dirs:"}));
  // The next start asks about the first line again.
  Restart();
  EXPECT_EQ(Read("", "y"), -1);
  // In memory the accepted line carries the key, although the file still holds it without one.
  EXPECT_EQ(run().config.parmsLine, "Parms: /Z- BAK");
}

// The file is found through PATH on a drive that can be read but not written. The failure is
// reported and the review still returns, with the pending lines released.
TEST_F(ConfigWriterTest, AFileThatCannotBeReplacedStaysAsItWas) {
  disk.MapDrive('D', /*readOnly=*/true);
  const std::string old = Lines(configtest::ExampleFile());
  disk.AddFile("D:\\CFG\\VELMOR.CFG", old);
  disk.SetEnv("PATH", "D:\\CFG");
  ASSERT_EQ(Read("/V"), -1);
  ASSERT_EQ(disk.Content("D:\\CFG\\VELMOR.CFG"), old);
  AddNew(run().lists.DontRemoveDirs, "C:\\NEW\\");

  ASSERT_EQ(Review(), -1);  // the run goes on to its end
  EXPECT_EQ(disk.Content("D:\\CFG\\VELMOR.CFG"), old);
  EXPECT_TRUE(Shown("ERROR: Can't write \"VELMOR.CFG\".\n"));
  EXPECT_EQ(run().config.newConfig.lines.first, nullptr);
}

TEST_F(ConfigWriterTest, AFailedWriteOrCloseLeavesTheOldFile) {
  const std::string old = Lines(configtest::ExampleFile());
  // Each case breaks the rewrite at a different step: the third line written, the first close, and
  // the third line read back from the old file.
  const struct {
    dos::FaultOp op;
    int after;  // calls that succeed first
  } cases[] = {{dos::FaultOp::WriteLine, 2},
               {dos::FaultOp::Close, 0},
               {dos::FaultOp::ReadLine, 2}};
  for (const auto& c : cases) {
    Restart();
    disk.AddFile(kCfg, old);
    ASSERT_EQ(Read("/V"), -1);
    AddNew(run().lists.DontRemoveDirs, "C:\\NEW\\");
    // Put in place only after Read, so that the calls made while loading neither fail nor use up
    // the count of calls that succeed.
    dos::FaultDos faults(disk);
    faults.AddRule({.op = c.op, .code = dos::kAccessDenied,
                    .path = "VELMOR.CFG", .after = c.after});
    UsePlatform(faults, console);
    ASSERT_EQ(Review(), -1);
    // The fault layer lives for one round only, so the disk has to be the platform again before it
    // is destroyed and the next Restart begins.
    UsePlatform(disk, console);
    EXPECT_EQ(disk.Content(kCfg), old);
    EXPECT_TRUE(Shown("ERROR: Can't write \"VELMOR.CFG\".\n"));
    EXPECT_EQ(run().config.newConfig.lines.first, nullptr);
  }
}

// Pending lines that no longer fit in the heap must be written out early. The first half makes the
// close fail, to show that these early lines did not reach the old file; the second half repeats
// the run without faults, to show that flushing in pieces loses or reorders nothing.
TEST_F(ConfigWriterTest, AShortHeapFlushesIntoTheNewFileOnly) {
  const std::string old = Lines(configtest::ExampleFile());
  disk.AddFile(kCfg, old);
  ASSERT_EQ(Read("/V"), -1);
  AddNew(run().lists.DontRemoveDirs, "C:\\NEW\\");
  // Room for two pending lines beside the elements already held.
  dos::HeapBudget& heap = run().heap;
  const size_t held = heap.Used();
  // Reset starts the count anew with a new limit, so the bytes already held are taken again right
  // after it. That leaves room for exactly two line nodes.
  heap.Reset(held + 2 * sizeof(LineNode));
  heap.Take(held);

  dos::FaultDos faults(disk);
  faults.FailAlways(dos::FaultOp::Close, dos::kAccessDenied, "VELMOR.CFG");
  UsePlatform(faults, console);
  ASSERT_EQ(Review(), -1);
  EXPECT_EQ(disk.Content(kCfg), old);  // never flushed into the old file
  // The complete file has 13 lines, the 11 of the example, the new element and the closing empty
  // line, so more than 10 writes show that the lines really went out before the close failed.
  EXPECT_GT(faults.CountCalls(dos::FaultOp::WriteLine, "VELMOR.CFG"), 10);

  UsePlatform(disk, console);
  faults.ClearRules();
  Restart();
  heap.Reset(dos::HeapBudget::kDefault);
  ASSERT_EQ(Read("/V"), -1);
  AddNew(run().lists.DontRemoveDirs, "C:\\NEW\\");
  const size_t heldAgain = heap.Used();
  heap.Reset(heldAgain + 2 * sizeof(LineNode));
  heap.Take(heldAgain);
  ASSERT_EQ(Review(), -1);
  std::string expected = old;
  // The new element belongs to the last section of the example, so the expected file is the old
  // one with that line and the closing empty line behind it.
  expected += "   C:\\NEW\\ 0\r\n\r\n";
  EXPECT_EQ(disk.Content(kCfg), expected);
}

}  // namespace
