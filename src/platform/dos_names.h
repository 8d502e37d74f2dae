// The DOS names of host names, by the rules of the name view: a host name
// that is a valid DOS name once in the code page and upper-cased keeps it,
// every other gets an alias made from its own host name alone (such as
// NOTE~48C.SWP). Host names are UTF-8 byte strings; nothing here asks the
// host, so every host's layer takes its names from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace dos {

// A DOS name held in place: NAME.EXT, twelve bytes at most.
class DosName {
 public:
  static constexpr size_t kMost = 12;
  DosName() = default;
  explicit DosName(std::string_view name) { assign(name); }
  // name must be at most kMost bytes (a DOS name).
  void assign(std::string_view name) {
    size_ = static_cast<uint8_t>(name.size() < kMost ? name.size() : kMost);
    std::memcpy(bytes_, name.data(), size_);
  }
  DosName& operator=(std::string_view name) {
    assign(name);
    return *this;
  }
  std::string_view View() const { return std::string_view(bytes_, size_); }
  operator std::string_view() const { return View(); }
  std::string str() const { return std::string(View()); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  friend bool operator==(const DosName& a, std::string_view b) { return a.View() == b; }
  friend std::ostream& operator<<(std::ostream& out, const DosName& name) {
    return out << name.View();
  }

 private:
  char bytes_[kMost] = {};
  uint8_t size_ = 0;
};

// Where a naming writes its names: the DOS name of the i-th host name is
// the DosName stride bytes after the (i - 1)-th, so that the names go
// straight into a field of the caller's records.
struct DosNameSlots {
  DosName* first;
  size_t stride;
  DosName& operator[](size_t i) const {
    return *reinterpret_cast<DosName*>(reinterpret_cast<std::byte*>(first) + i * stride);
  }
};

// The DOS names of the entries of one directory, one for each host name and
// in the same order. The result depends only on the set of names: exact
// names are given first, in the byte order of the host names; then each
// other name gets the alias of its own name part, extension and stem hash
// (four characters, "~", three base-36 digits; an extension longer than
// three keeps two and ends in "_", and a name whose extension was cut or
// cleaned is hashed whole), and where such aliases collide, or one is an
// exact name, the later host name in byte order takes the next free hash
// value. Host names are UTF-8.
std::vector<std::string> AssignDosNames(
    const std::vector<std::string_view>& hostNames, CodePage cp);
// The same names, written to out[0] to out[hostNames.size() - 1].
void AssignDosNamesTo(const std::vector<std::string_view>& hostNames, CodePage cp,
                      DosNameSlots out);
// The same for entries joining a directory whose names are taken already:
// the new names avoid every name of reserved.
std::vector<std::string> AssignMoreDosNames(
    const std::vector<std::string_view>& hostNames, CodePage cp,
    std::vector<std::string> reserved);

// The host name in the code page and upper-cased as DOS does, before any
// alias rule: a character that the page lacks, and a byte of invalid UTF-8,
// becomes a NUL byte, which no DOS name allows.
std::string HostNameToDos(std::string_view hostName, CodePage cp);

// Is the text a valid DOS name: NAME or NAME.EXT of 1 to 8 and 1 to 3
// characters that DOS names allow (upper case; no wildcards, no blanks)?
bool IsValidDosName(std::string_view name);

// Does a DOS name show its host name as it is: the host name plain ASCII
// and the DOS name that name upper-cased (nothing converted, no alias)?
bool IsHostNameUpperCased(std::string_view hostName, std::string_view dosName);
// Do two host names upper-case alike (ASCII letters folded)?
bool UpperCaseAlike(std::string_view a, std::string_view b);
// A host path as code-page text, for the user to see which host file a DOS
// name is: a character that the page lacks, and a byte of invalid UTF-8,
// becomes "?".
std::string HostPathText(std::string_view hostPath, CodePage cp);

// The 32-bit FNV-1a hash of bytes (offset basis 2166136261, prime
// 16777619), as the aliases and other names made from host names use it.
uint32_t Fnv1a(std::string_view bytes);

// Is a directory of this host name the metadata of a version-control
// system (.git, .hg, .svn, .bzr, _darcs)? Such a directory is shown, as a
// hidden one, but never listed nor entered: nothing in it is ever changed.
bool IsVersionControlDir(std::string_view hostName);

}  // namespace dos
