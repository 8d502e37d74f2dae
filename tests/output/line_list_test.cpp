// The buffered lines of the report and the configuration file: batches,
// the flush on a heap shortage, and a file that cannot be written.
#include "output/line_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/console_helpers.h"
#include "output/output_fakes.h"
#include "run/exit_handler.h"
#include "settings/settings.h"
#include "support/fault_dos.h"
#include "support/test_platform.h"

namespace {

// The report lies in a folder, so the messages checked below also show that only the last part of
// the path, VELMOR.REP, is named.
constexpr char kReport[] = "C:\\VELMOR\\VELMOR.REP";

// Reads the list in both directions and returns the forward texts. The backward walk inserts at
// the front, so both vectors come out in the same order. An add or flush that leaves a stale prev
// link or last pointer fails here, even where the forward texts are right.
std::vector<std::string> Texts(const LineList& list) {
  std::vector<std::string> texts;
  for (const LineNode* node = list.first; node; node = node->next)
    texts.push_back(node->text);
  // The backward links must agree with the forward ones.
  std::vector<std::string> backwards;
  for (const LineNode* node = list.last; node; node = node->prev)
    backwards.insert(backwards.begin(), node->text);
  EXPECT_EQ(texts, backwards);
  return texts;
}

class LineListTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // The file has to exist before a flush, because the flush opens it for appending, and
    // appending to a missing file fails.
    disk.AddFile(kReport);
    UsePlatform(faults, recorder);
    run().report.path = kReport;
    run().settings.reportDeleted = 1;
  }
  void Add(const std::string& text) {
    run().report.Add(text);
  }

  // Wraps the disk of the base fixture, so a rule can make a call fail while the tests still read
  // the true content straight from disk.
  dos::FaultDos faults{disk};
  output_test::RecordingConsole recorder;
};

TEST_F(LineListTest, FlushAppendsTheLinesAndShowsItsProgress) {
  Add("one");
  Add(std::string(300, 'x'));  // kept to 255
  Add("");
  EXPECT_EQ(Texts(run().report.lines),
            (std::vector<std::string>{"one", std::string(255, 'x'), ""}));
  // Adding only buffers. With room on the heap nothing reaches the console until the flush.
  EXPECT_EQ(recorder.written, "");

  FlushLines(run().dos, run().console, run().report.path, run().report.lines,
             ".REPORT", run().report.closed);
  // The empty line still counts as a line and leaves its own CR LF, so the content ends in two of
  // them.
  EXPECT_EQ(disk.Content(kReport),
            "one\r\n" + std::string(255, 'x') + "\r\n\r\n");
  // The flush leaves the list ready for new lines and gives its nodes back to the heap.
  EXPECT_EQ(run().report.lines.first, nullptr);
  EXPECT_EQ(run().report.lines.last, nullptr);
  EXPECT_EQ(heap.Used(), 0u);
  // The extension is named with its first four characters.
  EXPECT_EQ(recorder.written, "\rWriting \"VELMOR.REP\"...\r\r");
  // Bytes were written, yet nothing stays on the screen: the progress line is gone and the cursor
  // is back in column 1, ready for the next message.
  EXPECT_EQ(recorder.Transcript(), "");
  EXPECT_EQ(recorder.CursorColumn(), 1);

  // A second batch goes behind the first; an empty list writes nothing.
  Add("two");
  run().report.Flush();
  recorder.written.clear();
  run().report.Flush();
  EXPECT_EQ(recorder.written, "");
  EXPECT_EQ(disk.Content(kReport),
            "one\r\n" + std::string(255, 'x') + "\r\n\r\ntwo\r\n");
}

TEST_F(LineListTest, ReplaceLastLineAndLastLine) {
  // On an empty list LastLine gives something that can be read as an empty text, so it may be
  // dereferenced without a check.
  EXPECT_EQ(*LastLine(run().report.lines), "");
  // Replacing in an empty list must not create a node.
  run().report.ReplaceLast("nothing to replace");
  EXPECT_EQ(run().report.lines.first, nullptr);

  Add("Found \"C:\\A.BAK\"");
  Add("Found \"C:\\B.BAK\"");
  // The new text is longer than the old one, 24 characters against 16, and the list still has two
  // nodes afterwards.
  run().report.ReplaceLast("File \"C:\\B.BAK\" removed.");
  EXPECT_EQ(Texts(run().report.lines), (std::vector<std::string>{
                                    "Found \"C:\\A.BAK\"",
                                    "File \"C:\\B.BAK\" removed."}));
  EXPECT_EQ(*LastLine(run().report.lines), "File \"C:\\B.BAK\" removed.");
  // A replacement is cut at the same 255 characters as an added line.
  run().report.ReplaceLast(std::string(256, 'y'));
  EXPECT_EQ(*LastLine(run().report.lines), std::string(255, 'y'));
}

TEST_F(LineListTest, HeapShortageWritesThePendingLinesInBatches) {
  heap.Reset(3 * sizeof(LineNode));
  for (int i = 1; i <= 7; ++i) Add("line " + std::to_string(i));
  // Two shortages, each flushing the three lines that filled the heap.
  std::string expected;
  for (int i = 1; i <= 6; ++i) expected += "line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(disk.Content(kReport), expected);
  EXPECT_EQ(Texts(run().report.lines), std::vector<std::string>{"line 7"});
  EXPECT_EQ(heap.Used(), sizeof(LineNode));
}

TEST_F(LineListTest, SecondShortageIsNotEnoughMemory) {
  heap.Reset(sizeof(LineNode));
  // Half a node is taken by something that is not a line. The list is empty, so a flush frees
  // nothing and the second try for a node must fail too.
  void* hog = TryAlloc(heap, sizeof(LineNode) / 2);
  ASSERT_NE(hog, nullptr);
  EXPECT_EQ(RunToEnd([&] { Add("one"); }), 0);
  // The block goes back with the size it was taken with.
  FreeBlock(heap, hog, sizeof(LineNode) / 2);
  EXPECT_EQ(recorder.Transcript(), "ERROR: Not enough memory.\n\n");
  EXPECT_EQ(recorder.BellCount(), 1);
  EXPECT_EQ(run().report.lines.first, nullptr);
}

TEST_F(LineListTest, FailedAppendEndsTheRunAndKeepsEarlierBatches) {
  struct Case {
    const char* name;
    dos::FaultOp op;
    int after;  // calls of op that succeed first
  };
  const Case cases[] = {
      {"open fails", dos::FaultOp::OpenAppend, 0},
      {"first write fails", dos::FaultOp::WriteLine, 0},
      {"a later write fails", dos::FaultOp::WriteLine, 1},
      {"close fails", dos::FaultOp::Close, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    disk.AddFile(kReport);  // empty again
    // A rule left from the case before would already break the flush of the header.
    faults.ClearRules();
    run().settings.reportDeleted = 1;
    Add("header");
    run().report.Flush();

    // The rule comes after the header is written, so its count starts with this batch. With after
    // at 1, "item 1" is written and "item 2" fails.
    faults.AddRule({.op = c.op, .code = dos::kWriteProtected, .after = c.after});
    Add("item 1");
    Add("item 2");
    recorder.Clear();
    // The case before ended the run in this same run object, so its exit state is reset before the
    // next end.
    run().exitState = ExitState{};
    EXPECT_EQ(RunToEnd([&] { run().report.Flush(); }), 0);
    EXPECT_EQ(recorder.Transcript(), "ERROR: Can't write \"VELMOR.REP\".\n\n");
    // The failure marks the report as closed and drops the pending lines, and their nodes return
    // to the heap.
    EXPECT_TRUE(run().report.closed);
    EXPECT_EQ(run().report.lines.first, nullptr);
    EXPECT_EQ(heap.Used(), 0u);
    const std::string content = disk.Content(kReport);
    EXPECT_EQ(content.substr(0, 8), "header\r\n");
    // When only the close fails, both items have already been handed to WriteLine, so the file may
    // hold them.
    if (c.op != dos::FaultOp::Close) {
      EXPECT_EQ(content.find("item 2"), std::string::npos);
    }
  }
}

TEST_F(LineListTest, FailedConfigurationWriteNamesItsFile) {
  faults.FailAlways(dos::FaultOp::OpenAppend, dos::kAccessDenied);
  LineList lines;
  // A list made by hand needs its heap before the first AddLine, since the nodes are taken from
  // it.
  lines.heap = &heap;
  bool closed = false;
  AddLine(run().dos, run().console, lines, "Parms: /D", ".CFG",
          "C:\\VELMOR.CFG", closed);
  EXPECT_EQ(RunToEnd([this, &lines, &closed] {
              FlushLines(run().dos, run().console, "C:\\VELMOR.CFG", lines,
                         ".CFG", closed);
            }),
            0);
  EXPECT_EQ(recorder.Transcript(), "ERROR: Can't write \"VELMOR.CFG\".\n\n");
  EXPECT_TRUE(closed);
}

TEST_F(LineListTest, FatalErrorAfterAFailedFlushPrintsTotalsOnlyOnTheConsole) {
  // With a scan started, the fatal end prints the totals as well as the error.
  run().runState.scanStarted = true;
  run().runState.scopeText = " on C:";
  faults.FailAlways(dos::FaultOp::OpenAppend, dos::kAccessDenied);
  Add("item");
  EXPECT_EQ(RunToEnd([this] { run().report.Flush(); }), 0);
  EXPECT_NE(recorder.Transcript().find(" - Files  : 0 -- 0 bytes"),
            std::string::npos);
  // The totals did not get into the report, which is as empty as it was set up.
  EXPECT_EQ(disk.Content(kReport), "");
}

}  // namespace
