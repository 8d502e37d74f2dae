// PLACEHOLDER: replaced by the scan module.
#include "scan/tree_walker.h"
void WalkTree(std::string_view, ItemHandler, bool, bool) {}
