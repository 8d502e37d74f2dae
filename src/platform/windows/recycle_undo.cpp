// `velmor --undo LOG` on a Windows host. Windows gives a program no way to
// restore from the Recycle Bin that keeps the checks of the undo (the
// entry still what the journal recorded, its path free, nothing
// overwritten), so each item that the last run moved there is named with
// where it lies, for the Recycle Bin's own Restore.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/host_settings.h"
#include "platform/journal_undo.h"
#include "platform/windows/wide.h"
#include "platform/windows/win32.h"

namespace dos {
namespace {

void Say(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputs("\r\n", stdout);
}

// The journal's lines; false when it cannot be read.
bool ReadLines(const std::wstring& path, std::vector<std::string>& lines) {
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.ok()) return false;
  std::string text, line;
  char buffer[65536];
  DWORD n = 0;
  while (::ReadFile(file.h, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return true;
}

}  // namespace

bool AnswerUndo(int argc, char** argv, int& exitCode) {
  std::string_view log;
  const UndoRequest request = UndoOption(argc, argv, log);
  if (request == UndoRequest::kNotUndo) return false;
  exitCode = 2;
  if (request == UndoRequest::kUndoMalformed) {
    std::fputs("velmor: --undo takes one argument, the journal file (VELMOR_LOG)\n", stderr);
    return true;
  }
  std::vector<std::string> lines;
  if (!ReadLines(Utf8ToWide(log), lines)) {
    Say("velmor: " + std::string(log) + ": cannot be read");
    return true;
  }
  UndoRunFinder finder;
  for (const std::string& line : lines) finder.Line(line);
  const std::string run = finder.Chosen();
  exitCode = 1;
  if (run.empty()) {
    Say("velmor: " + std::string(log) + ": no run in it moved anything to the Recycle Bin");
    return true;
  }
  Say("Undoing run " + run + " of " + std::string(log) + ":");
  std::vector<UndoItem> items;
  UndoItem item;
  for (const std::string& line : lines) {
    if (ParseUndoItem(line, run, item)) items.push_back(item);
  }
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const std::string shown = ShownPath(it->host);
    if (it->trashed) {
      Say("not restored: " + shown + ": restore it with the Recycle Bin's Restore (it lies at " +
          ShownPath(it->trash) + ")");
    } else {
      Say("not restorable: " + shown + ": removed without the Recycle Bin");
    }
  }
  return true;
}

}  // namespace dos
