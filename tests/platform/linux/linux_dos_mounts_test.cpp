// The Linux Dos against mounts made at the worst moment, each in a child
// process with a mount namespace of its own (as root), so that nothing it
// mounts outlives it: a file system bound over a subdirectory between its
// parent's listing and its open, and a host without /proc.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/host_tree.h"
#include "platform/linux/child_process.h"
#include "platform/linux/drive_map.h"
#include "platform/linux/linux_dos.h"

namespace {

using host_test::HostTree;

// Runs body in a child process with mounts of its own; gives what body
// found wrong ("" when nothing). skipped: why it could not run (not root).
std::string InPrivateMounts(const std::function<std::string()>& body,
                            std::string& skipped) {
  const std::string said = host_test::InChildProcess([&body]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("skip: no mount namespace here: ") + std::strerror(errno);
    }
    return body();
  });
  if (said.rfind("skip: ", 0) == 0) {
    skipped = said;
    return "";
  }
  return said;
}

// The layer on the map, started in cwd; null and a complaint when it fails.
std::unique_ptr<dos::LinuxDos> StartLayer(const std::string& map, const std::string& cwd,
                                          unsigned threads, const dos::LayerHooks& hooks,
                                          std::string& wrong) {
  dos::LinuxDos::Options options;
  std::string error;
  std::unique_ptr<dos::LinuxDos> layer;
  if (::chdir(cwd.c_str()) != 0 || !dos::ParseDriveMap(map, options.drives, error)) {
    wrong += "bad map " + map + ": " + error + "\n";
    return nullptr;
  }
  options.threads = threads;
  options.startReadersAtOnce = true;  // readers even for a small tree
  options.hooks = hooks;
  // The home beside the drive, outside it.
  options.home = std::filesystem::path(cwd).parent_path() / "home";
  if (!dos::LinuxDos::Create(options, layer, error)) wrong += error + "\n";
  return layer;
}

// The names a search finds, or its code.
std::string Found(dos::Dos& layer, const std::string& pattern) {
  std::unique_ptr<dos::DirSearch> search;
  dos::DirEntry entry;
  int code = layer.FindFirst(pattern, dos::kAllEntries, search, entry);
  std::string found;
  while (code == dos::kOk) {
    found += entry.name + " ";
    code = search->Next(entry);
  }
  return code == dos::kNoMoreFiles ? found : found + "code " + std::to_string(code);
}

// On a ",xdev" drive, a directory on another file system is shown but not
// listed. Here that file system is bound over C:\S after the root's listing
// named S and before S is opened: its S has the same inode number (tmpfs
// counts inodes per mount), so that the inode of the listing and of the
// directory's own "." agree. Its device is the directory's own all the same.
TEST(LinuxDosMounts, AFileSystemBoundOverASubdirectoryBeforeItsOpenIsNotListed) {
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    HostTree tree;
    tree.MakeDir("a");
    tree.MakeDir("b");
    std::string skipped;
    const std::string wrong = InPrivateMounts(
        [&]() -> std::string {
          for (const char* dir : {"a", "b"}) {
            if (::mount("tmpfs", tree.Path(dir).c_str(), "tmpfs", 0, nullptr) != 0) {
              return std::string("skip: mount -t tmpfs refused: ") + std::strerror(errno);
            }
          }
          tree.MakeDir("a/S");
          tree.WriteFile("a/S/here.txt", "here");
          tree.MakeDir("b/S");
          tree.WriteFile("b/S/there.$$$", "there");
          struct stat here, there;
          if (::stat(tree.Path("a/S").c_str(), &here) != 0 ||
              ::stat(tree.Path("b/S").c_str(), &there) != 0 || here.st_ino != there.st_ino) {
            return "skip: tmpfs gives no inode numbers of its own per mount here";
          }
          bool bound = false;
          dos::LayerHooks hooks;
          hooks.beforeOpenListed = [&](const std::string& hostPath) {
            if (bound || hostPath != tree.Path("a/S")) return;
            bound = ::mount(tree.Path("b/S").c_str(), hostPath.c_str(), nullptr, MS_BIND,
                            nullptr) == 0;
          };
          std::string wrong;
          auto layer = StartLayer("C=" + tree.Path("a") + ",xdev", tree.Path("a"), threads,
                                  hooks, wrong);
          if (!layer) return wrong;
          const std::string root = Found(*layer, "C:\\*.*");
          const std::string below = Found(*layer, "C:\\S\\*.*");
          if (root != "S ") wrong += "the root lists " + root + "\n";
          if (below.find("THERE") != std::string::npos ||
              (bound && below != "code " + std::to_string(dos::kAccessDenied))) {
            wrong += "C:\\S lists " + below + (bound ? " (bound)\n" : "\n");
          }
          return wrong;
        },
        skipped);
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    EXPECT_EQ(wrong, "");
  }
}

}  // namespace
