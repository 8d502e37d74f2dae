// Reading dpkg's records of installed paths.
#include "platform/dpkg_files.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

namespace dos {
namespace fs = std::filesystem;
namespace {

constexpr size_t kLargestRecord = size_t{1} << 28;
constexpr std::string_view kListSuffix = ".list";

fs::path InfoDir(const fs::path& root) { return root / "var" / "lib" / "dpkg" / "info"; }
fs::path Diversions(const fs::path& root) { return root / "var" / "lib" / "dpkg" / "diversions"; }

// A recorded path as the set holds it: relative to the root, "" for the
// root itself ("/." in the records); false for a line that is no path.
bool RelativeRecord(std::string_view line, std::string_view& path) {
  if (line.empty() || line.front() != '/') return false;
  line.remove_prefix(1);
  if (line == ".") line = {};
  while (!line.empty() && line.back() == '/') line.remove_suffix(1);
  path = line;
  return true;
}

// Calls take(path) for each recorded path of a record file.
template <typename Take>
bool EachRecordedPath(std::string_view text, Take&& take) {
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view path;
    if (RelativeRecord(text.substr(0, end), path) && take(path)) return true;
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return false;
}

// The links at the top of the root that lead to a directory within it:
// each name with the path it stands for ("bin" -> "usr/bin").
std::vector<std::pair<std::string, std::string>> TopLinks(FileSource& files,
                                                          const fs::path& root) {
  std::vector<std::pair<std::string, std::string>> links;
  std::vector<std::string> names;
  if (files.ListNames(root, names) != FileRead::kRead) return links;
  for (const std::string& name : names) {
    fs::path entry, target;
    if (!PathFromBytes(name, entry)) continue;
    if (files.KindOf(root / entry, false) != FileKind::kLink) continue;
    if (!files.ReadLink(root / entry, target)) continue;
    const fs::path within = target.relative_path().lexically_normal();
    std::string bytes;
    if (!BytesOfPath(within, bytes)) continue;
    if (fs::path::preferred_separator != '/') {
      std::replace(bytes.begin(), bytes.end(), static_cast<char>(fs::path::preferred_separator), '/');
    }
    while (!bytes.empty() && bytes.back() == '/') bytes.pop_back();
    if (bytes.empty() || bytes == "." || bytes == ".." ||
        bytes.compare(0, 3, "../") == 0 || bytes == name) {
      continue;
    }
    links.emplace_back(name, std::move(bytes));
  }
  return links;
}

// The names of the record files: the packages' lists, then the diversions.
bool RecordFiles(FileSource& files, const fs::path& root,
                 std::vector<fs::path>& records, bool& database) {
  std::vector<std::string> names;
  const fs::path info = InfoDir(root);
  const FileRead listed = files.ListNames(info, names);
  database = listed != FileRead::kMissing;
  if (listed != FileRead::kRead) return listed == FileRead::kMissing;
  // The packages' lists are a quarter of the directory's names (beside
  // their sums and scripts): only they are sorted and made paths.
  std::erase_if(names, [](const std::string& name) {
    return name.size() <= kListSuffix.size() ||
           name.compare(name.size() - kListSuffix.size(), kListSuffix.size(), kListSuffix) != 0;
  });
  std::sort(names.begin(), names.end());
  records.reserve(names.size() + 1);
  fs::path path;
  for (const std::string& name : names) {
    if (PathFromBytes(name, path)) records.push_back(info / path);
  }
  return true;
}

// Reads one record file; a missing diversions file is an empty one.
FileRead ReadRecord(FileSource& files, const fs::path& root, const fs::path& record,
                    std::string& text) {
  const FileRead read = files.ReadWhole(record, kLargestRecord, text);
  if (read == FileRead::kMissing && record == Diversions(root)) {
    text.clear();
    return FileRead::kRead;
  }
  return read;
}

// Adds a recorded path, and the same path through a top link's target.
void AddRecorded(PathSet& paths, std::string_view path,
                 const std::vector<std::pair<std::string, std::string>>& links,
                 std::string& aliased) {
  paths.Add(path);
  const std::string_view first = path.substr(0, path.find('/'));
  for (const auto& [name, target] : links) {
    if (first != name) continue;
    aliased.assign(target);
    aliased.append(path.substr(first.size()));
    paths.Add(aliased);
  }
}

bool IsAtOrBelow(std::string_view path, std::string_view dir) {
  if (dir.empty()) return true;
  return path.size() >= dir.size() && path.compare(0, dir.size(), dir) == 0 &&
         (path.size() == dir.size() || path[dir.size()] == '/');
}

// Whether a record file names a path at or below dir ("" for the root):
// a line that is "/" + dir, or begins with "/" + dir + "/". A searcher
// skips through the text rather than taking it line by line.
bool RecordsUnder(std::string_view text, const std::string& line) {
  if (line.size() == 1) return EachRecordedPath(text, [](std::string_view) { return true; });
  const std::boyer_moore_horspool_searcher searcher(line.begin(), line.end());
  for (auto at = text.begin();;) {
    const auto found = std::search(at, text.end(), searcher);
    if (found == text.end()) return false;
    const auto after = found + static_cast<std::ptrdiff_t>(line.size());
    const bool lineStart = found == text.begin() || found[-1] == '\n';
    const bool pathEnd = after == text.end() || *after == '/' || *after == '\n';
    if (lineStart && pathEnd) return true;
    at = found + 1;
  }
}

// Each directory as the records may spell it: itself and, below a top
// link's target, through the link ("usr/bin/x" also as "bin/x").
std::vector<std::string> RecordedSpellings(
    const std::vector<std::string>& directories,
    const std::vector<std::pair<std::string, std::string>>& links) {
  std::vector<std::string> spellings;
  for (const std::string& dir : directories) {
    spellings.push_back(dir);
    for (const auto& [name, target] : links) {
      if (!dir.empty() && IsAtOrBelow(dir, target)) {
        spellings.push_back(name + dir.substr(target.size()));
      }
    }
  }
  return spellings;
}

}  // namespace

InstalledPaths LoadInstalledPaths(FileSource& files, const fs::path& root) {
  InstalledPaths installed;
  std::vector<fs::path> records;
  bool database = false;
  const bool listed = RecordFiles(files, root, records, database);
  if (!database) return installed;
  installed.state = InstalledPaths::kListed;
  if (!listed) {
    installed.state = InstalledPaths::kUnreadable;
    installed.problem = "the list of dpkg's records cannot be read";
    return installed;
  }
  records.push_back(Diversions(root));
  const auto links = TopLinks(files, root);
  std::string text, aliased;
  for (const fs::path& record : records) {
    if (ReadRecord(files, root, record, text) != FileRead::kRead) {
      installed.state = InstalledPaths::kUnreadable;
      BytesOfPath(record, installed.problem);
      continue;
    }
    EachRecordedPath(text, [&](std::string_view path) {
      AddRecorded(installed.paths, path, links, aliased);
      return false;
    });
  }
  return installed;
}

bool PrepareRecordSearch(FileSource& files, const fs::path& root,
                         const std::vector<std::string>& directories, RecordSearch& search) {
  search = RecordSearch();
  bool database = false;
  if (!RecordFiles(files, root, search.records, database)) return false;
  if (!database || directories.empty()) {
    search.records.clear();
    return true;
  }
  search.records.push_back(Diversions(root));
  for (const std::string& dir : RecordedSpellings(directories, TopLinks(files, root))) {
    search.lines.push_back("/" + dir);
  }
  return true;
}

bool RecordMayHold(FileSource& files, const fs::path& root, const RecordSearch& search,
                   size_t record) {
  std::string text;
  if (ReadRecord(files, root, search.records[record], text) != FileRead::kRead) return true;
  for (const std::string& line : search.lines) {
    if (RecordsUnder(text, line)) return true;
  }
  return false;
}

uint64_t RecordSearchStamp(FileSource& files, const RecordSearch& search) {
  std::vector<std::optional<FileStamp>> stamps(search.records.size());
  for (size_t i = 0; i < stamps.size(); ++i) {
    FileStamp stamp;
    if (files.StampOf(search.records[i], stamp)) stamps[i] = stamp;
  }
  return RecordSearchStamp(search, stamps);
}

namespace {

// 64-bit FNV-1a over parts, each ended so that no two lists of parts run
// together.
struct PartsHash {
  uint64_t hash = 14695981039346656037ull;
  void Add(std::string_view bytes) {
    for (const char c : bytes) {
      hash ^= static_cast<uint8_t>(c);
      hash *= 1099511628211ull;
    }
    hash ^= 0xFF;
    hash *= 1099511628211ull;
  }
};

}  // namespace

uint64_t RecordSearchKey(const RecordSearch& search) {
  PartsHash hash;
  for (const std::string& line : search.lines) hash.Add(line);
  return hash.hash;
}

uint64_t RecordSearchStamp(const RecordSearch& search,
                           const std::vector<std::optional<FileStamp>>& stamps) {
  PartsHash hash;
  const auto add = [&hash](std::string_view bytes) { hash.Add(bytes); };
  for (const std::string& line : search.lines) add(line);
  for (size_t i = 0; i < search.records.size(); ++i) {
    // The path's own bytes, whatever the host's character type.
    const auto& name = search.records[i].native();
    add(std::string_view(reinterpret_cast<const char*>(name.data()),
                         name.size() * sizeof(name[0])));
    const FileStamp stamp = stamps[i].value_or(FileStamp());
    const uint64_t parts[] = {stamps[i] ? 1u : 0u, stamp.id, stamp.size,
                              static_cast<uint64_t>(stamp.mtime)};
    add(std::string_view(reinterpret_cast<const char*>(parts), sizeof parts));
  }
  return hash.hash;
}

bool InstalledPathsMayLieUnder(FileSource& files, const fs::path& root,
                               const std::vector<std::string>& directories) {
  RecordSearch search;
  if (!PrepareRecordSearch(files, root, directories, search)) return true;
  for (size_t i = 0; i < search.records.size(); ++i) {
    if (RecordMayHold(files, root, search, i)) return true;
  }
  return false;
}

}  // namespace dos
