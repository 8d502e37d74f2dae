// The wipe-and-delete of one file, in three steps so that the host calls
// of several can be made side by side: PrepareWipe finds the entry (on the
// walk's thread), MakeWipe makes the host calls on what Prepare copied (on
// any thread), SettleWipe tells the view what they found (on the walk's
// thread again). A file goes only when it is still the entry the listing
// showed, through a directory handle checked from the drive's root when it
// was kept or the removal was held; its data is cut only when no other
// name leads to it. With a trash, the file goes there whole instead
// (trash_move.h): nothing is cut.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos.h"
#include "platform/linux/dir_view.h"
#include "platform/linux/host_entry.h"
#include "platform/linux/open_dir.h"
#include "platform/linux/path_resolver.h"
#include "platform/linux/trash.h"
#include "platform/linux/trash_move.h"

namespace dos {

// A plain record: MakeWipe may run on a reader's thread, which alone holds
// the wipe until the walk's Share returns; the walk's thread has it before
// and after.
struct Wipe {
  int code = kOk;  // the first failure
  DirRef ref;      // the entry's directory and the view it was found in
  size_t index = DirView::kNone;
  // The directory is opened again from the drive's root and compared
  // with dirDev, dirIno first (a kept handle, or a deletion held).
  bool reopen = false;
  uint64_t dirDev = 0, dirIno = 0;
  ViewEntry entry;      // the view's entry, as MakeWipe describes it
  struct stat st {};    // the entry as MakeWipe looked at it
  bool looked = false;  // st holds it
  bool gone = false;    // there was no such entry
  bool removed = false;  // its name went
  // Set before MakeWipe: the file is moved to this trash instead, with
  // move.hostPath its absolute host path; move says where it went.
  Trash* trash = nullptr;
  TrashMove move;
};

// later: the host calls come later (held), not at once.
void PrepareWipe(PathResolver& paths, const std::string& path, Wipe& wipe,
                 bool later);
void MakeWipe(Wipe& wipe);
void SettleWipe(Wipe& wipe);

}  // namespace dos
