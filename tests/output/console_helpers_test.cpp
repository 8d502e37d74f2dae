// The status line, the Yes/No query, the pause, the sentence builder and the
// allocation guard, on the in-memory console.
#include "output/console_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "output/output_fakes.h"
#include "support/test_platform.h"

namespace {

using ConsoleHelpersTest = PlatformTest;

TEST_F(ConsoleHelpersTest, StatusLineReplacesTheCursorLine) {
  WriteText(run().console, "Current directory: C:\\A\\VERY\\LONG\\NAME");
  StatusLine(run().console, "short", false);
  EXPECT_EQ(console.Transcript(), "short");
  EXPECT_EQ(console.CursorColumn(), 6);

  StatusLine(run().console, "", false);
  EXPECT_EQ(console.Transcript(), "");
  EXPECT_EQ(console.CursorColumn(), 1);

  StatusLine(run().console, "kept", true);
  StatusLine(run().console, "", true);
  EXPECT_EQ(console.Transcript(), "kept\n\n");
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(ConsoleHelpersTest, StatusLineShowsAtMost80Characters) {
  const std::string full(80, 'a');
  for (const std::string& text : {full, full + "XYZ"}) {
    console.Clear();
    StatusLine(run().console, text, false);
    // The full line wraps the cursor to the next line, so the next status
    // line clears that one and the long text stays.
    EXPECT_EQ(console.Transcript(), full + "\n") << text.size();
    EXPECT_EQ(console.CursorColumn(), 1);
    StatusLine(run().console, "next", false);
    EXPECT_EQ(console.Transcript(), full + "\nnext") << text.size();
  }
}

TEST_F(ConsoleHelpersTest, AskYesNoTakesOnlyYesOrNo) {
  struct Case {
    std::string keys;
    bool lineEnd;
    bool answer;
    std::string transcript;
  };
  const std::string prompt = "Please type \"Y\" or \"N\" : ";
  const Case cases[] = {
      {"y", false, true, "Erase? Yes"},
      {"Y", true, true, "Erase? Yes\n"},
      {"n", false, false, "Erase? No"},
      {"N", true, false, "Erase? No\n"},
      // The first wrong key is echoed with a line end; later ones only
      // rewrite the prompt through its CR.
      {"xzqy", false, true, "Erase? x\n" + prompt + "Yes"},
      // An extended key shows its second byte (F1 is 0, 3Bh).
      {std::string("\0;", 2) + "\0H" + "n", true, false,
       "Erase? ;\n" + prompt + "No\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    WriteLineEnd(run().console);
    console.Clear();
    console.AddKeys(c.keys);
    EXPECT_EQ(AskYesNo(run().console, "Erase?", c.lineEnd), c.answer);
    EXPECT_EQ(console.Transcript(), c.transcript);
    EXPECT_FALSE(console.KeyPending());
  }
}

TEST_F(ConsoleHelpersTest, AskYesNoContinuesAtTheCursorAndCutsTheQuestion) {
  WriteText(run().console, "WARNING: ");
  console.AddKeys("y");
  const std::string question(100, 'q');
  EXPECT_TRUE(AskYesNo(run().console, question, false));
  // 9 + 80 + 1 columns: the question wraps after column 80.
  EXPECT_EQ(console.Transcript(),
            "WARNING: " + std::string(71, 'q') + "\n" + std::string(9, 'q') +
                " Yes");
}

TEST_F(ConsoleHelpersTest, KeysTypedBeforeAQuestionOrPauseAreThrownAway) {
  output_test::TypeAheadConsole keyboard;
  UsePlatform(disk, keyboard);
  keyboard.typedAhead = "y";
  keyboard.AddKeys("n");
  EXPECT_FALSE(AskYesNo(run().console, "Erase?", true));

  keyboard.typedAhead = "x";
  keyboard.AddKeys("zy");
  PressAnyKey(run().console);
  EXPECT_TRUE(AskYesNo(run().console, "Again?", false));
  EXPECT_EQ(keyboard.Transcript(), "Erase? No\nAgain? Yes");
}

TEST_F(ConsoleHelpersTest, PressAnyKeyConsumesAnExtendedKeyAndBlanksItsLine) {
  console.AddKeys(std::string("\0;", 2) + "y");
  EXPECT_EQ(PressAnyKey(run().console), 0);
  EXPECT_EQ(console.Transcript(), "");
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_TRUE(AskYesNo(run().console, "Next?", false));
  EXPECT_EQ(console.Transcript(), "Next? Yes");
}

TEST_F(ConsoleHelpersTest, PressAnyKeyShowsItsPrompt) {
  output_test::RecordingConsole recorder;
  UsePlatform(disk, recorder);
  recorder.AddKeys(" ");
  PressAnyKey(run().console);
  EXPECT_NE(recorder.written.find("\rPress any key to continue..."),
            std::string::npos);
}

TEST_F(ConsoleHelpersTest, AppendToSentenceWrapsPast70Characters) {
  const std::string sixty(60, 's');
  std::string sentence = sixty;
  AppendToSentence(run().console, sentence, std::string(10, 'w'));
  EXPECT_EQ(sentence, sixty + std::string(10, 'w'));
  EXPECT_EQ(console.Transcript(), "");

  sentence = sixty;
  AppendToSentence(run().console, sentence, std::string(11, 'w'));
  EXPECT_EQ(sentence, std::string(11, 'w'));
  EXPECT_EQ(console.Transcript(), sixty + "\n");

  // A word past 80 characters is cut; an empty sentence becomes an empty
  // line.
  sentence.clear();
  console.Clear();
  AppendToSentence(run().console, sentence, std::string(90, 'w'));
  EXPECT_EQ(sentence, std::string(80, 'w'));
  EXPECT_EQ(console.Transcript(), "\n");
}

TEST_F(ConsoleHelpersTest, TryAllocChargesTheHeapBudget) {
  heap.Reset(100);
  void* all = TryAlloc(heap, 100);  // the size of the largest free block
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(TryAlloc(heap, 1), nullptr);
  EXPECT_EQ(heap.Used(), 100u);
  FreeBlock(heap, all, 100);
  EXPECT_EQ(heap.Used(), 0u);

  EXPECT_EQ(TryAlloc(heap, 101), nullptr);
  EXPECT_EQ(heap.Used(), 0u);
  void* some = TryAlloc(heap, 60);
  ASSERT_NE(some, nullptr);
  EXPECT_EQ(TryAlloc(heap, 41), nullptr);
  void* rest = TryAlloc(heap, 40);
  ASSERT_NE(rest, nullptr);
  FreeBlock(heap, some, 60);
  FreeBlock(heap, rest, 40);
  EXPECT_EQ(heap.Used(), 0u);
}

}  // namespace
