// The console helpers: plain writes, the status line, the Yes/No query, the
// press-any-key pause, the 70-column sentence builder and the allocation
// guard that charges the program's heap blocks against the heap budget.
#include "output/console_helpers.h"

#include <new>

#include "messages/messages.h"

namespace {
constexpr size_t kLineWidth = 80;
constexpr size_t kSentenceWidth = 70;

std::string_view First(std::string_view text, size_t count) {
  return text.substr(0, count);
}
}  // namespace

void WriteText(dos::Console& console, std::string_view text) {
  console.Write(text);
}

void WriteLineEnd(dos::Console& console) { console.Write("\r\n"); }

// Builds no string of its own, so that it can still report a heap failure.
void StatusLine(dos::Console& console, std::string_view text, bool lineEnd) {
  console.DeleteLine();
  console.Write("\r");
  console.Write(First(text, kLineWidth));
  console.Flush();
  if (lineEnd) WriteLineEnd(console);
}

bool AskYesNo(dos::Console& console, std::string_view question, bool lineEnd) {
  console.DiscardKeys();
  console.Write(First(question, kLineWidth));
  console.Write(" ");
  console.Flush();
  bool answer = false;
  bool firstWrongKey = true;
  for (;;) {
    uint8_t key = console.ReadKey();
    const uint8_t upper = msg::EditionUpCase(key);
    if (msg::IsYesKey(upper)) {
      console.Write(msg::kYes);
      answer = true;
      break;
    }
    if (msg::IsNoKey(upper)) {
      console.Write(msg::kNo);
      break;
    }
    if (key == 0) key = console.ReadKey();
    if (firstWrongKey) {
      const char echo = static_cast<char>(key);
      console.Write(std::string_view(&echo, 1));
      WriteLineEnd(console);
      firstWrongKey = false;
    }
    console.Write(msg::kTypeYesOrNo);
    console.Flush();
  }
  if (lineEnd) WriteLineEnd(console);
  return answer;
}

unsigned char PressAnyKey(dos::Console& console) {
  console.DiscardKeys();
  StatusLine(console, msg::kPressAnyKey, false);
  if (console.ReadKey() == 0) console.ReadKey();
  StatusLine(console, "", false);
  return 0;
}

void AppendToSentence(dos::Console& console, std::string& sentence,
                      std::string_view word) {
  word = First(word, kLineWidth);
  if (sentence.size() + word.size() <= kSentenceWidth) {
    sentence += word;
    return;
  }
  WriteText(console, sentence);
  WriteLineEnd(console);
  sentence = std::string(word);
}

void* TryAlloc(dos::HeapBudget& heap, size_t size) {
  if (heap.LargestFree() < size) return nullptr;
  void* block = ::operator new(size == 0 ? 1 : size, std::nothrow);
  if (!block) return nullptr;  // the host itself is out of memory
  heap.Take(size);
  return block;
}

void FreeBlock(dos::HeapBudget& heap, void* block, size_t size) {
  if (!block) return;
  ::operator delete(block);
  heap.Give(size);
}
