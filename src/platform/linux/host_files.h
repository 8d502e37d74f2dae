// The host's files as the readers of git's index and of dpkg's records see
// them (FileSource) on Linux: opened and read on one descriptor (whole
// files too, as StdFileSource reads them through Open), so that a FIFO put
// in a file's place is never waited on and a file is known to be regular
// by the handle it is read through; a file's stamp from one stat, a
// directory's names from readdir; the kinds and links through the standard
// library.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_source.h"

namespace dos {

class HostFiles : public StdFileSource {
 public:
  FileRead Open(const std::filesystem::path& path,
                std::unique_ptr<ByteStream>& stream) override;
  bool StampOf(const std::filesystem::path& path, FileStamp& stamp) override;
  FileRead ListNames(const std::filesystem::path& dir,
                     std::vector<std::string>& names) override;
};

}  // namespace dos
