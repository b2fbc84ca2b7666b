// Saving over a file: the replacement keeps what the replaced file had, and
// a folder that takes no new file still lets a writable file be saved.

#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace
}  // namespace zem
