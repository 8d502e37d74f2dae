// Fuzzes the reader of git's index. The input is an index file, and after
// the marker "SHAREDINDEX", if it holds one, the shared index that a split
// index names. Whatever the bytes: no crash, no undefined behaviour, every
// entry handed on has a NUL-free name in order, a sparse directory's name
// ends in "/", and when the whole index reads, every path it lists is in
// the set, with or without the case rule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/git_index.h"
#include "platform/path_set.h"

namespace {

constexpr std::string_view kMarker = "SHAREDINDEX";

void Check(bool condition) {
  if (!condition) std::abort();
}

class OneShared : public dos::SharedIndexSource {
 public:
  explicit OneShared(std::string_view bytes) : bytes_(bytes) {}
  bool OpenShared(std::string_view hexHash, std::unique_ptr<dos::ByteStream>& stream) override {
    Check(hexHash.size() == 2 * dos::kSha1Size || hexHash.size() == 2 * dos::kSha256Size);
    if (bytes_.empty()) return false;
    stream = std::make_unique<dos::MemoryStream>(bytes_);
    return true;
  }

 private:
  std::string_view bytes_;
};

class Checker : public dos::GitIndexVisitor {
 public:
  std::vector<std::string> paths;
  void OnEntry(const dos::GitIndexEntry& entry) override {
    Check(entry.position == paths.size());
    Check(entry.path.find('\0') == std::string_view::npos);
    Check(!entry.sparseDirectory || entry.path.back() == '/');
    Check(paths.empty() || paths.back() <= entry.path);
    paths.emplace_back(entry.path);
  }
};

void CheckOneHashSize(std::string_view index, size_t hashSize, bool wholeRead,
                      const dos::PathSet& set, const dos::PathSet& folded) {
  Checker checker;
  dos::GitIndexFile file;
  std::string problem;
  const bool parsed = dos::ParseGitIndex(index, hashSize, file, checker, problem);
  Check(parsed || !problem.empty());
  if (!parsed) return;
  Check(file.checksum.size() == hashSize);
  if (!wholeRead || file.linked || hashSize != dos::kSha1Size) return;
  for (const std::string& path : checker.paths) {
    Check(set.Contains(path));
    Check(folded.Contains(path));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t marker = input.find(kMarker);
  const std::string_view index = input.substr(0, marker);
  const std::string_view shared =
      marker == std::string_view::npos ? std::string_view() : input.substr(marker + kMarker.size());
  OneShared source(shared);
  dos::PathSet set;
  dos::PathSet folded(true);
  std::string problem;
  dos::MemoryStream stream(index);
  const bool read = dos::ReadGitIndexPaths(stream, source, set, problem);
  Check(read || !problem.empty());
  std::string foldedProblem;
  dos::MemoryStream again(index);
  Check(dos::ReadGitIndexPaths(again, source, folded, foldedProblem) == read);
  CheckOneHashSize(index, dos::kSha1Size, read, set, folded);
  CheckOneHashSize(index, dos::kSha256Size, read, set, folded);
  return 0;
}
