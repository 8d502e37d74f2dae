// PLACEHOLDER: replaced by the console module.
#include "platform/screen_model.h"
namespace dos {
bool ScreenModel::Put(uint8_t) { return false; }
void ScreenModel::Write(std::string_view) {}
void ScreenModel::DeleteLine() {}
void ScreenModel::SetColumn(int) {}
std::vector<std::string> ScreenModel::TakeFinalLines() { return {}; }
std::string ScreenModel::CurrentLine() const { return {}; }
void ScreenModel::NewLine() {}
}  // namespace dos
