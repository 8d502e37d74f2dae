// The Russian edition's folding where the parser stores what was typed:
// file names and extension masks raise д, е, н and ф besides a to z, and
// the other Cyrillic small letters stay small.
#include <string>

#include "settings/parse_fixture.h"

namespace {

using RussianParserTest = ParseTest;

TEST_F(RussianParserTest, NamesAndMasksFoldTheFourCyrillicLetters) {
  // "файл.txt" and the mask "де" in code page 866.
  ASSERT_EQ(Parse("", "\xE4\xA0\xA9\xAB.txt \xA4\xA5"), -1);
  EXPECT_EQ(Names(), "\x94\xA0\xA9\xAB.TXT");
  EXPECT_EQ(Masks(), "\x84\x85");
}

TEST_F(RussianParserTest, CyrillicSwitchAndDriveLettersAreRefused) {
  // н folds to Н, which names no switch; a Cyrillic drive letter lies
  // above "z". Both words are quoted as typed.
  for (const std::string word : {"/\xAD", "\xA4:"}) {
    NewRun();
    EXPECT_EQ(Parse("", word), 0) << word;
    EXPECT_NE(console.Transcript().find("\"" + word + "\"."),
              std::string::npos)
        << console.Transcript();
    EXPECT_EQ(run().targetSet.driveCount, 0);
  }
}

}  // namespace
