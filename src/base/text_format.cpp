// Pure text formatting: long paths shortened to a column width, counts
// grouped by threes, two-digit date and time fields.
#include "base/text_format.h"

#include "base/text_limits.h"

namespace {
constexpr size_t kMaxResult = 80;
}  // namespace

void AppendShortenedPath(std::string& out, std::string_view path, size_t width) {
  if (path.size() <= width) {
    out.append(path.substr(0, kMaxResult));
    return;
  }
  const size_t tail = width > 6 ? width - 6 : 0;
  const size_t start = out.size();
  out.append(path.substr(0, 1));
  out += ":\\...";
  out.append(path.substr(path.size() - tail));
  if (out.size() - start > kMaxResult) out.resize(start + kMaxResult);
}

std::string ShortenPath(std::string_view path, size_t width) {
  std::string result;
  AppendShortenedPath(result, path, width);
  return result;
}

std::string ShortenStart(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  const size_t tail = width > 3 ? width - 3 : 0;
  return "..." + std::string(text.substr(text.size() - tail));
}

// The separators go in from the right, behind every third position counted
// from the end. Behind a blank the separator is a blank, so that leading
// blanks are grouped like digits. A separator that would follow the minus
// sign is a blank put in front of it instead, so that a negative number
// reads -123 rather than -,123 and keeps the printed width of its field.
std::string FormatCount(int64_t value, int width, int* plainLength) {
  std::string s = std::to_string(value);
  if (width > 0 && s.size() < static_cast<size_t>(width))
    s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  const size_t length = s.size();
  if (plainLength) *plainLength = static_cast<int>(length);
  for (size_t i = length - 1; i >= 1; --i) {
    if ((length - i) % 3 != 0) continue;
    const char before = s[i - 1];
    if (before == '-')
      s.insert(i - 1, 1, ' ');
    else
      s.insert(i, 1, before == ' ' ? ' ' : ',');
  }
  return Cut(s, kMaxResult);
}

std::string TwoDigits(unsigned value) {
  std::string s = std::to_string(value);
  if (s.size() == 1) s.insert(0, 1, '0');
  return Cut(s, 4);
}
