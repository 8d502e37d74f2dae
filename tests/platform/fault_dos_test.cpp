// Tests of the fault-injecting Dos: rule matching and counting, calls that
// fail without reaching the wrapped Dos, listings that break half-way, and
// writers that behave like a full disk.
#include "support/fault_dos.h"

#include <gtest/gtest.h>

#include <array>

#include "support/memory_dos.h"

namespace {

using dos::FaultOp;

// Sets rules on a fault-injecting layer, makes DOS calls through it and compares the codes the
// caller gets with what the in-memory disk underneath holds. A rule picks calls by operation and,
// if given, by path, lets the first few matches through and fails the ones after them. googletest
// builds a new fixture for each test, so files, rules and the call log start fresh.
class FaultDosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disk.AddFile("C:\\DOC\\A.BAK");
    disk.AddFile("C:\\DOC\\B.BAK");
    disk.AddFile("C:\\DOC\\C.BAK");
    disk.AddFile("C:\\DOC\\D.BAK");
    disk.AddFile("C:\\VELMOR.CFG", "old\r\n");
  }

  dos::MemoryDos disk;
  dos::FaultDos faults{disk};
};

// With after 2 and times 2, calls one and two pass, three and four return the code, and five and
// six pass again. Without times a rule never runs out.
TEST_F(FaultDosTest, RulesCountMatchingCallsThenFailForTheirTimes) {
  struct Case {
    const char* name;
    dos::FaultRule rule;
    std::array<int, 6> results;  // of six Exec calls
  };
  const Case cases[] = {
      {"once", {.op = FaultOp::Exec, .code = 8, .times = 1},
       {8, 0, 0, 0, 0, 0}},
      {"after two, twice",
       {.op = FaultOp::Exec, .code = 2, .after = 2, .times = 2},
       {0, 0, 2, 2, 0, 0}},
      {"forever", {.op = FaultOp::Exec, .code = 8}, {8, 8, 8, 8, 8, 8}},
      {"other path", {.op = FaultOp::Exec, .code = 8, .path = "OTHER.BAT"},
       {0, 0, 0, 0, 0, 0}},
      {"other op", {.op = FaultOp::CreateFile, .code = 5}, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // All cases share one FaultDos, so a rule left in place would spill over: the "forever" rule
    // would also fail the six calls of "other path".
    faults.ClearRules();
    faults.AddRule(c.rule);
    std::array<int, 6> results{};
    for (int& result : results) {
      result = faults.Exec("C:\\COMMAND.COM", "/C VELMOR.BAT C:\\X");
    }
    EXPECT_EQ(results, c.results) << c.name;
  }
}

TEST_F(FaultDosTest, FailedCallsDoNotReachTheWrappedDos) {
  faults.FailAlways(FaultOp::DeleteFile, dos::kAccessDenied, "B.BAK");
  faults.AddRule({.op = FaultOp::Exec, .code = dos::kNotEnoughMemory,
                  .times = 1});
  EXPECT_EQ(faults.DeleteFileWiped("C:\\DOC\\A.BAK"), dos::kOk);
  EXPECT_EQ(faults.DeleteFileWiped("C:\\DOC\\B.BAK"), dos::kAccessDenied);
  // This failure comes from the disk itself: no rule matches NONE.BAK, so the log checked below
  // has the code with injected false.
  EXPECT_EQ(faults.DeleteFileWiped("C:\\DOC\\NONE.BAK"), dos::kFileNotFound);
  EXPECT_FALSE(disk.Exists("C:\\DOC\\A.BAK"));
  EXPECT_TRUE(disk.Exists("C:\\DOC\\B.BAK"));
  EXPECT_EQ(faults.Exec("", "/C X.BAT Y"), dos::kNotEnoughMemory);
  EXPECT_EQ(faults.Exec("", "/C X.BAT Z"), dos::kOk);
  ASSERT_EQ(disk.ExecCalls().size(), 1u);
  EXPECT_EQ(disk.ExecCalls()[0].tail, "/C X.BAT Z");

  const std::vector<dos::FaultCall>& calls = faults.Calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[1].op, FaultOp::DeleteFile);
  EXPECT_EQ(calls[1].path, "C:\\DOC\\B.BAK");
  EXPECT_TRUE(calls[1].injected);
  EXPECT_EQ(calls[2].result, dos::kFileNotFound);
  EXPECT_FALSE(calls[2].injected);
  // The log joins program and tail with a space, so an empty program leaves the leading one.
  EXPECT_EQ(calls[3].path, " /C X.BAT Y");
  EXPECT_EQ(faults.CountCalls(FaultOp::DeleteFile), 3);
  EXPECT_EQ(faults.CountCalls(FaultOp::DeleteFile, "B.BAK"), 1);
}

TEST_F(FaultDosTest, FindNextRuleBreaksAListingHalfWay) {
  // FindFirst delivers "." and is not counted here. Three Next calls then give "..", A.BAK and
  // B.BAK, and the fourth fails before C.BAK.
  faults.AddRule({.op = FaultOp::FindNext, .code = dos::kDriveNotReady,
                  .path = "\\DOC\\", .after = 3});
  std::unique_ptr<dos::DirSearch> search;
  dos::DirEntry entry;
  std::vector<std::string> names;
  int code = faults.FindFirst("C:\\DOC\\*.*", dos::kAllEntries, search, entry);
  while (code == dos::kOk) {
    names.push_back(entry.name);
    code = search->Next(entry);
  }
  EXPECT_EQ(code, dos::kDriveNotReady);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A.BAK", "B.BAK"}));

  faults.FailAlways(FaultOp::FindFirst, dos::kPathNotFound);
  EXPECT_EQ(faults.FindFirst("C:\\*.*", dos::kAllEntries, search, entry),
            dos::kPathNotFound);
  // search still held the listing from above, so null shows that a failed FindFirst resets it.
  EXPECT_EQ(search, nullptr);
}

TEST_F(FaultDosTest, FullDiskOnAReplaceWriterKeepsTheOldFile) {
  faults.AddRule({.op = FaultOp::WriteLine, .code = dos::kAccessDenied,
                  .path = "VELMOR.CFG", .after = 1, .times = 1});
  std::unique_ptr<dos::TextWriter> writer;
  ASSERT_EQ(faults.OpenTextReplace("C:\\VELMOR.CFG", writer), dos::kOk);
  EXPECT_EQ(writer->WriteLine("one"), dos::kOk);
  EXPECT_EQ(writer->WriteLine("two"), dos::kAccessDenied);
  // The rule ran out with "two", yet the writer goes on failing: it remembers its first error, and
  // Close returns that instead of replacing the file.
  EXPECT_EQ(writer->WriteLine("three"), dos::kAccessDenied);  // still full
  EXPECT_EQ(writer->Close(), dos::kAccessDenied);
  EXPECT_EQ(disk.Content("C:\\VELMOR.CFG"), "old\r\n");

  // The rule is used up: the next writer goes through.
  ASSERT_EQ(faults.OpenTextReplace("C:\\VELMOR.CFG", writer), dos::kOk);
  EXPECT_EQ(writer->WriteLine("new"), dos::kOk);
  EXPECT_EQ(writer->Close(), dos::kOk);
  EXPECT_EQ(disk.Content("C:\\VELMOR.CFG"), "new\r\n");
}

TEST_F(FaultDosTest, FullDiskOnAnAppendWriterKeepsTheLinesBeforeIt) {
  disk.AddFile("C:\\VELMOR.REP");
  faults.AddRule({.op = FaultOp::WriteLine, .code = dos::kAccessDenied,
                  .after = 2});
  std::unique_ptr<dos::TextWriter> writer;
  ASSERT_EQ(faults.OpenTextAppend("C:\\VELMOR.REP", writer), dos::kOk);
  EXPECT_EQ(writer->WriteLine("1"), dos::kOk);
  EXPECT_EQ(writer->WriteLine("2"), dos::kOk);
  EXPECT_EQ(writer->WriteLine("3"), dos::kAccessDenied);
  EXPECT_EQ(writer->Close(), dos::kAccessDenied);
  // Lines accepted by an append writer stay in the file although Close fails, while those of a
  // replace writer take effect with a successful Close.
  EXPECT_EQ(disk.Content("C:\\VELMOR.REP"), "1\r\n2\r\n");
}

TEST_F(FaultDosTest, CloseAndOpenRulesOnTextFiles) {
  faults.AddRule({.op = FaultOp::Close, .code = dos::kWriteProtected,
                  .times = 1});
  std::unique_ptr<dos::TextWriter> writer;
  ASSERT_EQ(faults.OpenTextReplace("C:\\VELMOR.CFG", writer), dos::kOk);
  EXPECT_EQ(writer->WriteLine("new"), dos::kOk);
  // The line was accepted, but the replacement happens at Close, so a caller that ignores this
  // code would not notice that the old content is still there.
  EXPECT_EQ(writer->Close(), dos::kWriteProtected);
  EXPECT_EQ(disk.Content("C:\\VELMOR.CFG"), "old\r\n");

  faults.AddRule({.op = FaultOp::ReadLine, .code = dos::kDriveNotReady});
  std::unique_ptr<dos::TextReader> reader;
  ASSERT_EQ(faults.OpenTextRead("C:\\VELMOR.CFG", reader), dos::kOk);
  std::string line;
  EXPECT_EQ(reader->ReadLine(line), dos::kDriveNotReady);

  faults.FailAlways(FaultOp::OpenAppend, dos::kTooManyOpenFiles);
  EXPECT_EQ(faults.OpenTextAppend("C:\\VELMOR.CFG", writer),
            dos::kTooManyOpenFiles);
  // writer still held the closed replace writer, so null shows that a failed open clears it.
  EXPECT_EQ(writer, nullptr);
}

}  // namespace
