// Target matching: extension masks against extension texts, and the whole
// decision for one file.
#include "settings/target_match.h"

#include <string>
#include <vector>

#include "scan/scan_test_support.h"
#include "support/test_platform.h"

namespace {

// Each test walks a table of cases and judges each row on a fresh TargetSet. Masks go in through
// scantest::AddMask, which needs the console and settings of the fixture's run, so SetUp first
// applies the default switches. The first test asks MaskAccepts about a single mask. The second
// also fills the names and the empty-file switch and asks MatchTarget for the decision on a whole
// file. SCOPED_TRACE names the failing row, since all rows share the same expectations.
class TargetMatchTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    scantest::ApplyDefaultSwitches(run().settings);
  }
};

// The mask is written without its dot and the extension with it; an empty extension stands for a
// file that has none.
struct AcceptCase {
  std::string mask;
  std::string extension;
  bool accepted;
};

TEST_F(TargetMatchTest, MaskAcceptsExtensionTexts) {
  const std::vector<AcceptCase> cases = {
      {".", "", true},        {".", ".A", false},     {"?", "", true},
      {"?", ".A", true},      {"?", ".AB", false},    {"??", ".AB", true},
      {"??", ".ABC", false},  {"??", "", true},       {"???", "", true},
      {"???", ".ABC", true},  {"*", ".XYZ", true},    {"*", "", true},
      {"BAK", ".BAK", true},  {"BAK", ".BA", false},  {"BAK", ".B", false},
      {"BAK", "", false},     {"~??", ".~", true},    {"~??", ".~1", true},
      {"~??", ".~AB", true},  {"~??", ".A~", false},  {"C", ".C", true},
      {"C", ".CC", false},    {"C?", ".C", true},     {"C?", ".CX", true},
      {"C?", ".CXY", false},  {"B*K", ".BXY", true},  {"B*K", ".B", true},
      {"B*K", ".XBK", false}, {"BAK", ".bak", false},  // no case folding
      {"???", ".???", true},  {"*", ".???", true},    {"??K", ".???", false},
      {"?", ".???", false},
  };
  for (const AcceptCase& c : cases) {
    SCOPED_TRACE(c.mask);
    // Emptying the set puts the mask of this row at index 0, the index passed to MaskAccepts
    // below.
    run().targetSet = TargetSet{};
    scantest::AddMask(run().console, run().targetSet, run().settings, c.mask);
    EXPECT_EQ(MaskAccepts(run().targetSet, c.extension, 0), c.accepted)
        << "extension '" << c.extension << "'";
  }
}

// The order of masks is part of the case, because the first mask that accepts the extension
// decides.
struct MatchCase {
  std::string what;
  std::vector<std::string> masks;  // a trailing "/!" or "/-" sets the flag
  std::vector<std::string> names;
  bool emptyFiles;  // /F
  std::string name, extension;
  // Signed 64 bits, so that a row can hold a size beyond the 32-bit range.
  int64_t size;
  MatchKind kind;
  bool checkSiblings;
};

TEST_F(TargetMatchTest, MatchTargetDecides) {
  // The rows fix the order of the decision: names come before masks, so COMMAND.COM is Named
  // despite "COM/-", and masks come before the empty-file rule, so an empty file under "BAK/-"
  // stays None even with /F. The huge size, 5 shifted left by 32, has only zeros in its low 32
  // bits; a test cut to 32 bits would take it for an empty file and drop the sibling check.
  const std::vector<MatchCase> cases = {
      {"mask accepts",
       {"BAK"},
       {},
       true,
       "FOO",
       ".BAK",
       5,
       MatchKind::Mask,
       false},
      {"complementary with size",
       {"BAK/!"},
       {},
       true,
       "FOO",
       ".BAK",
       5,
       MatchKind::Mask,
       true},
      {"complementary, empty: no sibling check",
       {"BAK/!"},
       {},
       true,
       "FOO",
       ".BAK",
       0,
       MatchKind::Mask,
       false},
      {"complementary, huge size",
       {"BAK/!"},
       {},
       true,
       "FOO",
       ".BAK",
       int64_t{5} << 32,
       MatchKind::Mask,
       true},
      {"no mask accepts",
       {"BAK"},
       {},
       false,
       "FOO",
       ".PAS",
       5,
       MatchKind::None,
       false},
      {"first mask decides: excluded",
       {"BAK/-", "B??"},
       {},
       true,
       "FOO",
       ".BAK",
       5,
       MatchKind::None,
       false},
      {"first mask decides: accepted",
       {"B??", "BAK/-"},
       {},
       true,
       "FOO",
       ".BAK",
       5,
       MatchKind::Mask,
       false},
      {"excluded empty file is no target",
       {"BAK/-"},
       {},
       true,
       "FOO",
       ".BAK",
       0,
       MatchKind::None,
       false},
      {"named file beats exclusion",
       {"COM/-"},
       {"COMMAND.COM"},
       true,
       "COMMAND",
       ".COM",
       5,
       MatchKind::Named,
       false},
      {"named file without extension",
       {},
       {"TYRPYR"},
       true,
       "TYRPYR",
       "",
       5,
       MatchKind::Named,
       false},
      {"named file needs its extension",
       {},
       {"TYRPYR"},
       true,
       "TYRPYR",
       ".1",
       5,
       MatchKind::None,
       false},
      {"long name cut to 8",
       {},
       {"ABCDEFGH.TXT"},
       true,
       "ABCDEFGHIJ",
       ".TXT",
       5,
       MatchKind::Named,
       false},
      {"empty file with /F",
       {},
       {},
       true,
       "E",
       ".TXT",
       0,
       MatchKind::Empty,
       false},
      {"empty file without /F",
       {},
       {},
       false,
       "E",
       ".TXT",
       0,
       MatchKind::None,
       false},
      {"file without extension and fixed mask",
       {"BAK"},
       {},
       true,
       "README",
       "",
       5,
       MatchKind::None,
       false},
      {"file without extension and mask .",
       {"."},
       {},
       true,
       "README",
       "",
       5,
       MatchKind::Mask,
       false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Masks left from the row before would come first and could decide this one.
    run().targetSet = TargetSet{};
    // Written for each row, because the settings live on from row to row.
    run().settings.deleteEmptyFiles = c.emptyFiles;
    // The mask is a copy, because its flag suffix is cut off below while the table is const.
    for (std::string mask : c.masks) {
      const bool complementary = mask.ends_with("/!");
      const bool exclude = mask.ends_with("/-");
      // Both suffixes are two characters long: "BAK/!" becomes "BAK" with complementary set.
      if (complementary || exclude) mask.resize(mask.size() - 2);
      scantest::AddMask(run().console, run().targetSet, run().settings, mask,
                        complementary, exclude);
    }
    // Names go straight into the array, so they must stand in the table just as they are to be
    // stored.
    for (const std::string& n : c.names)
      run().targetSet.names[run().targetSet.nameCount++] = n;
    const TargetMatch match =
        MatchTarget(run().targetSet, run().settings.deleteEmptyFiles, c.name,
                    c.extension, c.size);
    EXPECT_EQ(match.kind, c.kind);
    // Checked for rows without a match too, where the flag must be false.
    EXPECT_EQ(match.checkSiblings, c.checkSiblings);
  }
}

}  // namespace
