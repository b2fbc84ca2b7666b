// Saving over a file: the replacement keeps what the replaced file had, and
// a folder that takes no new file still lets a writable file be saved.

#include "platform/AtomicFile.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/TempDir.h"
#include "common/WorkingFolder.h"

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

  // The file is what refuses: it would not be replaced in any folder.
  EXPECT_EQ(SaveFileAtomically(readOnly, "new"),
            "Не удалось записать файл " + readOnly + ": файл недоступен для записи (нет прав доступа)");
  EXPECT_EQ(Contents(readOnly), "kept");

  const std::string notCreated = SaveFileAtomically(missing, "new");
  EXPECT_NE(notCreated.find("папка " + folder + " недоступна для записи"), std::string::npos) << notCreated;
  // Nothing left beside the files.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"readonly.ini", "writable.ini"}));
}

// The names made in a folder while it is watched. The system notes each one
// as it is made, so that what a call made and removed again is seen once the
// call is back.
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_CREATE), 0) << folder;
  }
  ~FolderWatch() { ::close(fd_); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // The names made since the last call.
  std::vector<std::string> Made() {
    std::vector<std::string> names;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if (e->len > 0) names.emplace_back(e->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    return names;
  }

 private:
  int fd_;
};

// A file made read-only (no write bit for anyone) in a folder that takes new
// files is not replaced by the rename that the folder would allow, whoever
// saves: root too, whom the system lets write any file. The save fails and
// says why before it makes anything beside the file (a temporary file made
// and then removed would stay behind if the program were ended in between).
TEST(AtomicFile, AReadOnlyFileIsNotReplacedByRootNorAUser) {
  testing::TempDir dir;
  const std::string link = dir / "link.ini";
  const struct {
    const char* name;
    mode_t mode;
  } cases[] = {{"telmont.ini", 0444}, {"pendrel.settings", 0400}, {"run.ini", 0555}};
  std::vector<std::string> names = {"link.ini"};
  for (const auto& c : cases) {
    const std::string path = dir / c.name;
    names.push_back(c.name);
    std::sort(names.begin(), names.end());
    std::ofstream(path) << "kept";
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    for (const std::string& name : {path, link}) {
      SCOPED_TRACE(name);
      FolderWatch watch(dir.Path());
      EXPECT_EQ(SaveFileAtomically(name, "new"),
                "Не удалось записать файл " + name + ": файл недоступен для записи (нет прав доступа)");
      EXPECT_EQ(watch.Made(), std::vector<std::string>{});
      EXPECT_EQ(Contents(path), "kept");
      EXPECT_EQ(StatOf(path).st_mode & 07777, c.mode);
      EXPECT_EQ(dir.Names(), names);
    }
  }
}

// Makes each symbolic link (its name in dir, what it holds) and its folder.
void MakeLinks(const testing::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& links) {
  for (const auto& [name, to] : links) {
    std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
    ASSERT_EQ(::symlink(to.c_str(), (dir / name).c_str()), 0) << name;
  }
}

// Each link is still a link and holds what it held.
void ExpectLinksKept(const testing::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& links) {
  for (const auto& [name, to] : links) {
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / name, ec)) << name;
    EXPECT_EQ(std::filesystem::read_symlink(dir / name, ec).string(), to) << name;
  }
}

// A symbolic link to a file that is not there yet (one kept with others in
// a folder of dotfiles, say) is written through like a link to a file that
// is: the file is made where the link leads, a relative link taken from the
// folder that holds it (not from the working folder), a link to a link
// followed on, and the link stays. Saved again, the file keeps the mode it
// was given.
TEST(AtomicFile, ALinkToAFileNotThereYetIsWrittenThroughAndStays) {
  testing::TempDir dir;
  ASSERT_EQ(::mkdir((dir / "dotfiles").c_str(), 0755), 0);
  // Where a name taken from the working folder would land.
  std::filesystem::create_directories(dir / "run/dotfiles");
  std::filesystem::create_directories(dir / "run/deep");
  const testing::WorkingFolder in(dir / "run/deep");
  struct Case {
    std::vector<std::pair<std::string, std::string>> links;  // the first is the name saved
    std::string file;                                        // where the text goes
  };
  const Case cases[] = {
      {{{"config/absolute.ini", dir / "dotfiles/absolute.ini"}}, "dotfiles/absolute.ini"},
      {{{"config/relative.ini", "../dotfiles/relative.ini"}}, "dotfiles/relative.ini"},
      {{{"config/chain.ini", "../hops/inner/hop.ini"}, {"hops/inner/hop.ini", "../../dotfiles/chain.ini"}},
       "dotfiles/chain.ini"},
  };
  for (const Case& c : cases) {
    const std::string saved = dir / c.links.front().first;
    SCOPED_TRACE(saved);
    MakeLinks(dir, c.links);
    EXPECT_EQ(SaveFileAtomically(saved, "first"), "");
    ExpectLinksKept(dir, c.links);
    EXPECT_EQ(Contents(dir / c.file), "first");
    if (::chmod((dir / c.file).c_str(), 0640) != 0) {
      ADD_FAILURE() << "no file made at " << c.file;
      continue;
    }
    EXPECT_EQ(SaveFileAtomically(saved, "second"), "");
    ExpectLinksKept(dir, c.links);
    EXPECT_EQ(Contents(dir / c.file), "second");
    EXPECT_EQ(StatOf(dir / c.file).st_mode & 07777, 0640u);
  }
  // Nothing left beside the links or the files, nothing where the working
  // folder would have put it.
  const auto names = [&](const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir / folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(names("dotfiles"), (std::vector<std::string>{"absolute.ini", "chain.ini", "relative.ini"}));
  EXPECT_EQ(names("config"), (std::vector<std::string>{"absolute.ini", "chain.ini", "relative.ini"}));
  EXPECT_EQ(names("run/dotfiles"), std::vector<std::string>{});
}

// Where the file a link leads to cannot be made, the save says why, and the
// link is left as it was: no file takes its place.
TEST(AtomicFile, ALinkWhoseFileCannotBeMadeIsLeftAsItWas) {
  testing::TempDir dir;
  ASSERT_EQ(::mkdir((dir / "readonly").c_str(), 0555), 0);
  // The folders on the way as the system resolves them (the temporary
  // folder may lie behind a link).
  const std::string real = std::filesystem::canonical(dir.Path()).string();
  const std::string tooLong = std::string(256, 'n');
  struct Case {
    std::vector<std::pair<std::string, std::string>> links;  // the first is the name saved
    std::string reason;  // after "Не удалось создать файл <name>: "
    bool asRoot;         // root meets the same
  };
  const Case cases[] = {
      {{{"missing.ini", dir / "none/missing.ini"}}, "нет такой папки", true},
      {{{"readonly.ini", "readonly/settings.ini"}},
       "папка " + real + "/readonly недоступна для записи (нет прав доступа)",
       false},
      {{{"loop.ini", "hop.ini"}, {"hop.ini", "loop.ini"}}, "символические ссылки в пути ведут по кругу", true},
      {{{"long.ini", tooLong}}, "слишком длинное имя файла", true},
  };
  std::vector<std::string> made = {"readonly"};
  for (const Case& c : cases) {
    if (!c.asRoot && ::geteuid() == 0) continue;
    const std::string saved = dir / c.links.front().first;
    SCOPED_TRACE(saved);
    MakeLinks(dir, c.links);
    for (const auto& link : c.links) made.push_back(link.first);
    std::sort(made.begin(), made.end());
    EXPECT_EQ(SaveFileAtomically(saved, "x"), "Не удалось создать файл " + saved + ": " + c.reason);
    ExpectLinksKept(dir, c.links);
    EXPECT_EQ(dir.Names(), made);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir / "readonly"));
}

// A folder on the way that is a link to nothing there yet (a ~/.config kept
// with dotfiles, say) is followed to the name it leads to, so that a caller
// that makes folders makes the one the link names: a relative link taken
// from the folder that holds it, a link to a link followed on, a link
// further up the path too, and a link to a file followed into such a
// folder. A folder link to a folder that is there is left for the system
// to follow. The save itself makes no folder: it says that there is none,
// and leaves the links as they were.
TEST(AtomicFile, AFolderLinkToNothingThereYetLeadsTheSaveToTheFolderItNames) {
  testing::TempDir dir;
  std::ofstream(dir / "file") << "";
  std::filesystem::create_directories(dir / "existing");
  // Where a name taken from the working folder would land.
  std::filesystem::create_directories(dir / "run/deep");
  const testing::WorkingFolder in(dir / "run/deep");
  // The folders on the way as the system resolves them (the temporary
  // folder may lie behind a link).
  const std::string real = std::filesystem::canonical(dir.Path()).string();
  struct Case {
    std::vector<std::pair<std::string, std::string>> links;  // name in dir, what it holds
    std::string saved;                                       // in dir
    std::string target;                                      // what SaveTarget gives
    std::string reason;  // after "Не удалось создать файл <saved>: "
  };
  const std::string none = "нет такой папки";
  const Case cases[] = {
      {{{"home/absolute", dir / "dotfiles/absolute"}}, "home/absolute/a.ini", real + "/dotfiles/absolute/a.ini", none},
      {{{"home/relative", "../dotfiles/relative"}}, "home/relative/a.ini", real + "/dotfiles/relative/a.ini", none},
      {{{"home/chain", "hop"}, {"home/hop", "../hops/inner"}, {"hops/inner", "../dotfiles/chain"}},
       "home/chain/a.ini",
       real + "/dotfiles/chain/a.ini",
       none},
      {{{"home/up", "../dotfiles/up"}}, "home/up/cfg/sub/a.ini", real + "/dotfiles/up/cfg/sub/a.ini", none},
      {{{"home/through.ini", "through/a.ini"}, {"home/through", "../dotfiles/through"}},
       "home/through.ini",
       real + "/dotfiles/through/a.ini",
       none},
      {{{"home/underfile", dir / "file/cfg"}}, "home/underfile/a.ini", real + "/file/cfg/a.ini",
       "часть пути — файл, а не папка"},
      {{{"home/there", "../existing"}}, "home/there/new/a.ini", dir / "home/there/new/a.ini", none},
  };
  for (const Case& c : cases) {
    const std::string saved = dir / c.saved;
    SCOPED_TRACE(saved);
    MakeLinks(dir, c.links);
    std::string target;
    EXPECT_EQ(SaveTarget(saved, target), "");
    EXPECT_EQ(target, c.target);
    EXPECT_EQ(SaveFileAtomically(saved, "x"), "Не удалось создать файл " + saved + ": " + c.reason);
    ExpectLinksKept(dir, c.links);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "dotfiles"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "existing"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "run/deep"));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"existing", "file", "home", "hops", "run"}));
}

// A user is held to the bits that apply to them: a file of someone else's
// that only its owner may write is not the user's to replace, even in a
// folder where anyone may make files; one of their own is.
TEST(AtomicFile, AUserDoesNotReplaceAFileOnlyItsOwnerMayWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to save as another user";
  testing::TempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  const std::string roots = dir / "root.ini", own = dir / "own.ini";
  std::ofstream(roots) << "kept";
  std::ofstream(own) << "old";
  ASSERT_EQ(::chmod(roots.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(own.c_str(), 0644), 0);
  ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
  const std::string expected[] = {
      "Не удалось записать файл " + roots + ": файл недоступен для записи (нет прав доступа)", ""};
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // As the unprivileged user nobody; the exit status tells which save
    // went otherwise than expected.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    int status = 0;
    if (SaveFileAtomically(roots, "new") != expected[0]) status |= 1;
    if (SaveFileAtomically(own, "new") != expected[1]) status |= 2;
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another's file, 2: the user's own, 10: could not become nobody";
  EXPECT_EQ(Contents(roots), "kept");
  EXPECT_EQ(Contents(own), "new");
  EXPECT_EQ(StatOf(own).st_uid, 65534u);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"own.ini", "root.ini"}));
}

// Any name the folder takes can be saved, up to the longest (255 bytes: a
// letter and 127 Cyrillic ones); the temporary file beside it must fit too.
TEST(AtomicFile, TheLongestNamesAreSaved) {
  testing::TempDir dir;
  std::string cyrillic;
  for (int i = 0; i < 127; ++i) cyrillic += "ж";
  for (const std::string& name : {std::string(255, 'a'), std::string(249, 'b'), "c" + cyrillic, cyrillic}) {
    SCOPED_TRACE(name.size());
    const std::string path = dir / name;
    EXPECT_EQ(SaveFileAtomically(path, "first"), "");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(SaveFileAtomically(path, "second"), "");
    EXPECT_EQ(Contents(path), "second");
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{name});
    ::unlink(path.c_str());
  }
}

// The reasons a save fails for are told in the programs' language whatever
// the locale: in the C locale the system's own texts would be English. Each
// reason a test can bring about is met by a real save; the others must at
// least not be the system's text.
TEST(AtomicFile, CommonReasonsAreToldInWordsInAnyLocale) {
  testing::TempDir dir;
  std::ofstream(dir / "file") << "";
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / "readonly").c_str(), 0555), 0);
  ASSERT_EQ(::symlink("loop", (dir / "loop").c_str()), 0);
  struct Case {
    std::string path;
    std::string reason;
    bool asRoot;  // root meets the same reason
  };
  const std::string tooLong = dir / std::string(256, 'n');
  const std::string loop = "символические ссылки в пути ведут по кругу";
  const Case cases[] = {
      {dir / "missing/file.ini", "Не удалось создать файл " + dir / "missing/file.ini" + ": нет такой папки", true},
      {dir / "file/file.ini", "Не удалось создать файл " + dir / "file/file.ini" + ": часть пути — файл, а не папка",
       true},
      {dir / "folder", "Не удалось заменить файл " + dir / "folder" + ": это папка, а не файл", true},
      {tooLong, "Не удалось создать файл " + tooLong + ": слишком длинное имя файла", true},
      // A loop is not replaced by a file: there is none behind it to write.
      {dir / "loop", "Не удалось создать файл " + dir / "loop" + ": " + loop, true},
      {dir / "loop/file.ini", "Не удалось создать файл " + dir / "loop/file.ini" + ": " + loop, true},
      {dir / "readonly/file.ini",
       "Не удалось создать файл " + dir / "readonly/file.ini" + ": папка " + dir / "readonly" +
           " недоступна для записи (нет прав доступа)",
       false},
  };
  const std::string before = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", "ru_RU.UTF-8", "C.UTF-8"}) {
    if (!std::setlocale(LC_ALL, locale)) continue;
    SCOPED_TRACE(locale);
    for (const Case& c : cases) {
      if (!c.asRoot && ::geteuid() == 0) continue;
      EXPECT_EQ(SaveFileAtomically(c.path, "x"), c.reason);
    }
    if (std::string(locale) == "C") {
      for (const int error : {EACCES, EPERM, EROFS, ENOSPC, EDQUOT, EIO, EEXIST}) {
        EXPECT_NE(FileErrorText(error), std::strerror(error)) << error;
      }
    }
  }
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"file", "folder", "loop", "readonly"}));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "loop"));
}

}  // namespace
}  // namespace zem
