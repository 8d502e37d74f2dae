// The found-item handler: show, warn, query, remove, report, count.
#pragma once

struct Run;

#include <string>

#include "platform/dos.h"

bool HandleFoundItem(Run& run, const std::string& directory,
                     const dos::DirEntry& entry, bool isDirectory);
