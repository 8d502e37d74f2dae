// The found items' events for the host's journal.
#include "scan/item_journal.h"

#include "scan/found_item.h"
#include "scan/run.h"

namespace {

// A directory's DOS path without its trailing "\".
std::string_view ItemPath(std::string_view path, bool isDir) {
  // A drive root such as "C:\" is three characters long and keeps its backslash, while "C:\TEMP\"
  // becomes "C:\TEMP".
  if (isDir && path.size() > 3 && path.back() == '\\') path.remove_suffix(1);
  // Still a view into the caller's text, so it must not outlive that text.
  return path;
}

}  // namespace

// by and code default to kNone and kOk, so a caller recording a failure must pass its code.
void JournalItemEvent(Run& run, dos::JournalEvent::Type type, const FoundItem& item,
                      dos::JournalEvent::By by, int code) {
  dos::JournalEvent event;
  event.type = type;
  event.path = ItemPath(item.fullPath, item.isDir);
  event.isDir = item.isDir;
  event.size = item.size;
  event.by = by;
  event.code = code;
  run.dos.Journal(event);
}

// Takes bare values, so no FoundItem is needed for a kept entry.
void JournalKeptByList(Run& run, std::string_view path, bool isDir, int64_t size) {
  dos::JournalEvent event;
  event.type = dos::JournalEvent::Type::kKept;
  event.path = ItemPath(path, isDir);
  event.isDir = isDir;
  event.size = size;
  event.by = dos::JournalEvent::By::kProtection;
  run.dos.Journal(event);
}
