// The changes on disk that the Linux Dos makes: attributes, Create File,
// the wipe-and-delete of a file (at once, or held and then made side by
// side on the readers' threads) and the removal of a directory.
//
// Each one goes the same way: the path is resolved by the listing that
// showed it, a read-only drive refuses, a kept directory handle is opened
// again from the drive's root and compared (CheckForChange), the host call
// is made relative to that handle on an entry still as the listing showed
// it, and the directory's DOS view is told what changed. A further change
// operation is one more method here in that same pattern.
//
// With a trash (VELMOR_TRASH=1), the wipe-and-delete and Remove Directory
// move the entry into it instead (trash_move.h), after the same checks.
// With a journal, each removal, move to the trash and failure of one is
// recorded with what the change found.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/dos.h"
#include "platform/linux/file_wipe.h"
#include "platform/linux/host_journal.h"
#include "platform/linux/layer_hooks.h"
#include "platform/linux/path_resolver.h"
#include "platform/linux/read_ahead.h"
#include "platform/linux/trash.h"

namespace dos {

class DirChanges {
 public:
  // paths outlives the changes; readAhead may be null (held removals are
  // then made on the walk's thread alone); trash, when not null, takes
  // what is removed; journal, when not null, records it. hooks, trash and
  // journal outlive the changes too.
  DirChanges(CodePage cp, PathResolver& paths, ReadAhead* readAhead,
             const LayerHooks& hooks, Trash* trash = nullptr,
             HostJournal* journal = nullptr)
      : cp_(cp), paths_(paths), readAhead_(readAhead), hooks_(hooks), trash_(trash),
        journal_(journal) {}

  int SetAttributes(const std::string& path, uint8_t attr);
  int CreateFile(const std::string& path);
  int DeleteFileWiped(const std::string& path);
  std::unique_ptr<HeldDeletion> HoldDeletion(const std::string& path);
  void DeleteHeld(std::vector<std::unique_ptr<HeldDeletion>>& held,
                  std::vector<int>& codes);
  int RemoveDirectory(const std::string& path);

 private:
  // Set File Attributes on the entry of ref that fd (O_PATH, without
  // following a link) is open on.
  int SetModeThrough(int fd, DirRef& ref, ViewEntry& entry, bool readOnly);
  // A wipe prepared: given the trash, and its entry's host path where the
  // trash or the journal needs it.
  void Ready(Wipe& wipe);
  // The journal's record of a wipe made (none of one never started): its
  // text (on any thread), and the text written.
  std::string RecordText(const Wipe& wipe, const std::string& dosPath) const;
  void Record(const Wipe& wipe, const std::string& dosPath);

  CodePage cp_;
  PathResolver& paths_;
  ReadAhead* readAhead_;
  const LayerHooks& hooks_;
  Trash* trash_;
  HostJournal* journal_;
};

}  // namespace dos
