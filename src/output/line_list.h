// Lines waiting to be appended to a text file (the report, the new
// configuration file), written in batches.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/heap_budget.h"

struct LineNode {
  std::string text;  // at most 255
  LineNode* next = nullptr;
  LineNode* prev = nullptr;
};

// The waiting lines. Each node is a block charged to heap (set by the owner
// before the first line); the list owns its nodes and gives them back to
// that budget when it is cleared or goes, so it can be moved but not copied.
struct LineList {
  LineNode* first = nullptr;
  LineNode* last = nullptr;
  dos::HeapBudget* heap = nullptr;

  LineList() = default;
  LineList(const LineList&) = delete;
  LineList& operator=(const LineList&) = delete;
  LineList(LineList&& other) noexcept;
  LineList& operator=(LineList&& other) noexcept;
  ~LineList();
};

// A file that takes lines in batches: its waiting lines, its DOS path and
// the extension that its messages name (".REP" for "Writing .REP ...").
// Its owner sets the services it writes through (dos, console, and the
// lines' heap) before the first line.
struct PendingFile {
  explicit PendingFile(std::string_view ext) : extension(ext) {}

  // Appends the line (cut to 255); on a heap shortage the waiting lines are
  // written first, and a second shortage is the fatal "Not enough memory.".
  void Add(std::string_view text);
  // Appends the waiting lines to the file; a failure is fatal.
  void Flush();
  // Replaces the text of the last waiting line, if there is one.
  void ReplaceLast(std::string_view text);
  // Drops the waiting lines and forgets the path.
  void Clear();

  LineList lines;
  std::string path;
  const std::string_view extension;
  dos::Dos* dos = nullptr;
  dos::Console* console = nullptr;
  // Set when the waiting lines could not be written to the file: the totals
  // at the end then go to the console only.
  bool closed = false;
};

inline constexpr std::string_view kReportExtension = ".REP";


// Appends a node holding text (cut to 255) at the end of list; false, with
// nothing changed, when the heap has no block for it.
bool AppendLine(LineList& list, std::string_view text);
// AppendLine, with one flush of list into file on a heap shortage and the
// fatal "Not enough memory." on a second.
// A failed write sets closed before the fatal error.
// The file is on dos; the status line and the fatal error go to console.
void AddLine(dos::Dos& dos, dos::Console& console, LineList& list,
             std::string_view text, std::string_view extension,
             const std::string& file, bool& closed);
void FlushLines(dos::Dos& dos, dos::Console& console, const std::string& file,
                LineList& list, std::string_view extension, bool& closed);
void FreeLines(LineList& list);
// The last line of a list ("" when empty), for the writer's empty-line test.
const std::string* LastLine(const LineList& list);
