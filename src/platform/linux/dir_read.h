// The one-pass read of a host directory into its DOS view.
#pragma once

#include <sys/stat.h>

#include <memory>

#include "platform/code_page.h"
#include "platform/linux/dir_view.h"
#include "platform/linux/mount_table.h"

namespace dos {

// Reads the directory open as dirFd (whose fstat is dirStat) in one pass,
// looking at each entry with fstatat relative to it without following
// links or triggering automounts; a mount point of a pseudo file system is
// left out. kOk, or the DOS code of the failure
// (5 when it cannot be read, 8 without memory, 4 without descriptors).
// The handle is moved back to the directory's start first, unless it has
// just been opened and never read (freshHandle), which saves the call.
int ReadDirView(int dirFd, const struct stat& dirStat, CodePage cp,
                MountTable& mounts, std::shared_ptr<DirView>& view,
                bool freshHandle = false);

// Brings a view that the program still holds up to a directory changed
// from outside, read again in one pass: an entry still there keeps its DOS
// name, a gone one is marked removed and its name stays reserved, so that
// no name passes to another file while the view is held; a host name that
// comes back gets the name it had, other new entries names that no entry
// of the view has had.
int RefreshDirView(int dirFd, const struct stat& dirStat, CodePage cp,
                   MountTable& mounts, DirView& view);

}  // namespace dos
