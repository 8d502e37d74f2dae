// The tree on which a run asks every kind of question: the break tests of
// both hosts' programs start from it.
#pragma once

#include <string>

#include "e2e/harness.h"

namespace e2e {

// A first line that the program offers to take as parms (a question at
// start and the settings question at the end) and an element that is not
// found (a review question).
inline const std::string kAllQuestionsConfig =
    "/W+\r\n"
    "; kept byte for byte\r\n"
    "Don't remove files:\r\n"
    "   C:\\KEEP\\GONE.BAK\r\n";

// C: holds a lone backup (Erase?), D: is write-protected (the pause), A:
// is scanned with /M (Scan another disk?).
inline void MakeAllQuestionsDrives(TempTree& tree) {
  tree.WriteFile("c/VELMOR.CFG", kAllQuestionsConfig);
  tree.WriteFile("c/DOC/R.BAK", "r");
  tree.WriteFile("d/X.$$$", "x");
  tree.WriteFile("a/Y.$$$", "y");
}

inline RunOptions AllQuestions(const TempTree& tree) {
  RunOptions o;
  o.drives = Drive('C', tree, "c") + ";" + Drive('D', tree, "d", true) + ";" +
             Drive('A', tree, "a");
  o.cwd = tree.Path("c");
  o.args = {"C:", "D:", "A:", "/M", "/'"};
  return o;
}

}  // namespace e2e
