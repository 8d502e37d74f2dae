// PLACEHOLDER: replaced by the platform helpers module.
#include "platform/code_page.h"
namespace dos {
char32_t CodePageToUnicode(CodePage, uint8_t byte) { return byte; }
bool UnicodeToCodePage(CodePage, char32_t ch, uint8_t& byte) { byte = static_cast<uint8_t>(ch); return ch < 0x80; }
std::string CodePageToUtf8(CodePage, std::string_view bytes) { return std::string(bytes); }
bool DecodeUtf8(std::string_view text, size_t& pos, char32_t& ch) { ch = static_cast<uint8_t>(text[pos++]); return true; }
uint8_t DosUpCase(CodePage, uint8_t byte) { return byte; }
}  // namespace dos
