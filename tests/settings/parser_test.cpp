// The parser: the word splitter, the reordering, the joined command line,
// and the targets that the passes leave from a configuration parms line and
// a command line.
#include <cstring>
#include <string>

#include "settings/parse_fixture.h"

namespace {

using ParserTest = ParseTest;

// Words count from 1, and a slash starts a new one even without a blank before it, so "//" holds
// two. A word that does not exist comes back as " ", which no real word can equal, since blanks
// separate words.
TEST(ExtractWord, SplitsAtBlanksAndBeforeEverySlash) {
  // 256 bytes, one more than a text holds: the cut takes off the "B" and leaves the blank as byte
  // 255.
  const std::string longText = std::string(254, 'A') + " B";
  struct Case {
    std::string text;
    int n;
    std::string word;
  } cases[] = {
      {"  /Q/N BAK", 1, "/Q"},
      {"  /Q/N BAK", 2, "/N"},
      {"  /Q/N BAK", 3, "BAK"},
      {"  /Q/N BAK", 4, " "},
      {"BAK ", 2, " "},  // the end mark
      {"BAK/!", 1, "BAK"},
      {"BAK/!", 2, "/!"},
      {"~?? /!", 2, "/!"},
      {"//", 2, "/"},
      {"A/", 2, "/"},
      {"A\tB C", 1, "A\tB"},  // only 20h separates
      {"", 1, " "},
      {"    ", 1, " "},
      {"A", 0, " "},
      {"A", -3, " "},
      {longText, 1, std::string(254, 'A')},
      {longText, 2, " "},  // beyond the 255 bytes of a text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " #" + std::to_string(c.n));
    EXPECT_EQ(ExtractWord(c.text, c.n), c.word);
  }
}

// Each switch and each target or suffix carries a blank after it, and one more blank parts the two
// groups. A further blank and the last /G follow only if there is a /G. The first case is thus "/Q
// /N " + " " + "BAK TMP /! " + " " + "/G".
TEST(ReorderParms, PutsSwitchesFirstSuffixesWithTargetsAndTheLastGAtTheEnd) {
  struct Case {
    std::string text;
    std::string reordered;
  } cases[] = {
      {"BAK /Q TMP/! /G /N", "/Q /N  BAK TMP /!  /G"},
      {"/G /g- X", " X  /g-"},  // only the last /G stays
      {"/ BAK/- /!- /Hx", "/ /Hx  BAK /- /!- "},
      {"", " "},
      {std::string(90, 'W') + " /Q", "/Q  " + std::string(80, 'W') + " "},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.text);
    ReorderParms(c.text);
    EXPECT_EQ(c.text, c.reordered);
  }
  // Each group and the result keep to 255 bytes.
  std::string many;
  // The input is 254 bytes, but each "/Q" gains a blank, so the switches would need 381; 255 bytes
  // hold 85 of them.
  for (int i = 0; i < 127; ++i) many += "/Q";
  ReorderParms(many);
  EXPECT_EQ(many.size(), 255u);
  EXPECT_EQ(many.substr(0, 6), "/Q /Q ");
}

TEST_F(ParserTest, JoinedCommandLineSplitsTheTailAtControlBytesAndBlanks) {
  ASSERT_EQ(Parse("", " BAK\tTMP  SWP\x01$$$\r"), -1);
  EXPECT_EQ(run().config.joinedCommandLine, "BAK TMP SWP $$$ ");
  EXPECT_EQ(Masks(), "BAK TMP SWP $$$");

  NewRun();
  std::string tail;
  // 300 bytes are cut to 255, which is 85 times "/Z ". The cut falls between words; a lone "/" at
  // the end would be refused as an illegal parameter.
  for (int i = 0; i < 100; ++i) tail += "/Z ";
  ASSERT_EQ(Parse("", tail), -1);
  EXPECT_EQ(run().config.joinedCommandLine.size(), 255u);
}

struct TargetCase {
  const char* config;
  const char* tail;
  const char* masks;
  const char* names;
  const char* drives;
};

TEST_F(ParserTest, PassesCombineTheTargetsOfTheirSources) {
  const char* kDefaults = "BAK/! TMP/! ~?\?/! $$$ SWP";
  // Without /Y a file name drops the masks in front of it, but a mask leaves the names alone: "BAK
  // A.TXT" keeps only the name, "A.TXT BAK" keeps both. /Y joins the masks and names of both
  // sources, yet drives on the command line still replace the configuration's.
  const TargetCase cases[] = {
      {"", "", kDefaults, "", ""},
      {"", "BAK/!", "BAK/!", "", ""},
      {"", "BAK /!", "BAK/!", "", ""},
      {"", "/! BAK", "BAK", "", ""},
      {"", "/N BAK/!", "BAK", "", ""},
      {"", "/N /Q BAK/!", "BAK/!", "", ""},
      {"", "BAK/! /N", "BAK", "", ""},  // switches go first
      {"", "/N", "BAK TMP ~?? $$$ SWP", "", ""},
      {"Parms: /N", "", kDefaults, "", ""},
      {"", "TXT /G", "BAK/! TMP/! ~?\?/! $$$ SWP TXT", "", ""},
      {"", "TXT", "TXT", "", ""},
      {"", "txt/!- bak", "TXT BAK", "", ""},
      {"Parms: BAK", "", "BAK", "", ""},
      {"Parms: BAK", "TMP", "TMP", "", ""},
      {"Parms: BAK", "TMP /Y", "BAK TMP", "", ""},
      {"Parms: BAK", "/Y /G TXT", "BAK/! TXT TMP/! ~?\?/! $$$ SWP", "", ""},
      {"", "/Y", kDefaults, "", ""},
      {"Parms: BAK/- /G", "", "BAK/!/- TMP/! ~?\?/! $$$ SWP", "", ""},
      {"Parms: BAK/- SWP /G", "", "BAK/- SWP TMP/! ~?\?/! $$$", "", ""},
      {"", "BAK/-", "BAK/- TMP/! ~?\?/! $$$ SWP", "", ""},
      {"", "Parms: BAK", "BAK", "", ""},
      {"", "bak BAK", "BAK", "", ""},
      {"", "BAK/- BAK", "BAK", "", ""},
      {"", "BAK ?AK TMP", "?AK TMP", "", ""},
      {"", "C C?", "C?", "", ""},
      {"", ". ?", "?", "", ""},
      // File names.
      {"", "TYRPYR.", "", "TYRPYR", ""},
      {"", "ABCDEFGH.TXT a.b.c", "", "ABCDEFGH.TXT A.B.C", ""},
      {"", "A.TXT B.TXT", "", "A.TXT B.TXT", ""},
      {"", "BAK A.TXT", "", "A.TXT", ""},
      {"", "A.TXT BAK", "BAK", "A.TXT", ""},
      {"", "B.TXT\tA", "A", "B.TXT", ""},
      {"Parms: BAK A.TXT", "B.TXT", "", "B.TXT", ""},
      {"Parms: A.TXT", "BAK", "BAK", "A.TXT", ""},
      {"Parms: A.TXT", "B.TXT /Y", "", "A.TXT B.TXT", ""},
      // The defaults pass reads the command line again: names twice.
      {"", "A.TXT /G", kDefaults, "A.TXT A.TXT", ""},
      // Drives (A, C and D are mapped).
      {"", "C: d:", kDefaults, "", "CD"},
      {"", "*", kDefaults, "", "CD"},
      {"", "A: *", kDefaults, "", "ACD"},
      {"", "A: a:", kDefaults, "", "A"},
      {"", "Q: [: `:", kDefaults, "", ""},
      {"Parms: A:", "", kDefaults, "", "A"},
      {"Parms: A:", "C:", kDefaults, "", "C"},
      {"Parms: A:", "C: /Y", kDefaults, "", "C"},
      {"Parms: A: /G", "D:", kDefaults, "", "D"},
      {"", "D: /N", "BAK TMP ~?? $$$ SWP", "", "D"},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(std::string("config '") + c.config + "' tail '" + c.tail + "'");
    NewRun();
    disk.MapDrive('A');
    disk.MapDrive('D');
    // A parse that ended the run has adopted no targets, so the checks below would mean nothing;
    // the transcript then shows the error line.
    ASSERT_EQ(Parse(c.config, c.tail), -1) << console.Transcript();
    EXPECT_EQ(Masks(), c.masks);
    EXPECT_EQ(Names(), c.names);
    // "Q:", "[:" and "`:" add no drive but are no error either, unlike "1:" and "{:", which lie
    // outside "A" to "z".
    EXPECT_EQ(Drives(), c.drives);
  }
}

// A configuration's /S or /N that the command line turns off leaves the
// switches and targets exactly as a configuration without it would.
TEST_F(ParserTest, TheCommandLineTurnsTheConfigurationsSOrNOffWhole) {
  struct Case {
    const char* config;
    const char* without;
    const char* tail;
  } cases[] = {
      {"Parms: /S", "Parms:", "/S-"},
      {"Parms: /N", "Parms:", "/N-"},
      {"Parms: /N BAK/!", "Parms: BAK/!", "/N-"},  // /! no longer blocked
      {"Parms: /Q /N", "Parms: /Q", "/N-"},       // /Q no longer cleared
      {"Parms: /S /N /X-", "Parms: /N /X-", "/S-"},
      {"Parms: /s+ /n /W", "Parms: /W", "/N /n- /S-"},
      {"Parms: /S", "Parms:", "/S /S- TMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.config) + " with " + c.tail);
    NewRun();
    ASSERT_EQ(Parse(c.config, c.tail), -1) << console.Transcript();
    const Settings with = run().settings;
    const std::string masks = Masks();
    NewRun();
    ASSERT_EQ(Parse(c.without, c.tail), -1) << console.Transcript();
    EXPECT_EQ(std::memcmp(&with, &run().settings, sizeof(Settings)), 0);
    EXPECT_EQ(masks, Masks());
  }
  // The command line's last word decides: /S- then /S leaves /S on.
  NewRun();
  ASSERT_EQ(Parse("Parms: /S", "/S- /S"), -1);
  EXPECT_EQ(run().settings.scanOnly, 1);
  EXPECT_EQ(run().settings.useDontRemoveLists, 0);
}

TEST_F(ParserTest, LongWordsAreCutTo80BytesBeforeTheyAreClassified) {
  // The dot stands beyond byte 80: the cut word is no file name.
  const std::string word = std::string(85, 'N') + ".TXT";
  // 80 of the 89 bytes remain, all "N", so the word is judged as a mask and not as a file name
  // with a bad length.
  EXPECT_EQ(Parse("", word), 0);
  EXPECT_NE(console.Transcript().find("Illegal parameter \"NNNN"),
            std::string::npos);
}

}  // namespace
