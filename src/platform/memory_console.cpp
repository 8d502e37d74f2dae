// PLACEHOLDER: replaced by the console module.
#include "platform/memory_console.h"
namespace dos {
// Holds no screen state: writes, clears and cursor moves are dropped, both text queries return
// empty, the column is 1, and ReadKey returns 0 without waiting.
std::string MemoryConsole::Transcript() const { return {}; }
std::string MemoryConsole::CurrentLine() const { return {}; }
void MemoryConsole::Clear() {}
void MemoryConsole::Write(std::string_view) {}
void MemoryConsole::DeleteLine() {}
int MemoryConsole::CursorColumn() { return 1; }
void MemoryConsole::SetCursorColumn(int) {}
uint8_t MemoryConsole::ReadKey() { return 0; }
}  // namespace dos
