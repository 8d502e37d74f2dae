// The in-memory DOS machine for unit tests: set-up and inspection of the
// drive trees, path resolution, directory search, attributes and changes,
// current directories, environment and Exec. Text files are in
// memory_dos_text.cpp.
#include "support/memory_dos.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/dos_names.h"
#include "platform/dos_path.h"

namespace dos {
namespace {

// The machine is a map of drives, each with a tree of nodes keyed by name, and this helper turns a
// drive number from 1 to 26 or a letter into the map's key. Resolve makes a drive and a list of
// names from a path; WalkDirs, LookupParent and Lookup follow them through the tree and choose the
// DOS error code. Calls that change the tree make their checks first and touch it last. A search
// notes in shown_ what it listed, and DeleteFileWiped compares the file with that note. The set-up
// methods abort on a path they cannot use instead of returning a code.
char DriveLetter(char drive) {
  if (drive >= 1 && drive <= 26) return static_cast<char>('A' + drive - 1);
  return UpCaseAscii(drive);
}

// Gives the form in which currentDir is kept: A and B become "A\B", without drive or outer
// backslashes, and the root is the empty string.
std::string JoinParts(const std::vector<std::string>& parts, size_t count) {
  std::string joined;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) joined += '\\';
    joined += parts[i];
  }
  return joined;
}

// A negative size means that the content decides; otherwise the node reports its set size,
// whatever its content is.
int64_t EntrySize(const MemoryDos::Node& node) {
  if (node.IsDir()) return 0;
  return node.size < 0 ? static_cast<int64_t>(node.content.size()) : node.size;
}

// Normal files are always found; hidden, system and directory entries only
// when their bits are in the search mask.
bool PassesMask(uint8_t attr, uint8_t mask) {
  // A bit that the entry has and the mask lacks rejects it: a hidden file fails under mask 0. The
  // read-only bit plays no part.
  return (attr & (kHidden | kSystem | kDirectory) & ~mask) == 0;
}

// Each directory comes just before its own contents and ends in "\"; the prefix must end in one
// too.
void ListTree(const MemoryDos::Node& dir, const std::string& prefix,
              std::vector<std::string>& out) {
  for (const auto& [name, child] : dir.children) {
    if (child.IsDir()) {
      out.push_back(prefix + name + "\\");
      ListTree(child, prefix + name + "\\", out);
    } else {
      out.push_back(prefix + name);
    }
  }
}

}  // namespace

// The search position: the names of the directory as they were at Find
// First; a name removed since is skipped, a changed entry is seen as it is now.
class MemoryDos::Search : public DirSearch {
 public:
  Search(MemoryDos& dos, char drive, std::vector<std::string> dirParts,
         std::string pattern, uint8_t mask)
      : dos_(dos), drive_(drive), dirParts_(std::move(dirParts)),
        pattern_(std::move(pattern)), mask_(mask) {}

  // Must run once before the first Next, which walks only these names. The root gets no "." and
  // ".." entries.
  void Snapshot(const Node& dir) {
    if (!dirParts_.empty()) names_ = {".", ".."};
    for (const auto& entry : dir.children) names_.push_back(entry.first);
  }

  int Next(DirEntry& entry) override {
    int code = kOk;
    // The directory is looked up again at each call, because it may have been removed since and a
    // kept pointer would dangle.
    Node* dir = dos_.WalkDirs(drive_, dirParts_, dirParts_.size(), code);
    // A directory or drive that has gone simply ends the search; only a drive that is not ready
    // reports its own code.
    if (!dir) return code == kDriveNotReady ? code : kNoMoreFiles;
    while (next_ < names_.size()) {
      // The position moves on before the checks, so a skipped name is not tried again.
      const std::string& name = names_[next_++];
      DirEntry found;
      found.name = name;
      // The dot entries have no node in the tree, so they borrow the time of the directory itself.
      if (name == "." || name == "..") {
        found.attr = kDirectory;
        found.time = dir->time;
      } else {
        auto child = dir->children.find(name);
        if (child == dir->children.end()) continue;
        found.attr = child->second.Attr();
        found.time = child->second.time;
        found.size = EntrySize(child->second);
      }
      if (!PassesMask(found.attr, mask_) || !MatchesPattern(name, pattern_)) {
        continue;
      }
      // Notes identity, size and time as listed; a later listing of the same path replaces the
      // note.
      if (name != "." && name != "..") {
        dos_.shown_[PathOf(name)] = {dir->children.find(name)->second.id,
                                     found.size, found.time};
      }
      // The caller's entry is written only for a hit and keeps its old value at the end of the
      // search.
      entry = found;
      return kOk;
    }
    return kNoMoreFiles;
  }

 private:
  // Must spell the path as FullPath does, such as "C:\SUB\A.TXT", because DeleteFileWiped looks
  // the note up under that spelling.
  std::string PathOf(const std::string& name) const {
    std::string path{drive_, ':', '\\'};
    for (const std::string& part : dirParts_) path += part + "\\";
    return path + name;
  }

  // Not owned: the machine must outlive its searches.
  MemoryDos& dos_;
  char drive_;
  std::vector<std::string> dirParts_;
  std::string pattern_;
  uint8_t mask_;
  std::vector<std::string> names_;
  size_t next_ = 0;
};

// The counter is static, so all machines in the process draw from one series, which starts at 1.
uint64_t MemoryDos::Node::NewId() {
  static uint64_t last = 0;
  return ++last;
}

MemoryDos::MemoryDos() { MapDrive('C'); }

// ---- Set-up and inspection ----

void MemoryDos::MapDrive(char letter, bool readOnly, bool ready) {
  // Mapping a drive again keeps its tree and changes only the two flags.
  Drive& drive = drives_[DriveLetter(letter)];
  drive.root.attr = kDirectory;
  drive.readOnly = readOnly;
  drive.ready = ready;
}

// The tree and the current directory go with the drive.
void MemoryDos::UnmapDrive(char letter) { drives_.erase(DriveLetter(letter)); }

// Makes whatever is missing, the drive included, and returns the last directory, or the root when
// count is 0.
MemoryDos::Node& MemoryDos::MakeDirs(char drive,
                                     const std::vector<std::string>& parts,
                                     size_t count) {
  if (!drives_.count(drive)) MapDrive(drive);
  Node* node = &drives_[drive].root;
  for (size_t i = 0; i < count; ++i) {
    // An existing child is left as it is, so its contents and other attribute bits survive.
    auto [child, made] = node->children.try_emplace(parts[i]);
    node = &child->second;
    if (made) node->attr = kDirectory;
    node->attr |= kDirectory;  // a set-up path through a file makes it a dir
  }
  return *node;
}

MemoryDos::Node& MemoryDos::SetUpNode(const std::string& path) {
  char drive = 0;
  std::vector<std::string> parts;
  if (!Resolve(path, drive, parts) || parts.empty()) {
    // A set-up path that names no entry: a mistake in the test itself.
    std::abort();
  }
  Node& parent = MakeDirs(drive, parts, parts.size() - 1);
  Node& node = parent.children[parts.back()];
  // A fresh node replaces whatever stood there, so no content, children or link count is carried
  // over.
  node = Node();
  return node;
}

void MemoryDos::AddDir(const std::string& path, uint8_t attr) {
  char drive = 0;
  std::vector<std::string> parts;
  if (!Resolve(path, drive, parts)) std::abort();
  Node& node = MakeDirs(drive, parts, parts.size());
  // The root keeps its attributes; elsewhere the directory bit is added even when the caller
  // leaves it out.
  if (!parts.empty()) node.attr = attr | kDirectory;
}

void MemoryDos::AddFile(const std::string& path, const std::string& content,
                        uint8_t attr, uint32_t time) {
  Node& node = SetUpNode(path);
  node.attr = attr;
  node.time = time;
  node.content = content;
}

// No content is stored, so a test can have a file of many gigabytes without using the memory.
void MemoryDos::AddSizedFile(const std::string& path, int64_t size,
                             uint8_t attr, uint32_t time) {
  Node& node = SetUpNode(path);
  node.attr = attr;
  node.time = time;
  node.size = size;
}

// The node keeps its identity and attributes. A file listed before and then given another size or
// time is refused by DeleteFileWiped until it is listed again.
void MemoryDos::WriteToFile(const std::string& path, const std::string& content,
                            uint32_t time) {
  int code = kOk;
  Node* node = Lookup(path, code);
  if (!node || node->IsDir()) std::abort();
  node->content = content;
  // Hands the size back to the content: a file set up with 5000 bytes and then given "abc" counts
  // 3.
  node->size = -1;
  node->time = time;
}

// With more than one link, SetAttributes no longer changes the stored attributes.
void MemoryDos::SetLinks(const std::string& path, int links) {
  int code = kOk;
  Node* node = Lookup(path, code);
  if (!node || node->IsDir()) std::abort();
  node->links = links;
}

// Goes further than ChangeDirectory: it makes missing directories and also switches the current
// drive.
void MemoryDos::SetCurrentDirectory(const std::string& path) {
  char drive = 0;
  std::vector<std::string> parts;
  if (!Resolve(path, drive, parts)) std::abort();
  MakeDirs(drive, parts, parts.size());
  drives_[drive].currentDir = JoinParts(parts, parts.size());
  currentDrive_ = drive;
}

void MemoryDos::SetEnv(const std::string& name, const std::string& value) {
  env_[name] = value;
}

// For inspection by tests: nothing is created, and a drive that is not ready can still be looked
// into.
const MemoryDos::Node* MemoryDos::FindNode(
    char drive, const std::vector<std::string>& parts) const {
  auto found = drives_.find(drive);
  if (found == drives_.end()) return nullptr;
  const Node* node = &found->second.root;
  for (const std::string& part : parts) {
    if (!node->IsDir()) return nullptr;
    auto child = node->children.find(part);
    if (child == node->children.end()) return nullptr;
    node = &child->second;
  }
  return node;
}

bool MemoryDos::Exists(const std::string& path) const {
  return Find(path) != nullptr;
}

const MemoryDos::Node* MemoryDos::Find(const std::string& path) const {
  char drive = 0;
  std::vector<std::string> parts;
  if (!Resolve(path, drive, parts)) return nullptr;
  return FindNode(drive, parts);
}

// A missing path, a directory and an empty file all give the empty string.
std::string MemoryDos::Content(const std::string& path) const {
  const Node* node = Find(path);
  return node && !node->IsDir() ? node->content : std::string();
}

std::vector<std::string> MemoryDos::Listing(char drive) const {
  std::vector<std::string> out;
  auto found = drives_.find(DriveLetter(drive));
  if (found != drives_.end()) {
    ListTree(found->second.root, std::string{found->first, ':', '\\'}, out);
  }
  return out;
}

// ---- Path resolution ----

std::string MemoryDos::CurrentDirOf(char drive) const {
  // Drive 0 means the current drive.
  char letter = DriveLetter(drive == 0 ? currentDrive_ : drive);
  std::string root{letter, ':', '\\'};
  auto found = drives_.find(letter);
  // A drive that is missing or not ready answers with its root.
  if (found == drives_.end() || !found->second.ready) return root;
  return root + found->second.currentDir;
}

bool MemoryDos::Resolve(const std::string& path, char& drive,
                        std::vector<std::string>& parts,
                        bool* trailing) const {
  std::string full = FullPath(path);
  // Anything shorter than "C:\" is no usable path.
  if (full.size() < 3) return false;
  drive = full[0];
  parts.clear();
  // Starts behind "C:\". "C:\A\B" gives A and B; "C:\A\" gives just A, since the loop ends before
  // an empty last part.
  size_t start = 3;
  while (start < full.size()) {
    size_t end = full.find('\\', start);
    if (end == std::string::npos) end = full.size();
    parts.push_back(full.substr(start, end - start));
    start = end + 1;
  }
  // The parts alone cannot tell "C:\A\" from "C:\A", so the flag does. The bare root does not
  // count as trailing.
  if (trailing) *trailing = full.size() > 3 && full.back() == '\\';
  return true;
}

std::string MemoryDos::FullPath(const std::string& path) const {
  // A relative path needs the current directory of its own drive, which the callback supplies.
  return ExpandPathFrom(path, currentDrive_, [this](char letter) {
    return CurrentDirOf(letter);
  });
}

// Sets code on success as well as on failure. With count 0 it checks only the drive and returns
// the root.
MemoryDos::Node* MemoryDos::WalkDirs(char drive,
                                     const std::vector<std::string>& parts,
                                     size_t count, int& code) {
  auto found = drives_.find(drive);
  if (found == drives_.end()) {
    code = kPathNotFound;
    return nullptr;
  }
  if (!found->second.ready) {
    code = kDriveNotReady;
    return nullptr;
  }
  Node* node = &found->second.root;
  for (size_t i = 0; i < count; ++i) {
    auto child = node->children.find(parts[i]);
    if (child == node->children.end() || !child->second.IsDir()) {
      code = kPathNotFound;
      return nullptr;
    }
    node = &child->second;
  }
  code = kOk;
  return node;
}

// Only the directories before the leaf must exist; the leaf itself is not looked for. For the root
// the leaf is empty and the root is returned as its own parent.
MemoryDos::Node* MemoryDos::LookupParent(const std::string& path,
                                         std::string& leaf, bool& readOnly,
                                         int& code) {
  char drive = 0;
  std::vector<std::string> parts;
  if (!Resolve(path, drive, parts)) {
    code = kPathNotFound;
    return nullptr;
  }
  leaf = parts.empty() ? std::string() : parts.back();
  size_t depth = parts.empty() ? 0 : parts.size() - 1;
  Node* parent = WalkDirs(drive, parts, depth, code);
  // Testing parent first matters: indexing drives_ with an unmapped letter would create that
  // drive.
  readOnly = parent && drives_[drive].readOnly;
  return parent;
}

MemoryDos::Node* MemoryDos::Lookup(const std::string& path, int& code) {
  std::string leaf;
  bool readOnly = false;
  Node* parent = LookupParent(path, leaf, readOnly, code);
  if (!parent || leaf.empty()) return parent;  // the root is its own entry
  auto child = parent->children.find(leaf);
  if (child == parent->children.end()) {
    // A missing last name is a missing file; a missing directory before it has already given
    // kPathNotFound.
    code = kFileNotFound;
    return nullptr;
  }
  return &child->second;
}

// ---- Drives and directories ----

int MemoryDos::DriveMap(char letter) {
  // A drive that is mapped but not ready still counts as present.
  return drives_.count(DriveLetter(letter)) ? kOk : kInvalidDrive;
}

char MemoryDos::CurrentDrive() { return currentDrive_; }

std::string MemoryDos::GetCurrentDirectory(char drive) {
  return CurrentDirOf(drive);
}

// Changes the directory of the named drive only; the current drive stays as it is.
int MemoryDos::ChangeDirectory(const std::string& path) {
  char drive = 0;
  std::vector<std::string> parts;
  if (path.empty() || !Resolve(path, drive, parts)) return kPathNotFound;
  int code = kOk;
  if (!WalkDirs(drive, parts, parts.size(), code)) return code;
  drives_[drive].currentDir = JoinParts(parts, parts.size());
  return kOk;
}

int MemoryDos::FindFirst(const std::string& pattern, uint8_t attrMask,
                         std::unique_ptr<DirSearch>& search, DirEntry& entry) {
  // Every failure below leaves the caller with a null search.
  search.reset();
  char drive = 0;
  std::vector<std::string> parts;
  bool trailing = false;
  if (!Resolve(pattern, drive, parts, &trailing)) return kPathNotFound;
  // A pattern that ends in "\" names no entry: it matches nothing.
  std::string name;
  if (!trailing && !parts.empty()) {
    name = parts.back();
    parts.pop_back();
  }
  int code = kOk;
  Node* dir = WalkDirs(drive, parts, parts.size(), code);
  if (!dir) return code;
  auto started = std::make_unique<Search>(*this, drive, parts, name, attrMask);
  // The names must be taken before Next, which delivers the first match.
  started->Snapshot(*dir);
  code = started->Next(entry);
  // Without a match the search is dropped and the caller gets the code from Next.
  if (code == kOk) search = std::move(started);
  return code;
}

// ---- Attributes and changes ----

int MemoryDos::GetAttributes(const std::string& path, uint8_t& attr) {
  int code = kOk;
  Node* node = Lookup(path, code);
  if (!node) return code;
  attr = node->Attr();
  return kOk;
}

int MemoryDos::SetAttributes(const std::string& path, uint8_t attr) {
  std::string leaf;
  bool readOnly = false;
  int code = kOk;
  Node* parent = LookupParent(path, leaf, readOnly, code);
  if (!parent) return code;
  if (leaf.empty()) return kAccessDenied;  // the root has no entry
  auto existing = parent->children.find(leaf);
  if (existing == parent->children.end()) return kFileNotFound;
  // Comes after the existence check, so a missing file on a read-only drive is reported as not
  // found.
  if (readOnly) return kWriteProtected;
  // As on the host, only a file's read-only mark is the caller's to change:
  // the other bits follow from the entry's kind and name (hidden for a dot
  // name, system for a special file), and those of a directory, a volume or
  // a special file stay as they are.
  Node& node = existing->second;
  // Reports success although nothing is changed.
  if (node.attr & (kDirectory | kVolume | kSystem)) return kOk;
  // The stored attribute stays and only a mark is kept: it is set when a read-only file is asked
  // to become writable, and any other request clears it.
  if (node.links > 1) {
    // Shared with other links: nothing changes on disk.
    node.readOnlyLifted = (node.attr & kReadOnly) && !(attr & kReadOnly);
    return kOk;
  }
  // Only the read-only bit is taken from the caller: a hidden read-only file set to 0 becomes
  // writable and stays hidden.
  node.attr = static_cast<uint8_t>((node.attr & ~kReadOnly) | (attr & kReadOnly));
  return kOk;
}

// The checks of CreateFile; parent and leaf are ready for use only when the result is kOk. Write
// protection is tested last, so the more specific refusals win.
int MemoryDos::WritableLeaf(const std::string& path, Node*& parent,
                            std::string& leaf) {
  bool readOnly = false;
  int code = kOk;
  parent = LookupParent(path, leaf, readOnly, code);
  if (!parent) return code;
  if (leaf.empty()) return kAccessDenied;
  auto existing = parent->children.find(leaf);
  if (existing != parent->children.end() &&
      (existing->second.attr & (kDirectory | kVolume | kReadOnly))) {
    return kAccessDenied;
  }
  // A new file takes its DOS name as its name: it must be a valid one.
  if (existing == parent->children.end() && !IsValidDosName(leaf)) {
    return kPathNotFound;
  }
  return readOnly ? kWriteProtected : kOk;
}

int MemoryDos::CreateFile(const std::string& path) {
  Node* parent = nullptr;
  std::string leaf;
  if (const int code = WritableLeaf(path, parent, leaf); code != kOk) return code;
  // Finds the existing file or adds a new one. An existing file is emptied in place and keeps its
  // attributes, time and identity.
  Node& node = parent->children[leaf];
  node.content.clear();
  node.size = -1;
  return kOk;
}

int MemoryDos::DeleteFileWiped(const std::string& path) {
  std::string leaf;
  bool readOnly = false;
  int code = kOk;
  Node* parent = LookupParent(path, leaf, readOnly, code);
  if (!parent) return code;
  if (leaf.empty()) return kAccessDenied;
  auto existing = parent->children.find(leaf);
  if (existing == parent->children.end()) return kFileNotFound;
  const Node& node = existing->second;
  if (node.Attr() & (kDirectory | kVolume | kReadOnly)) return kAccessDenied;
  if (readOnly) return kWriteProtected;
  // Only the file that the last listing showed, as it showed it.
  const std::string full = FullPath(path);
  // A file that no search has shown has no note and is not held back here. One listed with 5 bytes
  // that has grown to 9 is refused.
  auto shown = shown_.find(full);
  if (shown != shown_.end() &&
      (shown->second.id != node.id || shown->second.size != EntrySize(node) ||
       shown->second.time != node.time)) {
    return kAccessDenied;
  }
  parent->children.erase(existing);
  // The note goes with the file, so a later file of the same name is not compared with the deleted
  // one.
  shown_.erase(full);
  return kOk;
}

int MemoryDos::RemoveDirectory(const std::string& path) {
  char drive = 0;
  std::vector<std::string> parts;
  if (!Resolve(path, drive, parts)) return kPathNotFound;
  int code = kOk;
  if (parts.empty()) {
    // The root cannot be removed; a missing drive is a missing path.
    return WalkDirs(drive, parts, 0, code) ? kAccessDenied : code;
  }
  Node* parent = WalkDirs(drive, parts, parts.size() - 1, code);
  if (!parent) return code;
  auto existing = parent->children.find(parts.back());
  // A file under this name is a missing path for this call.
  if (existing == parent->children.end() || !existing->second.IsDir()) {
    return kPathNotFound;
  }
  // A read-only drive refuses every change; a directory that is not empty,
  // or the current directory of its drive, is in use.
  if (drives_[drive].readOnly) return kWriteProtected;
  // The comparison works because currentDir is kept in the form that JoinParts gives.
  if (!existing->second.children.empty() ||
      drives_[drive].currentDir == JoinParts(parts, parts.size())) {
    return kAccessDenied;
  }
  parent->children.erase(existing);
  return kOk;
}

// ---- Environment and programs ----

std::string MemoryDos::GetEnv(const std::string& name) {
  // An unset variable and an empty one look the same to the caller.
  auto found = env_.find(name);
  return found == env_.end() ? std::string() : found->second;
}

std::string MemoryDos::HostPathToShow(const std::string& dosPath) {
  std::string path = dosPath;
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  auto found = hostPaths_.find(path);
  return found == hostPaths_.end() ? std::string() : found->second;
}

int MemoryDos::ReadExecutableImage(std::string& image) {
  image = image_;
  return kOk;
}

int MemoryDos::Exec(const std::string& program, const std::string& tail) {
  // Logged before the result is chosen, so failing calls are recorded too.
  execCalls_.push_back({program, tail});
  // Results 8 and 0 give 8 for the first call and 0 from then on; with none configured each call
  // succeeds.
  if (execResults_.empty()) return kOk;
  int result = execResults_.front();
  // The last configured result holds for every later call.
  if (execResults_.size() > 1) execResults_.erase(execResults_.begin());
  return result;
}

// Throwing hands control back to the test instead of ending the process, and the exception carries
// the exit code.
void MemoryDos::Terminate(int exitCode) { throw ProgramTerminated{exitCode}; }

}  // namespace dos
