// The end-of-run review: the offer to save the settings and the review of
// each protected list's new and vanished elements, which decide whether
// VELMOR.CFG is rewritten.
#pragma once

#include <string_view>

#include "config/config_state.h"
#include "config/protected_list.h"

// The offer and the three reviews, then the rewrite when one of them asks
// for it.
// They talk to the user on console; the file is on dos.
void EndOfRunReview(dos::Dos& dos, dos::Console& console, ConfigState& config,
                    ProtectedLists& lists, const Settings& settings,
                    std::string_view exePath, PendingFile& report);
// Asks whether to save the settings when the configuration reader found
// cause to offer it; true when the answer is yes.
bool OfferSettingsSave(dos::Console& console, ConfigState& config);
// Shows the list's new and vanished elements under title and asks whether
// to keep the changes; true when the list is to be written.
bool ReviewList(dos::Console& console, ProtectedList& list,
                std::string_view title, const Settings& settings);
