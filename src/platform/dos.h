// The DOS services that the program takes from its host: drives, directory
// search, attributes, file changes, text files, environment, programs.
// Everything above src/platform/ talks to the host only through this seam,
// in DOS terms: drive letters, upper-case 8.3 names joined by "\", attribute
// bytes and DOS error codes. Strings hold bytes of the edition's code page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// DOS error codes, as the services return them (0 is success).
enum Code : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kNotEnoughMemory = 8,
  kSharingViolation = 32,
  kInvalidDrive = 15,
  kNoMoreFiles = 18,
  kWriteProtected = 150,
  kDriveNotReady = 152,
};

// Not a DOS code: a deletion of DeleteHeld that was never started.
constexpr int kNotStarted = -1;

// Attribute bits of a directory entry.
enum Attr : uint8_t {
  kReadOnly = 0x01,
  kHidden = 0x02,
  kSystem = 0x04,
  kVolume = 0x08,
  kDirectory = 0x10,
  kArchive = 0x20,
  kAllEntries = 0x3F,  // the search mask that includes every kind of entry
};

// One entry as Find First / Find Next give it. The size is widened to 64
// bits and the packed time (date high, time low) is unsigned, so that large
// files and dates of 2044 and later compare correctly.
struct DirEntry {
  uint8_t attr = 0;
  uint32_t time = 0;
  int64_t size = 0;
  std::string name;  // NAME or NAME.EXT, upper case
};

// The search position that DOS keeps between Find First and Find Next.
class DirSearch {
 public:
  virtual ~DirSearch() = default;
  // Fills entry with the next match; kNoMoreFiles (or another code) ends it.
  [[nodiscard]] virtual int Next(DirEntry& entry) = 0;
};

// A text file open for reading: lines end in CR LF, each is read up to 255
// bytes (the rest of a longer line is skipped), a Ctrl-Z ends the file.
class TextReader {
 public:
  virtual ~TextReader() = default;
  // kOk with the line, kNoMoreFiles at the end, another code on a failure.
  [[nodiscard]] virtual int ReadLine(std::string& line) = 0;
};

// A text file open for writing. WriteLine writes the bytes and CR LF.
// Close finishes the file and reports whether everything reached the disk;
// a writer destroyed without Close closes (append) or abandons (replace).
class TextWriter {
 public:
  virtual ~TextWriter() = default;
  [[nodiscard]] virtual int WriteLine(std::string_view text) = 0;
  [[nodiscard]] virtual int Close() = 0;
};

// What a run has counted: 64-bit counts and byte sums, so that they never
// wrap. The program keeps them; the journal's end record gives them.
struct RunTotals {
  uint64_t filesFound = 0;
  uint64_t emptyDirsFound = 0;
  uint64_t filesRemoved = 0;
  uint64_t emptyDirsRemoved = 0;
  int64_t bytesFound = 0;
  int64_t bytesRemoved = 0;
};

// What the program tells the host's journal of the run (the host keeps one
// where its settings ask for it): the run's start and end, and what became
// of each found item that no removal of the host's own shows (the removals,
// moves to the trash and their failures the host records itself). The host
// adds the time, the item's host path and what the listing gave for it.
struct JournalEvent {
  enum class Type : uint8_t { kStart, kFound, kAsked, kKept, kFailed, kEnd };
  // Why an item stays: a No typed, a No that the end of the input gave, a
  // protected list, a read-only or system attribute without /A.
  enum class By : uint8_t { kNone, kUser, kEndOfInput, kProtection, kAttribute };
  Type type = Type::kFound;
  // The item: its DOS path (a directory's without the trailing ""),
  // whether it is an empty directory, and its size.
  std::string_view path;
  bool isDir = false;
  int64_t size = 0;
  By by = By::kNone;
  int code = kOk;                // kFailed: the DOS code
  std::string_view version;      // kStart: the program's version
  int exitCode = 0;              // kEnd
  RunTotals totals;              // kEnd
};

// A deletion held back by HoldDeletion: what the host needs to make it.
class HeldDeletion {
 public:
  virtual ~HeldDeletion() = default;
};

class Dos {
 public:
  virtual ~Dos() = default;

  // Drives and current directories. Drive letters are upper case.
  [[nodiscard]] virtual int DriveMap(char letter) = 0;  // kInvalidDrive when absent
  [[nodiscard]] virtual char CurrentDrive() = 0;
  // drive 0 is the current drive. Gives "C:\" or "C:\WORK" (no trailing
  // "\" except at a root); the root form when the drive cannot be read.
  [[nodiscard]] virtual std::string GetCurrentDirectory(char drive) = 0;
  [[nodiscard]] virtual int ChangeDirectory(const std::string& path) = 0;

  // Find First with a pattern such as C:\DOC\*.* or C:\DOC\FOO.*; the
  // search object keeps the position for Next. Entries come in the order of
  // the directory (the byte order of the host names).
  [[nodiscard]] virtual int FindFirst(const std::string& pattern, uint8_t attrMask,
                        std::unique_ptr<DirSearch>& search,
                        DirEntry& entry) = 0;

  [[nodiscard]] virtual int GetAttributes(const std::string& path, uint8_t& attr) = 0;
  [[nodiscard]] virtual int SetAttributes(const std::string& path, uint8_t attr) = 0;
  // Create File: an empty file, an existing one cut to zero; then closed.
  [[nodiscard]] virtual int CreateFile(const std::string& path) = 0;
  // Create File, Close File, Delete File, done so that no data that stays
  // reachable through another link is destroyed; on a failure the file is
  // left as it was and the first failing step's code is returned.
  [[nodiscard]] virtual int DeleteFileWiped(const std::string& path) = 0;
  // DeleteFileWiped held back, to be made later together with others
  // (DeleteHeld): the file is taken now, as the listing of its directory
  // shows it, while a search of that directory is open.
  [[nodiscard]] virtual std::unique_ptr<HeldDeletion> HoldDeletion(
      const std::string& path);
  // Makes the held deletions as if one after the other, into codes (one
  // for each, in order); a host may make them side by side. Once the
  // user's break is raised no further one is started: those get
  // kNotStarted. A failure (an exception, on whichever thread a host makes
  // them) starts no further one either and is raised from here, on the
  // caller's thread, once the others have ended: codes then holds the code
  // of each one made and kNotStarted for the others.
  virtual void DeleteHeld(std::vector<std::unique_ptr<HeldDeletion>>& held,
                          std::vector<int>& codes);
  [[nodiscard]] virtual int RemoveDirectory(const std::string& path) = 0;

  // The host path that a found item's DOS path stands for, relative to its
  // drive's root, as code-page text to show before a question about it;
  // empty when there is nothing to show: the DOS path is simply its host
  // path upper-cased, or the host's setting leaves the screen to DOS.
  [[nodiscard]] virtual std::string HostPathToShow(const std::string& dosPath);

  // Records an event of the run in the host's journal; a host without one
  // (or whose settings ask for none) ignores it.
  virtual void Journal(const JournalEvent& event);

  [[nodiscard]] virtual int OpenTextRead(const std::string& path,
                           std::unique_ptr<TextReader>& reader) = 0;
  // Appends to an existing file (kFileNotFound when there is none).
  [[nodiscard]] virtual int OpenTextAppend(const std::string& path,
                             std::unique_ptr<TextWriter>& writer) = 0;
  // Writes a new file beside path; Close puts it in place of path only when
  // all of it reached the disk. Until then, and on any failure, an old file
  // of that name stays exactly as it was.
  [[nodiscard]] virtual int OpenTextReplace(const std::string& path,
                              std::unique_ptr<TextWriter>& writer) = 0;

  // Takes the directory of a file that this run reads and may replace at
  // its end (VELMOR.CFG) for this run alone, so that two runs at once can
  // never lose each other's changes to it; once taken it stays taken until
  // the end. kOk when it is this run's (or the host has no such notion);
  // kSharingViolation when another run holds it or it cannot be taken: the
  // host has then told the user so, and the program must end.
  [[nodiscard]] virtual int ClaimForRun(const std::string& path);

  // Environment: the host's variables; PATH in DOS form.
  [[nodiscard]] virtual std::string GetEnv(const std::string& name) = 0;
  // The DOS command tail: the arguments joined by single blanks.
  [[nodiscard]] virtual std::string CommandTail() = 0;
  // The DOS path of the running program: its directory + "\VELMOR.EXE".
  [[nodiscard]] virtual std::string ExecutablePath() = 0;
  // The bytes of the running program's own file, for the integrity check.
  [[nodiscard]] virtual int ReadExecutableImage(std::string& image) = 0;
  // Exec of the command interpreter. program is the value of COMSPEC (empty
  // when it is not set: the layer's own interpreter runs the batch file);
  // tail is "/C " + batch path + " " + item path. 0 when it ran, 2 when not
  // found, 8 when there was no memory to start it.
  [[nodiscard]] virtual int Exec(const std::string& program, const std::string& tail) = 0;

  // Ends the process with the exit code; the exit handler has already run.
  [[noreturn]] virtual void Terminate(int exitCode) = 0;
};

}  // namespace dos
