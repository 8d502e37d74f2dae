// The host's files as the reader of a git index sees them (FileSource) on
// Windows: every path made full and given to Win32 in its \\?\ form, so
// that depth is no limit; a file read only when it is a file on a disk,
// opened with every sharing so that git can rename a new index over the
// one being read; a file's stamp from its attributes. A path on another
// machine is read only on the shares that the drive map names: a ".git"
// file of a repository can name any path, and opening \\host\share would
// make Windows sign in to that host with the user's credentials. Device
// paths (\\.\, \\?\ given in a file) are never opened.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_source.h"

namespace dos {

class WinFiles : public StdFileSource {
 public:
  // shares: the roots (\\server\share) of the network paths that may be
  // read; a path on a drive letter may always be.
  explicit WinFiles(std::vector<std::wstring> shares) : shares_(std::move(shares)) {}

  FileRead Open(const std::filesystem::path& path,
                std::unique_ptr<ByteStream>& stream) override;
  FileKind KindOf(const std::filesystem::path& path, bool followLinks) override;
  bool StampOf(const std::filesystem::path& path, FileStamp& stamp) override;
  FileRead ListNames(const std::filesystem::path& dir,
                     std::vector<std::string>& names) override;
  bool ReadLink(const std::filesystem::path& path,
                std::filesystem::path& target) override;

 private:
  // The \\?\ form of a path that may be read; empty for one that may not.
  std::wstring Reachable(const std::filesystem::path& path) const;

  std::vector<std::wstring> shares_;
};

// The share of a network path (\\server\share of \\server\share\dir);
// empty for any other path.
std::wstring ShareOf(const std::wstring& path);

}  // namespace dos
