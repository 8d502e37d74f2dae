// The help words and the parameter errors as the user sees them: the error
// line, the usage screen, the parms screen with its pauses, and exit code 0.
#include <string>
#include <vector>

#include "settings/parse_fixture.h"
#include "settings/help_screens.h"

namespace {

using Lines = std::vector<std::string>;

// The screens as the transcript shows them (trailing blanks cut, the lines
// ending in "\n" followed by an empty one, the wide default line wrapped).
const Lines kUsage = {
    "",
    "Usage:  VELMOR [<drive(s)>] [<what_to_delete>] [<parms>[+|-]]",
    "",
    "<drive(s)>         A: B: C: ... X: Y: Z: - drive name;",
    "                                      *  - all drives;",
    "<what_to_delete>",
    "            extention(s): C TP EXE . ? ?? ??? e.c. (up to 20);",
    "            filename(s) : TYRPYR. COMMAND.COM e.c. (up to 20);",
    "default: BAK/! TMP/! ~?? /! $$$ SWP",
    "",
    "<parms> /Q /N /L /R /I /W /X /S /F /D /M /Z /E /A /O /U /Y /V /B /J /K "
    "/G /' /\"",
    "  help: /? /H /P",
    "default: /Q- /N- /L+ /R+ /I+ /W+ /X+ /S- /F+ /D+ /M- /Z+ /E- /A- /O- "
    "/U- /Y- /V-",
    " /T+ /B+ /J+ /K+ /G- /C- /'- /\"-",
    "",
    "See /P for more information...",
    "",
};

// The screen is split at its pause so that a run without a key can be compared with this part
// alone. Spelling and capitals are matched byte for byte, so text here may change only together
// with the screen.
const Lines kParmsBeforePause = {
    "",
    "Parms:",
    " For extentions (insert after need extention:",
    "  /! - complimentary check for this extention;",
    "  /- - don't remove files whith this extention;",
    "",
    " Confirm options:",
    "  /N - No all confirm on any delete;",
    "  /C - skip first Confirm;",
    "  /L - confirm on delete empty fiLe;",
    "  /R - confirm on delete empty diRectory;",
    "  /I - confirm on delete specIally defind file;",
    "  /Q - confirm on any delete;",
    "",
    " Action options:",
    "  /S - Scan only;",
    "  /M - scan Multiple floppies;",
    "  /O - scan current directory Only;",
    "  /U - don't scan sUbdirectories;",
    "  /D - delete empty Directories;",
    "  /F - delete empty Files;",
    "  /E - if found <what_to_delete> then execute \"VELMOR.BAT %1\";",
    "  /' - create report \"VELMOR.REP\" of deleted files;",
    "  /\" - create report \"VELMOR.REP\" of founded and deleted files;",
    "",
};

// Starts without an empty string because kParmsBeforePause already ends with one; another would
// put a second empty line into the joined parms screen.
const Lines kParmsAfterPause = {
    " Merely options:",
    "  /Z - display file siZe;",
    "  /A - ignore \"ReadOnly\" and \"System\" Attributes;",
    "  /W - Warning on some situations;",
    "  /X - eXtended warning;",
    "  /Y - use <what_to_delete> from \"VELMOR.CFG\" & parms string;",
    "  /G - add to parms strinG default <what_to_delete>;",
    "",
    " Lists options:",
    "  /B - use \"Don't remove..\" lists;",
    "  /J - use \"Don't scan\" directories list;",
    "  /V - autosaVe \"Don't scan\" and \"Don't remove..\" lists;",
    "  /T - remove unexisTing elements from \"Don't remove..\" and \"Don't "
    "scan\" lists;",
    "  /K - add new elements to \"Don't remove..\" lists;",
    "",
    " Help options:",
    "  /? - full information;",
    "  /H - common information;",
    "  /P - parms information;",
    "",
    "Default: /Q- /N- /L+ /R+ /I+ /W+ /X+ /S- /F+ /D+ /M- /Z+ /E- /A- /O- "
    "/U- /Y- /V-",
    " /T+ /B+ /J+ /K+ /G- /C- /'- /\"-",
};

// The lines, each ended by "\n".
std::string Join(std::initializer_list<const Lines*> parts) {
  std::string out;
  // An empty entry adds a lone "\n", so {"", "Parms:"} gives "\nParms:\n".
  for (const Lines* lines : parts)
    for (const std::string& line : *lines) out += line + "\n";
  return out;
}

// A text without the empty lines at its end (the exit handler adds some).
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // One "\n" is put back whatever was cut, so texts ending in one or in five line ends compare
  // equal, and an empty text becomes "\n". Empty lines at the start stay and are compared.
  return text + "\n";
}

std::string Shown(const dos::MemoryConsole& console) {
  return Trimmed(console.Transcript());
}

using HelpTest = ParseTest;

TEST_F(HelpTest, HelpWordsShowTheirScreensAndEndWithCodeZero) {
  const std::string usage = Trimmed(Join({&kUsage}));
  const std::string parms =
      Trimmed(Join({&kParmsBeforePause, &kParmsAfterPause}));
  // Joined before it is trimmed: usage + parms would lack the empty line that ends the usage
  // screen. Here it stays, so two empty lines part the screens.
  const std::string both =
      Trimmed(Join({&kUsage, &kParmsBeforePause, &kParmsAfterPause}));
  struct Case {
    const char* config;
    const char* tail;
    // One key for each pause the case reaches: one for /P, two for /?, none where only the usage
    // screen is shown.
    const char* keys;
    std::string shown;
  } cases[] = {
      {"", "/H", "", usage},
      {"", "/h-", "", usage},
      {"", "BAKS /H", "", usage},  // the switch is read before the target
      {"Parms: /H", "/P", "", usage},
      {"", "/P+", "k", parms},
      {"", "/?", "\r\r", both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.config) + " | " + c.tail);
    NewRun();
    console.Clear();
    // The keys must be queued first, since Parse goes through the pauses before it comes back. A
    // pause that finds no key ends the run with 255.
    console.AddKeys(c.keys);
    // Parse gives -1 when the parser returns, so 0 also shows that the run ended inside it. With
    // "Parms: /H" and "/P" the configuration's word ends the run before /P can show its screen.
    EXPECT_EQ(Parse(c.config, c.tail), 0);
    EXPECT_EQ(Shown(console), c.shown);
    EXPECT_FALSE(console.KeyPending());  // every pause took one key
  }
}

TEST_F(HelpTest, ParmsScreenPausesAfterTheActionOptions) {
  // Without a key the pause ends the run as a break would.
  EXPECT_EQ(Parse("", "/P"), 255);
  const std::string shown = console.Transcript();
  // Only the start is compared, because the exit can add lines after the pause.
  EXPECT_EQ(shown.substr(0, Join({&kParmsBeforePause}).size()),
            Join({&kParmsBeforePause}));
  EXPECT_EQ(shown.find("Merely options"), std::string::npos);

  // /? pauses after the usage screen first.
  NewRun();
  console.Clear();
  EXPECT_EQ(Parse("", "/?"), 255);
  EXPECT_EQ(console.Transcript().substr(0, Join({&kUsage}).size()),
            Join({&kUsage}));
  // The search heeds case, so "<parms>" in the usage screen does not match; "Parms:" would come
  // from the next screen.
  EXPECT_EQ(console.Transcript().find("Parms:"), std::string::npos);
}

struct ErrorCase {
  std::string config;
  std::string tail;
  std::string message;  // as shown after "ERROR: "
};

TEST_F(HelpTest, ParameterErrorsShowTheirLineThenTheUsageScreen) {
  // "ERROR: " takes 7 characters and the words up to the opening quote 19, so 53 of the 79 letters
  // fit: 79 characters before the line end.
  std::string manyMasks, manyNames, word79(79, 'W');
  // Twenty different masks, A to T, fill the list; equal ones would merge into one. The case then
  // adds "A" again, which shows that a full list refuses even a mask it holds.
  for (char c = 'A'; c < 'A' + 20; ++c) manyMasks += std::string(1, c) + " ";
  // Twenty-one names, A.X to U.X, one more than the list takes.
  for (char c = 'A'; c < 'A' + 21; ++c) manyNames += std::string(1, c) + ".X ";
  const ErrorCase cases[] = {
      {"", "/Q*", "Illegal parameter \"/Q*\"."},
      {"", "**", "Illegal parameter \"**\"."},
      {"", "..", "Illegal parameter \"..\"."},
      {"", ".BAK", "Illegal parameter \".BAK\"."},
      {"", "BAKS", "Illegal parameter \"BAKS\"."},
      {"", "/QQ", "Illegal parameter \"/QQ\"."},
      {"", "/Q++", "Illegal parameter \"/Q++\"."},
      {"", "/:", "Illegal parameter \"/:\"."},
      {"", "/", "Illegal parameter \"/\"."},
      {"", "/Hx", "Illegal parameter \"/Hx\"."},
      {"", "PARMS: BAK", "Illegal parameter \"PARMS:\"."},
      {"", "1:", "Invalid drive name \"1:\"."},
      {"", "{:", "Invalid drive name \"{:\"."},
      {"", "C:\\", "Invalid extention \"C:\\\"."},
      {"", "B:K", "Invalid extention \"B:K\"."},
      {"", "ABCDEFGHI.TXT", "Invalid filename \"ABCDEFGHI.TXT\"."},
      {"", "A.TEXT", "Invalid filename \"A.TEXT\"."},
      {"", "A*.TXT", "Invalid filename \"A*.TXT\"."},
      {"", "A?.TXT", "Invalid filename \"A?.TXT\"."},
      {"", "AB:.TXT", "Invalid filename \"AB:.TXT\"."},
      // A tab separates words only on the command line.
      {"Parms: A\tB.TXT", "", "Invalid filename \"A\tB.TXT\"."},
      {"Parms: A\tB", "", "Invalid extention \"A\tB\"."},
      {"", manyMasks + "A", "Too many extentions."},
      {"", manyNames, "Too many filenames."},
      // The switch is reported before the bad target in front of it, and
      // the configuration before the command line.
      {"", "BAKS /QQ", "Illegal parameter \"/QQ\"."},
      {"Parms: BAKS", "/H", "Illegal parameter \"BAKS\"."},
      // The line is cut at 80 characters: no closing quote.
      {"", word79, "Illegal parameter \"" + word79.substr(0, 53)},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.config + " | " + c.tail);
    NewRun();
    console.Clear();
    const int bells = console.BellCount();
    // A parameter error ends the run with 0 just as a help word does, so only the bell and the
    // text tell the two apart.
    EXPECT_EQ(Parse(c.config, c.tail), 0);
    EXPECT_EQ(console.BellCount(), bells + 1);
    EXPECT_EQ(Shown(console),
              "ERROR: " + c.message + "\n" + Trimmed(Join({&kUsage})));
  }
}

TEST_F(HelpTest, TooManyDrives) {
  for (char c = 'A'; c <= 'Z'; ++c) disk.MapDrive(c);
  // With A, C and D mapped, "*" gives only "CD" in parser_test.cpp, so A: and B: are named here
  // and "*" adds the other 24.
  ASSERT_EQ(Parse("", "A: B: *"), -1);
  EXPECT_EQ(Drives(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");

  // At 26 drives even a repeated letter is refused.
  NewRun();
  for (char c = 'A'; c <= 'Z'; ++c) disk.MapDrive(c);
  console.Clear();
  // C: is in the list by then. A repeated drive is otherwise dropped without an error ("A: a:"
  // gives "A"), so the limit is checked before the repeat.
  EXPECT_EQ(Parse("", "A: B: * C:"), 0);
  EXPECT_EQ(Shown(console),
            "ERROR: Too many drives.\n" + Trimmed(Join({&kUsage})));
}

TEST_F(HelpTest, NothingToSearchIsAFatalErrorWithoutTheUsageScreen) {
  console.Clear();
  // BAK/- only excludes. Without /Y the default targets would join it, as the "BAK/-" case in
  // parser_test.cpp shows; with /Y no mask to search for is left.
  EXPECT_EQ(Parse("", "BAK/- /Y"), 0);
  EXPECT_EQ(Shown(console), "ERROR: Nothing to search.\n");
  EXPECT_EQ(console.BellCount(), 1);
}

TEST_F(HelpTest, ParameterErrorCutsItsMessage) {
  console.Clear();
  // Called inside RunToEnd because ParameterError ends the run; a plain return would give -1.
  EXPECT_EQ(RunToEnd([this] {
              ParameterError(run().console, std::string(200, 'm'));
            }),
            0);
  // 7 characters of "ERROR: " and 72 letters make a line of 79; the other 128 letters are dropped.
  EXPECT_EQ(Shown(console),
            "ERROR: " + std::string(72, 'm') + "\n" +
                Trimmed(Join({&kUsage})));
}

}  // namespace
