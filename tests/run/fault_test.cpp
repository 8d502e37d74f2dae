// Whole runs over a disk that fails: a full disk while VELMOR.CFG or the
// report is written, listings that break off, removals that are refused, and
// a batch run that finds no memory. Each failure must leave every file it
// touches as it was, say so, and let the run go on or end cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/line_list.h"
#include "platform/break_flag.h"
#include "run/run_sequence.h"
#include "support/fault_dos.h"
#include "support/test_platform.h"

namespace {

constexpr char kReport[] = "C:\\VELMOR\\VELMOR.REP";
constexpr char kConfig[] = "C:\\VELMOR.CFG";

class FaultRunTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    disk.AddFile("C:\\VELMOR\\VELMOR.EXE", "program");
    UsePlatform(faults, console);
  }

  int Run(const std::string& tail, const std::string& keys) {
    disk.SetCommandTail(tail);
    console.AddKeys(keys);
    return RunToEnd([this] { RunProgram(run()); });
  }

  // Starts the next case of a table on a fresh machine.
  void Restart() {
    disk = dos::MemoryDos();
    console = dos::MemoryConsole();
    faults.ClearRules();
    faults.ClearCalls();
    disk.SetExecutableImage(IntactImage());
    disk.AddFile("C:\\VELMOR\\VELMOR.EXE", "program");
    NewRun(faults, console);
  }

  bool ShownLine(const std::string& line) const {
    return ("\n" + console.Transcript() + "\n").find("\n" + line + "\n") !=
           std::string::npos;
  }

  // The number of lines that each append of the report wrote, in order.
  std::vector<int> ReportBatches() const {
    std::vector<int> batches;
    for (const dos::FaultCall& call : faults.Calls()) {
      if (call.path != kReport) continue;
      if (call.op == dos::FaultOp::OpenAppend) batches.push_back(0);
      if (call.op == dos::FaultOp::WriteLine && !batches.empty())
        ++batches.back();
    }
    return batches;
  }

  dos::FaultDos faults{disk};
};

// The first n lines of a text file's content (each with its CR LF).
std::string FirstLines(const std::string& content, int n) {
  size_t end = 0;
  for (int i = 0; i < n; ++i) end = content.find("\r\n", end) + 2;
  return content.substr(0, end);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1))
    ++n;
  return n;
}

std::string LastLine(const std::string& content) {
  if (content.size() < 2) return content;
  const size_t start = content.rfind("\r\n", content.size() - 3);
  return content.substr(start == std::string::npos ? 0 : start + 2);
}

const std::string kOldConfig =
    "; run().settings of the office\r\n"
    "Parms: /C\r\n"
    "\r\n"
    "Don't remove files:\r\n"
    "   C:\\KEEP\\OLD.BAK\r\n";

TEST_F(FaultRunTest, FullDiskWhileTheConfigurationIsRewrittenKeepsTheOldFile) {
  const struct {
    const char* name;
    dos::FaultOp op;
    int after;  // matching calls that succeed first
    bool fails;
  } cases[] = {
      {"no fault", dos::FaultOp::DriveMap, 0, false},
      {"first line", dos::FaultOp::WriteLine, 0, true},
      {"a later line", dos::FaultOp::WriteLine, 3, true},
      {"no room for the new file", dos::FaultOp::OpenReplace, 0, true},
      {"the last block", dos::FaultOp::Close, 0, true},
      {"taken by another run since", dos::FaultOp::ClaimForRun, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    disk.AddFile(kConfig, kOldConfig);
    disk.AddFile("C:\\X.BAK", "x");
    if (c.fails)
      faults.AddRule({.op = c.op, .code = dos::kAccessDenied,
                      .path = "VELMOR.CFG", .after = c.after});
    // Erase? No (X.BAK becomes a new element), then save the list.
    EXPECT_EQ(Run("/'", "ny"), 0);
    const std::string config = disk.Content(kConfig);
    if (!c.fails) {
      EXPECT_NE(config.find("   C:\\X.BAK\r\n"), std::string::npos) << config;
      EXPECT_FALSE(ShownLine("ERROR: Can't write \"VELMOR.CFG\"."));
      continue;
    }
    EXPECT_EQ(config, kOldConfig);
    EXPECT_TRUE(ShownLine("ERROR: Can't write \"VELMOR.CFG\"."));
    EXPECT_GE(console.BellCount(), 1);
    // The run still ends normally, and the report is complete.
    EXPECT_NE(console.Transcript().find("\xCD\xCD All found on C: \xCD\xCD"),
              std::string::npos);
    const std::string report = disk.Content(kReport);
    EXPECT_NE(report.find("\r\nWill be scan on C:\r\n"), std::string::npos);
    const size_t totals = report.find("\xCD\xCD All found on C: \xCD\xCD\r\n");
    EXPECT_NE(totals, std::string::npos);
    EXPECT_EQ(report.find("All found", totals + 4), std::string::npos);
  }
}

// A VELMOR.CFG that another run holds: this one ends before it scans
// anything or writes a report, and leaves the file as it was.
TEST_F(FaultRunTest, AConfigurationHeldByAnotherRunEndsTheRunBeforeTheScan) {
  disk.AddFile(kConfig, kOldConfig);
  disk.AddFile("C:\\X.BAK", "x");
  faults.FailAlways(dos::FaultOp::ClaimForRun, dos::kSharingViolation, "VELMOR.CFG");
  EXPECT_EQ(Run("/N /'", ""), 2);
  EXPECT_EQ(faults.CountCalls(dos::FaultOp::FindFirst), 0);
  EXPECT_EQ(faults.CountCalls(dos::FaultOp::OpenRead), 0);
  EXPECT_EQ(faults.CountCalls(dos::FaultOp::CreateFile), 0);
  EXPECT_EQ(disk.Content(kConfig), kOldConfig);
  EXPECT_TRUE(disk.Exists("C:\\X.BAK"));
}

// A Dos on which the user breaks the run just as the new VELMOR.CFG is
// begun: the break takes effect at the next console output, the progress
// line of the write.
class BreakAtRewrite : public dos::FaultDos {
 public:
  using FaultDos::FaultDos;
  int OpenTextReplace(const std::string& path,
                      std::unique_ptr<dos::TextWriter>& writer) override {
    dos::RaiseBreak();
    return FaultDos::OpenTextReplace(path, writer);
  }
};

TEST_F(FaultRunTest, BreakWhileTheConfigurationIsRewrittenKeepsTheOldFile) {
  BreakAtRewrite breaking(disk);
  UsePlatform(breaking, console);
  disk.AddFile(kConfig, kOldConfig);
  disk.AddFile("C:\\X.BAK", "x");
  EXPECT_EQ(Run("/'", "ny"), 255);
  EXPECT_EQ(breaking.CountCalls(dos::FaultOp::OpenReplace), 1);
  EXPECT_EQ(disk.Content(kConfig), kOldConfig);
  // Nothing is left beside it.
  EXPECT_EQ(disk.Listing('C'),
            (std::vector<std::string>{"C:\\VELMOR\\", "C:\\VELMOR\\VELMOR.EXE",
                                      "C:\\VELMOR\\VELMOR.REP", kConfig,
                                      "C:\\X.BAK"}));
  EXPECT_TRUE(ShownLine(" * User break *")) << console.Transcript();
  const std::string report = disk.Content(kReport);
  EXPECT_NE(report.find(" * User break *\r\n\r\n\xCD\xCD All found on C: "),
            std::string::npos)
      << report;
}

// A Dos on which the user breaks the run while the second of several files
// that go without a question is being removed.
class BreakAtDelete : public dos::FaultDos {
 public:
  using FaultDos::FaultDos;
  int DeleteFileWiped(const std::string& path) override {
    const int code = FaultDos::DeleteFileWiped(path);
    if (path == "C:\\B.$$$") dos::RaiseBreak();
    return code;
  }
};

TEST_F(FaultRunTest, ABreakWhileFilesAreRemovedShowsAndCountsEachOneRemoved) {
  // The report of what was removed, and of all that was found.
  for (const char* tail : {"/C /'", "/C /\""}) {
    SCOPED_TRACE(tail);
    Restart();
    BreakAtDelete breaking(disk);
    UsePlatform(breaking, console);
    for (const char* f : {"C:\\A.$$$", "C:\\B.$$$", "C:\\C.$$$", "C:\\D.$$$"})
      disk.AddFile(f, "data");
    EXPECT_EQ(Run(tail, "n"), 255);
    EXPECT_FALSE(disk.Exists("C:\\A.$$$"));
    EXPECT_FALSE(disk.Exists("C:\\B.$$$"));
    // Nothing is removed once the break is raised.
    EXPECT_TRUE(disk.Exists("C:\\C.$$$"));
    EXPECT_TRUE(disk.Exists("C:\\D.$$$"));
    // Both removals are shown, reported and counted before the break.
    EXPECT_TRUE(ShownLine("File \"C:\\B.$$$\" (4 bytes) removed."))
        << console.Transcript();
    EXPECT_LT(console.Transcript().find("C:\\B.$$$"),
              console.Transcript().find(" * User break *"));
    EXPECT_EQ(console.Transcript().find("C:\\C.$$$"), std::string::npos);
    EXPECT_TRUE(ShownLine(" - Removed: 2 --  8 bytes")) << console.Transcript();
    const std::string report = disk.Content(kReport);
    EXPECT_NE(report.find("\"C:\\A.$$$\" (4 bytes) removed.\r\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("\"C:\\B.$$$\" (4 bytes) removed.\r\n"), std::string::npos)
        << report;
  }
}

// The files that go without a question are removed as one batch and shown
// afterwards. A Dos that, as the batch's first removal is made, leaves the
// report's heap room for only `room` more lines: the report then runs short
// at that position of the batch, and its write fails.
class ShortHeapAtBatch : public dos::FaultDos {
 public:
  ShortHeapAtBatch(dos::Dos& inner, dos::HeapBudget& heap, size_t room)
      : FaultDos(inner), heap_(heap), room_(room) {}
  int DeleteFileWiped(const std::string& path) override {
    if (!taken_ && path.find("B1.$$$") != std::string::npos) {
      taken_ = true;
      heap_.Take(heap_.LargestFree() - room_ * sizeof(LineNode));
    }
    return FaultDos::DeleteFileWiped(path);
  }

 private:
  dos::HeapBudget& heap_;
  size_t room_;
  bool taken_ = false;
};

// Every removal of a batch is shown and counted before the run ends, when
// the report fails at any position of the batch's lines: the error comes
// after the last of them, and the totals agree with the disk.
TEST_F(FaultRunTest, AReportThatFailsInABatchLosesNoRemoval) {
  constexpr int kBatch = 6;
  for (const char* tail : {"/C /'", "/C /\""}) {
    for (size_t room = 0; room < kBatch; ++room) {
      SCOPED_TRACE(std::string(tail) + ", lines before the failure: " +
                   std::to_string(room));
      Restart();
      heap.Reset(dos::HeapBudget::kDefault);
      ShortHeapAtBatch failing(disk, heap, room);
      UsePlatform(failing, console);
      // A hidden file goes first, on its own: its report line is waiting
      // when the batch begins, so the heap's shortage is a write.
      disk.AddFile("C:\\A.$$$", "data", dos::kArchive | dos::kHidden);
      for (int i = 1; i <= kBatch; ++i)
        disk.AddFile("C:\\B" + std::to_string(i) + ".$$$", "data");
      failing.AddRule({.op = dos::FaultOp::WriteLine, .code = dos::kAccessDenied,
                       .path = "VELMOR.REP", .after = 4});  // the header
      EXPECT_EQ(Run(tail, "n"), 0);
      const std::string t = console.Transcript();
      const size_t error = t.find("ERROR: Can't write \"VELMOR.REP\".\n");
      ASSERT_NE(error, std::string::npos) << t;
      for (int i = 1; i <= kBatch; ++i) {
        const std::string name = "C:\\B" + std::to_string(i) + ".$$$";
        EXPECT_FALSE(disk.Exists(name));
        const std::string line = "File \"" + name + "\" (4 bytes) removed.\n";
        EXPECT_EQ(Count(t, line), 1u) << name << "\n" << t;
        EXPECT_LT(t.find(line), error) << name << "\n" << t;
      }
      EXPECT_TRUE(ShownLine(" - Removed: 7 -- 28 bytes")) << t;
    }
  }
}

// A break at the pause of a write-protected file in the middle of a batch:
// the removals made after it in the batch are shown and counted, before the
// break's line.
TEST_F(FaultRunTest, ABreakInTheMiddleOfABatchLosesNoRemoval) {
  for (int i = 1; i <= 5; ++i)
    disk.AddFile("C:\\B" + std::to_string(i) + ".$$$", "data");
  faults.FailAlways(dos::FaultOp::DeleteFile, dos::kWriteProtected, "B3.$$$");
  // No key for the pause: the end of the keys is the user's break there.
  EXPECT_EQ(Run("/C /'", ""), 255);
  EXPECT_TRUE(disk.Exists("C:\\B3.$$$"));
  const std::string t = console.Transcript();
  const size_t pause = t.find("WARNING: Disk C: is write-protected.");
  const size_t breakLine = t.find(" * User break *");
  ASSERT_NE(pause, std::string::npos) << t;
  ASSERT_NE(breakLine, std::string::npos) << t;
  for (const char* name : {"C:\\B4.$$$", "C:\\B5.$$$"}) {
    EXPECT_FALSE(disk.Exists(name));
    const size_t at = t.find(std::string("File \"") + name + "\" (4 bytes) removed.\n");
    EXPECT_GT(at, pause) << name << "\n" << t;
    EXPECT_LT(at, breakLine) << name << "\n" << t;
  }
  EXPECT_TRUE(ShownLine(" - Removed: 4 -- 16 bytes")) << t;
  const std::string report = disk.Content(kReport);
  EXPECT_NE(report.find("\"C:\\B5.$$$\" (4 bytes) removed.\r\n * User break *\r\n"),
            std::string::npos)
      << report;
}

TEST_F(FaultRunTest, FullDiskWhileTheReportIsWrittenKeepsEveryEarlierLine) {
  // One floppy after another on A:, so that the report gets a batch per
  // disk: the header, the first disk, the second disk, the run's totals.
  auto prepare = [&] {
    disk.MapDrive('A');
    disk.AddFile("A:\\X.$$$", "abc");
    disk.AddFile("A:\\Y.$$$", "de");
  };
  const std::string tail = "A: /M /' /C";
  // Scan another disk? Yes, then No; do not save the settings.
  const std::string keys = "ynn";
  prepare();
  ASSERT_EQ(Run(tail, keys), 0);
  const std::string clean = disk.Content(kReport);
  const std::vector<int> batches = ReportBatches();
  ASSERT_EQ(batches.size(), 4u) << clean;
  ASSERT_EQ(LastLine(clean), "\r\n");

  const struct {
    const char* name;
    int linesBefore;  // lines written before the disk is full
    bool scanned;     // the disk was scanned before the failure
    // A failure inside a totals block ends the run without a second block.
    bool runTotals;
  } cases[] = {
      {"in the header", 2, false, true},
      {"in the first disk's totals", batches[0] + 3, true, false},
      {"in the second disk's totals", batches[0] + batches[1] + 1, true, false},
      {"in the run's totals", batches[0] + batches[1] + batches[2] + 2, true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    prepare();
    faults.AddRule({.op = dos::FaultOp::WriteLine, .code = dos::kAccessDenied,
                    .path = "VELMOR.REP", .after = c.linesBefore});
    EXPECT_EQ(Run(tail, keys), 0);
    EXPECT_EQ(disk.Content(kReport), FirstLines(clean, c.linesBefore));
    EXPECT_TRUE(ShownLine("ERROR: Can't write \"VELMOR.REP\"."));
    // Nothing is removed before the report has its header.
    EXPECT_EQ(disk.Exists("A:\\X.$$$"), !c.scanned);
    const std::string t = console.Transcript();
    const size_t totals = t.find("\xCD\xCD All found on A: \xCD\xCD");
    EXPECT_EQ(totals != std::string::npos, c.runTotals) << "\n" << t;
    if (totals != std::string::npos) {
      EXPECT_EQ(t.find("All found", totals + 4), std::string::npos);
    }
  }
}

TEST_F(FaultRunTest, ListingThatBreaksOffLeavesTheRestAloneAndTheWalkGoesOn) {
  const struct {
    const char* name;
    dos::FaultOp op;
    int after;
    std::vector<std::string> kept;
  } cases[] = {
      // ".", "..", F1.$$$, then the drive stops answering.
      {"half-way", dos::FaultOp::FindNext, 2, {"C:\\A\\F2.$$$", "C:\\A\\F3.$$$"}},
      {"at once", dos::FaultOp::FindFirst, 0,
       {"C:\\A\\F1.$$$", "C:\\A\\F2.$$$", "C:\\A\\F3.$$$"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    for (const char* f : {"C:\\A\\F1.$$$", "C:\\A\\F2.$$$", "C:\\A\\F3.$$$",
                          "C:\\B\\G.$$$", "C:\\Z.$$$"})
      disk.AddFile(f, "data");
    faults.AddRule({.op = c.op, .code = dos::kDriveNotReady,
                    .path = "C:\\A\\*.*", .after = c.after});
    EXPECT_EQ(Run("/C /R-", "n"), 0);  // settings not saved
    for (const std::string& kept : c.kept) {
      EXPECT_EQ(disk.Content(kept), "data") << " " << kept;
    }
    EXPECT_TRUE(disk.Exists("C:\\A"));
    EXPECT_EQ(console.Transcript().find("\"C:\\A\\\""), std::string::npos)
        << ": the directory was handed over as empty";
    // The walk went on with the next directory and the root's files.
    EXPECT_FALSE(disk.Exists("C:\\B"));
    EXPECT_FALSE(disk.Exists("C:\\Z.$$$"));
  }
}

TEST_F(FaultRunTest, RefusedRemovalLeavesTheItemExactlyAsItWas) {
  const struct {
    const char* name;
    std::string path;  // the item that cannot go
    uint8_t attr;
    std::string tail, keys;
    dos::FaultOp op;
    std::string error;
  } cases[] = {
      {"a file", "C:\\P\\X.$$$", dos::kArchive, "/C", "n",
       dos::FaultOp::DeleteFile,
       "ERROR: Can't remove file \"C:\\P\\X.$$$\" (3 bytes)."},
      {"a hidden file", "C:\\P\\X.$$$", dos::kArchive | dos::kHidden, "/C", "n",
       dos::FaultOp::DeleteFile,
       "ERROR: Can't remove file \"C:\\P\\X.$$$\" (3 bytes)."},
      {"a hidden file whose attributes stay", "C:\\P\\X.$$$",
       dos::kArchive | dos::kHidden, "/C", "n", dos::FaultOp::SetAttributes,
       "ERROR: Can't remove file \"C:\\P\\X.$$$\" (3 bytes)."},
      {"a read-only file with /A", "C:\\P\\X.$$$",
       dos::kArchive | dos::kReadOnly | dos::kSystem, "/C /A", "yn",
       dos::FaultOp::DeleteFile, "ERROR: Can't remove this file."},
      {"an empty directory", "C:\\P\\E", dos::kDirectory, "/C /R-", "n",
       dos::FaultOp::RemoveDirectory,
       "ERROR: Can't remove empty directory \"C:\\P\\E\\\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    if (c.attr & dos::kDirectory)
      disk.AddDir(c.path);
    else
      disk.AddFile(c.path, "abc", c.attr, 0x21010000);
    disk.AddFile("C:\\Z.$$$", "z");
    faults.FailAlways(c.op, dos::kAccessDenied, c.path);
    EXPECT_EQ(Run(c.tail, c.keys), 0) << "\n" << console.Transcript();
    const dos::MemoryDos::Node* node = disk.Find(c.path);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->attr, c.attr);
    if (!(c.attr & dos::kDirectory)) {
      EXPECT_EQ(node->content, "abc");
      EXPECT_EQ(node->time, 0x21010000u);
    }
    EXPECT_TRUE(ShownLine(c.error)) << "\n" << console.Transcript();
    // The directory that holds it is not empty, so it stays too.
    EXPECT_TRUE(disk.Exists("C:\\P"));
    EXPECT_FALSE(disk.Exists("C:\\Z.$$$")) << ": the walk stopped";
  }
}

// A file of P that cannot go is removed together with one of P's
// subdirectory Q, when Q may have become empty: Q goes, P stays.
TEST_F(FaultRunTest, AFileThatStaysKeepsItsOwnDirectoryNotTheOneWalkedAfterIt) {
  disk.AddFile("C:\\P\\A.$$$", "abc");
  disk.AddFile("C:\\P\\Q\\B.$$$", "b");
  faults.FailAlways(dos::FaultOp::DeleteFile, dos::kAccessDenied, "C:\\P\\A.$$$");
  EXPECT_EQ(Run("/C /R-", "n"), 0) << console.Transcript();
  EXPECT_EQ(disk.Content("C:\\P\\A.$$$"), "abc");
  EXPECT_FALSE(disk.Exists("C:\\P\\Q"));
  EXPECT_TRUE(disk.Exists("C:\\P"));
  EXPECT_TRUE(ShownLine("ERROR: Can't remove file \"C:\\P\\A.$$$\" (3 bytes)."))
      << console.Transcript();
  EXPECT_TRUE(ShownLine("Empty directory \"C:\\P\\Q\\\" removed."))
      << console.Transcript();
  EXPECT_EQ(console.Transcript().find("\"C:\\P\\\""), std::string::npos)
      << console.Transcript();
}

TEST_F(FaultRunTest, BatchRunWithoutMemoryFlushesTheReportAndTriesOnce) {
  const struct {
    const char* name;
    int failures;  // starts of X.$$$ that find no memory
    int startsOfX;
    bool error;
  } cases[] = {
      {"then it starts", 1, 2, false},
      {"twice", 2, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    disk.AddFile("C:\\VELMOR.BAT", "rem");
    disk.AddFile("C:\\X.$$$", "x");
    disk.AddFile("C:\\Y.$$$", "y");
    faults.AddRule({.op = dos::FaultOp::Exec, .code = dos::kNotEnoughMemory,
                    .path = "C:\\X.$$$", .times = c.failures});
    // Continue? Yes; after a second failure the pause; no settings saved.
    EXPECT_EQ(Run("/E /\"", c.error ? "y n" : "yn"), 0);
    EXPECT_EQ(faults.CountCalls(dos::FaultOp::Exec, "C:\\X.$$$"), c.startsOfX);
    EXPECT_EQ(faults.CountCalls(dos::FaultOp::Exec, "C:\\Y.$$$"), 1);
    // The pending lines were written out between the two starts of X.$$$.
    int execs = 0;
    bool flushedBetween = false;
    for (const dos::FaultCall& call : faults.Calls()) {
      if (call.op == dos::FaultOp::Exec && call.path.find("X.$$$") !=
                                               std::string::npos)
        ++execs;
      if (execs == 1 && call.op == dos::FaultOp::WriteLine &&
          call.path == kReport)
        flushedBetween = true;
    }
    EXPECT_TRUE(flushedBetween);
    EXPECT_EQ(ShownLine("ERROR: 8 while executing \"VELMOR.BAT\"."),
              c.error)
        << "\n" << console.Transcript();
    // Scan only: nothing is removed, and the report is whole.
    EXPECT_TRUE(disk.Exists("C:\\X.$$$"));
    EXPECT_NE(disk.Content(kReport).find("\xCD\xCD All found on C: "),
              std::string::npos);
  }
}

}  // namespace
