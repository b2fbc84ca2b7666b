// Saving over a file: the replacement keeps what the replaced file had, and
// a folder that takes no new file still lets a writable file be saved.

#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/TempDir.h"

namespace zem {
namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(AtomicFile, ReplacesTheFileAndKeepsItsMode) {
  testing::TempDir dir;
  const std::string path = dir / "a.ini";
  std::ofstream(path) << "old, longer than the new text";
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  EXPECT_EQ(SaveFileAtomically(path, "new"), "");
  EXPECT_EQ(Contents(path), "new");
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.ini"});
}

// Sets the umask for the life of a test and puts the old one back.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(AtomicFile, ANewFileGetsTheModeTheUmaskLeaves) {
  testing::TempDir dir;
  for (const mode_t mask : {022, 027, 077, 0}) {
    SCOPED_TRACE(mask);
    UmaskScope scope(mask);
    const std::string path = dir / ("new" + std::to_string(mask));
    EXPECT_EQ(SaveFileAtomically(path, "data"), "");
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0666u & ~mask);
  }
}

// Files that another thread creates while saves run get the umask's mode:
// a save never sets the process's umask, not even for a moment.
TEST(AtomicFile, SavesLeaveTheUmaskOfOtherThreadsAlone) {
  testing::TempDir dir;
  UmaskScope scope(077);
  std::atomic<bool> done{false};
  std::atomic<int> created{0}, wrongMode{0};
  std::thread other([&] {
    const std::string path = dir / "other";
    while (!done) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) continue;
      struct stat st {};
      if (::fstat(fd, &st) == 0 && (st.st_mode & 07777) != 0600) ++wrongMode;
      ::close(fd);
      ::unlink(path.c_str());
      ++created;
    }
  });
  const std::string path = dir / "saved";
  for (int i = 0; i < 150 && wrongMode == 0; ++i) {
    ::unlink(path.c_str());
    EXPECT_EQ(SaveFileAtomically(path, "data"), "");
  }
  done = true;
  other.join();
  EXPECT_GT(created, 0);
  EXPECT_EQ(wrongMode, 0) << "of " << created << " files";
}

// Root saving over a user's file leaves it the user's.
TEST(AtomicFile, TheReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  testing::TempDir dir;
  const std::string path = dir / "user.map";
  std::ofstream(path) << "old";
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  EXPECT_EQ(SaveFileAtomically(path, "new"), "");
  EXPECT_EQ(Contents(path), "new");
  const struct stat st = StatOf(path);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// A folder the user may not write: a writable file in it is written in
// place; otherwise the reason names what could not be written.
TEST(AtomicFile, AReadOnlyFolderLetsAWritableFileBeSaved) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes any folder";
  testing::TempDir dir;
  const std::string folder = dir / "ro";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string writable = folder + "/writable.ini", readOnly = folder + "/readonly.ini",
                    missing = folder + "/missing.ini";
  std::ofstream(writable) << "old, longer than the new text";
  std::ofstream(readOnly) << "kept";
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

  EXPECT_EQ(SaveFileAtomically(writable, "new"), "");
  EXPECT_EQ(Contents(writable), "new");

  const std::string bothRefused = SaveFileAtomically(readOnly, "new");
  EXPECT_NE(bothRefused.find("папка " + folder), std::string::npos) << bothRefused;
  EXPECT_NE(bothRefused.find("сам файл"), std::string::npos) << bothRefused;
  EXPECT_EQ(Contents(readOnly), "kept");

  const std::string notCreated = SaveFileAtomically(missing, "new");
  EXPECT_NE(notCreated.find("папка " + folder + " недоступна для записи"), std::string::npos) << notCreated;
  // Nothing left beside the files.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"readonly.ini", "writable.ini"}));
}

// The reasons a save fails for are told in the programs' language whatever
// the locale: in the C locale the system's own texts would be English.
TEST(AtomicFile, CommonReasonsAreToldInWordsInAnyLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", "ru_RU.UTF-8", "C.UTF-8"}) {
    if (!std::setlocale(LC_ALL, locale)) continue;
    SCOPED_TRACE(locale);
    // clang-format off
    for (const auto& [error, text] : std::vector<std::pair<int, std::string>>{
             {EACCES, "нет прав доступа"},
             {EPERM, "нет прав доступа"},
             {EROFS, "файловая система только для чтения"},
             {ENOSPC, "нет места на диске"},
             {EDQUOT, "исчерпана дисковая квота"},
             {ENOENT, "нет такой папки"},
             {ENOTDIR, "часть пути — файл, а не папка"},
             {EISDIR, "это папка, а не файл"},
             {EIO, "ошибка ввода-вывода"},
             {EMFILE, std::strerror(EMFILE)},
             {EFBIG, std::strerror(EFBIG)}})
      EXPECT_EQ(FileErrorText(error), text) << error;
    // clang-format on
    // And in a save's reason.
    testing::TempDir dir;
    const std::string nowhere = dir / "missing/file.ini";
    EXPECT_EQ(SaveFileAtomically(nowhere, "x"), "Не удалось создать файл " + nowhere + ": нет такой папки");
  }
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace zem
