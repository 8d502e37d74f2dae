// The code pages of the two editions (437 for English, 866 for Russian):
// conversion between code-page bytes and UTF-8, and the DOS upper-casing of
// names. The console shows code-page bytes as UTF-8 (C4h as ─, CDh as ═).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

enum class CodePage { k437, k866 };

// The Unicode character of a code-page byte (bytes below 80h are ASCII).
char32_t CodePageToUnicode(CodePage cp, uint8_t byte);
// The code-page byte of a Unicode character; false when the page lacks it.
bool UnicodeToCodePage(CodePage cp, char32_t ch, uint8_t& byte);

// Code-page text shown as UTF-8.
std::string CodePageToUtf8(CodePage cp, std::string_view bytes);

// Code-page text as the screen shows it, in UTF-8. Control bytes that the
// console does not act on appear as the PC's glyphs for them (1Bh as "←"),
// so that no byte of the text reaches a terminal as a control.
std::string ShownAsUtf8(CodePage cp, std::string_view bytes);
// The same, appended to out.
void AppendShownAsUtf8(std::string& out, CodePage cp, std::string_view bytes);

// Decodes one UTF-8 character at text[pos]; advances pos. Returns false for
// an invalid sequence (pos then moves past one byte).
bool DecodeUtf8(std::string_view text, size_t& pos, char32_t& ch);

// Upper-cases a code-page byte as DOS does for file names (a to z, and the
// small letters of the page that have a capital in it).
uint8_t DosUpCase(CodePage cp, uint8_t byte);

}  // namespace dos
