// The journal's records as JSON lines.
#include "platform/journal_record.h"

#include <cstdio>
#include <cstdlib>

#include "platform/json_line.h"

namespace dos {

// These words go into each item record's event field. JournalItemRecord compares against "failed",
// and the undo reader in journal_undo.cpp matches event words by exact text, so a renamed word
// must change there too. A type that the switch does not list gives an empty name.
std::string_view JournalEventName(JournalEvent::Type type) {
  switch (type) {
    case JournalEvent::Type::kFound: return "found";
    case JournalEvent::Type::kAsked: return "asked";
    case JournalEvent::Type::kKept: return "kept";
    case JournalEvent::Type::kFailed: return "failed";
    case JournalEvent::Type::kStart: return "start";
    case JournalEvent::Type::kEnd: return "end";
  }
  return "";
}

// The names are views of string literals, so the item does not depend on event staying alive for
// them. known stays false and the paths stay empty until the host fills them in, and
// JournalItemRecord leaves such fields out, all but the DOS path.
JournalItem JournalItemOf(const JournalEvent& event) {
  JournalItem item;
  item.event = JournalEventName(event.type);
  item.kind = JournalKindName(event.isDir, event.size);
  item.by = JournalByName(event.by);
  item.code = event.code;
  return item;
}

std::string JournalTail(const std::vector<std::string>& args) {
  std::string tail;
  for (const std::string& arg : args) {
    // Nothing is quoted, so one argument "a b" and the two arguments "a" and "b" give the same
    // tail.
    if (!tail.empty()) tail += ' ';
    tail += arg;
  }
  return tail;
}

std::string_view JournalKindName(bool isDir, int64_t size) {
  // The directory test comes first because the size means nothing for a directory. ParseUndoItem
  // recognises directories by this exact text.
  if (isDir) return "empty dir";
  return size == 0 ? "empty file" : "file";
}

std::string_view JournalByName(JournalEvent::By by) {
  switch (by) {
    case JournalEvent::By::kUser: return "user";
    case JournalEvent::By::kEndOfInput: return "eof";
    case JournalEvent::By::kProtection: return "protection";
    case JournalEvent::By::kAttribute: return "attribute";
    // The empty name makes JournalItemRecord leave out the "by" field.
    case JournalEvent::By::kNone: break;
  }
  return "";
}

std::string JournalRunId(int64_t startNs, int64_t pid) {
  const int64_t seconds = startNs / 1000000000;
  const int64_t micros = (startNs % 1000000000) / 1000;
  // The civil date of a day count (days since 1970-01-01), in UTC.
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division truncates toward zero, so a time before 1970 leaves a negative rest: -1 second
  // becomes day -1 and 86399 seconds, 23:59:59 of the day before.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days now count from 1 March of year 0. With years starting in March, a leap day is the last
  // day of its year and shifts no month.
  days += 719468;
  // An era is 400 years, or 146097 days. The subtraction makes the division round down for
  // negative day counts.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days so that 365 divides evenly into years 0 to 399. The last day of an
  // era, 146096, gives (146096 - 100 + 4 - 1) / 365 = 399, not 400.
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0, and each five of them from March on take 153 days. For 4 January
  // dayOfYear is 309, so mp is 1547 / 153 = 10, the day is 309 - 306 + 1 = 4 and the month 10 - 9
  // = 1.
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February still belong to the March-based year that began in the previous calendar
  // year.
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[80];
  std::snprintf(text, sizeof text, "%04lld%02lld%02lldT%02lld%02lld%02lld.%06lldZ-%lld",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60),
                static_cast<long long>(micros), static_cast<long long>(pid));
  return text;
}

std::string JournalTime(int year, int month, int day, int hour, int minute, int second,
                        int millisecond, long utcOffsetSeconds) {
  // The sign is kept apart from the magnitude, since an offset of -1800 seconds has hour 0 and
  // would lose it: it must read "-00:30".
  const char sign = utcOffsetSeconds < 0 ? '-' : '+';
  const long offset = std::labs(utcOffsetSeconds) / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", year,
                month, day, hour, minute, second, millisecond, sign, offset / 60,
                offset % 60);
  return text;
}

namespace {

// Called before any other field is added, so that the records all begin with the same three
// fields.
void Head(JsonLine& line, std::string_view run, std::string_view time,
          std::string_view event) {
  line.String("run", run);
  line.String("time", time);
  line.String("event", event);
}

}  // namespace

std::string JournalStartRecord(std::string_view run, std::string_view time, int64_t pid,
                               std::string_view version, std::string_view tail,
                               std::string_view drivesJson) {
  JsonLine line;
  Head(line, run, time, "start");
  line.Number("pid", pid);
  line.String("version", version);
  line.String("tail", tail);
  // Goes in unescaped, so drivesJson must already be valid JSON without a line break, or the line
  // can't be read back.
  line.Raw("drives", drivesJson);
  return line.End();
}

std::string JournalItemRecord(std::string_view run, std::string_view time,
                              const JournalItem& item) {
  JsonLine line;
  Head(line, run, time, item.event);
  line.String("kind", item.kind);
  line.String("dos", item.dosPath);
  if (!item.hostPath.empty()) line.HostPath("host", item.hostPath);
  // These four go together: ParseUndoItem counts the identity as known only when it can read them
  // all.
  if (item.known) {
    line.Number("size", item.size);
    // Written as a bare number, since the undo reader refuses an mtime that is a string.
    line.Raw("mtime", SecondsText(item.mtimeNs));
    line.Unsigned("dev", item.dev);
    line.Unsigned("ino", item.ino);
  }
  if (!item.by.empty()) line.String("by", item.by);
  if (!item.trashPath.empty()) line.HostPath("trash", item.trashPath);
  if (item.event == "failed") line.Number("code", item.code);
  return line.End();
}

std::string JournalEndRecord(std::string_view run, std::string_view time, int exitCode,
                             const RunTotals& totals) {
  JsonLine sums;
  sums.Unsigned("files_found", totals.filesFound);
  sums.Unsigned("dirs_found", totals.emptyDirsFound);
  sums.Unsigned("files_removed", totals.filesRemoved);
  sums.Unsigned("dirs_removed", totals.emptyDirsRemoved);
  sums.Number("bytes_found", totals.bytesFound);
  sums.Number("bytes_removed", totals.bytesRemoved);
  JsonLine line;
  Head(line, run, time, "end");
  line.Number("exit", exitCode);
  // Object closes the nested object without a line end; End would put an LF in the middle of the
  // record.
  line.Raw("totals", sums.Object());
  return line.End();
}

}  // namespace dos
