// Reading whole plain files: what is read, and what is refused without
// blocking (a FIFO nobody writes to, a device, a folder).

#include "common/TempDir.h"
#include "platform/RegularFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/IniFile.h"

namespace zem {
namespace {

namespace fs = std::filesystem;

// The test's folder, with a helper that writes a file into it.
struct Dir : testing::TempDir {
  const std::string path = Path();
  std::string Write(const std::string& name, const std::string& data) const {
    const std::string p = path + "/" + name;
    std::ofstream(p, std::ios::binary) << data;
    return p;
  }
};

TEST(RegularFile, ReadsPlainFilesUpToTheLimitAndRefusesTheRest) {
  Dir d;
  const std::string fifo = d.path + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string binary(5000, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7);
  struct Case {
    const char* what;
    std::string path;
    size_t limit;
    bool ok, missing, notRegular, tooLarge;
    std::string data;
  };
  const Case cases[] = {
      {"empty", d.Write("empty", ""), 10, true, false, false, false, ""},
      {"binary, limit exact", d.Write("bin", binary), 5000, true, false, false, false, binary},
      {"one byte over", d.Write("over", binary), 4999, false, false, false, true, ""},
      {"missing", d.path + "/none", 10, false, true, false, false, ""},
      {"folder on the path is a file", d.Write("f", "x") + "/x", 10, false, true, false, false, ""},
      {"FIFO", fifo, 10, false, false, true, false, ""},
      {"device", "/dev/null", 10, false, false, true, false, ""},
      {"folder", d.path, 10, false, false, true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string data = "old";
    const RegularFileError e = ReadRegularFile(c.path, c.limit, data);
    EXPECT_EQ(e.Ok(), c.ok);
    EXPECT_EQ(e.Missing(), c.missing);
    EXPECT_EQ(e.NotRegular, c.notRegular);
    EXPECT_EQ(e.TooLarge, c.tooLarge);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(e.Text().empty(), c.ok);
  }
}

TEST(RegularFile, SettingsThatAreNoPlainFileAreNotReadNorReplaced) {
  Dir d;
  const std::string fifo = d.path + "/telmont.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  IniFile ini(fifo);  // would block in the constructor's load if it opened the FIFO
  EXPECT_FALSE(ini.Load());
  EXPECT_EQ(ini.Text(), "");
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace zem
