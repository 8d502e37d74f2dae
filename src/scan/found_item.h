// The found-item handler: show, warn, query, remove, report, count.
#pragma once

#include <string>

#include "platform/dos.h"

// True when the last one-line item report began with a full path.
extern bool separatorPending;

bool HandleFoundItem(const std::string& directory, const dos::DirEntry& entry,
                     bool isDirectory);
