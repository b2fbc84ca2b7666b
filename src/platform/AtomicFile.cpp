#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>

namespace zem {

namespace {

// Writes all of data to fd; false with errno set when it cannot.
bool WriteAll(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Overwrites the existing file itself: its owner, group and mode stay as
// they are, but a failure part way leaves it part written. Used only when
// the replacement cannot be made beside it. False (errno set) when the file
// cannot be opened for writing; otherwise error tells how the write went.
bool WriteInPlace(const std::string& path, const std::string& target, std::string_view data,
                  std::string& error) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  error.clear();
  if (!WriteAll(fd, data) || ftruncate(fd, static_cast<off_t>(data.size())) != 0 || fsync(fd) != 0) {
    error = "Ошибка записи файла " + path + ": " + FileErrorText(errno);
    close(fd);
  } else if (close(fd) != 0) {
    error = "Ошибка записи файла " + path + ": " + FileErrorText(errno);
  }
  return true;
}

// The part of the temporary name that comes before its random end: the
// target's name, cut where the seven bytes added would make it longer than
// the folder allows (at the start of a character, so that a listing still
// shows a name), so that the temporary file can be made wherever the target
// can.
std::string TemporaryStem(const std::string& target, const std::string& dir) {
  constexpr size_t kAdded = 7;  // "." and six characters
  const size_t slash = target.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const long limit = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  const size_t nameMax = limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
  if (target.size() - nameStart + kAdded <= nameMax || nameMax <= kAdded) return target;
  size_t cut = nameStart + nameMax - kAdded;
  while (cut > nameStart && (static_cast<unsigned char>(target[cut]) & 0xC0) == 0x80) --cut;
  return target.substr(0, cut);
}

// Creates a file of its own beside target (its name, cut by TemporaryStem,
// plus "." and six random characters) with the given permission bits, which
// open reduces by the umask; temp receives its name. -1 with errno set when
// none can be made.
int CreateTemporary(const std::string& target, const std::string& dir, mode_t mode, std::string& temp) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
  const std::string stem = TemporaryStem(target, dir);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = stem + ".";
    for (int i = 0; i < 6; ++i) temp += kChars[pick(random)];
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::string FileErrorText(int AErrno) {
  switch (AErrno) {
    case EACCES:
    case EPERM: return "нет прав доступа";
    case EROFS: return "файловая система только для чтения";
    case ENOSPC: return "нет места на диске";
    case EDQUOT: return "исчерпана дисковая квота";
    case ENOENT: return "нет такой папки";
    case ENOTDIR: return "часть пути — файл, а не папка";
    case EISDIR: return "это папка, а не файл";
    case EIO: return "ошибка ввода-вывода";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case ELOOP: return "символические ссылки в пути ведут по кругу";
    case EEXIST: return "это имя уже занято";
    default: return std::strerror(AErrno);
  }
}

std::string SaveTarget(const std::string& path, std::string& target) {
  namespace fs = std::filesystem;
  target = path;
  // As many links as the system follows in one path before it calls it a
  // loop.
  constexpr int kMaxLinks = 40;
  fs::path name(path);
  for (int followed = 0;; ++followed) {
    // The next link to follow: the file name itself where it is a link, or
    // the first folder on the way that is a link to nothing the system
    // finds, so that the folder it names can be made (or its reason told).
    // A link to something that is there the system follows itself; one
    // that goes round a loop is left for the save to tell, as is a name the
    // walk cannot look at.
    fs::path at, link, rest;
    for (auto part = name.begin(); part != name.end(); ++part) {
      if (part->empty()) continue;  // after a trailing slash
      if (!link.empty()) {
        rest /= *part;
        continue;
      }
      at /= *part;
      struct stat st{};
      if (::lstat(at.c_str(), &st) != 0) break;
      if (!S_ISLNK(st.st_mode)) continue;
      const bool folder = std::next(part) != name.end();
      if (folder && (::stat(at.c_str(), &st) == 0 || errno == ELOOP)) continue;
      link = at;
    }
    if (link.empty()) {
      if (followed == 0) return {};
      break;
    }
    if (followed == kMaxLinks) return "Не удалось создать файл " + path + ": " + FileErrorText(ELOOP);
    std::error_code ec;
    const fs::path to = fs::read_symlink(link, ec);
    if (ec) return "Не удалось создать файл " + path + ": " + FileErrorText(ec.value());
    // A relative link is taken from the folder that holds the link,
    // wherever the program runs from.
    name = to.is_absolute() ? to : link.parent_path() / to;
    if (!rest.empty()) name /= rest;
  }
  // The folders on the way as the system resolves them; a name that leads
  // nowhere the system can follow is kept as it is, and the save tells why.
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(name, ec);
  target = ec ? name.string() : resolved.string();
  return {};
}

std::string SaveFileAtomically(const std::string& path, std::string_view data, const std::string& knownAs) {
  namespace fs = std::filesystem;
  std::string target;
  if (std::string reason = SaveTarget(path, target); !reason.empty()) return reason;
  // The file as the messages name it.
  const std::string named = knownAs.empty() || knownAs == path ? path : path + " для файла " + knownAs;
  const fs::path dir = fs::path(target).has_parent_path() ? fs::path(target).parent_path() : fs::path(".");
  struct stat st {};
  const int statError = ::stat(target.c_str(), &st) == 0 ? 0 : errno;
  const bool exists = statError == 0 && S_ISREG(st.st_mode);
  // No file can be made under a name too long for its folder, nor behind a
  // loop of symbolic links (the rename would only replace the link itself):
  // said before anything is made beside it.
  if (statError == ENAMETOOLONG || statError == ELOOP)
    return "Не удалось создать файл " + named + ": " + FileErrorText(statError);
  if (exists) {
    // A file made read-only is not replaced, even where its folder would
    // allow the rename: whoever made it so meant it to stay as it is. The
    // system lets root write any file, so its check alone would let root
    // replace it: a file that no write bit lets anyone write is read-only
    // for everyone; any other must be one the user may write (the bits that
    // apply to the user, and any access list). Decided before anything is
    // made beside it, so that nothing is left there when the program is
    // ended in between.
    int refused = 0;
    if ((st.st_mode & 0222) == 0) refused = EACCES;
    else if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) refused = errno;
    if (refused != 0)
      return "Не удалось записать файл " + named + ": файл недоступен для записи (" + FileErrorText(refused) + ")";
  }

  // A new file gets 0666 less the umask from open itself: the umask is
  // never read, since reading it means setting it for the whole process. A
  // replacement stays private until it has the old file's mode.
  std::string temp;
  const int fd = CreateTemporary(target, dir.string(), exists ? 0600 : 0666, temp);
  if (fd < 0) {
    const int folderError = errno;
    // The folder takes no new file, but the file itself may be writable.
    // (Only for a folder that refuses us: on a full disk the file would be
    // left part written.)
    const bool refused = folderError == EACCES || folderError == EPERM;
    std::string error;
    if (exists && refused) {
      if (WriteInPlace(named, target, data, error)) return error;
      return "Не удалось записать файл " + named + ": ни папка " + dir.string() + " (" + FileErrorText(folderError) +
             "), ни сам файл (" + FileErrorText(errno) + ") недоступны для записи";
    }
    if (!refused) return "Не удалось создать файл " + named + ": " + FileErrorText(folderError);
    return "Не удалось создать файл " + named + ": папка " + dir.string() + " недоступна для записи (" +
           FileErrorText(folderError) + ")";
  }
  auto fail = [&](const char* what) {
    const std::string reason = std::string(what) + " " + named + ": " + FileErrorText(errno);
    close(fd);
    unlink(temp.c_str());
    return reason;
  };
  if (exists) {
    // The replacement belongs to whoever owned the file (root saving over a
    // user's file must not take it from the user). Where it cannot be given
    // to them, the file itself is written, if it can be.
    if ((st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd, st.st_uid, st.st_gid) != 0) {
      const int chownError = errno;
      close(fd);
      unlink(temp.c_str());
      std::string error;
      if (WriteInPlace(named, target, data, error)) return error;
      return "Не удалось записать файл " + named + ": файл принадлежит другому пользователю (" +
             FileErrorText(chownError) + ") и недоступен для записи (" + FileErrorText(errno) + ")";
    }
    // After the owner: a change of owner clears the set-id bits.
    if (fchmod(fd, st.st_mode & 07777) != 0) return fail("Не удалось создать файл");
  }
  if (!WriteAll(fd, data)) return fail("Ошибка записи файла");
  if (fsync(fd) != 0) return fail("Ошибка записи файла");
  if (close(fd) != 0) {
    const std::string reason = "Ошибка записи файла " + named + ": " + FileErrorText(errno);
    unlink(temp.c_str());
    return reason;
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    const std::string reason = "Не удалось заменить файл " + named + ": " + FileErrorText(errno);
    unlink(temp.c_str());
    return reason;
  }
  // The rename itself reaches the disk with the folder.
  if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    (void)fsync(dfd);
    close(dfd);
  }
  return {};
}

}  // namespace zem
