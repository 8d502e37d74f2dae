// The run to undo and its items, from the journal's lines.
#include "platform/journal_undo.h"

#include <vector>

#include "platform/json_line.h"

namespace dos {
namespace {

// Accepts either case and refuses an odd number of digits. After a bad digit, bytes holds what was
// decoded before it, so a caller must not use it on false.
bool FromHex(std::string_view hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigitValue(hex[i]), low = HexDigitValue(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

// A path field, exact: its _hex twin when there is one.
bool PathField(const std::vector<JsonField>& fields, std::string_view key, std::string& path) {
  const JsonField* hex = FindField(fields, std::string(key) + "_hex");
  // A malformed twin fails the field instead of falling back to the plain one, whose replaced
  // bytes would name a different path.
  if (hex != nullptr) return hex->isString && FromHex(hex->value, path);
  const JsonField* plain = FindField(fields, key);
  if (plain == nullptr || !plain->isString) return false;
  path = plain->value;
  return true;
}

// Takes only a bare run of digits: a quoted "12", -1 and 1.5 are all refused.
bool Unsigned(const JsonField* field, uint64_t& value) {
  if (field == nullptr || field->isString || field->value.empty()) return false;
  value = 0;
  for (char c : field->value) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// Accepts null, so a FindField result can be passed straight in.
bool StringIs(const JsonField* field, std::string_view value) {
  return field != nullptr && field->isString && field->value == value;
}

}  // namespace

void UndoRunFinder::Line(std::string_view line) {
  // Counted before parsing, so unreadable lines count too and the first line is 1.
  ++lines_;
  std::vector<JsonField> fields;
  if (!ParseJsonLine(line, fields)) return;
  const JsonField* run = FindField(fields, "run");
  if (run == nullptr || !run->isString) return;
  auto seen = runs_.find(run->value);
  // Only a run's first line sets its position; later records can only set trashed.
  if (seen == runs_.end()) seen = runs_.emplace(run->value, Seen{lines_, false}).first;
  if (StringIs(FindField(fields, "event"), "trashed")) seen->second.trashed = true;
}

std::string UndoRunFinder::Chosen() const {
  std::string chosen;
  size_t at = 0;
  for (const auto& [run, seen] : runs_) {
    if (seen.trashed && seen.first >= at) {
      chosen = run;
      at = seen.first;
    }
  }
  return chosen;
}

// A line of another run leaves item untouched, but a failure after the reset below leaves it
// partly filled, so item counts only when the result is true.
bool ParseUndoItem(std::string_view line, std::string_view run, UndoItem& item) {
  std::vector<JsonField> fields;
  if (!ParseJsonLine(line, fields) || !StringIs(FindField(fields, "run"), run)) return false;
  const JsonField* event = FindField(fields, "event");
  item = UndoItem();
  item.trashed = StringIs(event, "trashed");
  if (!item.trashed && !StringIs(event, "removed")) return false;
  item.isDir = StringIs(FindField(fields, "kind"), "empty dir");
  if (!PathField(fields, "host", item.host)) return false;
  if (item.trashed && !PathField(fields, "trash", item.trash)) return false;
  uint64_t size = 0;
  const JsonField* mtime = FindField(fields, "mtime");
  // The chain stops at the first field that is absent or malformed, so dev or ino may be set while
  // known is false. A missing identity does not reject the item.
  item.known = Unsigned(FindField(fields, "dev"), item.dev) &&
               Unsigned(FindField(fields, "ino"), item.ino) &&
               Unsigned(FindField(fields, "size"), size) && mtime != nullptr &&
               !mtime->isString && ParseSecondsText(mtime->value, item.mtimeNs);
  item.size = static_cast<int64_t>(size);
  return true;
}

std::string ShownPath(std::string_view path) {
  std::string shown(path);
  // Replaces byte for byte and keeps bytes from 0x80 up, so UTF-8 names stay whole. The result is
  // for display and may no longer name the file.
  for (char& c : shown) {
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

}  // namespace dos
