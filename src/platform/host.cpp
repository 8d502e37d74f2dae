// PLACEHOLDER: replaced by the Linux DOS module.
#include "platform/host.h"
namespace dos {
bool StartHost(int, char**, CodePage, std::string& error) { error = "host layer not built yet"; return false; }
}  // namespace dos
