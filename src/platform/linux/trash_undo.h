// `velmor --undo LOG` on a Linux host: what the last run of the journal
// moved to the trash goes back, in the reverse order (so a directory
// comes back before what was in it), each entry only to the path that its
// .trashinfo names when that is the journal's host path, only when the
// entry in the trash is still what the journal recorded (device, inode,
// size, modification time) and only when that path is free: one rename
// with RENAME_NOREPLACE, through no link; its .trashinfo goes once it is
// back. A journal that someone other than the user can write is refused.
// Nothing is appended to the journal.
#pragma once

#include <functional>
#include <string>

namespace dos {

// Undoes the last run of the journal at logPath; say gets each line to
// show (without its line end). The exit code: 0 when every item was
// restored, 1 when any was not, 2 when the journal cannot be used.
int UndoLastRun(const std::string& logPath, const std::function<void(const std::string&)>& say);

}  // namespace dos
