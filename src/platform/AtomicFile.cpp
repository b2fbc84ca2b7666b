#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace zem {

std::string SaveFileAtomically(const std::string& path, std::string_view data) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string target = path;
  if (fs::is_symlink(target, ec)) {
    const fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved.string();
  }
  std::string temp = target + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return "Не удалось создать файл " + path + ": " + std::strerror(errno);
  auto fail = [&](const char* what) {
    const std::string reason = std::string(what) + " " + path + ": " + std::strerror(errno);
    close(fd);
    unlink(temp.c_str());
    return reason;
  };
  mode_t mode;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0) return fail("Не удалось создать файл");
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("Ошибка записи файла");
    done += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) return fail("Ошибка записи файла");
  if (close(fd) != 0) {
    const std::string reason = "Ошибка записи файла " + path + ": " + std::strerror(errno);
    unlink(temp.c_str());
    return reason;
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    const std::string reason = "Не удалось заменить файл " + path + ": " + std::strerror(errno);
    unlink(temp.c_str());
    return reason;
  }
  // The rename itself reaches the disk with the folder.
  const fs::path dir = fs::path(target).has_parent_path() ? fs::path(target).parent_path() : fs::path(".");
  if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    (void)fsync(dfd);
    close(dfd);
  }
  return {};
}

}  // namespace zem
