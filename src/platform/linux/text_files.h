// Text files of the Linux Dos: reading lines (CR LF or a bare LF, 255 bytes
// kept, Ctrl-Z ends the file), appending to an existing file, and replacing
// a file through an unseen new file that is put in its place only when all
// of it reached the disk. Each is opened relative to the directory handle
// its path resolved to, without following a link.
#pragma once

#include <memory>
#include <string>

#include "platform/code_page.h"
#include "platform/dos.h"
#include "platform/linux/path_resolver.h"

namespace dos {

class TextFiles {
 public:
  // paths outlives the text files.
  TextFiles(CodePage cp, PathResolver& paths) : cp_(cp), paths_(paths) {}

  int OpenTextRead(const std::string& path, std::unique_ptr<TextReader>& reader);
  int OpenTextAppend(const std::string& path, std::unique_ptr<TextWriter>& writer);
  int OpenTextReplace(const std::string& path, std::unique_ptr<TextWriter>& writer);

 private:
  CodePage cp_;
  PathResolver& paths_;
};

}  // namespace dos
