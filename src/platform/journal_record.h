// The records of the journal (VELMOR_LOG), the same on every host: one
// JSON object a line for the run's start, for each item found, asked
// about, removed, moved to the trash, kept or failed, and for its end.
// Every record carries the run's id, so that runs appending to one journal
// at once, or a run that was killed, are told apart. The host fills in
// what it knows of an item (its host path and what the listing gave).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace dos {

// What a journal record says of an item besides its event.
struct JournalItem {
  std::string_view event;  // "found", "asked", "removed", "trashed", ...
  std::string_view kind;   // "file", "empty file", "empty dir"
  std::string_view dosPath;  // in UTF-8
  std::string_view hostPath;  // absolute; empty when the host has none
  // What the listing gave (or, for a move to the trash, what lies there):
  // left out when known is false.
  bool known = false;
  int64_t size = 0;
  int64_t mtimeNs = 0;
  uint64_t dev = 0, ino = 0;
  std::string_view by;         // "kept": "user", "eof", "protection", "attribute"
  std::string_view trashPath;  // "trashed": where the entry lies now
  int code = kOk;              // "failed": the DOS code
};

// The names of an event's fields in the journal.
std::string_view JournalEventName(JournalEvent::Type type);
std::string_view JournalKindName(bool isDir, int64_t size);
std::string_view JournalByName(JournalEvent::By by);
// A program's item event as a record's item, before the host adds what it
// knows of the item.
JournalItem JournalItemOf(const JournalEvent& event);
// The program's arguments as the start record gives them: joined by blanks.
std::string JournalTail(const std::vector<std::string>& args);

// The run's id: its start time in UTC to the microsecond and its process
// id ("20270104T135309.123456Z-4242").
std::string JournalRunId(int64_t startNs, int64_t pid);
// A local time as ISO 8601 with milliseconds and the offset from UTC
// ("2027-01-04T14:53:09.123+01:00"), from the broken-down local time.
std::string JournalTime(int year, int month, int day, int hour, int minute, int second,
                        int millisecond, long utcOffsetSeconds);

std::string JournalStartRecord(std::string_view run, std::string_view time, int64_t pid,
                               std::string_view version, std::string_view tail,
                               std::string_view drivesJson);
std::string JournalItemRecord(std::string_view run, std::string_view time,
                              const JournalItem& item);
std::string JournalEndRecord(std::string_view run, std::string_view time, int exitCode,
                             const RunTotals& totals);

}  // namespace dos
