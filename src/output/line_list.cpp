// The buffered line output of the report and the new configuration file:
// lines wait in a list of heap nodes and are appended to their file in
// batches, and whenever the heap runs short.
#include "output/line_list.h"

#include <memory>
#include <new>

#include "base/exit_path.h"
#include "base/text_limits.h"
#include "messages/messages.h"
#include "output/console_helpers.h"

namespace {

// Lines queue in a doubly linked list until a flush appends them to their file in one open and
// close. A flush runs on request or when a new node gets no heap block, and it empties the list
// whether the write succeeds or fails. PendingFile keeps the list with its path and services and
// passes them to the free functions.
constexpr size_t kMaxExtension = 4;

// Appends every line of the list; false when the open or a write fails.
bool AppendAll(dos::Dos& dos, const std::string& file, const LineList& list) {
  std::unique_ptr<dos::TextWriter> writer;
  if (dos.OpenTextAppend(file, writer) != dos::kOk || !writer) return false;
  for (const LineNode* node = list.first; node; node = node->next)
    if (writer->WriteLine(node->text) != dos::kOk) return false;
  return writer->Close() == dos::kOk;
}

}  // namespace

bool AppendLine(LineList& list, std::string_view text) {
  void* block = TryAlloc(*list.heap, sizeof(LineNode));
  if (!block) return false;
  // The block is raw memory from the budget, so the node is constructed in place and FreeLines has
  // to call its destructor by hand.
  LineNode* node = new (block) LineNode;
  node->text = Cut(text, kMaxText);
  node->prev = list.last;
  if (list.last)
    list.last->next = node;
  else
    list.first = node;
  list.last = node;
  return true;
}

void AddLine(dos::Dos& dos, dos::Console& console, LineList& list,
             std::string_view text, std::string_view extension,
             const std::string& file, bool& closed) {
  if (AppendLine(list, text)) return;
  // Flushing frees the waiting nodes, which makes room for the retry; with an empty list it does
  // nothing, so the retry meets the same shortage.
  FlushLines(dos, console, file, list, extension, closed);
  if (!AppendLine(list, text)) FatalError(msg::kNotEnoughMemory);
}

void FlushLines(dos::Dos& dos, dos::Console& console, const std::string& file,
                LineList& list, std::string_view extension, bool& closed) {
  if (!list.first) return;
  const std::string_view ext = extension.substr(0, kMaxExtension);
  StatusLine(console,
             std::string(msg::kWriting) + std::string(ext) +
                 std::string(msg::kWritingTail),
             false);
  if (!AppendAll(dos, file, list)) {
    FreeLines(list);
    // The totals that the exit handler prints go to the console only.
    closed = true;
    FatalError(std::string(msg::kCantWrite) + std::string(ext) +
               std::string(msg::kQuoteTail));
  }
  FreeLines(list);
  StatusLine(console, "", false);
}

// An empty list never touches heap, so a default-constructed list can be destroyed while heap is
// still null.
void FreeLines(LineList& list) {
  LineNode* node = list.last;
  while (node) {
    LineNode* prev = node->prev;
    node->~LineNode();
    FreeBlock(*list.heap, node, sizeof(LineNode));
    node = prev;
  }
  list.first = nullptr;
  list.last = nullptr;
}

LineList::LineList(LineList&& other) noexcept
    : first(other.first), last(other.last), heap(other.heap) {
  other.first = nullptr;
  other.last = nullptr;
}

LineList& LineList::operator=(LineList&& other) noexcept {
  if (this != &other) {
    // The old nodes go back to their own budget before heap is overwritten; freed later, they
    // would be credited to the other list's budget.
    FreeLines(*this);
    first = other.first;
    last = other.last;
    heap = other.heap;
    other.first = nullptr;
    other.last = nullptr;
  }
  return *this;
}

LineList::~LineList() { FreeLines(*this); }

void PendingFile::Add(std::string_view text) {
  AddLine(*dos, *console, lines, text, extension, path, closed);
}

void PendingFile::Flush() {
  FlushLines(*dos, *console, path, lines, extension, closed);
}

void PendingFile::ReplaceLast(std::string_view text) {
  if (lines.last) lines.last->text = Cut(text, kMaxText);
}

void PendingFile::Clear() {
  FreeLines(lines);
  path.clear();
  closed = false;
}

// The result is never null, but a pointer to a node's text is valid only until that node is freed
// by a flush or clear.
const std::string* LastLine(const LineList& list) {
  static const std::string kNone;
  return list.last ? &list.last->text : &kNone;
}
