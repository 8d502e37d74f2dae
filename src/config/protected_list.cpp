// PLACEHOLDER: replaced by the config module.
#include "config/protected_list.h"
ProtectedList DontScan, DontRemoveFiles, DontRemoveDirs;
ProtectedList DontScanCopy, DontRemoveFilesCopy, DontRemoveDirsCopy;
void AddEntry(ProtectedList&, std::string_view, uint8_t, uint8_t) {}
bool IsListed(ProtectedList&, std::string_view, std::string_view, bool& noEntryInDir) { noEntryInDir = true; return false; }
ProtectedList MakeDiskCopy(const ProtectedList&, bool, std::string_view, bool) { return {}; }
void MergeDiskCopy(ProtectedList&, ProtectedList&) {}
void FreeList(ProtectedList&) {}
