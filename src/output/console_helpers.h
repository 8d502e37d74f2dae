// The console helpers that every part uses to talk to the user, and the
// allocation guard. (Pure formatting is in text_format.h.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/text_format.h"
#include "platform/console.h"
#include "platform/heap_budget.h"

// Plain writes at the cursor.
void WriteText(dos::Console& console, std::string_view text);
void WriteLineEnd(dos::Console& console);  // CR LF

void StatusLine(dos::Console& console, std::string_view text, bool lineEnd);
bool AskYesNo(dos::Console& console, std::string_view question, bool lineEnd);
unsigned char PressAnyKey(dos::Console& console);
// When sentence + word would pass 70 characters, the sentence is written
// with a line end and the word starts the new sentence.
void AppendToSentence(dos::Console& console, std::string& sentence,
                      std::string_view word);

// Charges size bytes against heap and allocates them; nullptr when the
// largest free block is smaller. FreeBlock gives them back to the same heap.
void* TryAlloc(dos::HeapBudget& heap, size_t size);
void FreeBlock(dos::HeapBudget& heap, void* block, size_t size);
