// The two screens of the Linux console: the terminal, which is made to
// follow the screen model's cursor, and the transcript, which writes the
// lines of the model once they are final.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/break_flag.h"
#include "platform/linux_console.h"

namespace dos {
namespace {

constexpr char kBell = 0x07;
constexpr char kBackspace = 0x08;
constexpr char kLineFeed = 0x0A;
constexpr char kCarriageReturn = 0x0D;
constexpr std::string_view kDeleteLine = "\x1b[M";
// Back to column 1 and the line erased, on the echo terminal.
constexpr std::string_view kRedrawLine = "\r\x1b[K";

// The PC's glyphs of the control bytes 00h to 1Fh (00h shows as a blank).
constexpr const char* kControlGlyphs[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
constexpr const char* kDeleteGlyph = "⌂";

std::string ColumnSequence(int column) {
  return "\x1b[" + std::to_string(column) + "G";
}

}  // namespace

void WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done > 0) {
      bytes.remove_prefix(static_cast<size_t>(done));
      continue;
    }
    if (done < 0 && errno == EINTR) {
      if (BreakRaised()) return;
      continue;
    }
    if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return;
      continue;
    }
    return;  // the output is gone: the rest is dropped
  }
}

std::string ShownAsUtf8(CodePage cp, std::string_view bytes) {
  std::string shown;
  size_t runStart = 0;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    const bool atEnd = i == bytes.size();
    const uint8_t byte = atEnd ? 0 : static_cast<uint8_t>(bytes[i]);
    if (!atEnd && byte >= 0x20 && byte != 0x7F) continue;
    if (i > runStart) shown += CodePageToUtf8(cp, bytes.substr(runStart, i - runStart));
    if (!atEnd) shown += byte == 0x7F ? kDeleteGlyph : kControlGlyphs[byte];
    runStart = i + 1;
  }
  return shown;
}

void TerminalScreen::Write(std::string_view bytes) {
  std::string out;
  size_t runStart = 0;  // the shown bytes not yet converted
  auto endRun = [&](size_t end) {
    if (end > runStart) out += ShownAsUtf8(cp_, bytes.substr(runStart, end - runStart));
    runStart = end;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char byte = bytes[i];
    const int columnBefore = model_.Column();
    model_.Put(static_cast<uint8_t>(byte));
    switch (byte) {
      case kBell:
      case kCarriageReturn:
        endRun(i);
        out += byte;
        runStart = i + 1;
        break;
      case kBackspace:
        endRun(i);
        if (model_.Column() != columnBefore) out += byte;
        runStart = i + 1;
        break;
      case kLineFeed:
        // The terminal may turn LF into CR LF: the column is set again.
        endRun(i);
        out += byte;
        if (model_.Column() > 1) out += ColumnSequence(model_.Column());
        runStart = i + 1;
        break;
      default:
        if (columnBefore == ScreenModel::kWidth) {
          endRun(i + 1);
          out += "\r\n";  // the model wrapped; the terminal follows
        }
        break;
    }
  }
  endRun(bytes.size());
  model_.TakeFinalLines();  // the terminal keeps its own lines
  WriteFully(fd_, out);
}

void TerminalScreen::DeleteLine() {
  model_.DeleteLine();
  std::string out(kDeleteLine);
  // Some terminals put the cursor in column 1 with the deletion.
  if (model_.Column() > 1) out += ColumnSequence(model_.Column());
  WriteFully(fd_, out);
}

void TerminalScreen::SetColumn(int column) {
  model_.SetColumn(column);
  WriteFully(fd_, ColumnSequence(model_.Column()));
}

void TranscriptScreen::Write(std::string_view bytes) {
  model_.Write(bytes);  // BEL is not shown
  std::vector<std::string> lines = model_.TakeFinalLines();
  if (lines.empty()) return;
  std::string out;
  for (const std::string& line : lines) {
    out += ShownAsUtf8(cp_, line);
    out += '\n';
  }
  WriteFully(fd_, out);
  if (echoFd_ < 0) return;
  size_t first = 0;
  if (echoLineOpen_) {
    // The line shown at the last key read is complete now.
    WriteFully(echoFd_, std::string(kRedrawLine) + ShownAsUtf8(cp_, lines[0]) + "\r\n");
    echoLineOpen_ = false;
    first = 1;
  }
  for (size_t i = first; i < lines.size(); ++i) {
    echoPending_.push_back(std::move(lines[i]));
    if (echoPending_.size() > kEchoLines) echoPending_.pop_front();
  }
}

void TranscriptScreen::BeforeKeyRead() {
  if (echoFd_ < 0) return;
  std::string out(echoLineOpen_ ? kRedrawLine : "");
  for (const std::string& line : echoPending_) {
    out += ShownAsUtf8(cp_, line);
    out += "\r\n";
  }
  echoPending_.clear();
  // The cursor's line up to the cursor, so the echo's cursor stands there.
  std::string current = model_.CurrentLine();
  if (current.size() < static_cast<size_t>(model_.Column() - 1)) {
    current.resize(static_cast<size_t>(model_.Column() - 1), ' ');
  }
  out += ShownAsUtf8(cp_, current);
  echoLineOpen_ = true;
  WriteFully(echoFd_, out);
}

void TranscriptScreen::Finish() {
  const std::string current = model_.CurrentLine();
  if (!current.empty()) WriteFully(fd_, ShownAsUtf8(cp_, current) + "\n");
  if (echoFd_ >= 0 && echoLineOpen_) {
    WriteFully(echoFd_, std::string(kRedrawLine) + ShownAsUtf8(cp_, current) + "\r\n");
    echoLineOpen_ = false;
  }
}

}  // namespace dos
