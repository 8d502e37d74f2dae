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
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/dos.h"
#include "platform/linux/path_resolver.h"
#include "platform/linux/read_ahead.h"

namespace dos {

class DirChanges {
 public:
  // paths outlives the changes; readAhead may be null (held removals are
  // then made on the walk's thread alone).
  DirChanges(CodePage cp, PathResolver& paths, ReadAhead* readAhead)
      : cp_(cp), paths_(paths), readAhead_(readAhead) {}

  int SetAttributes(const std::string& path, uint8_t attr);
  int CreateFile(const std::string& path);
  int DeleteFileWiped(const std::string& path);
  std::unique_ptr<HeldDeletion> HoldDeletion(const std::string& path);
  void DeleteHeld(std::vector<std::unique_ptr<HeldDeletion>>& held,
                  std::vector<int>& codes);
  int RemoveDirectory(const std::string& path);

 private:
  CodePage cp_;
  PathResolver& paths_;
  ReadAhead* readAhead_;
};

}  // namespace dos
