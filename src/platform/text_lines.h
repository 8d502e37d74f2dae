// Reading DOS text files by lines, the same on every host: lines end in
// LF (a CR before it is no part of the line), each is kept up to 255 bytes
// (the rest of a longer line is skipped), and a Ctrl-Z ends the file. A
// host supplies only the reading of raw bytes.
#pragma once

#include <cstddef>
#include <string>

#include "platform/dos.h"

namespace dos {

class LineReader : public TextReader {
 public:
  LineReader();
  int ReadLine(std::string& line) final;

 protected:
  // Fills buffer with up to size bytes of the file; got is 0 at its end.
  // kOk, or the DOS code of the failure.
  virtual int ReadBytes(char* buffer, size_t size, size_t& got) = 0;

 private:
  std::string buffer_;
  size_t pos_ = 0;
  size_t filled_ = 0;
  bool ended_ = false;
};

}  // namespace dos
