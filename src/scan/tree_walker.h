// The directory tree walker.
#pragma once

struct Run;

#include <functional>
#include <string>
#include <string_view>

#include "platform/dos.h"

// Called for each file (directory: its directory, with "\") and each empty
// subdirectory (its own path with "\", isDirectory true); true when it
// removed the item or has held it back to be removed (scan/held_removals.h:
// a held file that stays is counted among its directory's entries). The
// walk holds its own lines back behind held files, and makes the held
// removals before it shows anything else and when a directory may have
// become empty.
using ItemHandler = std::function<bool(
    const std::string& directory, const dos::DirEntry& entry, bool isDirectory)>;

void WalkTree(Run& run, std::string_view pattern, const ItemHandler& handler,
              bool descend, bool reportEmptyDirs);
