#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/AtomicFile.h"

namespace zem {

// A plain file in the way of a folder of the path means that no file can be
// there: it is as missing as one that is not.
bool RegularFileError::Missing() const { return Errno == ENOENT || Errno == ENOTDIR; }

std::string RegularFileError::Text() const {
  if (NotRegular) return "это не обычный файл";
  if (TooLarge) return "файл слишком велик";
  if (Missing()) return "нет такого файла";
  if (Errno != 0) return FileErrorText(Errno);
  return {};
}

namespace {

// Opens path for reading, non-blocking, when it is a plain file; fd and st
// then hold the descriptor and what it is. On failure fd is -1.
RegularFileError OpenRegularFile(const std::string& path, int& fd, struct stat& st) {
  RegularFileError e;
  fd = -1;
  // Looked at before the open, so that a device is never opened at all; the
  // open below is non-blocking and checked again, in case the name was
  // replaced in between.
  if (::stat(path.c_str(), &st) != 0) {
    e.Errno = errno;
    return e;
  }
  if (!S_ISREG(st.st_mode)) {
    e.NotRegular = true;
    return e;
  }
  const int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (opened < 0) {
    e.Errno = errno;
    return e;
  }
  if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (S_ISREG(st.st_mode)) e.Errno = errno;
    else e.NotRegular = true;
    ::close(opened);
    return e;
  }
  fd = opened;
  return e;
}

// Reads from fd into buf until buf is full or the file ends; the bytes read
// are counted in got.
int ReadInto(int fd, std::string& buf, size_t& got) {
  while (got < buf.size()) {
    const ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

RegularFileError ReadRegularFile(const std::string& path, size_t maxBytes, std::string& data) {
  data.clear();
  int fd = -1;
  struct stat st {};
  RegularFileError e = OpenRegularFile(path, fd, st);
  if (fd < 0) return e;
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    e.TooLarge = true;
    ::close(fd);
    return e;
  }
  // One byte more than the file held is asked for, so that a file that grew
  // past the limit since the check is still refused. A plain file gives
  // everything in one read; the loop only covers a read the system cut short.
  std::string buf(static_cast<size_t>(st.st_size) + 1, '\0');
  size_t got = 0;
  for (;;) {
    if (const int err = ReadInto(fd, buf, got); err != 0) {
      e.Errno = err;
      ::close(fd);
      return e;
    }
    if (got < buf.size() || got > maxBytes) break;
    buf.resize(std::min(maxBytes, 2 * buf.size()) + 1);
  }
  ::close(fd);
  if (got > maxBytes) {
    e.TooLarge = true;
    return e;
  }
  buf.resize(got);
  data = std::move(buf);
  return e;
}

RegularFileError ReadRegularFileStart(const std::string& path, size_t maxBytes, std::string& data) {
  data.clear();
  int fd = -1;
  struct stat st {};
  RegularFileError e = OpenRegularFile(path, fd, st);
  if (fd < 0) return e;
  std::string buf(maxBytes, '\0');
  size_t got = 0;
  e.Errno = ReadInto(fd, buf, got);
  ::close(fd);
  if (!e.Ok()) return e;
  buf.resize(got);
  data = std::move(buf);
  return e;
}

}  // namespace zem
