// The Linux Dos: its parts made and started on the host's current
// directory, the drives and current directories, and each service handed
// to the part that gives it.
#include "platform/linux/linux_dos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/dos_path.h"
#include "platform/linux/host_errno.h"

namespace dos {
namespace {

// The pool of readers beside the walk's own thread; null for one thread.
std::unique_ptr<ReadAhead> MakeReadAhead(const LinuxDos::Options& options,
                                         const std::shared_ptr<MountTable>& mounts) {
  // The count includes the walk's own thread, so 0 and 1 both mean no pool. This test also keeps
  // the unsigned subtraction below from wrapping round at 0.
  if (options.threads <= 1) return nullptr;
  const unsigned workers = options.threads - 1;
  ReadAhead::Limits limits = ReadAhead::LimitsFor(workers);
  // With threads 4 and diskThreads 16 there are 3 workers and a disk limit of 15. When diskThreads
  // is not the larger, as with its default 0, the limit from LimitsFor stands.
  if (options.diskThreads > options.threads) limits.diskWorkers = options.diskThreads - 1;
  return std::make_unique<ReadAhead>(workers, options.codePage, mounts, options.keyReads,
                                     limits,
                                     options.hooks.onReaderTask,
                                     !options.startReadersAtOnce);
}

}  // namespace

// ---- Construction ----

LinuxDos::LinuxDos(const Options& options, std::unique_ptr<HostJournal> journal)
    : codePage_(options.codePage),
      showHostNames_(options.showHostNames),
      hooks_(options.hooks),
      drives_(options.drives),
      mounts_(std::make_shared<MountTable>(options.mountInfoFile)),
      keyReads_(options.keyReads),
      readAhead_(MakeReadAhead(options, mounts_)),
      trash_(options.homeTrash),
      useTrash_(options.useTrash),
      journal_(std::move(journal)),
      views_(codePage_, *mounts_, keyReads_, readAhead_.get()),
      protection_(options.hostRoot, drives_, keyReads_, readAhead_.get()),
      paths_(drives_, codePage_, views_, protection_, hooks_, &trash_),
      listing_(paths_, views_),
      changes_(codePage_, paths_, readAhead_.get(), hooks_, useTrash_ ? &trash_ : nullptr,
               journal_.get()),
      texts_(codePage_, paths_),
      home_(drives_, paths_),
      process_(codePage_, options.args, options.programFile, paths_, views_, home_,
               readAhead_.get()) {
  // Done in the body because the journal is made before paths_, which the description needs.
  if (journal_) journal_->Describe(options.args, drives_, codePage_, paths_);
}

// Members go in the reverse of their declaration, so the parts given raw pointers to the readers,
// the trash or the journal are destroyed before what they point to. Moving a member in the header
// changes this order as well as that of construction.
LinuxDos::~LinuxDos() = default;

// Hands the layer over only at the very end: on each failure dos keeps what it held, and the
// half-made layer is destroyed on return.
bool LinuxDos::Create(const Options& options, std::unique_ptr<LinuxDos>& dos,
                      std::string& error) {
  if (!CheckDriveRoots(options.drives, error)) return false;
  std::unique_ptr<HostJournal> journal;
  // Without a journal file the pointer stays null, which the constructor and Journal take as no
  // journal.
  if (!options.journalFile.empty() &&
      !HostJournal::Open(options.journalFile, journal, error)) {
    return false;
  }
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<LinuxDos> made(new LinuxDos(options, std::move(journal)));
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) {
    error = "VELMOR_DRIVES: the current directory cannot be read";
    return false;
  }
  std::vector<std::string> rest;
  // The drive found here belongs to the new layer's own table, so what is written through it below
  // stays with the layer when dos takes ownership.
  Drive* drive = made->drives_.DriveOf(cwd, rest);
  if (drive == nullptr) {
    error = std::string("VELMOR_DRIVES: the current directory ") + cwd +
            " lies on no mapped drive";
    return false;
  }
  std::string dosPath;
  const int code = made->DosPathOf(cwd, dosPath);
  if (code != kOk) {
    error = std::string("VELMOR_DRIVES: the current directory ") + cwd +
            " cannot be named on drive " + drive->letter + ": (DOS error " +
            std::to_string(code) + ")";
    return false;
  }
  // The limit is tested on the code page form of the path; the UTF-8 form serves only the message.
  if (!WithinDirLimit(dosPath)) {
    error = "VELMOR_DRIVES: the current directory " +
            CodePageToUtf8(made->codePage_, dosPath) +
            " is longer than the 67 characters of a DOS directory";
    return false;
  }
  // Recorded only once the path has passed each check. No change of the host's directory is
  // needed, since the process is already there.
  drive->currentDir = dosPath;
  made->drives_.SetCurrent(drive->letter);
  if (!made->home_.Prepare(options.home, !options.homesApart.empty(), error)) return false;
  if (!options.homesApart.empty()) made->protection_.KeepApart(options.homesApart);
  made->views_.ForgetRecent();
  // Started last, after the home is prepared and any directory to keep apart has been named to the
  // protection.
  made->protection_.Start(options.cacheDir);
  dos = std::move(made);
  return true;
}

// ---- Paths ----

int LinuxDos::DosPathOf(const std::string& hostDir, std::string& dosPath) {
  return paths_.DosPathOf(hostDir, dosPath);
}

int LinuxDos::HostPathOf(const std::string& dosPath, std::string& hostPath) {
  return paths_.HostPathOf(dosPath, hostPath);
}

std::string LinuxDos::HostPathToShow(const std::string& dosPath) {
  // An empty result tells the caller that there is no host path to show.
  return showHostNames_ ? paths_.HostPathToShow(dosPath) : std::string();
}

void LinuxDos::Journal(const JournalEvent& event) {
  if (journal_) journal_->Program(event);
}

// ---- Drives and current directories ----

// The home's own drive is not in the map.
int LinuxDos::DriveMap(char letter) {
  const Drive* drive = drives_.Find(letter);
  // An unknown letter and a drive that is not listed give the same answer.
  return drive != nullptr && drive->listed ? kOk : kInvalidDrive;
}

char LinuxDos::CurrentDrive() { return drives_.Current(); }

std::string LinuxDos::GetCurrentDirectory(char drive) {
  const Drive* found = drives_.Find(drive);
  struct stat st;
  // While the drive's root cannot be looked at, its root path is given instead of the stored
  // directory. The stored one is not changed, so it is given again once the root is back.
  if (found && ::stat(found->root.c_str(), &st) != 0) {
    return std::string{found->letter, ':', '\\'};
  }
  return drives_.CurrentDirOf(drive);
}

// The drive's record changes last, after each step that can fail, so a refused change leaves both
// it and the host's current directory as they were.
int LinuxDos::ChangeDirectory(const std::string& path) {
  if (path.empty()) return kPathNotFound;
  DosPath parsed;
  int code = paths_.Parse(path, parsed);
  if (code != kOk) return code;
  DirRef ref;
  // All the components must open as directories; the handle left in ref is the one entered below.
  code = paths_.OpenDirectory(*parsed.drive, parsed.parts, parsed.parts.size(), ref);
  if (code != kOk) return code;
  std::string dosDir{parsed.drive->letter, ':', '\\'};
  // The first component follows the root's own backslash, so only later ones add a separator: none
  // gives "C:\", A and B give "C:\A\B".
  for (size_t i = 0; i < parsed.parts.size(); ++i) {
    if (i > 0) dosDir += '\\';
    dosDir += parsed.parts[i];
  }
  if (!WithinDirLimit(dosDir)) return kPathNotFound;
  // Each drive remembers a directory, but the process has only one, so the host's moves only for
  // the current drive. Going through the handle enters the directory just resolved, even if its
  // name has since come to lead elsewhere.
  if (parsed.drive->letter == drives_.Current() && ::fchdir(ref.dir->fd) != 0) {
    return DosCodeOf(errno);
  }
  parsed.drive->currentDir = dosDir;
  return kOk;
}

// ---- Listings ----

int LinuxDos::FindFirst(const std::string& pattern, uint8_t attrMask,
                        std::unique_ptr<DirSearch>& search, DirEntry& entry) {
  return listing_.FindFirst(pattern, attrMask, search, entry);
}

int LinuxDos::GetAttributes(const std::string& path, uint8_t& attr) {
  return listing_.GetAttributes(path, attr);
}

// ---- Changes ----

int LinuxDos::SetAttributes(const std::string& path, uint8_t attr) {
  return changes_.SetAttributes(path, attr);
}

int LinuxDos::CreateFile(const std::string& path) {
  return changes_.CreateFile(path);
}

int LinuxDos::DeleteFileWiped(const std::string& path) {
  return changes_.DeleteFileWiped(path);
}

std::unique_ptr<HeldDeletion> LinuxDos::HoldDeletion(const std::string& path) {
  return changes_.HoldDeletion(path);
}

void LinuxDos::DeleteHeld(std::vector<std::unique_ptr<HeldDeletion>>& held,
                          std::vector<int>& codes) {
  changes_.DeleteHeld(held, codes);
}

int LinuxDos::RemoveDirectory(const std::string& path) {
  return changes_.RemoveDirectory(path);
}

// ---- Text files ----

int LinuxDos::OpenTextRead(const std::string& path,
                           std::unique_ptr<TextReader>& reader) {
  return texts_.OpenTextRead(path, reader);
}

// A writer left in writer is closed first, then the file is opened.
int LinuxDos::OpenTextAppend(const std::string& path,
                             std::unique_ptr<TextWriter>& writer) {
  writer.reset();
  return texts_.OpenTextAppend(path, writer);
}

int LinuxDos::OpenTextReplace(const std::string& path,
                              std::unique_ptr<TextWriter>& writer) {
  // The old writer is gone even if the open then fails, so a caller cannot go on writing through
  // it.
  writer.reset();
  return texts_.OpenTextReplace(path, writer);
}

// The file's directory is taken as the home is (the home's own directory
// is this run's already).
int LinuxDos::ClaimForRun(const std::string& path) {
  const SplitPath split = SplitDosPath(path);
  std::string dir = split.dir;
  // "C:\A\" becomes "C:\A", while the three characters of "C:\" stay whole, because "C:" alone
  // does not name the root.
  if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  std::string host;
  // A directory that cannot be named holds no file to read or replace.
  if (paths_.HostPathOf(dir, host) != kOk) return kOk;
  std::string error;
  const std::string what =
      CodePageToUtf8(codePage_, split.name + split.ext) + ": its directory " + host;
  // A claim that fails is told to the user with the reason from the home, and the caller sees it
  // as a sharing violation.
  if (home_.Claim(host, what, error)) return kOk;
  process_.TellUser(error);
  return kSharingViolation;
}

// ---- The process ----

std::string LinuxDos::GetEnv(const std::string& name) { return process_.GetEnv(name); }

std::string LinuxDos::CommandTail() { return process_.CommandTail(); }

// The program's home stands for the directory of VELMOR.EXE; the image
// that the integrity check reads is still the running program's file.
std::string LinuxDos::ExecutablePath() { return home_.ExecutablePath(); }

int LinuxDos::ReadExecutableImage(std::string& image) {
  return process_.ReadExecutableImage(image);
}

int LinuxDos::Exec(const std::string& program, const std::string& tail) {
  return process_.Exec(program, tail);
}

// Declared [[noreturn]], so the call to process_ must not come back: returning from here would be
// undefined behaviour.
void LinuxDos::Terminate(int exitCode) { process_.Terminate(exitCode); }

}  // namespace dos
