// PLACEHOLDER: replaced by the scan module.
#include "scan/found_item.h"
bool separatorPending = false;
bool HandleFoundItem(const std::string&, const dos::DirEntry&, bool) { return false; }
