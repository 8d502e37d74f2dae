// Fuzzes the parms parser: the input up to its first line feed is the
// configuration's parms line, the rest is the DOS command tail. Whatever the
// bytes, the parse must end normally or through the program's own end, and
// leave every count and string within its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/text_limits.h"
#include "platform/break_flag.h"
#include "run/exit_handler.h"
#include "scan/run.h"
#include "settings/parser.h"
#include "settings/settings.h"
#include "settings/target_set.h"
#include "support/memory_console.h"
#include "support/memory_dos.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Word numbers run far past the last word, and even an empty input must give non-empty text for
// each of them. A lone space is a permitted answer and skips the two checks on content.
void CheckWords(std::string_view text) {
  for (int n = 1; n <= 140; ++n) {
    const std::string word = ExtractWord(text, n);
    Check(!word.empty() && word.size() <= kMaxText);
    if (word == " ") continue;
    Check(word.find(' ') == std::string::npos);
    // A slash may only open a word: "/N/C" has to come out as two words, since its second slash is
    // at index 2.
    Check(word.find('/', 1) == std::string::npos);
  }
  std::string reordered(text.substr(0, kMaxText));
  ReorderParms(reordered);
  Check(reordered.size() <= kMaxText);
}

// Also runs after the program ended itself inside the parse, so the limits must hold on both
// paths; the last two checks need a normal return.
void CheckState(const Run& run, bool returned) {
  const TargetSet& t = run.targetSet;
  Check(t.driveCount <= 26 && t.maskCount <= 20 && t.nameCount <= 20);
  Check(t.currentMask >= -1 && t.currentMask < 20);
  for (int i = 0; i < t.driveCount; ++i) {
    Check(t.drives[i] >= 'A' && t.drives[i] <= 'Z');
    for (int j = 0; j < i; ++j) Check(t.drives[i] != t.drives[j]);
  }
  for (int i = 0; i < t.maskCount; ++i) Check(t.masks[i].length <= 4);
  for (int i = 0; i < t.nameCount; ++i)
    Check(t.names[i].size() <= kMaxFileName);
  // Reads the struct byte by byte, which works only while Settings is made of one-byte flags
  // without padding.
  const uint8_t* flags = reinterpret_cast<const uint8_t*>(&run.settings);
  for (size_t i = 0; i < sizeof(Settings); ++i) Check(flags[i] <= 1);
  Check(run.config.parmsText.size() <= kMaxText &&
        run.config.joinedCommandLine.size() <= kMaxText);
  if (returned) {
    Check(!NothingToSearch(run.targetSet));
    Check(!(run.settings.noConfirm && run.settings.confirmAny));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\n');
  // "/N\n/C" gives the configuration "/N" and the tail "/C"; without a line feed the whole input
  // is the tail.
  const std::string_view config =
      split == std::string_view::npos ? std::string_view() : input.substr(0, split);
  const std::string_view tail =
      split == std::string_view::npos ? input : input.substr(split + 1);

  dos::MemoryDos disk;
  dos::MemoryConsole console;
  disk.MapDrive('A');
  disk.MapDrive('D');
  console.AddKeys("  ");  // for the pauses of the help screens
  dos::HeapBudget heap;
  // The break flag outlives a single input, so it is cleared to keep runs independent.
  dos::ClearBreak();
  dos::SetBreakHandler(&OnUserBreak);
  Run run(disk, console, heap);
  ProgramExit exitPath(run);
  RegisterExitPath(&exitPath);

  disk.SetCommandTail(std::string(tail));
  std::string text(DefaultParms);
  text += "Parms: ";
  text += config;
  run.config.parmsText = Cut(text, kMaxText);
  bool returned = false;
  try {
    // ParseParms finishes before AdoptParms is entered, so if it throws, nothing is adopted.
    AdoptParms(ParseParms(run.dos, run.console, run.config.parmsText, tail),
               run.settings, run.targetSet, run.config.joinedCommandLine);
    returned = true;
  } catch (const dos::ProgramTerminated&) {
  }
  CheckState(run, returned);
  CheckWords(input);

  // The registered pointer is to a local object and must not outlive this call.
  RegisterExitPath(nullptr);
  return 0;
}
