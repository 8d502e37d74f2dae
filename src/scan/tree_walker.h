// The directory tree walker.
#pragma once

struct Run;

#include <functional>
#include <string>
#include <string_view>

#include "platform/dos.h"

// Called for each file (directory: its directory, with "\") and each empty
// subdirectory (its own path with "\", isDirectory true); true when it
// removed the item.
using ItemHandler = std::function<bool(
    const std::string& directory, const dos::DirEntry& entry, bool isDirectory)>;

void WalkTree(Run& run, std::string_view pattern, const ItemHandler& handler,
              bool descend, bool reportEmptyDirs);
