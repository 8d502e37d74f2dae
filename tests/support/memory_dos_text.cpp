// Text files of the in-memory DOS machine: reading lines (CR LF or LF, 255
// bytes kept, Ctrl-Z ends), appending to an existing file, and replacing a
// file whole on Close.
#include <memory>
#include <utility>

#include "support/memory_dos.h"

namespace dos {
namespace {

// Reading works on a snapshot, while writing goes through a path. The open calls check attributes
// and, for writers, the drive, then hand out an object; on failure the caller's pointer is left
// null. A reader owns a copy of the content, so later writes do not reach it. Writers keep a full
// path and a reference to the machine, which must outlive them, and find the file again when they
// change it.
constexpr size_t kMaxLine = 255;
constexpr char kCtrlZ = 0x1A;
constexpr char kLineEnd[] = "\r\n";

}  // namespace

// Reads the content as it was when the file was opened.
class MemoryDos::Reader : public TextReader {
 public:
  explicit Reader(std::string content) : content_(std::move(content)) {}

  int ReadLine(std::string& line) override {
    // Ctrl-Z also stops the scan below, so text before it is still returned: "AB", CR LF, "C",
    // Ctrl-Z gives "AB", then "C", then kNoMoreFiles with line left untouched.
    if (ended_ || pos_ >= content_.size() || content_[pos_] == kCtrlZ) {
      ended_ = true;
      return kNoMoreFiles;
    }
    size_t end = pos_;
    while (end < content_.size() && content_[end] != '\n' &&
           content_[end] != kCtrlZ) {
      ++end;
    }
    std::string_view raw(content_.data() + pos_, end - pos_);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // The CR goes before the cut, and pos_ moves on from end, so a 300-byte line yields its first
    // 255 bytes and the rest is dropped, not returned as another line.
    line = std::string(raw.substr(0, kMaxLine));
    pos_ = end < content_.size() && content_[end] == '\n' ? end + 1 : end;
    return kOk;
  }

 private:
  std::string content_;
  size_t pos_ = 0;
  bool ended_ = false;
};

// Each line goes straight into the file, found again by its path.
class MemoryDos::Appender : public TextWriter {
 public:
  Appender(MemoryDos& dos, std::string path)
      : dos_(dos), path_(std::move(path)) {}

  int WriteLine(std::string_view text) override {
    if (closed_) return kAccessDenied;
    std::string leaf;
    bool readOnly = false;
    int code = kOk;
    Node* node = dos_.Lookup(path_, code);
    if (!node) return code;
    // Called for readOnly alone: the drive can be mapped anew between the open and this write.
    dos_.LookupParent(path_, leaf, readOnly, code);
    if (readOnly) return kWriteProtected;
    if (node->IsDir()) return kAccessDenied;
    std::string added = std::string(text) + kLineEnd;
    node->content += added;
    // A size given without content has to grow too: 10 becomes 14 after "AB" and its CR LF. At -1
    // the length of content already counts.
    if (node->size >= 0) node->size += static_cast<int64_t>(added.size());
    return kOk;
  }

  int Close() override {
    if (closed_) return kAccessDenied;
    closed_ = true;
    return kOk;
  }

 private:
  MemoryDos& dos_;
  std::string path_;
  bool closed_ = false;
};

// Collects the lines; Close puts them in place of the old file.
class MemoryDos::Replacer : public TextWriter {
 public:
  Replacer(MemoryDos& dos, std::string path)
      : dos_(dos), path_(std::move(path)) {}

  int WriteLine(std::string_view text) override {
    if (closed_) return kAccessDenied;
    content_ += text;
    content_ += kLineEnd;
    return kOk;
  }

  // The tree is unchanged until here, so a writer dropped without Close leaves the old file as it
  // was. closed_ is set before the checks, so a Close that failed cannot be repeated.
  int Close() override {
    if (closed_) return kAccessDenied;
    closed_ = true;
    std::string leaf;
    bool readOnly = false;
    int code = kOk;
    Node* parent = dos_.LookupParent(path_, leaf, readOnly, code);
    if (!parent) return code;
    if (leaf.empty()) return kAccessDenied;
    auto existing = parent->children.find(leaf);
    if (existing != parent->children.end() &&
        (existing->second.attr & (kDirectory | kVolume | kReadOnly))) {
      return kAccessDenied;
    }
    if (readOnly) return kWriteProtected;
    Node& node = parent->children[leaf];
    // A fresh Node brings a new id, default attributes and time, and size -1, so nothing of the
    // old file carries over.
    node = Node();
    node.content = std::move(content_);
    return kOk;
  }

 private:
  MemoryDos& dos_;
  std::string path_;
  std::string content_;
  bool closed_ = false;
};

int MemoryDos::OpenTextRead(const std::string& path,
                            std::unique_ptr<TextReader>& reader) {
  reader.reset();
  int code = kOk;
  Node* node = Lookup(path, code);
  if (!node) return code;
  if (node->attr & (kDirectory | kVolume)) return kAccessDenied;
  reader = std::make_unique<Reader>(node->content);
  return kOk;
}

int MemoryDos::OpenTextAppend(const std::string& path,
                              std::unique_ptr<TextWriter>& writer) {
  writer.reset();
  std::string leaf;
  bool readOnly = false;
  int code = kOk;
  if (!LookupParent(path, leaf, readOnly, code)) return code;
  Node* node = Lookup(path, code);
  if (!node) return code;
  // Tests attr, not Attr(): a read-only mark lifted by the program but kept on disk still refuses
  // the append.
  if (node->attr & (kDirectory | kVolume | kReadOnly)) return kAccessDenied;
  if (readOnly) return kWriteProtected;
  writer = std::make_unique<Appender>(*this, FullPath(path));
  return kOk;
}

int MemoryDos::OpenTextReplace(const std::string& path,
                               std::unique_ptr<TextWriter>& writer) {
  writer.reset();
  Node* parent = nullptr;
  std::string leaf;
  // parent and leaf are not kept, because the tree may change before Close, which looks them up
  // again.
  if (const int code = WritableLeaf(path, parent, leaf); code != kOk) return code;
  writer = std::make_unique<Replacer>(*this, FullPath(path));
  return kOk;
}

}  // namespace dos
