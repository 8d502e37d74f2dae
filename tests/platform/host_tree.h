// A temporary host directory tree for the tests of the Linux layer: made
// with mkdtemp, filled by the test, and removed with everything in it at the
// end (without following links, after giving every directory back its owner
// permissions).
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace host_test {

class HostTree {
 public:
  HostTree() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmor-host-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    char resolved[PATH_MAX];
    root_ = ::realpath(pattern.c_str(), resolved) ? resolved : pattern;
  }
  ~HostTree() {
    MakeRemovable(root_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  HostTree(const HostTree&) = delete;
  HostTree& operator=(const HostTree&) = delete;

  const std::string& Root() const { return root_; }
  std::string Path(const std::string& rel) const {
    return rel.empty() ? root_ : root_ + "/" + rel;
  }

  void MakeDir(const std::string& rel, mode_t mode = 0755) const {
    std::filesystem::create_directories(Path(rel));
    ::chmod(Path(rel).c_str(), mode);
  }
  void WriteFile(const std::string& rel, const std::string& content = "",
                 mode_t mode = 0644) const {
    std::ofstream(Path(rel), std::ios::binary) << content;
    ::chmod(Path(rel).c_str(), mode);
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(Path(rel), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Exists(const std::string& rel) const {
    struct stat st;
    return ::lstat(Path(rel).c_str(), &st) == 0;
  }
  mode_t Mode(const std::string& rel) const {
    struct stat st;
    return ::lstat(Path(rel).c_str(), &st) == 0 ? st.st_mode : 0;
  }
  void Symlink(const std::string& target, const std::string& rel) const {
    ASSERT_EQ(::symlink(target.c_str(), Path(rel).c_str()), 0) << rel;
  }
  void SetTime(const std::string& rel, time_t seconds) const {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path(rel).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  // Every name directly in a directory, sorted.
  std::vector<std::string> Names(const std::string& rel) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path(rel))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  static void MakeRemovable(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() !=
        std::filesystem::file_type::directory) {
      return;
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
      MakeRemovable(entry.path());
    }
  }

  std::string root_;
};

// A file system mounted on a directory of a test tree for the life of the
// object (the tests run as root), taken off again before the tree goes, so
// that its removal never reaches into it.
class ScopedMount {
 public:
  ScopedMount(const char* type, const std::string& dir) : dir_(dir) {
    if (::mount(type, dir.c_str(), type, 0, nullptr) == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~ScopedMount() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }

 private:
  std::string dir_;
  bool mounted_ = false;
  std::string error_;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
    if (name_ == "TZ") ::tzset();
  }
  ~ScopedEnv() {
    if (hadOld_) {
      ::setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
    if (name_ == "TZ") ::tzset();
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace host_test
