// The journal of the Linux Dos (VELMOR_LOG): the file, opened to append
// (made 0600 when missing, never through a link, refused when someone
// other than the user can write it), and the records written to it, each
// with one write, so that a break, a kill or a second run appending at the
// same time never leaves a broken or mixed line. The program's events come
// in DOS terms and are given the item's host path and what the listing
// gave for it; the changes record their removals and moves to the trash
// themselves, with what they found.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/dos.h"
#include "platform/journal_record.h"
#include "platform/linux/drive_map.h"
#include "platform/linux/path_resolver.h"

namespace dos {

class HostJournal {
 public:
  // Opens the journal file path (absolute). False with a one-line error
  // (naming VELMOR_LOG) when it cannot be opened or is not the user's own.
  static bool Open(const std::string& path, std::unique_ptr<HostJournal>& journal,
                   std::string& error);
  ~HostJournal();
  HostJournal(const HostJournal&) = delete;
  HostJournal& operator=(const HostJournal&) = delete;

  // What the start record tells: the arguments and the drive map; and what
  // the program's events are resolved with. Both outlive the journal.
  void Describe(std::vector<std::string> args, const DriveTable& drives, CodePage cp,
                PathResolver& paths);

  // An event of the program, given the facts the layer has of its item.
  void Program(const JournalEvent& event);
  // The record of an item whose facts the caller has (a change), to be
  // written: made on any thread (the held removals' records are made
  // beside their changes); dosPath in the code page, as the program gave it.
  std::string ItemText(JournalItem item, std::string_view dosPath);
  // Writes one record whole, on the walk's thread; a journal that can no
  // longer be written is a user break, as an output that can no longer be
  // written is (with one line on standard error that says why): nothing
  // more is changed with no record of it.
  void Write(const std::string& record);

 private:
  HostJournal(int fd, std::string path);
  // The local time of now, as the records give it.
  std::string Now();
  std::string DrivesJson() const;

  int fd_;
  std::string path_;
  std::string run_;
  std::vector<std::string> args_;
  const DriveTable* drives_ = nullptr;
  CodePage cp_ = CodePage::k437;
  PathResolver* paths_ = nullptr;
  bool failed_ = false;
  // The local time of the second last asked.
  std::mutex timeMutex_;
  time_t localSecond_ = -1;  // guarded by timeMutex_
  std::string secondText_;   // guarded by timeMutex_: that second's time
  size_t millisAt_ = 0;      // guarded by timeMutex_: where its ".000" digits stand
};

}  // namespace dos
