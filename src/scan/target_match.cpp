// PLACEHOLDER: replaced by the scan module.
#include "scan/target_match.h"
bool MaskAccepts(std::string_view, int) { return false; }
TargetMatch MatchTarget(std::string_view, std::string_view, int64_t) { return {}; }
