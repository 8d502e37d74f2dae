// The switch set after a parse: the defaults, each switch letter, the
// immediate /Q and /N rules and the two normalisations with their order.
#include <cstring>
#include <string>
#include <vector>

#include "settings/parse_fixture.h"

namespace {

struct Field {
  const char* name;
  uint8_t Settings::*member;
  uint8_t value;
};
#define F(name, value) Field{#name, &Settings::name, value}

// The record as DefaultParms leaves it.
const std::vector<Field> kDefaults = {
    F(confirmAny, 0),       F(noConfirm, 0),          F(confirmEmptyFile, 1),
    F(confirmEmptyDir, 1),  F(deleteEmptyFiles, 1),   F(deleteEmptyDirs, 1),
    F(multipleFloppies, 0), F(scanOnly, 0),           F(showSize, 1),
    F(runBatch, 0),         F(ignoreAttributes, 0),   F(warnings, 1),
    F(extendedWarnings, 1), F(currentDirOnly, 0),     F(scanSubdirs, 1),
    F(confirmNamedFile, 1), F(autosaveLists, 0),
    F(useDontRemoveLists, 1), F(useDontScanList, 1),  F(dropMissingElements, 1),
    F(addNewElements, 1),   F(addDefaultTargets, 0),  F(reportDeleted, 0),
    F(reportFound, 0),      F(skipFirstConfirm, 0),
};

void ExpectFields(const Settings& settings, const std::vector<Field>& fields) {
  for (const Field& f : fields)
    EXPECT_EQ(settings.*f.member, f.value) << f.name;
}

using SettingsTest = ParseTest;

TEST_F(SettingsTest, DefaultParmsIsTheBuiltInStringAndSetsEveryField) {
  EXPECT_EQ(DefaultParms.size(), 105u);
  EXPECT_EQ(DefaultParms,
            " /Q- /N- /L+ /R+ /I+ /W+ /X+ /S- /F+ /D+ /M- /Z+ /E- /A- /O- "
            "/U- /Y- /V- /T+ /B+ /J+ /K+ /G- /C- /'- /\"- ");
  // Garbage in the record must not survive: every field is set by the text.
  memset(&run().settings, 0xAA, sizeof run().settings);
  ASSERT_EQ(Parse("", ""), -1);
  ExpectFields(run().settings, kDefaults);
  // The default targets came from the defaults pass, which leaves /Y on.
  EXPECT_EQ(run().settings.combineTargets, 1);
}

TEST_F(SettingsTest, EveryLetterReachesItsOwnField) {
  // Every switch but /Q, /N, /S, /W and /G set against its default.
  ASSERT_EQ(Parse("", "/l- /R- /F- /D- /M /Z- /E /A /X- /O /U /Y /I- /V "
                      "/B- /J- /T- /K- /' /C"),
            -1);
  std::vector<Field> expected = {
      F(confirmAny, 0),       F(noConfirm, 0),          F(confirmEmptyFile, 0),
      F(confirmEmptyDir, 0),  F(deleteEmptyFiles, 0),   F(deleteEmptyDirs, 0),
      F(multipleFloppies, 1), F(scanOnly, 0),           F(showSize, 0),
      F(runBatch, 1),         F(ignoreAttributes, 1),   F(warnings, 1),
      F(extendedWarnings, 0), F(currentDirOnly, 1),     F(scanSubdirs, 0),
      F(combineTargets, 1),   F(confirmNamedFile, 0),   F(autosaveLists, 1),
      F(useDontRemoveLists, 0), F(useDontScanList, 0),  F(dropMissingElements, 0),
      F(addNewElements, 0),   F(addDefaultTargets, 0),  F(reportDeleted, 1),
      F(reportFound, 0),      F(skipFirstConfirm, 1),
  };
  ExpectFields(run().settings, expected);
}

struct SwitchCase {
  const char* config;
  const char* tail;
  std::vector<Field> expected;
};

TEST_F(SettingsTest, SwitchRulesAndNormalisation) {
  const SwitchCase cases[] = {
      {"", "/q", {F(confirmAny, 1), F(noConfirm, 0)}},
      {"", "/Q+", {F(confirmAny, 1)}},
      {"", "/N /Q", {F(confirmAny, 1), F(noConfirm, 0)}},
      {"", "/Q /N", {F(confirmAny, 0), F(noConfirm, 1)}},
      // /Q- leaves /N alone, /N- leaves /Q alone.
      {"", "/N /Q-", {F(confirmAny, 0), F(noConfirm, 1)}},
      {"", "/Q /N-", {F(confirmAny, 1), F(noConfirm, 0)}},
      // /S wins over /Q.
      {"",
       "/S /Q",
       {F(scanOnly, 1), F(noConfirm, 1), F(confirmAny, 0),
        F(confirmEmptyFile, 0), F(confirmEmptyDir, 0), F(confirmNamedFile, 0),
        F(warnings, 0), F(useDontRemoveLists, 0), F(useDontScanList, 0)}},
      {"", "/\"", {F(reportFound, 1), F(reportDeleted, 1)}},
      {"", "/' /\"-", {F(reportFound, 0), F(reportDeleted, 1)}},
      // /N seen only by the last normalisation keeps /X.
      {"", "/N", {F(warnings, 0), F(extendedWarnings, 1)}},
      {"Parms: /N", "", {F(warnings, 0), F(extendedWarnings, 0)}},
      {"Parms: /N", "/W", {F(warnings, 0), F(extendedWarnings, 1)}},
      {"", "/W- /X", {F(warnings, 0), F(extendedWarnings, 0)}},
      {"", "/U", {F(scanSubdirs, 0)}},
      {"", "/U-", {F(scanSubdirs, 1)}},
      {"Parms: /U", "", {F(scanSubdirs, 0)}},
      // Targets of their own: no defaults pass, which would turn /Y on.
      {"Parms: BAK", "", {F(combineTargets, 0)}},
      // The command line overrides the configuration's switches...
      {"Parms: /Z- /A", "/Z /A-", {F(showSize, 1), F(ignoreAttributes, 0)}},
      // ...but not what the first normalisation derived from them...
      {"Parms: /W-", "/W", {F(warnings, 1), F(extendedWarnings, 0)}},
      {"Parms: /N", "/Q",
       {F(confirmAny, 1), F(noConfirm, 0), F(confirmEmptyFile, 0),
        F(warnings, 0)}},
      {"Parms: /S", "/N-", {F(scanOnly, 1), F(noConfirm, 1), F(useDontRemoveLists, 0)}},
      // ...except for /S and /N, which the command line's /S- and /N- turn
      // off as if the configuration had never turned them on.
      {"Parms: /S",
       "/S-",
       {F(scanOnly, 0), F(noConfirm, 0), F(useDontRemoveLists, 1),
        F(useDontScanList, 1), F(confirmAny, 0), F(confirmEmptyFile, 1),
        F(confirmEmptyDir, 1), F(confirmNamedFile, 1), F(warnings, 1),
        F(extendedWarnings, 1)}},
      {"Parms: /N",
       "/N-",
       {F(noConfirm, 0), F(confirmEmptyFile, 1), F(confirmEmptyDir, 1),
        F(confirmNamedFile, 1), F(warnings, 1), F(extendedWarnings, 1)}},
      {"Parms: /S", "/S- /S", {F(scanOnly, 1), F(useDontRemoveLists, 0)}},
      // Within one text the later word wins, also across "/Q/N".
      {"", "/Q/N/Q", {F(confirmAny, 1), F(noConfirm, 0)}},
      {"", "/M /M-", {F(multipleFloppies, 0)}},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(std::string("config '") + c.config + "' tail '" + c.tail + "'");
    NewRun();
    ASSERT_EQ(Parse(c.config, c.tail), -1);
    ExpectFields(run().settings, c.expected);
  }
}

TEST_F(SettingsTest, NormaliseAppliesItsRulesOnceInOrder) {
  // "No /W clears /X" comes before "/N clears /W": a noConfirm that appears
  // now clears warnings but leaves extendedWarnings for the next
  // normalisation.
  run().settings = Settings{};
  run().settings.noConfirm = 1;
  run().settings.warnings = 1;
  run().settings.extendedWarnings = 1;
  NormaliseSettings(run().settings);
  EXPECT_EQ(run().settings.warnings, 0);
  EXPECT_EQ(run().settings.extendedWarnings, 1);
  NormaliseSettings(run().settings);
  EXPECT_EQ(run().settings.extendedWarnings, 0);

  // "/Q clears /N" comes before "/S sets /N": /S still switches /Q off
  // through "/N clears /Q".
  run().settings = Settings{};
  run().settings.confirmAny = 1;
  run().settings.scanOnly = 1;
  run().settings.useDontRemoveLists = 1;
  run().settings.useDontScanList = 1;
  NormaliseSettings(run().settings);
  EXPECT_EQ(run().settings.noConfirm, 1);
  EXPECT_EQ(run().settings.confirmAny, 0);
  EXPECT_EQ(run().settings.useDontRemoveLists, 0);
  EXPECT_EQ(run().settings.useDontScanList, 0);
}

TEST_F(SettingsTest, SetSwitchRefusesLettersThatNameNoField) {
  bool seen = false;
  for (char letter : std::string("HP?!-:1[\x84")) {
    EXPECT_FALSE(SetSwitch(run().settings, letter, 1, seen)) << letter;
  }
  EXPECT_TRUE(SetSwitch(run().settings, 'N', 1, seen));
  EXPECT_TRUE(seen);
  EXPECT_TRUE(SetSwitch(run().settings, 'N', 0, seen));
  EXPECT_FALSE(seen);
  SetSwitch(run().settings, 'N', 1, seen);
  EXPECT_TRUE(SetSwitch(run().settings, 'Q', 1, seen));
  EXPECT_FALSE(seen);
  SetSwitch(run().settings, 'N', 1, seen);
  EXPECT_TRUE(SetSwitch(run().settings, 'Q', 0, seen));
  EXPECT_TRUE(seen);  // /Q- clears only confirmAny
}

}  // namespace
