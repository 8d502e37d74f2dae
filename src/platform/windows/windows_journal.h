// The journal of the Windows Dos (VELMOR_LOG): the file opened to append
// (never through a reparse point), and each record written whole with one
// write to a handle opened for appending only, so that two runs never mix
// their lines. Host paths are Win32 paths; an entry's device and inode are
// its volume's serial number and its file index.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/journal_record.h"
#include "platform/windows/win32.h"

namespace dos {

class WindowsJournal {
 public:
  // Opens the journal file path (absolute). False with a one-line error
  // naming VELMOR_LOG.
  static bool Open(const std::wstring& path, std::unique_ptr<WindowsJournal>& journal,
                   std::string& error);

  void Start(std::string_view version, const std::vector<std::string>& args,
             std::string_view drivesJson);
  void End(int exitCode, const RunTotals& totals);
  // A record of an item; its DOS path in UTF-8.
  void Item(JournalItem item, const std::string& dosPathUtf8);

 private:
  explicit WindowsJournal(Handle file);
  std::string Now() const;
  void Write(const std::string& record);

  Handle file_;
  std::string run_;
  bool failed_ = false;
};

}  // namespace dos
