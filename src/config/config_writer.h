// The end-of-run list review and the writer of VELMOR.CFG.
#pragma once

#include <string_view>

#include "config/protected_list.h"

void EndOfRunReview();
bool OfferSettingsSave();
bool ReviewList(ProtectedList& list, std::string_view title);
void WriteListSection(ProtectedList& list, std::string_view header);
void RewriteConfig();
