// PLACEHOLDER: replaced by the output module.
#include "output/console_helpers.h"
#include <cstdlib>
void WriteText(std::string_view) {}
void WriteLineEnd() {}
void StatusLine(std::string_view, bool) {}
bool AskYesNo(std::string_view, bool) { return false; }
unsigned char PressAnyKey() { return 0; }
void AppendToSentence(std::string&, std::string_view) {}
void* TryAlloc(size_t size) { return std::malloc(size); }
void FreeBlock(void* block, size_t) { std::free(block); }
