// The DOS services on a Linux host: each drive letter holds a host
// directory's tree, seen through the DOS view of every directory (8.3 names,
// attribute bytes, packed times). Paths are resolved from the drive's root
// one component at a time without following links, and every change is made
// relative to the directory handle so found. A handle kept from an open
// search is trusted for a change only once its path has been opened again
// from the root and found to lead to the same directory; a change acts only
// on an entry still as the listing showed it.
//
// LinuxDos itself only owns the parts and calls them:
// - path_resolver (with beneath_root): a DOS path to a verified handle;
// - protection: what git tracks and dpkg installed, and the directories
//   that are never listed (git directories, the installed system);
// - view_cache, dir_listing: the DOS views, their cache, Find First / Next
//   and attributes (over dir_view and dir_read);
// - read_ahead (with read_ahead_window, read_ahead_worker and
//   read_ahead_graveyard): the pool that reads directories ahead of the walk;
// - dir_changes (with file_wipe, unseen_file, trash_move): the changes on
//   disk, and with trash the trash directories (never listed) and the
//   moves into them;
// - host_journal: the journal of the run (VELMOR_LOG);
// - text_files: text files read, appended to and replaced;
// - host_process, program_home (with run_lock): the environment, the
//   command tail, the executable, Exec, the end of the program, and the
//   program's home with the run's locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/key_epoch.h"
#include "platform/linux/dir_changes.h"
#include "platform/linux/dir_listing.h"
#include "platform/linux/drive_map.h"
#include "platform/linux/host_journal.h"
#include "platform/linux/host_process.h"
#include "platform/linux/layer_hooks.h"
#include "platform/linux/mount_table.h"
#include "platform/linux/path_resolver.h"
#include "platform/linux/protection.h"
#include "platform/linux/program_home.h"
#include "platform/linux/read_ahead.h"
#include "platform/linux/text_files.h"
#include "platform/linux/trash.h"
#include "platform/linux/view_cache.h"

namespace dos {

class LinuxDos : public Dos {
 public:
  struct Options {
    std::vector<DriveMapping> drives;
    CodePage codePage = CodePage::k437;
    std::vector<std::string> args;  // the program's arguments, argv[1..]
    std::string programFile = "/proc/self/exe";
    // The host directory of the program's home (ChooseHome, home_choice.h),
    // absolute; made at start when it is missing.
    std::string home;
    // The directory of the program's own homes that the drives never list
    // (ChooseHome's apart), empty for none: the home then has a drive of
    // its own even when it lies on a mapped one.
    std::string homesApart;
    std::string mountInfoFile = "/proc/self/mountinfo";
    // Threads that read directories, the walk's own included: 1 reads
    // nothing ahead (VELMOR_THREADS).
    unsigned threads = 1;
    // The threads once a read has had to wait for the disk (readers that
    // wait leave their CPUs to the others); no more than threads when not
    // more.
    unsigned diskThreads = 0;
    // The console's count of key reads: what was read ahead before the last
    // one is read again. May be null (then only a directory's change counts).
    const KeyEpoch* keyReads = nullptr;
    // VELMOR_HOSTNAMES: the host path is shown at a question when the DOS
    // path hides it.
    bool showHostNames = true;
    // Where a test acts between the layer's steps; empty in the programs.
    LayerHooks hooks;
    // A test's: the readers are all started with the layer, not as the
    // walk finds work enough for them.
    bool startReadersAtOnce = false;
    // The host's root directory, whose system directories are never listed
    // from above and whose dpkg records name the installed files: "/" but
    // in the tests, which give a fixture tree.
    std::string hostRoot = "/";
    // The home trash ($XDG_DATA_HOME/Trash or ~/.local/share/Trash), empty
    // when there is none; trash directories are never listed either way.
    std::string homeTrash;
    // VELMOR_TRASH: removals move the entry to the trash instead.
    bool useTrash = false;
    // VELMOR_LOG: the journal file (absolute), empty for none.
    std::string journalFile;
    // Where the answer of the look at dpkg's records is kept between runs
    // (installed_answer.h); empty: it is not kept.
    std::string cacheDir;
  };

  // Builds the layer with the host's current directory as the current
  // drive and directory, and the program's home made, taken for this run
  // and named. False, with a one-line error, when a mapped directory is
  // missing, the current directory lies on no mapped drive or has no DOS
  // path within 67 characters, the home cannot be had (another run holds
  // it), or the journal cannot be opened.
  static bool Create(const Options& options, std::unique_ptr<LinuxDos>& dos,
                     std::string& error);
  ~LinuxDos() override;
  LinuxDos(const LinuxDos&) = delete;
  LinuxDos& operator=(const LinuxDos&) = delete;

  // The console that a child program shares the terminal with (suspended
  // while it runs) and that Terminate finishes; not owned. Without one a
  // child runs beside no screen and Terminate finishes none.
  void UseConsole(Console* console) { process_.UseConsole(console); }

  // The DOS path ("C:\" or "C:\A\B") of a host directory, given with its
  // links resolved; kPathNotFound when it lies on no drive or cannot be
  // named through the DOS views.
  int DosPathOf(const std::string& hostDir, std::string& dosPath);
  // The host path of the entry that a DOS path names (a directory without
  // a trailing "/").
  int HostPathOf(const std::string& dosPath, std::string& hostPath);
  // With Options::showHostNames: the host path below the drive's root of a
  // DOS path any of whose components is no host name upper-cased (an
  // alias, a converted character, a name that another entry of its
  // directory upper-cases to as well).
  std::string HostPathToShow(const std::string& dosPath) override;
  void Journal(const JournalEvent& event) override;

  int DriveMap(char letter) override;
  char CurrentDrive() override;
  std::string GetCurrentDirectory(char drive) override;
  int ChangeDirectory(const std::string& path) override;
  int FindFirst(const std::string& pattern, uint8_t attrMask,
                std::unique_ptr<DirSearch>& search, DirEntry& entry) override;
  int GetAttributes(const std::string& path, uint8_t& attr) override;
  int SetAttributes(const std::string& path, uint8_t attr) override;
  int CreateFile(const std::string& path) override;
  int DeleteFileWiped(const std::string& path) override;
  std::unique_ptr<HeldDeletion> HoldDeletion(const std::string& path) override;
  void DeleteHeld(std::vector<std::unique_ptr<HeldDeletion>>& held,
                  std::vector<int>& codes) override;
  int RemoveDirectory(const std::string& path) override;
  int OpenTextRead(const std::string& path,
                   std::unique_ptr<TextReader>& reader) override;
  int OpenTextAppend(const std::string& path,
                     std::unique_ptr<TextWriter>& writer) override;
  int OpenTextReplace(const std::string& path,
                      std::unique_ptr<TextWriter>& writer) override;
  int ClaimForRun(const std::string& path) override;
  std::string GetEnv(const std::string& name) override;
  std::string CommandTail() override;
  std::string ExecutablePath() override;
  int ReadExecutableImage(std::string& image) override;
  int Exec(const std::string& program, const std::string& tail) override;
  [[noreturn]] void Terminate(int exitCode) override;

 private:
  LinuxDos(const Options& options, std::unique_ptr<HostJournal> journal);

  // Declared in the order they are made: each part is given the ones
  // before it that it needs.
  CodePage codePage_;
  bool showHostNames_;
  const LayerHooks hooks_;
  DriveTable drives_;
  std::shared_ptr<MountTable> mounts_;
  const KeyEpoch* keyReads_;
  std::unique_ptr<ReadAhead> readAhead_;  // null: nothing is read ahead
  Trash trash_;
  bool useTrash_;
  std::unique_ptr<HostJournal> journal_;  // null: none
  ViewCache views_;
  Protection protection_;
  PathResolver paths_;
  DirListing listing_;
  DirChanges changes_;
  TextFiles texts_;
  ProgramHome home_;
  HostProcess process_;
};

}  // namespace dos
