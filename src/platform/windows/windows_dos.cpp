// The DOS views, the path resolution and the changes of the Windows Dos.
#include "platform/windows/windows_dos.h"

#include "platform/windows/win32.h"

#include <algorithm>
#include <numeric>

#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/host_settings.h"
#include "platform/json_line.h"
#include "platform/windows/wide.h"

namespace dos {
namespace {

// ListView drops the view at the back of views_ once more than this many are held. ViewOf moves a
// view it reuses to the front, so the one dropped is the least recently used. A running search
// shares ownership of its view and outlives the drop.
constexpr size_t kKeptViews = 32;
// The length counts the drive, the colon and a closing backslash: "C:\DOS" counts as 7, while
// "C:\" already ends in one and counts as 3.
constexpr size_t kDirLimit = 67;
// Without FILE_SHARE_DELETE, Windows refuses to rename or delete the entry while such a handle is
// open; the path walk and the removals rest on this.
constexpr DWORD kShareNoDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// CreateFileW opens a directory only with the backup flag, and the reparse flag opens the link
// itself instead of its target.
constexpr DWORD kNoFollow = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// The packed DOS time of a file time, in local time, kept within 1980 to
// the end of 2107.
uint32_t DosTimeOf(const FILETIME& written) {
  FILETIME local;
  SYSTEMTIME st;
  if (!::FileTimeToLocalFileTime(&written, &local) ||
      !::FileTimeToSystemTime(&local, &st)) {
    // The high word 0x0021 is year 0, month 1, day 1, so a time that cannot be converted or lies
    // too early reads as midnight of 1 January 1980.
    return 0x00210000u;
  }
  if (st.wYear < 1980) return 0x00210000u;
  // The date word 0xFF9F is 127, 12, 31 and the time word 0xBF7D is 23, 59, 29: the last moment
  // the format holds, 31 December 2107 at 23:59:58.
  if (st.wYear > 2107) return 0xFF9FBF7Du;
  // For 15 March 2024, 10:30:45, the date is 44<<9 | 3<<5 | 15 = 0x586F and the time 10<<11 |
  // 30<<5 | 22 = 0x53D6, together 0x586F53D6. Seconds are halved, so an odd second is lost. The
  // date sits in the high word, so packed values compare in order of time.
  const uint32_t date = ((st.wYear - 1980u) << 9) | (st.wMonth << 5) | st.wDay;
  const uint32_t time = (st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2u);
  return (date << 16) | time;
}

// The DOS attributes of a Windows entry: its own bits; a reparse point is
// a file of its own (never a directory, so never entered).
uint8_t AttrOf(DWORD attributes, bool& reparse) {
  reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  uint8_t attr = 0;
  if (attributes & FILE_ATTRIBUTE_READONLY) attr |= kReadOnly;
  if (attributes & FILE_ATTRIBUTE_HIDDEN) attr |= kHidden;
  if (attributes & (FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE)) attr |= kSystem;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !reparse) {
    // A directory keeps its hidden and system bits alone; its read-only bit on the disk is dropped
    // here, so that bit does not count against the directory later.
    attr = static_cast<uint8_t>((attr & (kHidden | kSystem)) | kDirectory);
  } else if ((attributes & FILE_ATTRIBUTE_ARCHIVE) || reparse ||
             (attr & (kReadOnly | kHidden | kSystem)) == 0) {
    // A file with no bits of its own is shown with the archive bit, so a file never comes out with
    // attributes 0. A read-only file without the archive bit stays read-only alone.
    attr |= kArchive;
  }
  return attr;
}

// An entry passes when the mask has each of the hidden, system and directory bits that the entry
// has. Mask 0 lets plain files through, and a hidden directory needs both kHidden and kDirectory.
// Read-only and archive play no part.
bool PassesMask(uint8_t attr, uint8_t mask) {
  return (attr & (kHidden | kSystem | kDirectory) & ~mask) == 0;
}

std::vector<std::string> SplitDos(std::string_view path) {
  return SplitComponents(path, std::string_view("\\"));
}

// A handle opened on a path without following a reparse point.
Handle OpenEntry(const std::wstring& path, DWORD access, DWORD share) {
  return Handle(::CreateFileW(Win32Path(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                              kNoFollow, nullptr));
}

// A directory opened to be listed and held: not a reparse point, and not
// to be moved or removed while it is held.
Handle OpenDirectory(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  Handle h = OpenEntry(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                       kShareNoDelete);
  // The failed handle goes back as it is, and callers such as Resolve turn the last error into a
  // DOS code.
  if (!h.ok()) return h;
  // The kind is asked of the open handle and not of the path, so the answer holds for the very
  // object that stays held. On success info is left filled for the caller.
  if (!::GetFileInformationByHandle(h.h, &info) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    ::SetLastError(ERROR_PATH_NOT_FOUND);
    return Handle();
  }
  return h;
}

// Creates a directory with its parents (those that exist are left alone).
void MakeDirectories(const std::wstring& path) {
  // The walk starts behind "C:\" and creates at each separator: "C:\A\B" makes "C:\A" at 4 and
  // "C:\A\B" at 6. Results are not looked at here; PrepareHome asks afterwards whether the
  // directory exists.
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == L'\\' || path[i] == L'/') {
      ::CreateDirectoryW(Win32Path(path.substr(0, i)).c_str(), nullptr);
    }
  }
}

FILETIME FileTimeOf(uint64_t ticks) {
  FILETIME t;
  t.dwLowDateTime = static_cast<DWORD>(ticks);
  t.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return t;
}

// A version-control directory by its name, whatever its case: Windows
// names do not tell case apart, so ".GIT" is the git directory too.
bool IsVersionControlName(std::string_view name) {
  // Longer names are turned down before the copy is made, so this bound must not be less than the
  // longest name that IsVersionControlDir knows.
  if (name.size() > 6) return false;
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return IsVersionControlDir(lower);
}

bool IsDotGit(std::string_view name) { return UpperCaseAlike(name, ".git"); }

// What a listing says of the directory it lists: a ".git" in it, or the
// entries of a git directory (HEAD, objects, refs, whatever their case).
void NoteGitSigns(WindowsDos::View& view) {
  GitDirSigns signs;
  for (const WindowsDos::ViewEntry& e : view.entries) {
    view.holdsDotGit = view.holdsDotGit || IsDotGit(e.utf8);
    // The sign is noted under the spelling in this list, not the entry's own, so "head" counts as
    // "HEAD". A reparse point is told as a link before its directory bit is looked at.
    for (const std::string_view name : {"HEAD", "objects", "refs"}) {
      if (!UpperCaseAlike(e.utf8, name)) continue;
      signs.Note(name, e.reparse                 ? FileKind::kLink
                       : (e.attr & kDirectory) ? FileKind::kDirectory
                                               : FileKind::kFile);
    }
  }
  view.gitDir = signs.IsGitDir();
}

// The network shares that the drives and the home lie on: the only ones
// whose files the reader of git's index opens.
std::vector<std::wstring> SharesOf(const WindowsDos::Options& options) {
  std::vector<std::wstring> shares;
  for (const WinDrive& drive : options.drives) shares.push_back(ShareOf(drive.root));
  shares.push_back(ShareOf(FullHostPath(options.home)));
  // A root for which ShareOf gives an empty string adds no share.
  std::erase_if(shares, [](const std::wstring& share) { return share.empty(); });
  return shares;
}

// One more component of a host path as a resolution finds it: hidden when
// its DOS name is not its host name upper-cased, or another entry of the
// directory upper-cases alike.
void NoteShown(WindowsDos::ShownPath& shown, const WindowsDos::View& view,
               const WindowsDos::ViewEntry& e) {
  // Called once for each component found, from the root down. Once one component is hidden the
  // whole path stays hidden, as shown.hidden is carried along.
  bool hidden = shown.hidden || !IsHostNameUpperCased(e.utf8, e.dosName);
  for (const WindowsDos::ViewEntry& other : view.entries) {
    // The entry is told from its neighbours by its address, so e must be a reference into
    // view.entries and not a copy. Entries already removed do not count as rivals.
    hidden = hidden || (&other != &e && !other.removed && UpperCaseAlike(other.utf8, e.utf8));
  }
  if (!shown.host.empty()) shown.host += '\\';
  shown.host += e.utf8;
  shown.hidden = hidden;
}

// The directory that holds dir (a full path that is no volume's root).
std::wstring ParentDir(const std::wstring& dir) {
  const size_t slash = dir.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return dir;
  // "C:\A" gives "C:\" with its backslash, since "C:" alone would mean the current directory of
  // that drive; "C:\A\B" gives "C:\A". A path without a separator comes back unchanged.
  return slash == 2 && dir[1] == L':' ? dir.substr(0, 3) : dir.substr(0, slash);
}

}  // namespace

// Reads entries such as "c=C:/work/,ro;D=E:\data": here C gets the root "C:\work" and is
// read-only, and D gets "E:\data". Empty entries are skipped, so a closing semicolon does no harm.
// After a failure drives may hold the entries read before the bad one, so callers must go by the
// result.
bool ParseWindowsDriveMap(std::string_view value, std::vector<WinDrive>& drives,
                          std::string& error) {
  drives.clear();
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find(';', start);
    if (end == std::string_view::npos) end = value.size();
    std::string entry(value.substr(start, end - start));
    // Stepping over the separator also ends the loop: after the last entry start is one more than
    // the size.
    start = end + 1;
    if (entry.empty()) continue;
    WinDrive drive;
    const char letter = UpCaseAscii(entry[0]);
    if (entry.size() < 2 || entry[1] != '=' || letter < 'A' || letter > 'Z') {
      error = "VELMOR_DRIVES: " + entry + " is not X=DIRECTORY with a letter A to Z";
      return false;
    }
    std::string dir = entry.substr(2);
    // Suffixes are cut from the end until a pass finds none, so their order is free. With
    // ",ro,xdev" the first pass cuts ",xdev" and the second ",ro".
    for (bool more = true; more;) {
      more = false;
      for (const char* option : {",ro", ",xdev"}) {
        const size_t n = std::char_traits<char>::length(option);
        // The size must exceed the suffix, so cutting leaves at least one character of the
        // directory.
        if (dir.size() > n && dir.compare(dir.size() - n, n, option) == 0) {
          // The character behind the comma tells the two options apart; ",xdev" is accepted and
          // cut off but sets nothing.
          if (option[1] == 'r') drive.readOnly = true;
          dir.resize(dir.size() - n);
          more = true;
        }
      }
    }
    // Accepted are a letter, a colon and a slash, or two equal slashes with something after them.
    // "C:work" is refused, because its meaning would change with the current directory of the
    // drive.
    const bool absolute =
        (dir.size() >= 3 && std::isalpha(static_cast<unsigned char>(dir[0])) &&
         dir[1] == ':' && (dir[2] == '\\' || dir[2] == '/')) ||
        (dir.size() >= 3 && (dir[0] == '\\' || dir[0] == '/') && dir[0] == dir[1]);
    if (!absolute) {
      error = "VELMOR_DRIVES: " + dir + " is not an absolute directory";
      return false;
    }
    for (const WinDrive& other : drives) {
      if (other.letter == letter) {
        error = std::string("VELMOR_DRIVES: the letter ") + letter + " is given twice";
        return false;
      }
    }
    std::wstring root = Utf8ToWide(dir);
    // Both kinds of slash become a backslash first, so the trimming that follows has one character
    // to look for. It stops at three characters and leaves "C:\" whole.
    std::replace(root.begin(), root.end(), L'/', L'\\');
    while (root.size() > 3 && root.back() == L'\\') root.pop_back();
    drive.letter = letter;
    drive.root = root;
    drive.currentDir = std::string(1, letter) + ":\\";
    drives.push_back(drive);
  }
  // Reached with an empty value or one of semicolons alone, which pass the loop without an error.
  if (drives.empty()) {
    error = "VELMOR_DRIVES: no drive is given";
    return false;
  }
  return true;
}

bool CheckWindowsDriveRoots(const std::vector<WinDrive>& drives, std::string& error) {
  for (const WinDrive& drive : drives) {
    // Drives A and B are not checked, so a map with an absent floppy does not stop the start. A
    // root that is not found is reported by Resolve as kDriveNotReady when it is used.
    if (drive.letter == 'A' || drive.letter == 'B') continue;
    const std::wstring full = FullHostPath(drive.root);
    const DWORD attributes =
        full.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(Win32Path(full).c_str());
    const char* fault = nullptr;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      // The last error is read at once, before another call can replace it.
      const DWORD why = ::GetLastError();
      // When full is empty no system call was made and the last error says nothing about this
      // root, hence the extra test for it. Causes not listed here, such as a refused access, give
      // "cannot be reached".
      fault = why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ||
                      why == ERROR_BAD_NETPATH || why == ERROR_BAD_NET_NAME ||
                      why == ERROR_INVALID_NAME || why == ERROR_INVALID_DRIVE || full.empty()
                  ? "does not exist"
                  : "cannot be reached";
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      fault = "is not a directory";
    }
    if (fault == nullptr) continue;
    error = std::string("VELMOR_DRIVES: the directory of drive ") + drive.letter + ": " +
            QuotedSetting(WideToUtf8(drive.root)) + " " + fault;
    return false;
  }
  return true;
}

std::vector<WinDrive> SystemDrives() {
  std::vector<WinDrive> drives;
  const DWORD mask = ::GetLogicalDrives();
  // Bit i stands for the letter 'A' + i: a mask of 12 (binary 1100) gives C and D.
  for (int i = 0; i < 26; ++i) {
    if ((mask & (1u << i)) == 0) continue;
    WinDrive drive;
    drive.letter = static_cast<char>('A' + i);
    drive.root = std::wstring(1, static_cast<wchar_t>(L'A' + i)) + L":\\";
    drive.readOnly = ::GetDriveTypeW(drive.root.c_str()) == DRIVE_CDROM;
    drive.currentDir = std::string(1, drive.letter) + ":\\";
    drives.push_back(drive);
  }
  return drives;
}

// The reader git_ is built from files_, so files_ must stay declared before git_ in the class:
// members are initialised in the order of their declaration.
WindowsDos::WindowsDos(const Options& options)
    : options_(options),
      drives_(options.drives),
      files_(SharesOf(options)),
      git_(files_, true, options.keyReads) {}
WindowsDos::~WindowsDos() = default;

// The steps build on one another: system directories are known before the first listing, because
// listings close them; the current directory is placed before the home; the journal is opened
// last, so a start refused earlier opens none. The caller's pointer is set on success alone.
bool WindowsDos::Create(const Options& options, std::unique_ptr<WindowsDos>& dos,
                        std::string& error) {
  std::unique_ptr<WindowsDos> made(new WindowsDos(options));
  if (made->drives_.empty()) {
    error = "no drive";
    return false;
  }
  for (const std::wstring& dir : options.systemDirs) {
    BY_HANDLE_FILE_INFORMATION info;
    FileIdentity id;
    Handle h = OpenEntry(dir, FILE_READ_ATTRIBUTES, kShareAll);
    // System directories are remembered by volume and file ID, so they are recognised under
    // whatever path leads to them. One that cannot be opened is left out.
    if (h.ok() && IdentityOf(h.h, id, info) == kOk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      made->systemIds_.push_back(id);
    }
  }
  // A provisional choice, replaced below once the drive of the host's current directory is known.
  made->current_ = made->drives_.front().letter;
  const std::wstring cwd = CurrentHostDirectory();
  std::string dosCwd;
  const int code = cwd.empty() ? kPathNotFound : made->DosPathOf(cwd, dosCwd);
  if (code == kAccessDenied) {
    error = "the current directory " + WideToUtf8(cwd) +
            " lies inside a system or version-control folder, which is never cleaned";
    return false;
  }
  if (code != kOk) {
    error = "the current directory " + WideToUtf8(cwd) + " lies on no drive of VELMOR_DRIVES";
    return false;
  }
  if (dosCwd.size() + (dosCwd.back() == '\\' ? 0 : 1) > kDirLimit) {
    error = "the current directory " + WideToUtf8(cwd) +
            " has a DOS path longer than 67 characters";
    return false;
  }
  made->current_ = dosCwd[0];
  // The lookup cannot give null here, as DosPathOf took the letter from this same drive list.
  made->FindDrive(dosCwd[0])->currentDir = dosCwd;
  // The home may be given a new drive in this call, so the drives are looked up again after it and
  // no earlier pointer is used.
  if (!made->PrepareHome(error)) return false;
  // What lies above the roots of the drives the run starts on (the current
  // one, the home's) is looked at now, with the other checks of the start:
  // the look goes up to the volume's root, and the run's first question
  // need not wait on it.
  made->StateOf(*made->FindDrive(made->current_));
  if (const WinDrive* home = made->FindDrive(made->homeDos_[0])) made->StateOf(*home);
  if (!options.journalFile.empty() &&
      !WindowsJournal::Open(options.journalFile, made->journal_, error)) {
    return false;
  }
  dos = std::move(made);
  return true;
}

bool WindowsDos::PrepareHome(std::string& error) {
  const std::string shown = "VELMOR_HOME: the home " + WideToUtf8(options_.home);
  wchar_t full[MAX_PATH * 4];
  const DWORD n = ::GetFullPathNameW(options_.home.c_str(), static_cast<DWORD>(std::size(full)),
                                     full, nullptr);
  // GetFullPathNameW gives 0 on failure and the size it would need when the buffer is too small,
  // so both results are refused.
  if (options_.home.empty() || n == 0 || n >= std::size(full)) {
    error = shown + " is not a directory that can be named";
    return false;
  }
  std::wstring home = full;
  while (home.size() > 3 && home.back() == L'\\') home.pop_back();
  std::string dos;
  // The home may not exist yet. With missingOk the call also places a path still to be made, which
  // tells whether it would land on a read-only drive before something is created.
  const bool onDrive = DosPathOf(home, dos, true) == kOk;
  if (::GetFileAttributesW(home.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (onDrive && FindDrive(dos[0])->readOnly) {
      error = shown + " cannot be made on the read-only drive " + dos.substr(0, 2);
      return false;
    }
    MakeDirectories(home);
    // The call above may have listed the parent while the home was absent. Those views are dropped
    // so that the next DosPathOf finds the new directory.
    views_.clear();
  }
  const DWORD attributes = ::GetFileAttributesW(home.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = shown + (attributes == INVALID_FILE_ATTRIBUTES ? " cannot be made"
                                                           : " is not a directory");
    return false;
  }
  if (!locks_.Take(home, shown, error)) return false;
  // Asked again without missingOk: the directory exists now, and the DOS name that a listing gives
  // it is the one to keep, not the name foreseen for it.
  if (onDrive && DosPathOf(home, dos) == kOk && dos.size() + 11 <= 79) {
    homeDos_ = dos;
    return true;
  }
  // A home that no drive reaches by a usable path gets a drive of its own, with the first free
  // letter from Z downwards: with Z and Y taken it becomes X.
  for (char letter = 'Z'; letter >= 'A'; --letter) {
    if (FindDrive(letter) != nullptr) continue;
    WinDrive drive;
    drive.letter = letter;
    drive.root = home;
    drive.currentDir = std::string(1, letter) + ":\\";
    // An unlisted drive can be used in paths, but DriveMap answers kInvalidDrive for it.
    drive.listed = false;
    drives_.push_back(drive);
    homeDos_ = drive.currentDir;
    return true;
  }
  error = shown + " lies on no drive, and all 26 drive letters are mapped";
  return false;
}

WinDrive* WindowsDos::FindDrive(char letter) {
  letter = UpCaseAscii(letter);
  for (WinDrive& drive : drives_) {
    if (drive.letter == letter) return &drive;
  }
  return nullptr;
}

// The home's own drive is not in the map.
int WindowsDos::DriveMap(char letter) {
  const WinDrive* drive = FindDrive(letter);
  return drive != nullptr && drive->listed ? kOk : kInvalidDrive;
}
char WindowsDos::CurrentDrive() { return current_; }

std::string WindowsDos::GetCurrentDirectory(char drive) {
  // Drive 0 means the current drive.
  WinDrive* found = FindDrive(drive == 0 ? current_ : drive);
  // An unknown letter gets its root as current directory, so a path can still be expanded; Resolve
  // then finds no such drive and answers kPathNotFound.
  if (found == nullptr) return std::string(1, UpCaseAscii(drive)) + ":\\";
  return found->currentDir;
}

// The next ViewOf for this directory has to list it again. A search already running keeps the old
// view through its own pointer.
void WindowsDos::Forget(const std::wstring& dir) {
  views_.remove_if([&](const std::shared_ptr<View>& v) { return SameFold(v->dir, dir); });
}

// Resolve hands out copies of entries, so a change that later calls must see is written through
// this pointer into the kept view. It is null when the view has been dropped or the entry is
// already removed, and it is good only while the view is kept.
WindowsDos::ViewEntry* WindowsDos::Kept(const std::wstring& dir, const std::wstring& host) {
  for (const std::shared_ptr<View>& view : views_) {
    if (!SameFold(view->dir, dir)) continue;
    for (ViewEntry& e : view->entries) {
      if (!e.removed && SameFold(e.host, host)) return &e;
    }
  }
  return nullptr;
}

bool WindowsDos::IsSystemDir(const FileIdentity& id) const {
  // An identity that is not known matches nothing; two unknown ones must not count as the same
  // directory.
  if (!id.Known()) return false;
  for (const FileIdentity& system : systemIds_) {
    if (SameFile(id, system)) return true;
  }
  return false;
}

bool WindowsDos::IsGitDirMet(const FileIdentity& id) const {
  if (!id.Known()) return false;
  for (const FileIdentity& met : gitDirIds_) {
    if (SameFile(id, met)) return true;
  }
  return false;
}

// ---- What git keeps ----

const WindowsDos::RootState* WindowsDos::StateOf(const WinDrive& drive) {
  // The state is worked out once for each drive and then kept, so changes above a root during the
  // run do not alter it. Callers may hold the pointer, since the state is owned by its own
  // allocation.
  std::unique_ptr<RootState>& known = roots_[static_cast<size_t>(drive.letter - 'A') % 26];
  if (known) return known.get();
  const std::wstring root = FullHostPath(drive.root);
  BY_HANDLE_FILE_INFORMATION info;
  FileIdentity rootId;
  Handle h = OpenEntry(root, FILE_READ_ATTRIBUTES, kShareAll);
  // A root not there yet (a drive not ready) is looked at again next time.
  if (root.empty() || !h.ok() || IdentityOf(h.h, rootId, info) != kOk) return nullptr;
  auto state = std::make_unique<RootState>();
  // A drive whose root lies in a version-control directory is shut as a whole: "C:\src\.git\hooks"
  // has the part ".git".
  for (const std::wstring& part : SplitHost(root)) {
    state->shut = state->shut || IsVersionControlName(WideToUtf8(part));
  }
  // Upwards to the volume's root, or to where another volume is mounted.
  std::vector<DirAbove> above;
  // For the root "C:\src\app" the list becomes "C:\src", then "C:\", nearest first. A directory
  // that cannot be opened or lies on another volume ends it.
  for (std::wstring dir = root; !IsVolumeRoot(dir);) {
    dir = ParentDir(dir);
    FileIdentity id;
    Handle up = OpenEntry(dir, FILE_READ_ATTRIBUTES, kShareAll);
    if (!up.ok() || IdentityOf(up.h, id, info) != kOk || id.volume != rootId.volume) break;
    above.push_back({std::filesystem::path(dir), id.volume, id.index});
  }
  state->above = git_.LookAbove(std::filesystem::path(root), above);
  state->shut = state->shut || state->above.shut;
  // Stored as the last step, so a half-made state is not kept.
  known = std::move(state);
  return known.get();
}

// Judges a listed directory before its entries are used. It refuses a shut drive and a directory
// that has the shape of a git directory, and otherwise brings the scope up to date with this
// directory. Resolve and FindFirst call it after taking a view, so neither hands out entries of a
// refused directory.
int WindowsDos::Look(View& view, GitScope& scope, const RootState* state) {
  if (state != nullptr && state->shut) return kAccessDenied;
  if (view.gitDir) {
    // Its entry is hidden and closed in every later listing of its parent.
    if (!IsGitDirMet(view.self)) gitDirIds_.push_back(view.self);
    return kAccessDenied;
  }
  git_.Look(scope, view.holdsDotGit, view.dir, view.self.volume, view.self.index);
  return kOk;
}

// Gives a bit to add to the entry's own attributes. A file named ".git", as linked work trees and
// submodules have, is marked without asking the index. Directories get no mark; KeepsDir answers
// for them.
uint8_t WindowsDos::Marks(GitScope& scope, const ViewEntry& entry) {
  if (entry.attr & kDirectory) return 0;
  return IsDotGit(entry.utf8) || git_.Tracks(scope, entry.utf8) ? kReadOnly : 0;
}

bool WindowsDos::KeepsFile(Resolved& r) {
  // The scope was filled while the path was resolved. It is looked at again here, so that a change
  // is decided on the present state.
  git_.LookAgain(r.scope);
  return (Marks(r.scope, r.entry) & kReadOnly) != 0;
}

bool WindowsDos::KeepsDir(Resolved& r) {
  git_.LookAgain(r.scope);
  // Tracks is asked directly because Marks gives 0 for a directory.
  return git_.Tracks(r.scope, r.entry.utf8);
}

// Gives the kept view of dir, or lists it when there is none or fresh is set. The handle must be
// open on dir and self must be its identity, because a kept view counts only while the identity
// agrees.
int WindowsDos::ViewOf(const std::wstring& dir, HANDLE handle, const FileIdentity& self,
                       bool fresh, Use use, std::shared_ptr<View>& view) {
  for (auto it = views_.begin(); !fresh && it != views_.end(); ++it) {
    if (!SameFold((*it)->dir, dir)) continue;
    if (!SameFile((*it)->self, self)) {
      // Another directory has taken the name since it was listed.
      if (use == Use::kChange) return kPathNotFound;
      views_.erase(it);
      break;
    }
    view = *it;
    // Moving the node to the front marks the view as just used, which keeps it from being the next
    // one dropped.
    views_.splice(views_.begin(), views_, it);
    return kOk;
  }
  return ListView(dir, handle, self, view);
}

// Lists the directory anew and puts the result in place of an older view. Entries are sorted by
// their UTF-8 names before DOS names are chosen, so the choice does not hang on the order in which
// the disk returns them.
int WindowsDos::ListView(const std::wstring& dir, HANDLE handle, const FileIdentity& self,
                         std::shared_ptr<View>& view) {
  std::vector<Listed> listed;
  const DWORD error = ListDirectory(dir, handle, listing_, listed);
  if (error != ERROR_SUCCESS) return DosCodeOfWin32(error);
  auto made = std::make_shared<View>();
  made->dir = dir;
  made->self = self;
  std::vector<std::string> utf8;
  std::vector<std::string> shorts;
  for (Listed& e : listed) {
    if (e.name == L"." || e.name == L"..") {
      // The directory's own time is kept for the "." and ".." entries that a search hands out.
      if (e.name == L".") made->time = DosTimeOf(FileTimeOf(e.writeTime));
      continue;
    }
    ViewEntry entry;
    entry.attr = AttrOf(e.attributes, entry.reparse);
    entry.time = DosTimeOf(FileTimeOf(e.writeTime));
    entry.writeTime = e.writeTime;
    entry.size = entry.attr & kDirectory ? 0 : e.size;
    // The listing supplies the file ID, and the volume is taken from the directory listed.
    // IsListedEntry and Resolve later compare this identity with that of the opened entry.
    entry.id.volume = self.volume;
    entry.id.low = entry.id.index = e.fileId;
    utf8.push_back(WideToUtf8(e.name));
    if (entry.attr & kDirectory) {
      // Version-control directories, known by name or met earlier as git directories, are hidden
      // as well as closed. System folders are closed below but keep their own attributes.
      if (IsVersionControlName(utf8.back()) || IsGitDirMet(entry.id)) {
        entry.attr |= kHidden;
        entry.closed = true;
      }
      if (IsVolumeSystemFolder(dir, e.name) || IsSystemDir(entry.id)) entry.closed = true;
    }
    std::string own;
    // Each entry adds a string to shorts, empty when it has no short name or these are turned off,
    // so the indexes of shorts, utf8 and entries stay in step.
    if (options_.shortNames && !e.shortName.empty()) {
      own = UpCaseAscii(WideToCodePage(options_.codePage, e.shortName));
      for (char& c : own) c = static_cast<char>(DosUpCase(options_.codePage, static_cast<uint8_t>(c)));
    }
    shorts.push_back(std::move(own));
    // The name is moved away only here, after the conversions and folder tests above have read it.
    entry.host = std::move(e.name);
    made->entries.push_back(std::move(entry));
  }
  // The indexes are sorted instead of the entries, so that entries, names and short names can be
  // put in the same order together.
  std::vector<size_t> order(made->entries.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return utf8[a] < utf8[b]; });
  std::vector<ViewEntry> sorted;
  std::vector<std::string_view> names;
  std::vector<std::string> sortedShorts;
  sorted.reserve(order.size());
  for (size_t i : order) {
    sorted.push_back(std::move(made->entries[i]));
    sorted.back().utf8 = std::move(utf8[i]);
    sortedShorts.push_back(std::move(shorts[i]));
  }
  // These views point into the strings held by sorted, so they are taken once sorted is complete,
  // and it must not change until the DOS names are chosen.
  for (const ViewEntry& e : sorted) names.push_back(e.utf8);
  const std::vector<std::string> dosNames = ChooseDosNames(names, sortedShorts, options_.codePage);
  for (size_t k = 0; k < sorted.size(); ++k) sorted[k].dosName = dosNames[k];
  made->entries = std::move(sorted);
  NoteGitSigns(*made);
  views_.remove_if([&](const std::shared_ptr<View>& v) { return SameFold(v->dir, dir); });
  views_.push_front(made);
  if (views_.size() > kKeptViews) views_.pop_back();
  view = made;
  return kOk;
}

// Walks from the drive's root, listing each directory, matching a DOS name and opening the next
// one. For "C:\A\B.TXT" on the root "D:\w", out.held has "D:\w" and "D:\w\A", and out.dir is
// "D:\w\A". Those handles keep the path from being moved while out lives. A missing last component
// still gives kOk with found false, so callers must test found.
int WindowsDos::Resolve(const std::string& path, bool wantParent, Resolved& out, Use use,
                        ShownPath* shown) {
  const std::string full = ExpandPathFrom(path, current_, [&](char d) { return GetCurrentDirectory(d); });
  if (full.size() < 3 || full[1] != ':') return kPathNotFound;
  out.drive = FindDrive(full[0]);
  if (out.drive == nullptr) return kPathNotFound;
  std::vector<std::string> parts = SplitDos(full.substr(2));
  std::wstring dir = out.drive->root;
  BY_HANDLE_FILE_INFORMATION info;
  Handle root = OpenDirectory(dir, info);
  FileIdentity self;
  if (!root.ok() || IdentityOf(root.h, self, info) != kOk) {
    // A root that cannot be found is a drive that is not ready; other errors pass through
    // unchanged.
    const int code = LastDosCode();
    return code == kFileNotFound || code == kPathNotFound ? kDriveNotReady : code;
  }
  out.held.push_back(std::move(root));
  const RootState* state = StateOf(*out.drive);
  GitScope scope = state != nullptr ? GitProtection::AtRoot(state->above) : GitScope();
  out.scope = scope;
  if (parts.empty()) {
    // With wantParent the caller needs a name inside a directory, and a root has none.
    if (wantParent) return kPathNotFound;
    out.isRoot = out.found = true;
    out.dir = out.host = dir;
    out.entry.attr = kDirectory;
    out.entry.id = self;
    return kOk;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    HANDLE dirHandle = out.held.back().h;
    std::shared_ptr<View> view;
    // The view of dir, kept or listed now, and what git makes of it.
    const auto take = [&](bool fresh) {
      const int taken = ViewOf(dir, dirHandle, self, fresh, use, view);
      return taken == kOk ? Look(*view, scope, state) : taken;
    };
    int code = take(false);
    if (code != kOk) return code;
    auto match = [&]() -> const ViewEntry* {
      for (const ViewEntry& e : view->entries) {
        if (!e.removed && e.dosName == parts[i]) return &e;
      }
      return nullptr;
    };
    const ViewEntry* e = match();
    // The kept view may be older than the entry, so it is listed once more. That replaces the view
    // that e would point into, so the match is made again.
    if (e == nullptr) {  // perhaps new since the view was made
      code = take(true);
      if (code != kOk) return code;
      e = match();
    }
    if (shown != nullptr && e != nullptr) NoteShown(*shown, *view, *e);
    if (last) {
      out.dir = dir;
      // This is the scope of the directory that holds the entry, not of the entry itself;
      // FindFirst steps down once more for a directory.
      out.scope = scope;
      out.name = parts[i];
      if (e != nullptr) {
        out.found = true;
        out.entry = *e;
        out.host = Join(dir, e->host);
      } else {
        // No entry supplies a host name, so the DOS name itself becomes the name of the file to be
        // made.
        out.host = Join(dir, CodePageToWide(options_.codePage, parts[i]));
      }
      return kOk;
    }
    if (e == nullptr || !(e->attr & kDirectory) || e->reparse) return kPathNotFound;
    if (e->closed) return kAccessDenied;
    const std::wstring next = Join(dir, e->host);
    // The child is opened while its parent is still held, then compared with the identity the
    // listing showed. This catches a directory swapped between the listing and the open.
    Handle h = OpenDirectory(next, info);
    FileIdentity nextId;
    if (!h.ok() || IdentityOf(h.h, nextId, info) != kOk) return kPathNotFound;
    if (!SameFile(e->id, nextId)) {
      // Not the directory that was listed under this name: a change never
      // acts in it; a look lists its parent again.
      if (use == Use::kChange) return kPathNotFound;
      code = take(true);
      if (code != kOk) return code;
      // The old entry belonged to the view just replaced, so it is found again and goes through
      // the same tests as before.
      e = match();
      if (e == nullptr || !SameFile(e->id, nextId) || !(e->attr & kDirectory) || e->reparse) {
        return kPathNotFound;
      }
      if (e->closed) return kAccessDenied;
    }
    out.held.push_back(std::move(h));
    // The scope steps down with the path, once the child has been accepted and is held.
    scope = GitProtection::Below(scope, e->utf8);
    dir = next;
    self = nextId;
  }
  return kPathNotFound;
}

int WindowsDos::ResolveDir(const std::string& path, Resolved& out) {
  const int code = Resolve(path, false, out);
  if (code != kOk) return code;
  if (!out.found || !(out.entry.attr & kDirectory) || out.entry.reparse) return kPathNotFound;
  return kOk;
}

int WindowsDos::HostPathOf(const std::string& dosPath, std::wstring& hostPath) {
  Resolved r;
  const int code = Resolve(dosPath, false, r);
  if (code != kOk) return code;
  if (!r.found) return kFileNotFound;
  hostPath = r.host;
  return kOk;
}

// Gives an empty string when the option is off, when the path does not resolve to an entry, or
// when the DOS path already tells the host names.
std::string WindowsDos::HostPathToShow(const std::string& dosPath) {
  if (!options_.showHostNames) return {};
  Resolved r;
  ShownPath shown;
  if (Resolve(dosPath, false, r, Use::kLook, &shown) != kOk || !r.found || !shown.hidden) {
    return {};
  }
  return HostPathText(shown.host, options_.codePage);
}

// The reverse of Resolve: picks a drive for a host directory, then translates component by
// component through the views. With missingOk, parts that do not exist yet get the DOS names they
// would receive. dosPath is written on success alone.
int WindowsDos::DosPathOf(const std::wstring& hostDir, std::string& dosPath, bool missingOk) {
  const std::wstring full = FullHostPath(hostDir);
  if (full.empty()) return kPathNotFound;
  const std::vector<std::wstring> parts = SplitHost(full);
  const WinDrive* best = nullptr;
  size_t bestLength = 0;
  for (const WinDrive& drive : drives_) {
    const std::vector<std::wstring> root = SplitHost(drive.root);
    // The deepest root wins: with C on "C:\" and W on "C:\work", the directory "C:\work\a" is
    // named on W. Of two equal roots the first in the list is taken.
    if (root.size() > parts.size() || (best != nullptr && root.size() <= bestLength)) continue;
    bool leads = true;
    for (size_t i = 0; i < root.size() && leads; ++i) leads = SameFold(root[i], parts[i]);
    if (leads) {
      best = &drive;
      bestLength = root.size();
    }
  }
  if (best == nullptr) return kPathNotFound;
  std::wstring dir = best->root;
  std::string path = std::string(1, best->letter) + ":";
  bool missing = false;
  BY_HANDLE_FILE_INFORMATION info;
  FileIdentity self;
  Handle held = OpenDirectory(dir, info);
  if (!held.ok() || IdentityOf(held.h, self, info) != kOk) missing = true;
  // A directory below the root that is a git directory by its entries
  // cannot be named, as one that a listing shows closed.
  const auto isGitDir = [&](size_t depth, const std::shared_ptr<View>& view) {
    return depth > bestLength && view && view->gitDir;
  };
  for (size_t i = bestLength; i < parts.size(); ++i) {
    const ViewEntry* e = nullptr;
    std::shared_ptr<View> view;
    if (!missing && ViewOf(dir, held.h, self, false, Use::kLook, view) == kOk) {
      if (isGitDir(i, view)) return kAccessDenied;
      for (const ViewEntry& entry : view->entries) {
        if (!entry.removed && SameFold(entry.host, parts[i])) e = &entry;
      }
    }
    // An entry absent from the view is taken as missing only if the disk does not know it either;
    // one that exists but is unlisted falls through to kPathNotFound.
    if (e == nullptr && missingOk &&
        (missing || ::GetFileAttributesW(Win32Path(Join(dir, parts[i])).c_str()) == INVALID_FILE_ATTRIBUTES)) {
      // Not there yet: the name it will have, alone in a new directory (or
      // among the names of its parent, which it joins).
      missing = true;
      const std::string utf8 = WideToUtf8(parts[i]);
      std::vector<std::string> taken;
      // The new name must not clash with the DOS names of its neighbours. Below a missing
      // directory there is no view, so nothing is taken.
      if (view) {
        for (const ViewEntry& entry : view->entries) taken.push_back(entry.dosName);
      }
      path += "\\" + AssignMoreDosNames({utf8}, options_.codePage, taken).front();
      dir = Join(dir, parts[i]);
      continue;
    }
    if (e == nullptr || !(e->attr & kDirectory) || e->reparse) return kPathNotFound;
    if (e->closed) return kAccessDenied;
    path += "\\" + e->dosName;
    dir = Join(dir, e->host);
    held = OpenDirectory(dir, info);
    if (!held.ok() || IdentityOf(held.h, self, info) != kOk || !SameFile(e->id, self)) {
      return kPathNotFound;
    }
  }
  std::shared_ptr<View> last;
  // The loop tests a directory for git entries when it lists it for the next component. The last
  // directory has no next one, so it is listed here for that test.
  if (!missing && parts.size() > bestLength &&
      ViewOf(dir, held.h, self, false, Use::kLook, last) == kOk && isGitDir(parts.size(), last)) {
    return kAccessDenied;
  }
  // At a drive's root no component was added and the path is still "C:", which needs its
  // backslash.
  if (path.size() == 2) path += "\\";
  // A path of 66 characters passes with the closing backslash counted in; one of 67 does not.
  if (path.size() + (path.back() == '\\' ? 0 : 1) > kDirLimit) return kPathNotFound;
  dosPath = path;
  return kOk;
}

int WindowsDos::ChangeDirectory(const std::string& path) {
  Resolved r;
  const int code = ResolveDir(path, r);
  if (code != kOk) return code;
  if (r.entry.closed) return kAccessDenied;
  std::string full = ExpandPathFrom(path, current_, [&](char d) { return GetCurrentDirectory(d); });
  while (full.size() > 3 && full.back() == '\\') full.pop_back();
  if (full.size() + (full.back() == '\\' ? 0 : 1) > kDirLimit) return kPathNotFound;
  r.drive->currentDir = full;
  // The current directory of the Windows process follows only when the change is on the current
  // drive. The plain path is tried first, then the form that Win32Path gives.
  if (r.drive->letter == current_ && !::SetCurrentDirectoryW(r.host.c_str())) {
    ::SetCurrentDirectoryW(Win32Path(r.host).c_str());
  }
  return kOk;
}

// A listing handed out entry by entry, each with the marks of what git
// keeps as the walk reaches it (an index changed meanwhile counts).
class WindowsSearch : public DirSearch {
 public:
  // The search shares ownership of its view, so a later listing or a dropped view does not disturb
  // it. It refers to dos without owning it, so dos must outlive the search.
  WindowsSearch(WindowsDos& dos, std::shared_ptr<WindowsDos::View> view, GitScope scope,
                bool dots, std::string pattern, uint8_t mask)
      : dos_(dos), view_(std::move(view)), scope_(std::move(scope)),
        pattern_(std::move(pattern)), mask_(mask), dots_(dots ? 2 : 0) {}

  int Next(DirEntry& entry) override {
    while (dots_ > 0) {
      // The counter goes 2, 1, 0: "." comes first, then "..". It starts at 0 for a drive's root,
      // which has neither.
      const char* name = dots_-- == 2 ? "." : "..";
      if ((mask_ & kDirectory) && MatchesPattern(name, pattern_)) {
        entry.attr = kDirectory;
        entry.time = view_->time;
        entry.size = 0;
        entry.name = name;
        return kOk;
      }
    }
    while (pos_ < view_->entries.size()) {
      const WindowsDos::ViewEntry& e = view_->entries[pos_++];
      // The view is shared with the kept list, so an entry removed while the search runs is passed
      // over when its turn comes.
      if (e.removed || !MatchesPattern(e.dosName, pattern_) || !PassesMask(e.attr, mask_)) continue;
      entry.attr = e.attr | dos_.Marks(scope_, e);
      entry.time = e.time;
      entry.size = e.size;
      entry.name = e.dosName;
      return kOk;
    }
    return kNoMoreFiles;
  }

 private:
  WindowsDos& dos_;
  std::shared_ptr<WindowsDos::View> view_;
  GitScope scope_;
  std::string pattern_;
  uint8_t mask_;
  int dots_;
  size_t pos_ = 0;
};

int WindowsDos::FindFirst(const std::string& pattern, uint8_t attrMask,
                          std::unique_ptr<DirSearch>& search, DirEntry& entry) {
  std::string full = ExpandPathFrom(pattern, current_, [&](char d) { return GetCurrentDirectory(d); });
  const size_t slash = full.rfind('\\');
  if (full.size() < 3 || slash == std::string::npos) return kPathNotFound;
  const std::string name = full.substr(slash + 1);
  Resolved r;
  // For "C:\*.TXT" the last backslash is at 2, and three characters are kept so that the directory
  // is "C:\" and not "C:".
  int code = ResolveDir(full.substr(0, slash == 2 ? 3 : slash), r);
  if (code == kFileNotFound) code = kPathNotFound;
  if (code != kOk) return code;
  if (r.entry.closed) return kAccessDenied;
  // The directory itself, opened below the held path and checked to be the
  // one its parent listed.
  BY_HANDLE_FILE_INFORMATION info;
  FileIdentity self = r.entry.id;
  Handle own;
  if (!r.isRoot) {
    own = OpenDirectory(r.host, info);
    if (!own.ok() || IdentityOf(own.h, self, info) != kOk) return kPathNotFound;
    if (!SameFile(r.entry.id, self)) return kPathNotFound;
  }
  std::shared_ptr<View> view;
  // A search lists the directory anew instead of taking a kept view. The result becomes the kept
  // view, so a deletion that follows is checked against what this search showed.
  code = ListView(r.host, r.isRoot ? r.held.front().h : own.h, self, view);
  if (code != kOk) return r.isRoot && (code == kFileNotFound || code == kPathNotFound) ? kDriveNotReady : code;
  // For a directory below the root r.scope belongs to its parent, so it is taken one level down;
  // at the root it already fits.
  GitScope scope = r.isRoot ? r.scope : GitProtection::Below(r.scope, r.entry.utf8);
  code = Look(*view, scope, StateOf(*r.drive));
  if (code != kOk) return code;
  search = std::make_unique<WindowsSearch>(*this, view, std::move(scope), !r.isRoot, name,
                                           attrMask);
  code = search->Next(entry);
  // A search without a first match is not handed out.
  if (code != kOk) search.reset();
  return code;
}

int WindowsDos::GetAttributes(const std::string& path, uint8_t& attr) {
  Resolved r;
  const int code = Resolve(path, false, r);
  if (code != kOk) return code;
  if (!r.found) return kFileNotFound;
  if (r.isRoot) {
    attr = kDirectory;
    return kOk;
  }
  // The read-only mark of a file with several links lives in the kept view and not on the disk, so
  // it is answered from there.
  if (r.entry.kept) {
    attr = r.entry.attr | Marks(r.scope, r.entry);
    return kOk;
  }
  const DWORD now = ::GetFileAttributesW(Win32Path(r.host).c_str());
  if (now == INVALID_FILE_ATTRIBUTES) return LastDosCode();
  bool reparse = false;
  attr = AttrOf(now, reparse);
  // The hidden bit that ListView gave a version-control directory is not on the disk, so it is
  // added back.
  if (r.entry.closed) attr |= kHidden & r.entry.attr;
  if (!(attr & kDirectory)) attr |= Marks(r.scope, r.entry);
  return kOk;
}

namespace {

// Is the file open as h the entry the listing showed: the same file (volume
// and file ID), of the same kind, and, for a file, not grown nor written
// since?
bool IsListedEntry(HANDLE h, const WindowsDos::ViewEntry& entry, BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity now;
  if (IdentityOf(h, now, info) != kOk || !SameFile(entry.id, now)) return false;
  const bool isDir = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool reparse = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // AttrOf gives a reparse point no directory bit, so the directory test is left out for one and
  // the reparse bits must agree instead.
  if (reparse != entry.reparse || (!reparse && isDir != ((entry.attr & kDirectory) != 0))) return false;
  if (isDir || reparse) return true;
  // The two halves are joined before the comparison: high 1 and low 0 make 4294967296 bytes.
  const int64_t size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  return size == entry.size && Ticks(info.ftLastWriteTime) == entry.writeTime;
}

}  // namespace

int WindowsDos::SetAttributes(const std::string& path, uint8_t attr) {
  Resolved r;
  int code = Resolve(path, false, r, Use::kChange);
  if (code != kOk) return code;
  if (!r.found) return kFileNotFound;
  // A file that git tracks keeps its attributes, as a file with other
  // links does: the removal that follows is refused.
  if (!r.isRoot && KeepsFile(r)) return kOk;
  if (r.drive->readOnly) return kWriteProtected;
  if (r.isRoot || r.entry.closed) return kAccessDenied;
  Handle h = OpenEntry(r.host, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll);
  BY_HANDLE_FILE_INFORMATION info;
  if (!h.ok()) return LastDosCode();
  if (!IsListedEntry(h.h, r.entry, info)) return kAccessDenied;
  const bool isDir = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // Another link would see the change: nothing is changed on the disk;
  // this program sees the read-only mark it set.
  if (!isDir && info.nNumberOfLinks > 1) {
    if (ViewEntry* kept = Kept(r.dir, r.entry.host)) {
      // Only the read-only bit is taken from the request; the other bits stay as listed.
      // RemoveFileEntry reads this mark and, through kept, knows that the disk may say otherwise.
      kept->attr = static_cast<uint8_t>((kept->attr & ~kReadOnly) | (attr & kReadOnly));
      kept->kept = true;
    }
    return kOk;
  }
  // The bits DOS can set are cleared and rebuilt from attr; what else Windows keeps, such as the
  // directory bit, goes back as it was.
  DWORD bits = info.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                                            FILE_ATTRIBUTE_NORMAL);
  if (attr & kReadOnly) bits |= FILE_ATTRIBUTE_READONLY;
  if (attr & kHidden) bits |= FILE_ATTRIBUTE_HIDDEN;
  if (attr & kSystem) bits |= FILE_ATTRIBUTE_SYSTEM;
  if (attr & kArchive) bits |= FILE_ATTRIBUTE_ARCHIVE;
  // Windows takes attributes of 0 as "leave unchanged", so clearing the last bit needs
  // FILE_ATTRIBUTE_NORMAL. The zero times in basic are left unchanged by the same rule.
  if (bits == 0) bits = FILE_ATTRIBUTE_NORMAL;
  FILE_BASIC_INFO basic = {};
  basic.FileAttributes = bits;
  if (!::SetFileInformationByHandle(h.h, FileBasicInfo, &basic, sizeof basic)) return LastDosCode();
  // The listing keeps what the file is; only its attributes are new.
  if (ViewEntry* kept = Kept(r.dir, r.entry.host)) {
    bool reparse = false;
    // Size, write time and identity stay as listed, so a deletion that follows still recognises
    // the file.
    kept->attr = AttrOf(bits, reparse);
  }
  return kOk;
}

int WindowsDos::ResolveWritableLeaf(const std::string& path, Resolved& r) {
  const int code = Resolve(path, true, r, Use::kChange);
  if (code != kOk) return code;
  // The name of a file still to be made has passed no listing, so it is checked here.
  if (!r.found && !IsValidDosName(r.name)) return kPathNotFound;
  if (r.drive->readOnly) return kWriteProtected;
  if (r.found && (r.entry.reparse || (r.entry.attr & (kDirectory | kReadOnly)))) return kAccessDenied;
  return kOk;
}

int WindowsDos::CreateFile(const std::string& path) {
  Resolved r;
  int code = ResolveWritableLeaf(path, r);
  if (code != kOk) return code;
  if (r.found) {
    // An existing file is cut to zero; one that other names lead to (hard
    // links) is not cut: this name gets a new empty file.
    Handle h = OpenEntry(r.host, GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareNoDelete);
    BY_HANDLE_FILE_INFORMATION info;
    if (!h.ok()) return LastDosCode();
    if (!IsListedEntry(h.h, r.entry, info)) return kAccessDenied;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return kAccessDenied;
    if (info.nNumberOfLinks == 1) {
      LARGE_INTEGER zero = {};
      if (!::SetFilePointerEx(h.h, zero, nullptr, FILE_BEGIN) || !::SetEndOfFile(h.h)) return LastDosCode();
      // The size and write time on the disk no longer match the view, so the directory must be
      // listed again.
      Forget(r.dir);
      return kOk;
    }
    // The handle does not share deletion and would block the replacement of this name, so it is
    // closed first.
    h = Handle();
    // The new file is made beside the old one under a name with the process ID, then moved over
    // it. The move replaces this one name, and the other links keep the old data.
    const std::wstring temporary = r.host + L"." + std::to_wstring(::GetCurrentProcessId()) + L".new";
    Handle fresh(::CreateFileW(Win32Path(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_ARCHIVE, nullptr));
    if (!fresh.ok()) return LastDosCode();
    fresh = Handle();
    if (!::MoveFileExW(Win32Path(temporary).c_str(), Win32Path(r.host).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      // The code is taken before the clean-up, whose own call could change the last error.
      const int code = LastDosCode();
      ::DeleteFileW(Win32Path(temporary).c_str());
      return code;
    }
    Forget(r.dir);
    return kOk;
  }
  // CREATE_NEW fails if a file of this name has appeared since the path was resolved, so such a
  // file is not cut.
  HANDLE h = ::CreateFileW(Win32Path(r.host).c_str(), GENERIC_WRITE, kShareNoDelete, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_ARCHIVE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastDosCode();
  ::CloseHandle(h);
  Forget(r.dir);
  return kOk;
}

int WindowsDos::RemoveFileEntry(const std::string& path, std::wstring& inBin) {
  Resolved r;
  int code = Resolve(path, false, r, Use::kChange);
  if (code != kOk) return code;
  if (!r.found) return kFileNotFound;
  if (!r.isRoot && KeepsFile(r)) return kAccessDenied;  // what git tracks stays
  if (r.drive->readOnly) return kWriteProtected;
  if (r.isRoot || (r.entry.attr & kDirectory)) return kAccessDenied;
  if (r.entry.attr & kReadOnly) return kAccessDenied;
  // A file kept read-only on the disk for its other links is opened for
  // the removal of this name only.
  const bool keepData = r.entry.reparse || r.entry.kept;
  // Write access is asked for only when the data may be cut below. A file that is read-only on the
  // disk would refuse it, and so could not be opened to remove its name.
  const DWORD access = DELETE | FILE_READ_ATTRIBUTES | (keepData ? 0 : GENERIC_WRITE);
  Handle h = OpenEntry(r.host, access, kShareNoDelete);
  if (!h.ok()) return LastDosCode();
  BY_HANDLE_FILE_INFORMATION info;
  // Only the entry that was shown: not one that replaced it, grew or was
  // written since.
  if (!IsListedEntry(h.h, r.entry, info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return kAccessDenied;
  }
  if (options_.useTrash) {
    // The whole file goes to the Recycle Bin, held to the file checked.
    const WinFileId id{info.dwVolumeSerialNumber,
                       (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    h = Handle();
    const int moved = RecycleEntry(r.host, id, inBin);
    if (moved == kOk) {
      if (ViewEntry* kept = Kept(r.dir, r.entry.host)) kept->removed = true;
    }
    return moved;
  }
  // A file can get here read-only on the disk when its mark was cleared in the view alone because
  // of other links. The flag removes this name without touching the attribute that those links
  // share.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    FILE_DISPOSITION_INFO_EX goneEx = {};
    goneEx.Flags = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE;
    if (!::SetFileInformationByHandle(h.h, static_cast<FILE_INFO_BY_HANDLE_CLASS>(21) /* FileDispositionInfoEx */, &goneEx, sizeof goneEx)) {
      return LastDosCode();
    }
  } else {
    FILE_DISPOSITION_INFO gone = {};
    gone.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(h.h, FileDispositionInfo, &gone, sizeof gone)) return LastDosCode();
  }
  // The data goes only when no other name keeps it.
  if (!keepData && info.nNumberOfLinks == 1) {
    LARGE_INTEGER zero = {};
    if (::SetFilePointerEx(h.h, zero, nullptr, FILE_BEGIN)) ::SetEndOfFile(h.h);
  }
  // Windows carries out the deletion when the handle is closed, so this comes before the entry is
  // marked removed.
  h = Handle();
  if (ViewEntry* kept = Kept(r.dir, r.entry.host)) kept->removed = true;
  return kOk;
}

int WindowsDos::RemoveDirEntry(const std::string& path, std::wstring& inBin) {
  Resolved r;
  int code = Resolve(path, false, r, Use::kChange);
  if (code != kOk) return code;
  if (!r.found) return kPathNotFound;
  if (r.drive->readOnly) return kWriteProtected;
  if (r.isRoot || !(r.entry.attr & kDirectory) || r.entry.reparse || r.entry.closed) {
    // A root or a closed directory exists but is refused; a file or a reparse point is no
    // directory to remove, so its path counts as not found.
    return r.isRoot || r.entry.closed ? kAccessDenied : kPathNotFound;
  }
  if (KeepsDir(r)) return kAccessDenied;  // one that a work tree's index lists
  Handle h = OpenEntry(r.host, DELETE | FILE_READ_ATTRIBUTES, kShareNoDelete);
  BY_HANDLE_FILE_INFORMATION info;
  if (!h.ok()) return LastDosCode();
  if (!IsListedEntry(h.h, r.entry, info)) return kAccessDenied;
  if (options_.useTrash) {
    // Only an empty directory goes, as Remove Directory takes no other.
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((r.host + L"\\*").c_str(), &found);
    bool empty = true;
    for (BOOL more = search != INVALID_HANDLE_VALUE; more && empty;
         more = ::FindNextFileW(search, &found)) {
      // The loop ends at the first name other than "." and "..", so a full directory is not read
      // to its end.
      empty = std::wstring_view(found.cFileName) == L"." || std::wstring_view(found.cFileName) == L"..";
    }
    if (search != INVALID_HANDLE_VALUE) ::FindClose(search);
    if (!empty) return kAccessDenied;
    const WinFileId id{info.dwVolumeSerialNumber,
                       (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    h = Handle();
    // The handles on the directories above are let go as well before the move to the bin. The
    // strings in r stay usable for the clean-up below.
    r.held.clear();
    const int moved = RecycleEntry(r.host, id, inBin);
    if (moved != kOk) return moved;
  } else {
    // Windows itself refuses this for a directory that is not empty, so this branch does not look
    // inside first.
    FILE_DISPOSITION_INFO gone = {};
    gone.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(h.h, FileDispositionInfo, &gone, sizeof gone)) return LastDosCode();
    h = Handle();
  }
  if (ViewEntry* kept = Kept(r.dir, r.entry.host)) kept->removed = true;
  // The removed directory's own listing goes too, so a new directory of the same name starts
  // without it.
  Forget(r.host);
  return kOk;
}

int WindowsDos::DeleteFileWiped(const std::string& path) {
  return Recorded(path, false, &WindowsDos::RemoveFileEntry);
}

int WindowsDos::RemoveDirectory(const std::string& path) {
  return Recorded(path, true, &WindowsDos::RemoveDirEntry);
}

// Runs one of the two removals and keeps the journal around it. The entry is described first,
// because after a removal its size, time and identity can no longer be read. A failed removal is
// recorded as well.
int WindowsDos::Recorded(const std::string& path, bool isDir,
                         int (WindowsDos::*remove)(const std::string&, std::wstring&)) {
  std::string host;
  JournalItem item;
  if (journal_) Describe(path, host, item);
  std::wstring inBin;
  const int code = (this->*remove)(path, inBin);
  if (journal_) RecordChange(path, isDir, code, host, item, inBin);
  return code;
}

// ---- The journal ----

void WindowsDos::Describe(const std::string& path, std::string& host, JournalItem& item) {
  Resolved r;
  // When the path does not resolve, host and item stay as the caller made them, and the record is
  // written with those.
  if (Resolve(path, false, r) != kOk || !r.found) return;
  host = WideToUtf8(r.host);
  WinFileId id;
  item.known = FileIdOf(r.host, id);
  item.size = (r.entry.attr & kDirectory) ? 0 : r.entry.size;
  // File times count 100 ns steps from 1601, and the journal wants nanoseconds from 1970. A
  // writeTime of 116444736010000000 leaves 10000000 steps, which is 1000000000 ns or one second.
  item.mtimeNs = (static_cast<int64_t>(r.entry.writeTime) - 116444736000000000LL) * 100;
  item.dev = id.volume;
  item.ino = id.index;
}

void WindowsDos::RecordChange(const std::string& path, bool isDir, int code,
                              const std::string& host, JournalItem item,
                              const std::wstring& inBin) {
  const std::string bin = WideToUtf8(inBin);
  // A path in the bin is what tells "trashed" from "removed"; a failed call is "failed" whether or
  // not a bin path was set.
  const bool trashed = code == kOk && !bin.empty();
  item.event = code == kOk ? (trashed ? "trashed" : "removed") : "failed";
  item.kind = JournalKindName(isDir, item.size);
  item.hostPath = host;
  if (trashed) item.trashPath = bin;
  item.code = code;
  journal_->Item(item, CodePageToUtf8(options_.codePage, path));
}

void WindowsDos::Journal(const JournalEvent& event) {
  if (!journal_) return;
  if (event.type == JournalEvent::Type::kStart) {
    std::string drives = "[";
    for (const WinDrive& drive : drives_) {
      JsonLine one;
      one.String("drive", std::string(1, drive.letter));
      one.String("root", WideToUtf8(drive.root));
      one.Bool("ro", drive.readOnly);
      // The text starts as "[", so a size above 1 means that a drive is already in it and a comma
      // is due.
      if (drives.size() > 1) drives += ',';
      drives += one.Object();
    }
    std::vector<std::string> args;
    for (const std::string& arg : options_.args) args.push_back(CodePageToUtf8(options_.codePage, arg));
    journal_->Start(event.version, args, drives + "]");
    return;
  }
  if (event.type == JournalEvent::Type::kEnd) {
    journal_->End(event.exitCode, event.totals);
    return;
  }
  // Events other than start and end concern a path. It is resolved now, so the record shows the
  // entry as it is at the time of the call.
  JournalItem item = JournalItemOf(event);
  std::string host;
  Describe(std::string(event.path), host, item);
  item.hostPath = host;
  journal_->Item(item, CodePageToUtf8(options_.codePage, event.path));
}

}  // namespace dos
