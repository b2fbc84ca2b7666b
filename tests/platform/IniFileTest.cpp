#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/TempDir.h"
#include "common/WorkingFolder.h"
#include "platform/IniFile.h"

namespace zem {
namespace {

namespace fs = std::filesystem;

using testing::TempDir;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Sets or unsets an environment variable for one scope.
struct EnvVar {
  std::string name;
  std::optional<std::string> old;
  EnvVar(const char* n, const char* value) : name(n) {
    if (const char* o = std::getenv(n)) old = o;
    if (value) ::setenv(n, value, 1);
    else ::unsetenv(n);
  }
  ~EnvVar() {
    if (old) ::setenv(name.c_str(), old->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
};

TEST(IniFile, TextReadsBackByteForByte) {
  const char* texts[] = {
      "",
      "[common]\nPort=COM1\n",
      "[common]\r\nPort=COM1\r\n\r\n[other]\r\nx=1",
      "\xEF\xBB\xBF; comment\n[A]\nodd line\nk = v \n\n\n[B]\n=empty key\nk=a=b\n",
      "no section=here\n[ spaced ]\n\tkey\t=\tvalue\t\n[unclosed\n",
      "\n\n",
      "\r",
  };
  for (const char* t : texts) {
    IniFile ini;
    ini.SetText(t);
    EXPECT_EQ(ini.Text(), t);
  }
}

TEST(IniFile, ReadsKeysAndValuesAsWritten) {
  IniFile ini;
  ini.SetText(
      "top=ignored\n"
      "[common]\n"
      "FW file=C:\\fw\\new.fw\n"
      "Logger settings=4A42494E\n"
      "expr=a=b=c\n"
      "spaced= two  \n"
      "; Port=commented\n"
      "Port=COM3\n"
      "port=COM9\n"
      "Baud rate=12\n"
      "flag=0\n"
      "bad=12x\n"
      "[COMMON]\n"
      "Port=later section\n"
      "[Пример]\n"
      "Ключ=значение\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"common", "FW file", "C:\\fw\\new.fw"},  // backslashes stay
      {"Common", "fw FILE", "C:\\fw\\new.fw"},  // A-Z case does not matter
      {"common", "expr", "a=b=c"},
      {"common", "spaced", " two  "},
      {"common", "Port", "COM3"},              // the first match wins
      {"common", "top", "<none>"},
      {"Пример", "Ключ", "значение"},
      {"пример", "Ключ", "<none>"},            // no folding beyond A-Z
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<none>"), c.value) << c.section << "/" << c.key;

  EXPECT_EQ(ini.ReadInteger("common", "Baud rate", 6), 12);
  EXPECT_EQ(ini.ReadInteger("common", "bad", 6), 6);
  EXPECT_EQ(ini.ReadInteger("common", "missing", -3), -3);
  EXPECT_FALSE(ini.ReadBool("common", "flag", true));
  EXPECT_TRUE(ini.ReadBool("common", "Baud rate", false));
  EXPECT_TRUE(ini.ReadBool("common", "missing", true));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"common", "Пример"}));
  EXPECT_EQ(ini.ReadSection("common"), (std::vector<std::string>{"FW file", "Logger settings", "expr", "spaced",
                                                                 "Port", "Baud rate", "flag", "bad"}));
  EXPECT_TRUE(ini.ValueExists("COMMON", "logger SETTINGS"));
  EXPECT_FALSE(ini.ValueExists("common", "top"));
}

TEST(IniFile, WritingChangesOnlyWhatItMust) {
  IniFile ini;
  ini.SetText(
      "; settings\r\n"
      "[common]\r\n"
      "Port = COM1\r\n"
      "\r\n"
      "[window]\r\n"
      "Left=10\r\n");
  ini.WriteString("COMMON", "port", "COM2");      // keeps the written spelling
  ini.WriteString("common", "FW file", "/srv/fw/новый файл.fw");
  ini.WriteInteger("window", "Top", -20);
  ini.WriteBool("new", "ForceHighSpeed", true);
  EXPECT_EQ(ini.Text(),
            "; settings\r\n"
            "[common]\r\n"
            "Port =COM2\r\n"
            "FW file=/srv/fw/новый файл.fw\r\n"
            "\r\n"
            "[window]\r\n"
            "Left=10\r\n"
            "Top=-20\r\n"
            "\r\n"
            "[new]\r\n"
            "ForceHighSpeed=1\r\n");

  ini.DeleteKey("window", "left");
  ini.EraseSection("common");
  EXPECT_EQ(ini.Text(),
            "; settings\r\n"
            "[window]\r\n"
            "Top=-20\r\n"
            "\r\n"
            "[new]\r\n"
            "ForceHighSpeed=1\r\n");
}

TEST(IniFile, NamesThatWouldReadBackAsSomethingElseAreRefused) {
  IniFile ini;
  const std::pair<const char*, const char*> bad[] = {
      {"", "k"}, {"a]b", "k"}, {"a\nb", "k"}, {" a", "k"}, {"s", ""}, {"s", "a=b"},
      {"s", "[k"}, {"s", ";k"}, {"s", "k\r"}, {"s", "k "},
  };
  for (auto [section, key] : bad)
    EXPECT_THROW(ini.WriteString(section, key, "v"), std::invalid_argument) << section << "/" << key;
  EXPECT_EQ(ini.Text(), "");

  // A line break in a value would start a new line, even a new section.
  ini.WriteString("s", "k", "x\n[evil]\r\ny=1");
  EXPECT_FALSE(ini.SectionExists("evil"));
  EXPECT_EQ(ini.ReadString("s", "k", ""), "x [evil]  y=1");
}

TEST(IniFile, SavesAndLoadsThroughTheFileSystem) {
  TempDir dir;
  const std::string path = dir / "pendrel.settings";
  IniFile missing(path);
  EXPECT_TRUE(missing.Load());  // a missing file is an empty one
  EXPECT_EQ(missing.Text(), "");

  WriteFile(path, "[common]\nPort=COM1\n");
  ::chmod(path.c_str(), 0640);
  IniFile ini(path);
  EXPECT_EQ(ini.ReadString("common", "Port", ""), "COM1");
  ini.WriteString("common", "Port", "/dev/ttyUSB0");
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ReadFile(path), "[common]\nPort=/dev/ttyUSB0\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"pendrel.settings"});  // no temporary left
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A settings file that is a link is written through the link.
  const std::string real = dir / "real.ini";
  const std::string link = dir / "link.ini";
  WriteFile(real, "[a]\nk=1\n");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  IniFile linked(link);
  linked.WriteInteger("a", "k", 2);
  ASSERT_TRUE(linked.Save());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(real), "[a]\nk=2\n");

  // A folder that is not there yet is made.
  IniFile deep(dir / "config/sub/telmont.ini");
  deep.WriteString("PORT_SETTINGS", "Port", "COM1");
  ASSERT_TRUE(deep.Save());
  EXPECT_EQ(ReadFile(dir / "config/sub/telmont.ini"), "[PORT_SETTINGS]\nPort=COM1\n");
}

TEST(IniFile, AFailedSaveLosesNothing) {
  TempDir dir;
  const std::string path = dir / "pendrel.settings";
  const std::string original = "[common]\nPort=COM1\nFW file=/srv/fw/old.fw\n";
  WriteFile(path, original);

  // In a child process, cap the size of any file written so the save fails
  // half-way (the parent's other tests keep their limits).
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    IniFile ini(path);
    ini.WriteString("common", "Logger settings", std::string(4096, 'A'));
    ::_exit(ini.Save() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save should have reported failure";
  EXPECT_EQ(ReadFile(path), original);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"pendrel.settings"});

  // A target that cannot be replaced: the save fails and reports it.
  IniFile onDir(dir.Path());
  onDir.WriteString("a", "b", "c");
  EXPECT_FALSE(onDir.Save());
}

// Where no file can be (a plain file stands for a folder of the path, a
// folder under the file's name, a name too long for its folder, a loop of
// symbolic links), the file is missing: nothing to keep, and the save tells
// why it cannot be made. A file that is there and cannot be
// read is told with its reason.
TEST(IniFile, ANameWhereNoFileCanBeIsMissingAndAnUnreadableFileSaysWhy) {
  TempDir dir;
  WriteFile(dir / "file", "");
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / "folder/keep").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  WriteFile(dir / "large", "");
  ASSERT_EQ(::truncate((dir / "large").c_str(), kMaxSettingsFile + 1), 0);
  WriteFile(dir / "secret", "[a]\nb=c\n");
  ASSERT_EQ(::chmod((dir / "secret").c_str(), 0), 0);
  ASSERT_EQ(::symlink("loop", (dir / "loop").c_str()), 0);
  ASSERT_EQ(::symlink("self.ini", (dir / "self.ini").c_str()), 0);
  const std::string longName = dir / std::string(256, 'n');
  const std::string loop = "символические ссылки в пути ведут по кругу";
  struct Case {
    std::string path;
    std::string loadError;  // empty: missing
    std::string saveReason;
    bool asRoot = true;  // root meets the same
  };
  const Case cases[] = {
      {dir / "file/telmont.ini", "",
       "Не удалось создать файл " + dir / "file/telmont.ini" + ": часть пути — файл, а не папка"},
      {dir / "file/sub/telmont.ini", "",
       "Не удалось создать папку " + dir / "file/sub" + " для файла " + dir / "file/sub/telmont.ini" +
           ": часть пути — файл, а не папка"},
      {dir / "folder", "", "Не удалось заменить файл " + dir / "folder" + ": это папка, а не файл"},
      {longName + "/telmont.ini", "",
       "Не удалось создать папку " + longName + " для файла " + longName + "/telmont.ini: слишком длинное имя файла"},
      {longName + ".ini", "", "Не удалось создать файл " + longName + ".ini: слишком длинное имя файла"},
      {dir / "loop/telmont.ini", "",
       "Не удалось создать папку " + dir / "loop" + " для файла " + dir / "loop/telmont.ini" + ": " + loop},
      {dir / "self.ini", "", "Не удалось создать файл " + dir / "self.ini" + ": " + loop},
      {dir / "fifo", "это не обычный файл", ""},
      {dir / "large", "файл слишком велик", ""},
      {dir / "secret", "нет прав доступа", "", false},
  };
  for (const Case& c : cases) {
    if (!c.asRoot && ::geteuid() == 0) continue;
    SCOPED_TRACE(c.path);
    IniFile ini(c.path);
    EXPECT_EQ(ini.Load(), c.loadError.empty());
    EXPECT_EQ(ini.LoadError(), c.loadError);
    EXPECT_EQ(ini.Text(), "");
    if (c.loadError.empty()) {
      ini.WriteString("PORT_SETTINGS", "PORT", "/dev/ttyUSB1");
      EXPECT_EQ(ini.SaveWithReason(), c.saveReason);
    }
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"fifo", "file", "folder", "large", "loop", "secret", "self.ini"}));
  EXPECT_TRUE(fs::is_directory(dir / "folder/keep"));
}

// A folder for the settings that cannot be made is named with its own
// reason, in words in any locale, and the programs tell it in one wording.
TEST(IniFile, AFolderThatCannotBeMadeIsTold) {
  TempDir dir;
  WriteFile(dir / "file", "");
  const std::string proc = "/proc/zemtest-" + std::to_string(::getpid());
  struct Case {
    std::string folder;
    const char* reason;
    bool asRoot;  // root could make it
  };
  const Case cases[] = {
      {dir / "file/sub", "часть пути — файл, а не папка", true},
      {proc + "/sub", "нет такой папки", true},
      {dir / "readonly/sub", "нет прав доступа", false},
  };
  ASSERT_EQ(::mkdir((dir / "readonly").c_str(), 0555), 0);
  const std::string before = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", "ru_RU.UTF-8"}) {
    if (!std::setlocale(LC_ALL, locale)) continue;
    for (const Case& c : cases) {
      if (!c.asRoot && ::geteuid() == 0) continue;
      SCOPED_TRACE(std::string(locale) + " " + c.folder);
      const std::string file = c.folder + "/pendrel.settings";
      IniFile ini(file);
      ini.WriteString("common", "Port", "COM1");
      const std::string reason = ini.SaveWithReason();
      EXPECT_EQ(reason, "Не удалось создать папку " + c.folder + " для файла " + file + ": " + c.reason);
      EXPECT_EQ(SettingsNotSavedText(reason), "Настройки не сохранены: не удалось создать папку " + c.folder +
                                                  " для файла " + file + ": " + c.reason);
    }
  }
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"file", "readonly"}));
  // Every reason reads on after the colon, whatever letter it starts with.
  EXPECT_EQ(SettingsNotSavedText("Ошибка записи файла /a: нет места на диске"),
            "Настройки не сохранены: ошибка записи файла /a: нет места на диске");
  EXPECT_EQ(SettingsNotSavedText("файл /a не читается"), "Настройки не сохранены: файл /a не читается");
}

// Makes the links (name in dir, what it holds; their folders first), saves
// settings under dir/ASaved, and checks that the links stay as they were
// and that the settings went to dir/AFile and read back through the links
// or, for an empty AFile, that the save names what it could not make
// (ANotMade: "папку <folder>" or "файл <file>") for the file saved and says
// AReason.
void SaveThroughLinks(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& ALinks,
                      const std::string& ASaved, const std::string& AFile, const std::string& ANotMade,
                      const std::string& AReason) {
  const std::string saved = dir / ASaved;
  for (const auto& [name, to] : ALinks) {
    fs::create_directories(fs::path(dir / name).parent_path());
    ASSERT_EQ(::symlink(to.c_str(), (dir / name).c_str()), 0) << name;
  }
  IniFile ini(saved);
  EXPECT_TRUE(ini.Load());
  EXPECT_EQ(ini.Text(), "");
  ini.WriteString("PORT_SETTINGS", "Port", "/dev/ttyUSB0");
  const std::string reason = ini.SaveWithReason();
  for (const auto& [name, to] : ALinks) {
    std::error_code ec;
    EXPECT_TRUE(fs::is_symlink(dir / name, ec)) << name;
    EXPECT_EQ(fs::read_symlink(dir / name, ec).string(), to) << name;
  }
  if (AFile.empty()) {
    EXPECT_EQ(reason, "Не удалось создать " + ANotMade + " для файла " + saved + ": " + AReason);
    return;
  }
  EXPECT_EQ(reason, "");
  EXPECT_EQ(ReadFile(dir / AFile), "[PORT_SETTINGS]\nPort=/dev/ttyUSB0\n");
  EXPECT_EQ(IniFile(saved).ReadString("PORT_SETTINGS", "Port", ""), "/dev/ttyUSB0");
}

// A settings file kept behind a symbolic link whose file is not there yet
// (in a folder of dotfiles, say), or in a folder that is a link to a folder
// not made yet (a ~/.config kept with dotfiles), or under a folder further
// up that is one, is saved where the links lead: a relative link taken from
// the folder that holds it, a link to a link followed on. The folder there
// is made, with its parents, as for a plain name; the links stay, and the
// file reads back through them. Where that folder or the file cannot be
// made, the save names it, and the file saved, and says why in words, and
// the links are left as they were.
TEST(IniFile, ASettingsLinkToAFileOrFolderNotThereYetStaysALink) {
  TempDir dir;
  WriteFile(dir / "file", "");
  ASSERT_EQ(::mkdir((dir / "readonly").c_str(), 0555), 0);
  // A relative link taken from the working folder would lead into run/
  // instead.
  fs::create_directories(dir / "run/deep");
  const testing::WorkingFolder in(dir / "run/deep");
  // The folders on the way as the system resolves them (the temporary
  // folder may lie behind a link).
  const std::string real = fs::canonical(dir.Path()).string();
  struct Case {
    std::vector<std::pair<std::string, std::string>> links;  // name in dir, what it holds
    std::string saved;                                       // in dir
    std::string file;                                        // where the settings go, or
    std::string notMade = {};                                // the folder or file that cannot be made
    std::string reason = {};                                 // and why
    bool asRoot = true;                                      // root meets the same
  };
  const Case cases[] = {
      // The file's name is a link.
      {{{"config/absolute.ini", dir / "dotfiles/absolute/telmont.ini"}}, "config/absolute.ini",
       "dotfiles/absolute/telmont.ini"},
      {{{"config/relative.ini", "../dotfiles/relative/pendrel.settings"}}, "config/relative.ini",
       "dotfiles/relative/pendrel.settings"},
      {{{"chain.ini", "config/hop.ini"}, {"config/hop.ini", "../dotfiles/chain/telmont.ini"}}, "chain.ini",
       "dotfiles/chain/telmont.ini"},
      {{{"underfile.ini", dir / "file/sub/telmont.ini"}}, "underfile.ini", "", "папку " + real + "/file/sub",
       "часть пути — файл, а не папка"},
      {{{"infile.ini", dir / "file/telmont.ini"}}, "infile.ini", "", "файл " + real + "/file/telmont.ini",
       "часть пути — файл, а не папка"},
      {{{"config/infile.ini", "../file/pendrel.settings"}}, "config/infile.ini", "",
       "файл " + real + "/file/pendrel.settings", "часть пути — файл, а не папка"},
      {{{"readonly.ini", "readonly/sub/telmont.ini"}}, "readonly.ini", "", "папку " + real + "/readonly/sub",
       "нет прав доступа", false},
      // A folder on the way is a link.
      {{{"home/absolute", dir / "dotfiles/folder"}}, "home/absolute/pendrel.settings",
       "dotfiles/folder/pendrel.settings"},
      {{{"home/relative", "../dotfiles/relative/cfg"}}, "home/relative/telmont.ini",
       "dotfiles/relative/cfg/telmont.ini"},
      {{{"home/chain", "hop"}, {"home/hop", "../hops/inner"}, {"hops/inner", "../dotfiles/chained"}},
       "home/chain/pendrel.settings", "dotfiles/chained/pendrel.settings"},
      {{{"home/up", "../dotfiles/up"}}, "home/up/cfg/sub/telmont.ini", "dotfiles/up/cfg/sub/telmont.ini"},
      {{{"home/through.ini", "through/telmont.ini"}, {"home/through", "../dotfiles/through"}}, "home/through.ini",
       "dotfiles/through/telmont.ini"},
      {{{"home/underfile", dir / "file/cfg"}}, "home/underfile/pendrel.settings", "", "папку " + real + "/file/cfg",
       "часть пути — файл, а не папка"},
      {{{"home/readonly", "../readonly/cfg"}}, "home/readonly/pendrel.settings", "", "папку " + real + "/readonly/cfg",
       "нет прав доступа", false},
  };
  for (const Case& c : cases) {
    if (!c.asRoot && ::geteuid() == 0) continue;
    SCOPED_TRACE(c.saved);
    SaveThroughLinks(dir, c.links, c.saved, c.file, c.notMade, c.reason);
  }
  EXPECT_TRUE(fs::is_empty(dir / "run/deep"));
  EXPECT_FALSE(fs::exists(dir / "run/dotfiles"));
  EXPECT_TRUE(fs::is_empty(dir / "readonly"));
  EXPECT_EQ(ReadFile(dir / "file"), "");
}

TEST(IniFile, SettingsFileLivesBesideTheProgramOrInTheConfigFolder) {
  TempDir dir;
  const std::string writable = dir.Path();
  const std::string unwritable = dir / "not/there";  // a folder that does not exist cannot be written

  struct Case {
    std::string program;
    std::string extension;
    const char* xdg;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {writable + "/pendrel", ".settings", "/xdg", "/home/u", writable + "/pendrel.settings"},
      {writable + "/telmont.exe", ".ini", "/xdg", "/home/u", writable + "/telmont.ini"},
      {unwritable + "/pendrel", ".settings", "/xdg", "/home/u", "/xdg/pendrel.settings"},
      {unwritable + "/telmont", ".ini", nullptr, "/home/u", "/home/u/.config/telmont.ini"},
      {unwritable + "/telmont", ".ini", "", "/home/u", "/home/u/.config/telmont.ini"},
      {unwritable + "/telmont", ".ini", "relative/dir", "/home/u", "/home/u/.config/telmont.ini"},
  };
  for (const auto& c : cases) {
    EnvVar xdg("XDG_CONFIG_HOME", c.xdg);
    EnvVar home("HOME", c.home);
    EXPECT_EQ(IniFile::SettingsFilePath(c.program, c.extension), c.expected) << c.program;
  }

  // The running program's own name.
  const std::string own = IniFile::SettingsFilePath(".settings");
  EXPECT_NE(own.find(fs::read_symlink("/proc/self/exe").stem().string() + ".settings"), std::string::npos);

  // Where the user's own file is elsewhere, the one beside the program is
  // read while the user's does not exist yet.
  EnvVar xdg("XDG_CONFIG_HOME", "/xdg");
  const SettingsLocation there = IniFile::SettingsLocationOf(unwritable + "/telmont", ".ini");
  EXPECT_EQ(there.File, "/xdg/telmont.ini");
  EXPECT_EQ(there.ReadInstead, unwritable + "/telmont.ini");
  const SettingsLocation beside = IniFile::SettingsLocationOf(writable + "/telmont", ".ini");
  EXPECT_EQ(beside.File, writable + "/telmont.ini");
  EXPECT_EQ(beside.ReadInstead, "");
}

// The user's own settings file is read where it exists; while it does not,
// the one beside the program (prepared for everyone) is read in its place,
// and the save makes the user's file and leaves that one as it was. A
// prepared file that cannot be read costs the user nothing: the start is
// empty, the reason is kept, and the user's file is made all the same. That
// holds for every reason, also those for which the user's own file would
// simply be missing (a folder, a loop of links, a name too long): someone
// put something there for everyone to read, and the user's file, once made,
// hides it for good. Only a prepared file that is not there at all is the
// usual case and says nothing.
TEST(IniFile, TheFileBesideTheProgramIsReadWhileTheUsersOwnIsMissing) {
  TempDir dir;
  const std::string besideName = dir / "beside.ini";
  // A name longer than a folder takes (255 bytes), as beside a program
  // whose name of 252 bytes it does take.
  const std::string longName = dir / (std::string(252, 'n') + ".ini");
  const std::string gone = dir / "share/telmont.ini";
  const std::string own = dir / "config/own.ini";
  const std::string prepared = "; prepared for everyone\n[PORT_SETTINGS]\nPORT=/dev/ttyUSB0\n";
  enum class Beside { kNone, kText, kNoAccess, kFifo, kLarge, kFolder, kLoop, kLongName, kDanglingLink };
  struct Case {
    const char* what;
    std::optional<std::string> ownText;
    Beside besideIs;
    std::string port;  // as read
    std::string insteadError;
    std::string saved;  // the user's file after a save
  };
  const std::string ownText = "[PORT_SETTINGS]\nPORT=/dev/ttyS1\n";
  const std::string fresh = "[PORT_SETTINGS]\nBAUDRATE=9600\n";
  const Case cases[] = {
      {"only the prepared one", std::nullopt, Beside::kText, "/dev/ttyUSB0", "", prepared + "BAUDRATE=9600\n"},
      {"the user's own one too", ownText, Beside::kText, "/dev/ttyS1", "", ownText + "BAUDRATE=9600\n"},
      {"neither", std::nullopt, Beside::kNone, "", "", fresh},
      {"the prepared one unreadable", std::nullopt, Beside::kNoAccess, "", "нет прав доступа", fresh},
      {"the prepared one a FIFO", std::nullopt, Beside::kFifo, "", "это не обычный файл", fresh},
      {"the prepared one too large", std::nullopt, Beside::kLarge, "", "файл слишком велик", fresh},
      {"the prepared one a folder", std::nullopt, Beside::kFolder, "", "это не обычный файл", fresh},
      {"the prepared one a loop of links", std::nullopt, Beside::kLoop, "",
       "символические ссылки в пути ведут по кругу", fresh},
      {"the prepared one's name too long", std::nullopt, Beside::kLongName, "", "слишком длинное имя файла", fresh},
      {"the prepared one a link to nothing", std::nullopt, Beside::kDanglingLink, "",
       "это символическая ссылка на " + gone + ", а такого файла нет", fresh},
      {"the user's own one, the prepared one unreadable", ownText, Beside::kNoAccess, "/dev/ttyS1", "",
       ownText + "BAUDRATE=9600\n"},
      {"the user's own one, the prepared one a folder", ownText, Beside::kFolder, "/dev/ttyS1", "",
       ownText + "BAUDRATE=9600\n"},
  };
  for (const Case& c : cases) {
    if (c.besideIs == Beside::kNoAccess && ::geteuid() == 0) continue;
    SCOPED_TRACE(c.what);
    const std::string beside = c.besideIs == Beside::kLongName ? longName : besideName;
    fs::remove_all(dir / "config");
    fs::remove_all(besideName);
    switch (c.besideIs) {
      case Beside::kNone:
      case Beside::kLongName: break;
      case Beside::kText: WriteFile(beside, prepared); break;
      case Beside::kNoAccess:
        WriteFile(beside, prepared);
        ASSERT_EQ(::chmod(beside.c_str(), 0), 0);
        break;
      case Beside::kFifo: ASSERT_EQ(::mkfifo(beside.c_str(), 0644), 0); break;
      case Beside::kLarge:
        WriteFile(beside, prepared);
        ASSERT_EQ(::truncate(beside.c_str(), kMaxSettingsFile + 1), 0);
        break;
      case Beside::kFolder:
        ASSERT_EQ(::mkdir(beside.c_str(), 0755), 0);
        WriteFile(beside + "/keep", prepared);
        break;
      case Beside::kLoop: ASSERT_EQ(::symlink("beside.ini", beside.c_str()), 0); break;
      case Beside::kDanglingLink: ASSERT_EQ(::symlink(gone.c_str(), beside.c_str()), 0); break;
    }
    if (c.ownText) {
      fs::create_directories(dir / "config");
      WriteFile(own, *c.ownText);
    }
    IniFile ini(SettingsLocation(own, beside));
    EXPECT_TRUE(ini.Load());
    EXPECT_EQ(ini.LoadError(), "");
    EXPECT_EQ(ini.ReadInsteadError(), c.insteadError);
    EXPECT_EQ(ini.LoadedFrom(), c.ownText ? own : beside);
    EXPECT_EQ(ini.ReadString("PORT_SETTINGS", "PORT", ""), c.port);
    ini.WriteString("PORT_SETTINGS", "BAUDRATE", "9600");
    ASSERT_EQ(ini.SaveWithReason(), "");
    EXPECT_EQ(ReadFile(own), c.saved);
    // The prepared file is never written, whatever it is, nor made where a
    // link leads.
    switch (c.besideIs) {
      case Beside::kText: EXPECT_EQ(ReadFile(beside), prepared); break;
      case Beside::kFifo: EXPECT_TRUE(fs::is_fifo(beside)); break;
      case Beside::kLarge: EXPECT_EQ(fs::file_size(beside), kMaxSettingsFile + 1); break;
      case Beside::kFolder:
        EXPECT_EQ(ReadFile(beside + "/keep"), prepared);
        EXPECT_EQ(fs::directory_entry(beside).is_directory(), true);
        break;
      case Beside::kLoop: EXPECT_EQ(fs::read_symlink(beside), "beside.ini"); break;
      case Beside::kDanglingLink:
        EXPECT_EQ(fs::read_symlink(beside), gone);
        EXPECT_FALSE(fs::exists(dir / "share"));
        break;
      default: break;
    }
    // Once the user's own file exists, it is the one read.
    IniFile again(SettingsLocation(own, beside));
    EXPECT_TRUE(again.Load());
    EXPECT_EQ(again.LoadedFrom(), own);
    EXPECT_EQ(again.ReadInsteadError(), "");
    EXPECT_EQ(again.ReadString("PORT_SETTINGS", "BAUDRATE", ""), "9600");
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"beside.ini", "config"}));
  // What the programs tell of it names both files and how the prepared one
  // is taken again.
  EXPECT_EQ(PreparedSettingsNotReadText("/opt/telmont.ini", "нет прав доступа", "/home/u/.config/telmont.ini"),
            "Файл настроек не прочитан: /opt/telmont.ini: нет прав доступа. Программа начала с настроек по "
            "умолчанию и сохранит ваши настройки в /home/u/.config/telmont.ini. Файл /opt/telmont.ini читается "
            "вместо него, только пока /home/u/.config/telmont.ini нет: чтобы программа снова взяла настройки из "
            "/opt/telmont.ini, удалите /home/u/.config/telmont.ini.");
}

// A settings file is never written larger than the program reads, and a
// value that would take it past a bound is left out, the file as it was.
TEST(IniFile, NeverWrittenLargerThanItIsRead) {
  TempDir dir;
  const std::string path = dir / "telmont.ini";
  WriteFile(path, "[a]\nb=1\n");
  IniFile ini(path);
  const std::string before = ini.Text();
  struct Case {
    const char* what;
    const char* section;
    const char* key;
    size_t valueSize;
    size_t bound;
    bool written;
  };
  const Case cases[] = {
      {"a value that fits", "a", "b", 10, 64, true},
      {"a new key past the bound", "a", "c", 60, 64, false},
      {"a new section past the bound", "d", "e", 60, 64, false},
      {"a value past the bound that shrinks the file", "a", "b", 2, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IniFile copy;
    copy.SetText(ini.Text());
    const std::string was = copy.Text();
    EXPECT_EQ(copy.WriteStringWithin(c.section, c.key, std::string(c.valueSize, 'x'), c.bound), c.written);
    EXPECT_EQ(copy.TextSize(), copy.Text().size());
    if (c.written) EXPECT_EQ(copy.ReadString(c.section, c.key, ""), std::string(c.valueSize, 'x'));
    else EXPECT_EQ(copy.Text(), was);
    if (c.written) ini.SetText(copy.Text());
  }
  // Past what Load reads, the save refuses and the file keeps its text.
  ini.SetText(before);
  ini.WriteString("a", "big", std::string(kMaxSettingsFile, 'x'));
  const std::string reason = ini.SaveWithReason();
  EXPECT_EQ(reason.rfind("Не удалось записать файл " + path + ": ", 0), 0u) << reason;
  EXPECT_EQ(ReadFile(path), before);
  ini.WriteString("a", "big", std::string(kMaxSettingsFile - before.size() - 5, 'x'));  // "big=" and "\n"
  EXPECT_EQ(ini.TextSize(), kMaxSettingsFile);
  EXPECT_EQ(ini.SaveWithReason(), "");
  EXPECT_TRUE(IniFile(path).Load());
}

}  // namespace
}  // namespace zem
