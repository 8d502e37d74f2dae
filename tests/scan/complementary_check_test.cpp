// The complementary check: the statistics of the siblings, the seven
// sentences in their order, and the /X listing with its columns and pauses.
#include "scan/complementary_check.h"

#include <memory>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "scan/found_item.h"
#include "scan_test_support.h"
#include "support/test_platform.h"

namespace {

using scantest::PackedTime;

// The sentence table relies on these times rising from k1990 through kOld, kMid and kNew to k2050.
constexpr uint32_t k1990 = PackedTime(1990, 1, 1);
constexpr uint32_t kOld = PackedTime(1996, 8, 1, 12, 30, 0);
constexpr uint32_t kMid = PackedTime(1997, 1, 1);
constexpr uint32_t kNew = PackedTime(1998, 12, 31, 23, 59, 58);
// Packed DOS dates keep the year since 1980 in the top seven bits. 2050 gives 70, which sets the
// highest bit of the 32, so a signed comparison would take this date for older than the others.
constexpr uint32_t k2050 = PackedTime(2050, 6, 1);

// Fresh builds a disk and a screen and binds a new run to them; a test then adds files under C:\D
// and calls Check, which looks the found file up and passes it to CheckComplementary. The result
// carries the warning, its text and the number of listed lines, while the listing itself lands on
// the screen.
class ComplementaryTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Fresh();
  }
  // A new machine and screen with the default switches and targets.
  void Fresh() {
    // The old disk and screen are destroyed here and in the next line, so nothing may go through
    // run() until NewRun has bound it to the new pair.
    dos_ = std::make_unique<dos::MemoryDos>();
    log_ = std::make_unique<scantest::LoggingConsole>();
    NewRun(*dos_, *log_);
    scantest::ApplyDefaultSwitches(run().settings);
    scantest::ApplyDefaultTargets(run().console, run().targetSet,
                                  run().settings);
  }
  dos::MemoryDos& fs() { return *dos_; }
  scantest::LoggingConsole& screen() { return *log_; }

  // The file must already be on the disk, since its entry is read first. The base name is the text
  // before the first dot: FOO.BAK gives FOO.
  ComplementaryResult Check(const std::string& name = "FOO.BAK") {
    const dos::DirEntry entry = scantest::EntryOf(fs(), "C:\\D\\" + name);
    return CheckComplementary(run(), "C:\\D\\", entry,
                              name.substr(0, name.find('.')));
  }

 private:
  std::unique_ptr<dos::MemoryDos> dos_;
  std::unique_ptr<scantest::LoggingConsole> log_;
};

// A name ending in a backslash stands for a directory, and its size and time are then ignored.
struct Sibling {
  std::string name;
  int64_t size;
  uint32_t time;
};

// The text is compared just when a warning is expected, so it stays empty in the other cases.
struct SentenceCase {
  std::string what;
  std::vector<Sibling> files;  // FOO.BAK first
  bool extended;               // /X
  bool warning;
  std::string text;
};

TEST_F(ComplementaryTest, SentencesInTheirOrder) {
  // Rows with two reasons to warn fix the priority of the sentences, such as a file both newer and
  // larger. In the smaller case FOO.BAK has 5 bytes between siblings of 9 and 2, so it is not the
  // largest but still beats one of them. In the last row 2^32 + 1 cut to 32 bits would be 1, less
  // than 1024, and the warning would be lost.
  const std::vector<SentenceCase> cases = {
      {"alone", {{"FOO.BAK", 5, kOld}}, false, true, msg::WarnAlone("FOO")},
      {"a directory of that name does not count",
       {{"FOO.BAK", 5, kOld}, {"FOO.OLD\\", 0, kOld}},
       false,
       true,
       msg::WarnAlone("FOO")},
      {"every sibling a target",
       {{"FOO.BAK", 5, kOld}, {"FOO.TMP", 5, kNew}},
       false,
       true,
       msg::WarnAllDeleted("FOO")},
      {"an empty sibling is a target through /F",
       {{"FOO.BAK", 5, kOld}, {"FOO.TXT", 0, kNew}},
       false,
       true,
       msg::WarnAllDeleted("FOO")},
      {"newer, and larger too: the date test comes first",
       {{"FOO.BAK", 9, kNew}, {"FOO.PAS", 5, kOld}},
       false,
       true,
       msg::WarnNewer("FOO")},
      {"larger",
       {{"FOO.BAK", 9, kOld}, {"FOO.PAS", 5, kOld}},
       false,
       true,
       msg::WarnLarger("FOO")},
      {"some are smaller",
       {{"FOO.BAK", 5, kOld}, {"FOO.PAS", 9, kOld}, {"FOO.TXT", 2, kOld}},
       false,
       true,
       msg::WarnSmaller("FOO")},
      {"some are older",
       {{"FOO.BAK", 2, kMid}, {"FOO.PAS", 5, kNew}, {"FOO.TXT", 5, kOld}},
       false,
       true,
       msg::WarnOlder("FOO")},
      {"older and smaller, /X off: no warning",
       {{"FOO.BAK", 2, kOld}, {"FOO.PAS", 5, kNew}},
       false,
       false,
       ""},
      {"older and smaller, /X on: the checking sentence",
       {{"FOO.BAK", 2, kOld}, {"FOO.PAS", 5, kNew}},
       true,
       true,
       std::string(msg::kWarnChecking)},
      {"a tie does not warn",
       {{"FOO.BAK", 5, kOld}, {"FOO.PAS", 5, kOld}},
       false,
       false,
       ""},
      {"a date of 2050 is newer, not older",
       {{"FOO.BAK", 5, k2050}, {"FOO.PAS", 5, k1990}},
       false,
       true,
       msg::WarnNewer("FOO")},
      {"a sibling of 2050 is newer than the found file",
       {{"FOO.BAK", 5, kOld}, {"FOO.PAS", 5, k2050}},
       false,
       false,
       ""},
      {"sizes past 4 GiB compare whole",
       {{"FOO.BAK", (int64_t{1} << 32) + 1, kOld}, {"FOO.PAS", 1024, kOld}},
       false,
       true,
       msg::WarnLarger("FOO")},
  };
  for (const SentenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // This follows Fresh, which puts the switches back to their defaults.
    run().settings.extendedWarnings = c.extended;
    for (const Sibling& s : c.files) {
      if (s.name.back() == '\\')
        fs().AddDir("C:\\D\\" + s.name.substr(0, s.name.size() - 1));
      else
        fs().AddSizedFile("C:\\D\\" + s.name, s.size, dos::kArchive, s.time);
    }
    const ComplementaryResult result = Check();
    EXPECT_EQ(result.warning, c.warning);
    if (c.warning) {
      EXPECT_EQ(result.warnText, c.text);
    }
    // The listing belongs to /X, so without it the check must leave the screen untouched even when
    // it warns.
    if (!c.extended) {
      EXPECT_EQ(result.listedLines, 0);
      EXPECT_EQ(screen().Transcript(), "");
    }
  }
}

TEST_F(ComplementaryTest, ListingColumns) {
  fs().AddSizedFile("C:\\D\\FOO.BAK", 1234567, dos::kArchive, kNew);
  fs().AddFile("C:\\D\\FOO", "", dos::kReadOnly | dos::kHidden | dos::kSystem,
               kOld);
  fs().AddFile("C:\\D\\FOO.TMP", "hello", 0, k1990);
  fs().AddDir("C:\\D\\FOO.OLD");
  // FOOD shares just its first letters with FOO, so it gets no line; nor does the directory
  // FOO.OLD. That leaves three lines.
  fs().AddFile("C:\\D\\FOOD.PAS");
  // A pending separator becomes the empty line above the header, and the listing clears the flag.
  run().separatorPending = true;
  const ComplementaryResult result = Check();
  EXPECT_EQ(result.listedLines, 3);
  EXPECT_FALSE(run().separatorPending);
  // FOO is empty and so a target through /F; FOO.TMP is a target.
  EXPECT_EQ(
      screen().Transcript(),
      "\n"
      "In directory \"C:\\D\\\" exist:\n"
      " =  FOO                      0 bytes  01/08/1996 12:30:00 R/O Hid Sys\n"
      " => FOO.BAK          1,234,567 bytes  31/12/1998 23:59:58             "
      "Arc\n"
      " =  FOO.TMP                  5 bytes  01/01/1990 00:00:00\n");
  EXPECT_EQ(result.warnText, msg::WarnAllDeleted("FOO"));
}

TEST_F(ComplementaryTest, ListingPausesAfterEvery22Lines) {
  fs().AddFile("C:\\D\\FOO.BAK", "hello");
  for (int i = 0; i < 44; ++i) {
    const std::string ext = std::to_string(100 + i);
    fs().AddFile("C:\\D\\FOO." + ext, "hello");
  }
  screen().AddKeys("  ");
  const ComplementaryResult result = Check();
  // The screen counts the header as well: 1 + 22 = 23 lines at the first key and 1 + 44 = 45 at
  // the second. The 46 line ends are the header and the 45 files, and the prompt has been wiped.
  EXPECT_EQ(result.listedLines, 45);
  // The header and 22 lines are final at the first pause, 22 more at the next.
  EXPECT_EQ(screen().linesAtKeyRead, (std::vector<int>{23, 45}));
  const std::string transcript = screen().Transcript();
  EXPECT_EQ(std::count(transcript.begin(), transcript.end(), '\n'), 46);
  EXPECT_EQ(transcript.find("Press any key"), std::string::npos);
}

TEST_F(ComplementaryTest, SiblingTestsLeaveTheFoundFileAlone) {
  // The search sees FOO.BAK itself; it counts once and is marked " => ".
  fs().AddFile("C:\\D\\FOO.BAK", "hello");
  const ComplementaryResult result = Check();
  EXPECT_EQ(result.listedLines, 1);
  EXPECT_EQ(result.warnText, msg::WarnAlone("FOO"));
  // The found file's line starts right where the header ends, so no empty line comes first when no
  // separator is pending.
  EXPECT_EQ(screen().Transcript().find(" => FOO.BAK"),
            std::string("In directory \"C:\\D\\\" exist:\n").size());
}

}  // namespace
