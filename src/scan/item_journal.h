// The journal's events of the found items that only the program knows
// (listed, handed to the batch file, asked about, kept and why, a removal
// that failed before the host was asked to make it), told to the host in
// DOS terms; the host adds what it knows of each item.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos.h"

struct Run;
struct FoundItem;

void JournalItemEvent(Run& run, dos::JournalEvent::Type type, const FoundItem& item,
                      dos::JournalEvent::By by = dos::JournalEvent::By::kNone,
                      int code = dos::kOk);
// An item that a protected list keeps: path is the file's full path or the
// directory's (with its trailing "\").
void JournalKeptByList(Run& run, std::string_view path, bool isDir, int64_t size);
