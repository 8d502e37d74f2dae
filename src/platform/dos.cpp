// What every host's services share: deletions held back by their paths and
// made one after the other, for a host that has no way to make them side by
// side; no host path shown beside a DOS one, for a host that shows none; no
// file kept from other runs, for a host where no other run can be; and no
// journal, for a host that keeps none.
#include "platform/dos.h"

#include "platform/break_flag.h"

namespace dos {
namespace {

struct HeldPath : HeldDeletion {
  explicit HeldPath(std::string path) : path(std::move(path)) {}
  std::string path;
};

}  // namespace

std::unique_ptr<HeldDeletion> Dos::HoldDeletion(const std::string& path) {
  return std::make_unique<HeldPath>(path);
}

void Dos::DeleteHeld(std::vector<std::unique_ptr<HeldDeletion>>& held,
                     std::vector<int>& codes) {
  codes.assign(held.size(), kNotStarted);
  for (size_t i = 0; i < held.size() && !BreakRaised(); ++i) {
    codes[i] = DeleteFileWiped(static_cast<const HeldPath&>(*held[i]).path);
  }
}

std::string Dos::HostPathToShow(const std::string&) { return {}; }

int Dos::ClaimForRun(const std::string&) { return kOk; }

void Dos::Journal(const JournalEvent&) {}

}  // namespace dos
