#pragma once

// Reading a whole small file that must be a plain file: a settings file, a
// configuration image, a firmware file. Anything else named there (a FIFO, a
// device, a directory) is refused without waiting on it: opening a FIFO for
// reading would block until a writer came, and reading a device could go on
// for ever.

#include <cstddef>
#include <string>

namespace zem {

struct RegularFileError {
  int Errno = 0;            // the system's reason when it gave one
  bool NotRegular = false;  // the name exists but is not a plain file
  bool TooLarge = false;    // the file holds more than was allowed
  bool Ok() const { return Errno == 0 && !NotRegular && !TooLarge; }
  // No such file, also where a plain file stands in place of a folder of
  // the path (no file can be there).
  bool Missing() const;
  // The reason in words (UTF-8), the common ones whatever the locale; empty
  // when Ok.
  std::string Text() const;
};

// Reads the whole file into data. The file is opened non-blocking and only
// when it is a plain file of at most maxBytes bytes; on any failure data is
// empty and the result says why.
RegularFileError ReadRegularFile(const std::string& path, size_t maxBytes, std::string& data);

// Reads the start of a plain file into data: all of it, or its first
// maxBytes bytes when it holds more (a longer file is not refused). Opened
// and checked as ReadRegularFile does; on any failure data is empty.
RegularFileError ReadRegularFileStart(const std::string& path, size_t maxBytes, std::string& data);

}  // namespace zem
