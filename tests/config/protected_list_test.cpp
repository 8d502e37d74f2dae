// The protected lists: how a path becomes an element, lookups from the most
// recent element back, the disk copy's scope, the merge of the found marks
// (with and without /T), the heap limits of AddEntry, and the hash tables
// that must answer exactly as the search through the whole list does.
#include "config/protected_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "output/line_list.h"
#include "settings/parser.h"
#include "settings/settings.h"
#include "support/test_platform.h"

namespace {

// "C:\WORK\KEEP.BAK=1/1": path, state and nonEmpty of each element, first
// to last; the backward links are checked on the way.
std::vector<std::string> Elements(const ProtectedList& list) {
  std::vector<std::string> out;
  for (const ListEntry* e = list.first; e; e = e->next)
    out.push_back(e->dir + e->name + e->ext + "=" + std::to_string(static_cast<int>(e->state)) +
                  "/" + std::to_string(e->nonEmpty));
  // The backward walk inserts each element at the front, so it gives the same order as the forward
  // walk only if every prev link matches its next link.
  std::vector<std::string> back;
  for (const ListEntry* e = list.last; e; e = e->prev)
    back.insert(back.begin(), e->dir + e->name + e->ext + "=" +
                                  std::to_string(static_cast<int>(e->state)) + "/" +
                                  std::to_string(e->nonEmpty));
  EXPECT_EQ(out, back);
  return out;
}

// Tests work on two lists of their own, outside the lists of the run. A typical test fills list,
// makes a disk copy of it, marks elements of the copy through IsListed as a scan would, and merges
// the copy back.
class ProtectedListTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // These lists are not set up by the run, so the budget and the disk must be attached before
    // the first AddEntry, which books each element and expands its path.
    list.heap = copy.heap = &heap;
    list.dos = copy.dos = &run().dos;
  }
  void TearDown() override {
    // Freed before the base class takes down the platform, since the elements are booked in its
    // heap budget. A test that has already freed or merged a list leaves it empty, and FreeList
    // accepts that.
    FreeList(list);
    FreeList(copy);
    PlatformTest::TearDown();
  }
  // The switches of the default parms with the targets of the parms line.
  void UseParms(const std::string& parms) {
    // The test's line follows the default parms, so switches that it does not name keep their
    // defaults.
    run().config.parmsText = std::string(DefaultParms) + "Parms: " + parms;
    ASSERT_EQ(RunToEnd([this] {
                ::Run& r = run();
                // Fills the settings and the target set that MergeDiskCopy later consults to
                // decide which elements a scan could have met.
                AdoptParms(ParseParms(r.dos, r.console, r.config.parmsText,
                                      r.dos.CommandTail()),
                           r.settings, r.targetSet, r.config.joinedCommandLine);
              }),
              -1);
  }

  ProtectedList list;
  ProtectedList copy;
};

TEST_F(ProtectedListTest, AddEntryExpandsAndSplitsThePath) {
  disk.AddDir("C:\\WORK\\SUB");
  disk.SetCurrentDirectory("C:\\WORK\\SUB");
  // Relative paths start from C:\WORK\SUB, so "..\OLD\" becomes C:\WORK\OLD\. "D:FOO" takes the
  // current directory of drive D, here its root. Names are cut to 8 characters and extensions to a
  // dot and 3, which turns VERYLONGNAME.TEXT into VERYLONG.TEX. A lone dot is kept as the
  // extension, so "X." and "X" are different elements.
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"C:\\TEMP\\", "C:\\TEMP\\", "", ""},
      {"C:\\TEMP", "C:\\", "TEMP", ""},  // no backslash: a file element
      {"c:\\work\\keep.bak", "C:\\WORK\\", "KEEP", ".BAK"},
      {"..\\OLD\\", "C:\\WORK\\OLD\\", "", ""},
      {"NOTES.TXT", "C:\\WORK\\SUB\\", "NOTES", ".TXT"},
      {"\\DOS\\.\\X.", "C:\\DOS\\", "X", "."},
      {"D:FOO", "D:\\", "FOO", ""},
      {"C:\\VERYLONGNAME.TEXT", "C:\\", "VERYLONG", ".TEX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    AddEntry(list, c.path, ListState::Found, 1);
    ASSERT_NE(list.last, nullptr);
    EXPECT_EQ(list.last->dir, c.dir);
    EXPECT_EQ(list.last->name, c.name);
    EXPECT_EQ(list.last->ext, c.ext);
  }
  // One element per case: AddEntry appends and does not replace earlier elements.
  EXPECT_EQ(Elements(list).size(), std::size(cases));
}

TEST_F(ProtectedListTest, AddEntryKeepsAtMost67CharactersOfTheDirectory) {
  // The directory has 3 + 70 + 1 = 74 characters. After the cut, "C:\" and 64 A's remain, without
  // a closing backslash, and the file name is still split off correctly.
  const std::string dir = "C:\\" + std::string(70, 'A') + "\\";
  AddEntry(list, dir + "F.TXT", ListState::Found, 1);
  EXPECT_EQ(list.last->dir, dir.substr(0, 67));
  EXPECT_EQ(list.last->name, "F");
}

TEST_F(ProtectedListTest, APathWithoutDirectoryIsAFatalError) {
  AddEntry(list, "C:\\KEEP\\", ListState::Found, 0);
  // "1:" is no drive letter, so the path cannot be expanded. The run ends with exit code 0, where
  // -1 would mean that AddEntry came back, and the list keeps only what it had before.
  EXPECT_EQ(RunToEnd([this] { AddEntry(list, "1:\\BAD", ListState::Found, 0); }), 0);
  EXPECT_NE(console.Transcript().find(
                "ERROR: Invalid file or dir name in \"VELMOR.CFG\"."),
            std::string::npos);
  EXPECT_EQ(Elements(list), std::vector<std::string>{"C:\\KEEP\\=1/0"});
}

TEST_F(ProtectedListTest, IsListedMarksOnlyTheLaterOfTwoEqualElements) {
  AddEntry(list, "C:\\WORK\\A.BAK", ListState::NotFound, 1);
  AddEntry(list, "C:\\WORK\\A.BAK", ListState::NotFound, 1);
  AddEntry(list, "C:\\DOS\\", ListState::Permanent, 0);
  bool noEntryInDir = false;
  // A lookup is not read-only: it sets the element it finds to Found. The search runs from the
  // last element back, so of the two equal ones the second goes from 0 to 1 and the first stays 0.
  EXPECT_TRUE(IsListed(list, "C:\\WORK\\", "A.BAK", noEntryInDir));
  EXPECT_FALSE(noEntryInDir);
  // An empty name looks for the directory itself. The element is found, but its Permanent state
  // (16) must not be lowered to Found.
  EXPECT_TRUE(IsListed(list, "C:\\DOS\\", "", noEntryInDir));
  EXPECT_EQ(Elements(list),
            (std::vector<std::string>{"C:\\WORK\\A.BAK=0/1",
                                      "C:\\WORK\\A.BAK=1/1",
                                      "C:\\DOS\\=16/0"}));
}

TEST_F(ProtectedListTest, IsListedTellsWhetherTheDirectoryHasAnyElement) {
  AddEntry(list, "C:\\WORK\\A.BAK", ListState::Found, 1);
  AddEntry(list, "C:\\TEMP", ListState::Found, 1);  // a file, never a directory
  AddEntry(list, "C:\\ABCDEFGH.IJK", ListState::Found, 1);
  // A false result has two forms: the directory has other elements, or it has none at all. C:\TEMP
  // is held as a file in C:\, so it says nothing about the directory C:\TEMP\. Only the first 12
  // characters of a name count: ABCDEFGH.IJKLMN is compared as ABCDEFGH.IJK and matches, while
  // TEMPXXXXXXXXX still differs after the cut.
  struct Case {
    const char* dir;
    const char* nameExt;
    bool listed;
    bool noEntryInDir;
  } cases[] = {
      {"C:\\WORK\\", "A.BAK", true, false},
      {"C:\\WORK\\", "B.BAK", false, false},
      {"C:\\WORK\\", "", false, false},
      {"C:\\work\\", "A.BAK", false, true},  // no folding in lookups
      {"C:\\TEMP\\", "", false, true},
      {"C:\\", "TEMP", true, false},
      {"C:\\WORK\\", "A.BAKXXXXXXXXXX", false, false},
      {"C:\\", "TEMPXXXXXXXXX", false, false},
      {"C:\\", "ABCDEFGH.IJKLMN", true, false},  // its first 12 count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    // Starts as the opposite of the expected value, so a lookup that forgets to set it fails the
    // case.
    bool noEntryInDir = !c.noEntryInDir;
    EXPECT_EQ(IsListed(list, c.dir, c.nameExt, noEntryInDir), c.listed)
        << c.nameExt;
    EXPECT_EQ(noEntryInDir, c.noEntryInDir) << c.nameExt;
  }
}

TEST_F(ProtectedListTest, TheDiskCopyHoldsTheElementsInScope) {
  AddEntry(list, "C:\\WORK\\", ListState::Found, 0);
  AddEntry(list, "C:\\WORK\\OLD\\", ListState::Permanent, 0);
  AddEntry(list, "C:\\WORK\\A.BAK", ListState::Found, 0);
  AddEntry(list, "C:\\WORKS\\", ListState::Found, 0);
  AddEntry(list, "C:\\", ListState::Found, 0);
  AddEntry(list, "D:\\WORK\\", ListState::Found, 0);

  copy = MakeDiskCopy(list, true, "C:\\WORK\\", true);
  // Each copied element starts as NotFound, the Permanent one too, so that a mark in the copy can
  // only come from a lookup made during the scan.
  EXPECT_EQ(Elements(copy),
            (std::vector<std::string>{"C:\\WORK\\=0/0", "C:\\WORK\\OLD\\=0/0",
                                      "C:\\WORK\\A.BAK=0/0"}));
  // The elements must be freed before the variable takes the next copy, since TearDown frees only
  // the ones it holds at the end.
  FreeList(copy);
  // With /U only the elements directly in the start directory.
  copy = MakeDiskCopy(list, true, "C:\\WORK\\", false);
  EXPECT_EQ(Elements(copy), (std::vector<std::string>{"C:\\WORK\\=0/0",
                                                      "C:\\WORK\\A.BAK=0/0"}));
  FreeList(copy);
  copy = MakeDiskCopy(list, false, "C:\\", true);
  EXPECT_EQ(copy.first, nullptr);
}

TEST_F(ProtectedListTest, TheMergeUpdatesOnlyTheEarlierOfTwoEqualElements) {
  AddEntry(list, "C:\\A\\", ListState::NotFound, 0);
  AddEntry(list, "C:\\A\\", ListState::NotFound, 0);
  AddEntry(list, "C:\\P\\", ListState::Permanent, 0);
  AddEntry(list, "D:\\B\\", ListState::NotFound, 0);  // another drive: untouched
  copy = MakeDiskCopy(list, true, "C:\\", true);
  EXPECT_TRUE(IsListed(copy, "C:\\A\\", ""));
  EXPECT_TRUE(IsListed(copy, "C:\\P\\", ""));
  MergeDiskCopy(list, copy, run().settings, run().targetSet);
  // The merge also frees the copy, so the caller must not use its elements afterwards.
  EXPECT_EQ(copy.first, nullptr);
  EXPECT_EQ(Elements(list),
            (std::vector<std::string>{"C:\\A\\=1/0", "C:\\A\\=0/0",
                                      "C:\\P\\=16/0", "D:\\B\\=0/0"}));
}

TEST_F(ProtectedListTest, WithoutTEveryElementInScopeCountsAsFound) {
  UseParms("BAK /T-");
  AddEntry(list, "C:\\WORK\\OLD.BAK", ListState::Found, 1);
  AddEntry(list, "C:\\GONE\\", ListState::Found, 0);
  // Nothing is looked up in the copy, so its elements are still NotFound at the merge. Without /T
  // that result is not used and both elements come out as Found.
  copy = MakeDiskCopy(list, true, "C:\\", true);
  MergeDiskCopy(list, copy, run().settings, run().targetSet);
  EXPECT_EQ(Elements(list), (std::vector<std::string>{"C:\\WORK\\OLD.BAK=1/1",
                                                      "C:\\GONE\\=1/0"}));
}

TEST_F(ProtectedListTest, WithTWhatTheScanCouldMeetTakesItsResult) {
  UseParms("BAK /T+ /F-");
  AddEntry(list, "C:\\WORK\\OLD.BAK", ListState::Found, 1);  // a target, not met
  AddEntry(list, "C:\\WORK\\MET.BAK", ListState::Found, 1);  // a target, met
  AddEntry(list, "C:\\AUTOEXEC.BAT", ListState::Found, 1);   // no target
  AddEntry(list, "C:\\EMPTY.TXT", ListState::Found, 0);      // empty, but /F is off
  AddEntry(list, "C:\\GONE\\", ListState::Found, 0);         // a directory, not met
  AddEntry(list, "C:\\TEMP\\", ListState::Found, 0);         // a directory, met
  AddEntry(list, "C:\\KEPT.BAK", ListState::Permanent, 1);
  copy = MakeDiskCopy(list, true, "C:\\", true);
  EXPECT_TRUE(IsListed(copy, "C:\\WORK\\", "MET.BAK"));
  EXPECT_TRUE(IsListed(copy, "C:\\TEMP\\", ""));
  MergeDiskCopy(list, copy, run().settings, run().targetSet);
  // The two elements that were not met fall from 1 to 0: OLD.BAK, which BAK makes a target, and
  // the directory C:\GONE\. AUTOEXEC.BAT and EMPTY.TXT were not met either, but the scan had no
  // reason to look for them, so that proves nothing and they keep their 1. The Permanent element
  // stays 16 although it is a target that was not met.
  EXPECT_EQ(Elements(list),
            (std::vector<std::string>{
                "C:\\WORK\\OLD.BAK=0/1", "C:\\WORK\\MET.BAK=1/1",
                "C:\\AUTOEXEC.BAT=1/1", "C:\\EMPTY.TXT=1/0", "C:\\GONE\\=0/0",
                "C:\\TEMP\\=1/0", "C:\\KEPT.BAK=16/1"}));
}

TEST_F(ProtectedListTest, WithTAnEmptyFileIsATargetWhenFIsOn) {
  UseParms("BAK /T+ /F+");
  AddEntry(list, "C:\\EMPTY.TXT", ListState::Found, 0);
  AddEntry(list, "C:\\FULL.TXT", ListState::Found, 1);
  copy = MakeDiskCopy(list, true, "C:\\", true);
  MergeDiskCopy(list, copy, run().settings, run().targetSet);
  // Neither file matches BAK. With /F+ the nonEmpty of 0 alone makes EMPTY.TXT a target, so not
  // meeting it counts and it falls to 0. FULL.TXT has content and keeps its state.
  EXPECT_EQ(Elements(list), (std::vector<std::string>{"C:\\EMPTY.TXT=0/0",
                                                      "C:\\FULL.TXT=1/1"}));
}

TEST_F(ProtectedListTest, AShortHeapFirstWritesOutThePendingReportLines) {
  const std::string reportPath = "C:\\VELMOR\\VELMOR.REP";
  disk.AddFile(reportPath);
  run().report.path = reportPath;
  // The three report lines leave one byte less than an element needs, so AddEntry can succeed only
  // after it has written them out.
  heap.Reset(3 * sizeof(LineNode) + sizeof(ListEntry) - 1);
  for (const char* text : {"one", "two", "three"})
    run().report.Add(text);

  // Ties the list to the report whose lines it may write out when the heap is short. The lists of
  // this fixture have no such link by themselves.
  list.spill = &run().report;
  AddEntry(list, "C:\\KEEP\\", ListState::Found, 0);
  EXPECT_EQ(disk.Content(reportPath), "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(run().report.lines.first, nullptr);
  EXPECT_EQ(Elements(list), std::vector<std::string>{"C:\\KEEP\\=1/0"});
}

// The lists of a run and their disk copies write out that run's report, also
// after FreeList.
TEST_F(ProtectedListTest, TheListsOfARunWriteOutItsReport) {
  const std::string reportPath = "C:\\VELMOR\\VELMOR.REP";
  disk.AddFile(reportPath);
  PendingFile& report = run().report;
  report.path = reportPath;
  ProtectedList& dirs = run().lists.DontRemoveDirs;
  AddEntry(dirs, "C:\\KEEP\\", ListState::Found, 0);
  // FreeList must drop the elements only. The link to the report has to stay on the list, because
  // the copy made next takes it from there.
  FreeList(dirs);
  copy = MakeDiskCopy(dirs, true, "C:\\", true);
  EXPECT_EQ(copy.spill, &report);

  // Two pending lines leave one byte too little for an element. The AddEntry on the copy therefore
  // has to use the link it took over.
  heap.Reset(heap.Used() + 2 * sizeof(LineNode) + sizeof(ListEntry) - 1);
  report.Add("one");
  report.Add("two");
  AddEntry(copy, "C:\\KEEP\\", ListState::Found, 0);
  EXPECT_EQ(disk.Content(reportPath), "one\r\ntwo\r\n");
  EXPECT_EQ(Elements(copy), std::vector<std::string>{"C:\\KEEP\\=1/0"});
}

TEST_F(ProtectedListTest, AHeapTooSmallEndsTheRunAndKeepsTheEarlierElements) {
  // Exactly one element fits. No report is attached to this list, so nothing can be written out to
  // make room for the second.
  heap.Reset(sizeof(ListEntry));
  AddEntry(list, "C:\\ONE\\", ListState::Found, 0);
  EXPECT_EQ(RunToEnd([this] { AddEntry(list, "C:\\TWO\\", ListState::Found, 0); }), 0);
  EXPECT_NE(console.Transcript().find("ERROR: Not enough memory."),
            std::string::npos);
  EXPECT_EQ(Elements(list), std::vector<std::string>{"C:\\ONE\\=1/0"});
  // Freed here and not left to TearDown, so that the count can be checked: each byte booked for an
  // element must be given back, and the failed add must have left nothing booked.
  FreeList(list);
  EXPECT_EQ(heap.Used(), 0u);
}

// The tables against the search through the whole list: the same adds go
// into a list with tables and into one that the heap left without them,
// and every lookup and merge must answer and mark alike in both.
class ListIndexTest : public ProtectedListTest {
 protected:
  void SetUp() override {
    ProtectedListTest::SetUp();
    plain.heap = plainCopy.heap = &heap;
    plain.dos = plainCopy.dos = &run().dos;
  }
  void TearDown() override {
    FreeList(plain);
    FreeList(plainCopy);
    ProtectedListTest::TearDown();
  }

  void Add(const std::string& path, ListState state, uint8_t nonEmpty = 0) {
    // The mark is set only for the first element and must last for the following adds. Each path
    // goes into both lists, which keeps them equal element by element.
    if (!plain.first)
      AddWithoutTables(plain, path, state, nonEmpty);
    else
      AddEntry(plain, path, state, nonEmpty);
    AddEntry(list, path, state, nonEmpty);
  }

  // A list marked as one that the host left without tables: it keeps none
  // and is searched element by element.
  static void AddWithoutTables(ProtectedList& target, const std::string& path,
                               ListState state, uint8_t nonEmpty) {
    target.unindexed = true;
    AddEntry(target, path, state, nonEmpty);
  }

  void ExpectSameLookup(ProtectedList& a, ProtectedList& b,
                        const std::string& dir, const std::string& nameExt) {
    SCOPED_TRACE(dir + "|" + nameExt);
    // The two flags start with opposite values, so they can agree afterwards only if both lookups
    // have set them.
    bool noEntryA = false, noEntryB = true;
    EXPECT_EQ(IsListed(a, dir, nameExt, noEntryA),
              IsListed(b, dir, nameExt, noEntryB));
    EXPECT_EQ(noEntryA, noEntryB);
    // Comparing the lists after each lookup also catches a search that gives the right answer but
    // marks a different one of several equal elements.
    EXPECT_EQ(Elements(a), Elements(b));
  }

  ProtectedList plain;
  ProtectedList plainCopy;
};

TEST_F(ListIndexTest, LookupsAndMergesAnswerAsTheWholeListSearchDoes) {
  // /T+ is needed so that the marks set by the lookups decide the result of the merge. Without it
  // a wrong mark would go unnoticed.
  UseParms("BAK /T+");
  // Duplicates (the later one is marked, the earlier merged), one path at
  // the last position, a permanent duplicate, a directory of 67 characters
  // cut in the middle of a name, an extension of one dot, and enough
  // elements for the tables to grow several times.
  const std::string cut = "C:\\" + std::string(70, 'L') + "\\";
  Add("C:\\WORK\\A.BAK", ListState::NotFound, 1);
  Add("C:\\DOS\\", ListState::Found);
  Add("C:\\WORK\\A.BAK", ListState::Found, 1);
  Add("C:\\WORK\\", ListState::Permanent);
  Add("C:\\WORK\\", ListState::Found);
  Add(cut + "F.TXT", ListState::Found, 1);
  Add("C:\\X.", ListState::Found, 1);
  Add("C:\\.BAK", ListState::Found, 1);
  // The pairs i % 7 and i % 40 repeat after 280 steps, so the last 20 adds are duplicates.
  // C:\D0\F0.BAK, for example, comes at i = 0 as Permanent and again at i = 280 as Found.
  for (int i = 0; i < 300; ++i)
    Add("C:\\D" + std::to_string(i % 7) + "\\F" + std::to_string(i % 40) +
            ".BAK",
        i % 11 == 0 ? ListState::Permanent : ListState::Found, i % 2);
  Add("C:\\WORK\\LAST.BAK", ListState::NotFound, 1);
  ASSERT_TRUE(plain.unindexed);
  ASSERT_FALSE(list.unindexed);
  // The 309 elements must have made the tables grow. Otherwise the lookups would not show whether
  // elements are still found after they have moved to larger tables.
  ASSERT_GT(list.paths.slotCount, 64u);
  ASSERT_EQ(Elements(list), Elements(plain));

  // Near misses stand beside the hits: "X" against "X.", a shortened extension, a missing
  // extension, lower case, and a directory without its closing backslash. A match on the hash
  // alone must not be taken for a match of the path.
  const struct {
    const char* dir;
    const char* nameExt;
  } lookups[] = {
      {"C:\\WORK\\", "A.BAK"}, {"C:\\WORK\\", "LAST.BAK"},
      {"C:\\WORK\\", ""},      {"C:\\WORK\\", "B.BAK"},
      {"C:\\DOS\\", ""},       {"C:\\TEMP\\", ""},
      {"C:\\", "X."},          {"C:\\", "X"},
      {"C:\\", ".BAK"},        {"C:\\", ""},
      {"C:\\D3\\", "F10.BAK"}, {"C:\\D3\\", "F11.BAK"},
      {"C:\\D0\\", "F0.BAK"},  {"C:\\D6\\", "F39.BAKXXXXXXX"},
      {"c:\\work\\", "A.BAK"}, {"C:\\WORK\\", "A.BA"},
      {"C:\\WORK\\", "A"},     {"C:\\WORK", "A.BAK"},
  };
  for (const auto& l : lookups) ExpectSameLookup(list, plain, l.dir, l.nameExt);
  // AddEntry kept only 67 characters of this directory, so the lookup has to use the same cut form
  // to find the element.
  const std::string cutDir = cut.substr(0, 67);
  ExpectSameLookup(list, plain, cutDir, "F.TXT");
  ExpectSameLookup(list, plain, cutDir, "");

  copy = MakeDiskCopy(list, true, "C:\\", true);
  plainCopy = MakeDiskCopy(plain, true, "C:\\", true);
  // The copies start without marks, so the marks that the merges use come from these lookups.
  for (const auto& l : lookups)
    ExpectSameLookup(copy, plainCopy, l.dir, l.nameExt);
  MergeDiskCopy(list, copy, run().settings, run().targetSet);
  MergeDiskCopy(plain, plainCopy, run().settings, run().targetSet);
  EXPECT_EQ(Elements(list), Elements(plain));
}

TEST_F(ListIndexTest, ARandomRunOfAddsLookupsAndMergesAnswersAlike) {
  UseParms("BAK TMP /T+");
  // The fixed seed makes a failing run repeatable.
  std::mt19937 random(20261224);
  const std::vector<std::string> dirs = {"C:\\", "C:\\A\\", "C:\\A\\B\\",
                                         "C:\\BAK\\", "D:\\A\\"};
  const std::vector<std::string> names = {"",      "X.BAK",        "X.TMP", "X",
                                          "Y.BAK", "LONGNAME.TXT", "Z."};
  auto pick = [&random](const std::vector<std::string>& from) {
    return from[random() % from.size()];
  };
  const ListState states[] = {ListState::NotFound, ListState::Found, ListState::Permanent, ListState::New};
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 150; ++i)
      Add(pick(dirs) + pick(names), states[random() % 4],
          static_cast<uint8_t>(random() % 2));
    copy = MakeDiskCopy(list, true, "C:\\", round % 2 == 0);
    plainCopy = MakeDiskCopy(plain, true, "C:\\", round % 2 == 0);
    for (int i = 0; i < 200; ++i) {
      const std::string dir = pick(dirs), name = pick(names);
      ExpectSameLookup(copy, plainCopy, dir, name);
      // Four of the 200 lookups, at i = 0, 50, 100 and 150, also go to the main lists, so that
      // marks set there directly meet those of the merge.
      if (i % 50 == 0) ExpectSameLookup(list, plain, dir, name);
    }
    MergeDiskCopy(list, copy, run().settings, run().targetSet);
    MergeDiskCopy(plain, plainCopy, run().settings, run().targetSet);
    // Stops at the first difference, because the lists are carried into the next round and later
    // failures would only repeat it.
    ASSERT_EQ(Elements(list), Elements(plain));
  }
}

TEST_F(ListIndexTest, TheTablesTakeNothingFromTheHeapBudget) {
  // A budget of exactly ten elements holds ten, tables and all; the
  // eleventh ends the run as it did before there were tables.
  heap.Reset(10 * sizeof(ListEntry));
  // The last element starts as NotFound, so the lookup below has a state to change and cannot pass
  // merely because the element was already Found.
  for (int i = 0; i < 10; ++i)
    AddEntry(list, "C:\\K" + std::to_string(i) + "\\",
             i == 9 ? ListState::NotFound : ListState::Found, 0);
  EXPECT_FALSE(list.unindexed);
  EXPECT_EQ(heap.Used(), 10 * sizeof(ListEntry));
  bool noEntryInDir = true;
  EXPECT_TRUE(IsListed(list, "C:\\K9\\", "", noEntryInDir));
  EXPECT_EQ(list.last->state, ListState::Found);
  EXPECT_FALSE(IsListed(list, "C:\\K10\\", "", noEntryInDir));
  EXPECT_TRUE(noEntryInDir);

  // The budget is used up to the last byte and no report can be written out, so this add ends the
  // run with exit code 0 and leaves the ten elements in place.
  EXPECT_EQ(RunToEnd([this] { AddEntry(list, "C:\\MORE\\", ListState::Found, 0); }), 0);
  EXPECT_NE(console.Transcript().find("ERROR: Not enough memory."),
            std::string::npos);
  EXPECT_EQ(Elements(list).size(), 10u);
  FreeList(list);
  EXPECT_EQ(heap.Used(), 0u);
}

}  // namespace
