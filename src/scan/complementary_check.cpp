// PLACEHOLDER: replaced by the scan module.
#include "scan/complementary_check.h"
ComplementaryResult CheckComplementary(std::string_view, const dos::DirEntry&, std::string_view) { return {}; }
