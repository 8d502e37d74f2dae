// The target set's operations on their own: how masks and names are stored,
// the merge of covered masks, the nothing-to-search test and the drive
// lookup through the DOS drive map.
#include <sstream>
#include <string>

#include "settings/parse_fixture.h"

namespace {

// The operations on the run's targets, under the pass flags of the fixture.
class TargetSetTest : public ParseTest {
 protected:
  void AddDrive(char letter) {
    ::AddDrive(run().dos, run().console, run().targetSet, parserState, letter);
  }
  void AddExtMask(std::string_view text, std::string_view word) {
    ::AddExtMask(run().console, run().targetSet, parserState, run().settings,
                 text, word);
  }
  void AddFileName(std::string_view word) {
    ::AddFileName(run().console, run().targetSet, parserState, run().settings,
                  word);
  }
  void MergeMasks() { ::MergeMasks(run().targetSet); }
  bool NothingToSearch() { return ::NothingToSearch(run().targetSet); }

  // A fresh program state and fresh pass flags.
  void Restart() {
    NewRun();
    parserState = ParserState{};
  }

  // Adds the masks of a list such as "BAK/! ?AK/-" in one pass.
  void AddMasks(const std::string& words) {
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
      const std::string base = word.substr(0, word.find('/'));
      AddExtMask(base == "." ? "" : "." + base, base);
      ExtMask& mask = run().targetSet.masks[run().targetSet.currentMask];
      if (word.find("/!") != std::string::npos) mask.complementary = 1;
      if (word.find("/-") != std::string::npos) mask.exclude = 1;
    }
  }

  ParserState parserState;
};

TEST_F(TargetSetTest, ExtensionMasksAreStoredWithTheirMustMatchFlags) {
  struct Case {
    const char* word;
    const char* text;  // the stored text, 00h-padded to four bytes
    uint8_t length;
    uint8_t mustMatch[4];
  } cases[] = {
      {"C", ".C\0\0", 2, {1, 1, 1, 1}},
      {"bak", ".BAK", 4, {1, 1, 1, 1}},
      {"?", ".?\0\0", 2, {1, 0, 1, 1}},
      {"~??", ".~??", 4, {1, 1, 0, 0}},
      {"B*K", ".B*K", 4, {1, 1, 0, 0}},
      {"*", ".*\0\0", 2, {1, 0, 0, 0}},
      {"*?a", ".*?A", 4, {1, 0, 0, 0}},
      {".", "\0\0\0\0", 0, {1, 1, 1, 1}},
      {"$$$", ".$$$", 4, {1, 1, 1, 1}},
      {"\x82", ".\x82\0\0", 2, {1, 1, 1, 1}},  // bytes from 80h kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Restart();
    AddMasks(c.word);
    ASSERT_EQ(run().targetSet.maskCount, 1);
    const ExtMask& m = run().targetSet.masks[0];
    EXPECT_EQ(m.length, c.length);
    EXPECT_EQ(std::string(m.text, 4), std::string(c.text, 4));
    for (int p = 0; p < 4; ++p) EXPECT_EQ(m.mustMatch[p], c.mustMatch[p]) << p;
    EXPECT_EQ(m.complementary, 0);
    EXPECT_EQ(m.exclude, 0);
  }
}

TEST_F(TargetSetTest, AMaskGivenAgainIsFoundFoldedAndStartsAfresh) {
  AddMasks("BAK/-/! TMP");
  AddExtMask(".bak", "bak");
  EXPECT_EQ(run().targetSet.maskCount, 2);
  EXPECT_EQ(run().targetSet.currentMask, 0);
  EXPECT_EQ(Masks(), "BAK TMP");

  // In the merge pass an existing mask keeps its flags.
  AddMasks("BAK/-");
  parserState.mergePass = true;
  AddExtMask(".BAK", "BAK");
  EXPECT_EQ(run().targetSet.currentMask, 0);
  EXPECT_EQ(Masks(), "BAK/- TMP");
}

TEST_F(TargetSetTest, MergeMasksDropsEveryMaskThatAnotherCovers) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"BAK ?AK TMP", "?AK TMP"},
      {"BAK/! ?AK/-", "?AK/-"},
      {"TMP BAK ??? C", "???"},
      {"B? B*/-", "B?"},  // B*/- is the first i, and B? covers it
      {"B* B?", "B*"},
      {"C C?", "C?"},
      {"BA/! B?", "B?"},   // the covered mask's flag is lost
      {"B?/! BA", "B?/!"},
      {"X BA Y B?", "X B? Y"},  // the covering mask takes the inner place
      {". ?", "?"},
      {"~?? ~A ~AB ~", "~??"},
      {"BAK TMP $$$", "BAK TMP $$$"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Restart();
    AddMasks(c.before);
    MergeMasks();
    EXPECT_EQ(Masks(), c.after);
  }
}

TEST_F(TargetSetTest, NothingToSearchUnlessAMaskWithoutExcludeOrANameIsLeft) {
  EXPECT_TRUE(NothingToSearch());
  AddMasks("BAK/- TMP/-");
  EXPECT_TRUE(NothingToSearch());
  AddMasks("SWP");
  EXPECT_FALSE(NothingToSearch());

  Restart();
  AddMasks("BAK/-");
  parserState.namesStarted = true;  // keep the masks beside the name
  AddFileName("A.TXT");
  EXPECT_FALSE(NothingToSearch());
}

TEST_F(TargetSetTest, FileNamesAreStoredFoldedWithoutAFinalDot) {
  parserState.namesStarted = true;
  for (const char* word :
       {"TYRPYR.", "command.com", "A.B.C", "ABCDEFGH.TXT", "A.B", "A.B"})
    AddFileName(word);
  EXPECT_EQ(Names(), "TYRPYR COMMAND.COM A.B.C ABCDEFGH.TXT A.B A.B");
}

TEST_F(TargetSetTest, DrivePresentAsksTheDriveMap) {
  disk.MapDrive('A');
  disk.MapDrive('Z');
  EXPECT_TRUE(DrivePresent(disk, 'A'));
  EXPECT_TRUE(DrivePresent(disk, 'C'));
  EXPECT_TRUE(DrivePresent(disk, 'Z'));
  EXPECT_FALSE(DrivePresent(disk, 'B'));
  EXPECT_FALSE(DrivePresent(disk, 'Q'));
  disk.UnmapDrive('C');
  EXPECT_FALSE(DrivePresent(disk, 'C'));
  // The bytes between Z and a are drive numbers 27 to 32: invalid to DOS.
  for (char c : std::string("[\\]^_`@"))
    EXPECT_FALSE(DrivePresent(disk, c)) << c;
}

TEST_F(TargetSetTest, AddDriveSkipsAbsentAndRepeatedDrives) {
  disk.MapDrive('A');
  for (char c : std::string("ACQA[C")) AddDrive(c);
  EXPECT_EQ(Drives(), "AC");
  // A later pass replaces the list with its first drive word...
  parserState.drivesStarted = false;
  AddDrive('C');
  EXPECT_EQ(Drives(), "C");
  // ...but the merge pass adds to it.
  parserState.mergePass = true;
  AddDrive('A');
  EXPECT_EQ(Drives(), "CA");
}

}  // namespace
