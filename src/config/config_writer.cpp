// PLACEHOLDER: replaced by the config module.
#include "config/config_writer.h"
void EndOfRunReview() {}
bool OfferSettingsSave() { return false; }
bool ReviewList(ProtectedList&, std::string_view) { return false; }
void WriteListSection(ProtectedList&, std::string_view) {}
void RewriteConfig() {}
