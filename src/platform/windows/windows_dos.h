// The DOS services on a Windows host. The drives are the system's drive
// letters, or the directories that VELMOR_DRIVES maps to letters. Every
// directory has a DOS view, listed through the handle of the directory
// itself: the volume's own short names where it keeps them and they keep
// the whole extension, else the names of the shared name rules; attributes
// are the files' own, and every entry carries its file ID. A path is
// resolved one component at a time, each opened without following a
// reparse point, checked to be the directory that was listed (volume and
// file ID) and held open (without delete sharing) while a change is made on
// the handle of the entry itself, after the same check of the entry; so a
// directory moved or swapped for a link or a copy can never lead a change
// elsewhere. The system's own folders are shown but never listed, and so
// is a git directory (by its name, or by its entries); a file that a git
// work tree's index lists is read-only and is never changed or removed, a
// directory that it lists is never removed. Every path goes to Win32 in
// its \\?\ form, so depth is no limit.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/dos.h"
#include "platform/git_protection.h"
#include "platform/key_epoch.h"
#include "platform/windows/dir_listing.h"
#include "platform/windows/host_files.h"
#include "platform/windows/recycle_bin.h"
#include "platform/windows/win32.h"
#include "platform/windows/windows_journal.h"
#include "platform/windows/windows_run_lock.h"

namespace dos {

// One drive: its letter, its root as a Windows path ("C:\" or
// "Z:\tmp\x\c"), read-only (",ro", a CD-ROM), and whether a listing must
// first find a medium in it.
struct WinDrive {
  char letter = 0;
  std::wstring root;  // without a trailing "\" except "C:\"
  bool readOnly = false;
  std::string currentDir;  // "C:\" or "C:\WORK"
  // In the drive map: false for the drive that holds the program's home
  // alone, which the drive-map call does not give.
  bool listed = true;
};

// Parses VELMOR_DRIVES for Windows: "X=DIR" entries separated by ";", DIR
// an absolute Windows path ("Z:\tmp\c" or "\\server\share\dir"), each
// optionally followed by ",ro" and ",xdev" (accepted; every Windows volume
// is its own drive here). False with a one-line error otherwise.
bool ParseWindowsDriveMap(std::string_view value, std::vector<WinDrive>& drives,
                          std::string& error);
// Every mapped directory but those of A: and B: (removable media, which
// may be not ready) must be there and be a directory; false with the one
// line that names the first that is not.
bool CheckWindowsDriveRoots(const std::vector<WinDrive>& drives, std::string& error);
// The system's own drives: GetLogicalDrives, a CD-ROM read-only.
std::vector<WinDrive> SystemDrives();

// The file of the running program.
std::wstring RunningProgramFile();

// The quoting of one host path for cmd.exe /D /V:OFF /S /C "...": always in
// double quotes, inside which cmd takes & | < > ^ ( ) , ; = ! and blanks
// literally, so that the batch file's %1 is the quoted path and "%~1" the
// path itself. False when no safe form exists: cmd expands %NAME% even in
// quotes, and a name that ends in a dot or a blank would be read by the
// batch file's commands as another file (Win32 drops those).
bool QuoteForCmd(std::wstring_view path, std::wstring& quoted);

class WindowsDos : public Dos {
 public:
  struct Options {
    std::vector<WinDrive> drives;
    CodePage codePage = CodePage::k437;
    std::vector<std::string> args;  // argv[1..], in the code page
    std::wstring home;              // the program's home, absolute; made when missing
    std::wstring programFile;       // empty: the running module
    bool shortNames = false;        // use the volume's own short names
    // The system's own folders (Windows, Program Files, ProgramData):
    // shown, never listed, wherever a listing meets them.
    std::vector<std::wstring> systemDirs;
    // The console's count of key reads, so that a work tree's index is
    // looked at again after each (null: before each change only).
    const KeyEpoch* keyReads = nullptr;
    // A question about an item whose DOS path hides its host name shows it.
    bool showHostNames = true;
    bool useTrash = false;          // VELMOR_TRASH: removals go to the Recycle Bin
    std::wstring journalFile;       // VELMOR_LOG; empty: no journal
  };

  // Builds the layer on the current directory, with the program's home
  // made, taken for this run and named (on its drive, else on a drive of
  // its own). False with a one-line error.
  static bool Create(const Options& options, std::unique_ptr<WindowsDos>& dos,
                     std::string& error);
  ~WindowsDos() override;

  // The host path of the entry a DOS path names; kOk or a DOS code.
  int HostPathOf(const std::string& dosPath, std::wstring& hostPath);
  // The DOS path of a host directory; kPathNotFound when it is on no drive.
  // With missingOk, directories that do not exist yet get the DOS names
  // they will have.
  int DosPathOf(const std::wstring& hostDir, std::string& dosPath, bool missingOk = false);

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
  std::string HostPathToShow(const std::string& dosPath) override;
  [[noreturn]] void Terminate(int exitCode) override;
  void Journal(const JournalEvent& event) override;

  // One entry of a directory's DOS view.
  struct ViewEntry {
    std::wstring host;
    std::string utf8;  // the host name in UTF-8, as git's index has it
    std::string dosName;
    uint8_t attr = 0;
    uint32_t time = 0;
    int64_t size = 0;
    uint64_t writeTime = 0;
    FileIdentity id;
    bool reparse = false;
    bool closed = false;   // shown, never listed (version control, system)
    bool removed = false;  // removed by this program since the listing
    // The attributes were set while the file has other links: the disk
    // keeps its own, this program sees the ones it set.
    bool kept = false;
  };
  struct View {
    std::wstring dir;
    FileIdentity self;  // the directory listed
    uint32_t time = 0;
    std::vector<ViewEntry> entries;  // in the byte order of the host names
    bool holdsDotGit = false;  // a ".git" among them: the top of a work tree
    bool gitDir = false;       // a git directory by its entries (HEAD, objects, refs)
  };
  // The host path of a DOS path, as a resolution finds it, and whether
  // the DOS names hide it.
  struct ShownPath {
    std::string host;  // "docs\Old Logs\app.tmp", UTF-8
    bool hidden = false;
  };

 private:
  // A resolved DOS path: the directories from the root held open (without
  // delete sharing, so that none of them can be moved or removed
  // meanwhile), and the entry it names as its directory's view shows it.
  struct Resolved {
    WinDrive* drive = nullptr;
    std::vector<Handle> held;
    std::wstring dir;   // the host directory holding the entry
    std::wstring host;  // the entry's host path (the directory for a root)
    std::string name;   // the last DOS component ("" for a root)
    bool found = false;
    bool isRoot = false;
    ViewEntry entry;
    GitScope scope;  // of dir, in the work tree that holds it
  };
  // What lies above a drive's root, looked at once a drive.
  struct RootState {
    bool shut = false;  // the root lies in version-control metadata
    AboveRoot above;
  };
  // How a kept view may be used: a change acts only on what the program
  // was shown, so a directory that is no longer the one listed gives 3
  // there; anything else lists it again.
  enum class Use { kLook, kChange };
  explicit WindowsDos(const Options& options);
  // The removals themselves (a file, an empty directory), or with the trash
  // the moves into the Recycle Bin (inBin: where the entry went).
  int RemoveFileEntry(const std::string& path, std::wstring& inBin);
  int RemoveDirEntry(const std::string& path, std::wstring& inBin);
  // One of the two, with its record in the journal.
  int Recorded(const std::string& path, bool isDir,
               int (WindowsDos::*remove)(const std::string&, std::wstring&));
  // What the journal records of an entry: its Win32 path, size, time and
  // identity (known false when it cannot be looked at).
  void Describe(const std::string& path, std::string& host, JournalItem& item);
  // The journal's record of a removal made or failed.
  void RecordChange(const std::string& path, bool isDir, int code, const std::string& host,
                    JournalItem item, const std::wstring& inBin);
  WinDrive* FindDrive(char letter);
  // The DOS view of the directory open as handle (its identity self): kept
  // from before when fresh is false and it is still that directory, else
  // listed now through the handle.
  int ViewOf(const std::wstring& dir, HANDLE handle, const FileIdentity& self, bool fresh,
             Use use, std::shared_ptr<View>& view);
  int ListView(const std::wstring& dir, HANDLE handle, const FileIdentity& self,
               std::shared_ptr<View>& view);
  bool IsSystemDir(const FileIdentity& id) const;
  bool IsGitDirMet(const FileIdentity& id) const;
  void Forget(const std::wstring& dir);
  // The entry of a kept view, or null.
  ViewEntry* Kept(const std::wstring& dir, const std::wstring& host);
  int Resolve(const std::string& path, bool wantParent, Resolved& out, Use use = Use::kLook,
              ShownPath* shown = nullptr);
  // What lies above the drive's root; null while the root cannot be opened.
  const RootState* StateOf(const WinDrive& drive);
  // The view of a directory of the drive (state) just taken, with scope
  // its place in the work trees: kAccessDenied for one that is never
  // listed (a git directory by its entries, any directory of a shut drive).
  int Look(View& view, GitScope& scope, const RootState* state);
  // The marks an entry gets beyond its own: read-only for a file that a
  // work tree tracks, and for a ".git" file (a work tree's link to its git
  // directory).
  uint8_t Marks(GitScope& scope, const ViewEntry& entry);
  // Before a change, with the work tree's index looked at again: a file
  // that is kept, or a directory that its index lists.
  bool KeepsFile(Resolved& r);
  bool KeepsDir(Resolved& r);
  // Resolves a file that is to be written whole (made, or cut and written
  // again): a new one needs a valid DOS name; an existing one must be a
  // plain file that is not read-only; the drive must be writable.
  int ResolveWritableLeaf(const std::string& path, Resolved& out);
  int ResolveDir(const std::string& path, Resolved& out);
  // Makes the home when it is missing (not on a read-only drive), takes it
  // for this run and names it in DOS form; false with error.
  bool PrepareHome(std::string& error);

  Options options_;
  std::vector<WinDrive> drives_;
  std::vector<FileIdentity> systemIds_;
  std::vector<FileIdentity> gitDirIds_;  // git directories by their entries, met so far
  WinFiles files_;
  GitProtection git_;
  std::array<std::unique_ptr<RootState>, 26> roots_;
  std::vector<unsigned char> listing_;  // the buffer of the directory listings
  char current_ = 0;
  std::string homeDos_;  // the program's home as a DOS path
  WinRunLocks locks_;
  // The views of the directories most recently listed, newest first.
  std::list<std::shared_ptr<View>> views_;
  std::unique_ptr<WindowsJournal> journal_;  // null: none

  friend class WindowsSearch;
};

}  // namespace dos
