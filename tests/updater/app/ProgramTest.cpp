// The pendrel program as a user runs it: the real binary on the offscreen
// platform, unattended from its command line, against the simulated ZOLV
// device on a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>
#include <thread>
#include <vector>

#include "common/WaitUntil.h"
#include "platform/IniFile.h"
#include "platform/Serial.h"
#include "updater/UpdaterCommandLine.h"
#include "updater/ZolvFixture.h"

namespace zem::testing {
namespace {

namespace fs = std::filesystem;

// The program beside the test's build folder.
std::string ProgramPath() {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "pendrel").string();
}

struct Ended {
  int status;       // exit status, -1 when the program did not end in time
  std::string err;  // what it wrote on standard error
  std::string out;  // and on standard output
};

// Starts a copy of the program in folder (so that its settings file lands
// there) on the given platform, in the folder cwd (this process's own when
// empty), its descriptors set up by redirect. The platform "" is a machine
// without any display: no platform is forced and no display is named,
// except those in extraEnv ("NAME=value"). Started with posix_spawn: a fork
// of this threaded test process could deadlock in the child before exec.
// The program's id, -1 when it could not be started.
pid_t StartProgramIn(const std::string& folder, const std::vector<std::string>& arguments, const char* platform,
                     const std::string& cwd, const std::vector<std::string>& extraEnv,
                     const std::function<void(posix_spawn_file_actions_t*)>& redirect) {
  const std::string program = folder + "/pendrel";
  fs::copy_file(ProgramPath(), program, fs::copy_options::overwrite_existing);
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // "xcb" means the real display the environment names: no platform is forced.
  const std::string_view chosen(platform);
  std::vector<std::string> env;
  if (chosen != "xcb" && !chosen.empty()) env.push_back(std::string("QT_QPA_PLATFORM=") + platform);
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    if (v.substr(0, 16) == "QT_QPA_PLATFORM=") continue;
    if (chosen.empty() && (v.substr(0, 8) == "DISPLAY=" || v.substr(0, 16) == "WAYLAND_DISPLAY=")) continue;
    env.emplace_back(*e);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  redirect(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Waits until the program ends or the time is up (it is then killed): its
// exit status, 128 when a signal ended it, -1 when it did not end in time.
// Once settled() tells that the run is over, the program has 1.5 s left
// to end by itself.
int WaitForProgram(pid_t pid, int timeoutMs, const std::function<bool()>& settled = {}) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  bool waitingToSettle = static_cast<bool>(settled);
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    if (waitingToSettle && settled()) {
      waitingToSettle = false;
      end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    }
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Runs the program (StartProgramIn) until it ends or the time is up, with
// what it writes on standard error and output.
Ended RunProgramIn(const std::string& folder, const std::vector<std::string>& arguments, int timeoutMs,
                   const char* platform = "offscreen", const std::function<bool()>& settled = {},
                   const std::string& cwd = "", const std::vector<std::string>& extraEnv = {}) {
  // Beside the folder: a test may take the folder away while the program runs.
  const std::string errFile = folder + ".stderr.txt", outFile = folder + ".stdout.txt";
  const pid_t pid = StartProgramIn(folder, arguments, platform, cwd, extraEnv, [&](posix_spawn_file_actions_t* a) {
    posix_spawn_file_actions_addopen(a, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(a, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  });
  if (pid < 0) return {-2, {}, {}};
  Ended result{WaitForProgram(pid, timeoutMs, settled), {}, {}};
  for (auto [file, text] : {std::pair{&errFile, &result.err}, std::pair{&outFile, &result.out}}) {
    std::ifstream in(*file);
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::error_code ec;
    fs::remove(*file, ec);
  }
  return result;
}

Ended RunProgram(const TempDir& dir, const std::vector<std::string>& arguments, int timeoutMs,
                 const char* platform = "offscreen", const std::function<bool()>& settled = {},
                 const std::string& cwd = "") {
  return RunProgramIn(dir.Path(), arguments, timeoutMs, platform, settled, cwd);
}

TEST(PendrelProgram, UnattendedAutoUploadClosesWithStatusZero) {
  ASSERT_TRUE(fs::exists(ProgramPath())) << "build the pendrel target first: " << ProgramPath();
  TempDir dir;
  // A blank in the file's path: the argument reaches the program whole.
  const std::string fw = WriteFirmware(dir, 32773, 11, "new fw.fw");
  ZolvLine device(57600, false);
  const Ended run = RunProgram(
      dir, {"-Port=" + device.Path(), "-BR=Auto", "-Firmware=" + fw, "-Mode=Auto", "-CloseIfOK"}, 90000);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(device.device.BlocksStored(), 256);
  EXPECT_TRUE(device.device.ImageMatchesFile(fw));
  EXPECT_FALSE(device.device.LoaderRunning());
  EXPECT_TRUE(fs::exists(dir.Path() + "/pendrel.settings"));
}

// A reader of the log that goes away ("pendrel ... 2>&1 | head -1") ends
// nothing: the upload goes on to its end, the status is the upload's, and
// the line is left free for the next program. Also when the reader is gone
// before the program starts and the first words come before the platform
// has started: Qt's own, about a display named that does not answer.
TEST(PendrelProgram, AReaderOfTheLogThatGoesAwayEndsNothing) {
  ASSERT_TRUE(fs::exists(ProgramPath()));
  struct Case {
    const char* what;
    const char* platform;
    std::vector<std::string> env;
    bool readsFirstLine;
  };
  const Case cases[] = {
      {"the reader goes after the first line", "offscreen", {}, true},
      {"no reader from the start, a stale display", "", {"DISPLAY=:987"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string fw = WriteFirmware(dir, 32773, 12);
    ZolvLine device(57600, false);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    if (!c.readsFirstLine) ::close(fds[0]);
    const pid_t pid = StartProgramIn(
        dir.Path(), {"-Port=" + device.Path(), "-BR=Auto", "-Firmware=" + fw, "-Mode=Auto", "-CloseIfOK"},
        c.platform, "", c.env, [&](posix_spawn_file_actions_t* a) {
          posix_spawn_file_actions_adddup2(a, fds[1], 1);
          posix_spawn_file_actions_adddup2(a, fds[1], 2);
        });
    ::close(fds[1]);
    ASSERT_GT(pid, 0);
    std::string first;
    if (c.readsFirstLine) {
      // The first line, then the reader is gone.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (first.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char ch;
        if (::read(fds[0], &ch, 1) != 1) break;
        first += ch;
      }
      ::close(fds[0]);
      EXPECT_NE(first.find('\n'), std::string::npos) << first;
    }
    EXPECT_EQ(WaitForProgram(pid, 90000), 0) << first;
    EXPECT_EQ(device.device.BlocksStored(), 256);
    EXPECT_TRUE(device.device.ImageMatchesFile(fw));
    EXPECT_FALSE(device.device.LoaderRunning());
    const int fd = OpenSerialDevice(device.Path());
    EXPECT_GE(fd, 0) << std::strerror(errno);
    if (fd >= 0) CloseSerialDevice(fd);
  }
}

}  // namespace
}  // namespace zem::testing

namespace zem::testing {
namespace {

// Without a display nobody can see the window or close it: every run from
// the command line ends, with its log on standard error.
TEST(PendrelProgram, HeadlessRunsEndAndSayWhy) {
  ASSERT_TRUE(fs::exists(ProgramPath()));
  struct Case {
    const char* what;
    bool silent;
    std::vector<std::string> args;  // besides the port
    int status;
    std::vector<std::string> said;
    bool sent;
  };
  TempDir files;
  const std::string fw = WriteFirmware(files, 32771, 4);
  const Case cases[] = {
      {"silent device", true, {"-BR=57600", "-Firmware=" + fw, "-Mode=Auto", "-CloseIfOK", "-TimeOut=200"}, 1,
       {"  Trying 57600: Ошибка (нет ответа от устройства)", "Автоматическое программирование: Ошибка"}, true},
      {"mistyped switch", false, {"-BR=Auto", "-Firmwre=" + fw, "-Mode=Auto"}, 1,
       {"Параметры командной строки: Ошибка (некорректные значения входных параметров: Firmwre=" + fw + ")"},
       false},
      {"comma in the file name", false, {"-BR=Auto", "-Firmware=new,v2.fw", "-Mode=Upload"}, 1,
       {"некорректные значения входных параметров: Firmware=new,v2.fw"}, false},
      {"upload without CloseIfOK", false, {"-BR=Auto", "-Firmware=" + fw, "-Mode=Auto"}, 0,
       {"Автоматическое программирование: OK"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The last session left another file behind: it must never be sent.
    std::ofstream(dir.Path() + "/pendrel.settings")
        << "[common]\nFW file=" << WriteFirmware(files, 32769, 9, "old.fw") << "\n";
    ZolvLine device(57600, false);
    devsim::ZolvDevice::Faults f;
    f.silent = c.silent ? devsim::Faults::kAlways : 0;
    device.device.SetFaults(f);
    std::vector<std::string> args = c.args;
    args.push_back("-Port=" + device.Path());
    const Ended run = RunProgram(dir, args, 90000);
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const auto& line : c.said) EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
    EXPECT_EQ(!device.device.Requests().empty(), c.sent);
    EXPECT_EQ(device.device.BlocksStored() > 0, c.status == 0);
    if (c.status == 0) {
      EXPECT_TRUE(device.device.ImageMatchesFile(fw));
    }
  }
}

}  // namespace
}  // namespace zem::testing

namespace zem::testing {
namespace {

// Nobody can see a window without a display: a line that asks for no run
// is told so and ends at once; a run goes on without a window even where no
// platform is named.
TEST(PendrelProgram, WithoutADisplayOnlyARunIsDone) {
  ASSERT_TRUE(fs::exists(ProgramPath()));
  for (const char* platform : {"offscreen", ""}) {
    SCOPED_TRACE(platform);
    TempDir dir;
    const Ended run = RunProgram(dir, {"-Port=/dev/ttyS1", "-Firmwre=x.fw", "-CloseIfOK"}, 20000, platform);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("не задаёт работы"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Не использованы: Port=/dev/ttyS1, Firmwre=x.fw, CloseIfOK"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir.Path() + "/pendrel.settings"));
  }
}

// A relative -Firmware is remembered as the file it names where it was
// given: a later run without it, started in another folder that holds a
// file of the same name, sends the first file, and the log on standard
// error names it with its size. Both runs without any display, written as
// the help writes them.
TEST(PendrelProgram, TheRememberedFileIsSentFromAnyFolderAndNamed) {
  ASSERT_TRUE(fs::exists(ProgramPath()));
  TempDir dir, first, second;
  const std::string wanted = WriteFirmware(first, 32773, 21, "fw.fw");
  const std::string stranger = WriteFirmware(second, 32770, 22, "fw.fw");
  {
    ZolvLine device(57600, false);
    const Ended run = RunProgram(dir, {"-Port=" + device.Path(), "-BR=Auto", "-Firmware=fw.fw", "-Action=Auto",
                                       "-CloseIFOK"},
                                 90000, "", {}, first.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(device.device.ImageMatchesFile(wanted));
    EXPECT_NE(run.err.find("Программирование RM (" + wanted + ", 32773 байт): OK"), std::string::npos) << run.err;
  }
  ZolvLine device(57600, false);
  const Ended run =
      RunProgram(dir, {"-Port=" + device.Path(), "-BR=Auto", "-Action=Auto", "-CloseIFOK"}, 90000, "", {},
                 second.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(device.device.ImageMatchesFile(wanted));
  EXPECT_FALSE(device.device.ImageMatchesFile(stranger));
  EXPECT_NE(run.err.find("Программирование RM (" + wanted + ", 32773 байт): OK"), std::string::npos) << run.err;
}

// An X server of our own for the time of a test. Xvfb picks a free display
// itself and writes its number on a pipe once it takes connections
// (-displayfd), so tests and CI runs on one host never share one. A server
// that is not in PATH leaves Missing(); one that ends before it is ready
// leaves Display() empty and says why in Error().
class XServer {
 public:
  XServer() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      FError = "pipe failed";
      return;
    }
    // Only the write end reaches the server, under a number it is told.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A descriptor that is duplicated onto itself would keep its close-on-exec.
    const int target = fds[1] == 3 ? 4 : 3;
    posix_spawn_file_actions_adddup2(&actions, fds[1], target);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(target), "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
      ::close(fds[0]);
      FMissing = spawned == ENOENT;
      FError = std::string("Xvfb not started: ") + std::strerror(spawned);
      return;
    }
    std::string number;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool ended = false;
    while (number.find('\n') == std::string::npos && !ended) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[32];
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n > 0) number.append(buffer, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR) ended = true;
    }
    ::close(fds[0]);
    const std::size_t eol = number.find('\n');
    if (eol == std::string::npos || eol == 0) {
      // Ended or silent: it is not ours to use, and once reaped its pid is
      // no longer ours to signal.
      kill(pid, SIGKILL);
      int status = 0;
      waitpid(pid, &status, 0);
      FError = ended ? "Xvfb ended before it took connections" : "Xvfb gave no display in time";
      return;
    }
    FPid = pid;
    FDisplay = ":" + number.substr(0, eol);
  }
  ~XServer() {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    int status = 0;
    // A server caught resetting (its last client just gone) may let the
    // signal pass and sleep on: it is killed then, never waited for.
    if (!testing::WaitUntil([&] { return waitpid(FPid, &status, WNOHANG) == FPid; }, std::chrono::seconds(10))) {
      kill(FPid, SIGKILL);
      waitpid(FPid, &status, 0);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Missing() const { return FMissing; }
  const std::string& Display() const { return FDisplay; }
  const std::string& Error() const { return FError; }
  // The server still runs; one that has ended is reaped and forgotten.
  bool Running() {
    int status = 0;
    if (FPid > 0 && waitpid(FPid, &status, WNOHANG) == FPid) FPid = -1;
    return FPid > 0;
  }

 private:
  pid_t FPid = -1;
  bool FMissing = false;
  std::string FDisplay;
  std::string FError;
};

// With a display the window shows its log and stays after a failed run,
// and nothing goes to standard error.
TEST(PendrelProgram, WithADisplayAFailedRunKeepsTheWindow) {
  ASSERT_TRUE(fs::exists(ProgramPath()));
  XServer x;
  if (x.Missing()) GTEST_SKIP() << "no Xvfb";
  ASSERT_FALSE(x.Display().empty()) << x.Error();
  setenv("DISPLAY", x.Display().c_str(), 1);
  TempDir dir;
  const std::string fw = WriteFirmware(dir, 32770, 2);
  ZolvLine device(57600, false);
  device.Silence();
  // Detection at one speed: two requests, then the run is over.
  const Ended run = RunProgram(dir, {"-Port=" + device.Path(), "-BR=57600", "-Firmware=" + fw, "-Mode=Auto",
                                     "-CloseIfOK"},
                               30000, "xcb", [&] { return device.device.Requests().size() >= 2; });
  unsetenv("DISPLAY");
  EXPECT_TRUE(x.Running()) << "the X server ended during the test";
  EXPECT_EQ(run.status, -1) << "the window closed by itself:\n" << run.err;
  EXPECT_EQ(device.device.Requests().size(), 2u);
  EXPECT_EQ(run.err.find("Автоматическое программирование"), std::string::npos) << run.err;
}

// An unattended run stores the window's place only where it showed the
// window on a display. Without one (the offscreen platform) the file keeps
// the place that a run with a window stored, and a file without a place
// stays without one; on a display the window stores where it stood there.
TEST(PendrelProgram, OnlyARunWithADisplayStoresTheWindowsPlace) {
  ASSERT_TRUE(fs::exists(ProgramPath()));
  struct Case {
    const char* what;
    const char* platform;
    const char* stored;  // the window's place in the file before the run
    const char* saved;   // and after it
  };
  const char* const place = "Left=1500\nTop=700\nWidth=600\nHeight=400\n";
  const Case cases[] = {
      {"without a display, a place stored", "offscreen", place, place},
      {"without a display, no place stored", "offscreen", "", ""},
      // Xvfb's 1024 x 768 screen, no window manager: the stored place
      // brought onto the screen is where the window stood.
      {"on a display", "xcb", place, "Left=424\nTop=368\nWidth=600\nHeight=400\n"},
  };
  XServer x;
  TempDir files;
  const std::string fw = WriteFirmware(files, 32773, 61);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool display = std::string_view(c.platform) == "xcb";
    if (display && x.Display().empty()) continue;
    TempDir dir;
    const std::string file = dir.Path() + "/pendrel.settings";
    std::ofstream(file) << "[TForm1]\n" << c.stored << "SE_Timeout.Value=300\n";
    ZolvLine device(57600, false);
    if (display) setenv("DISPLAY", x.Display().c_str(), 1);
    const Ended run = RunProgram(
        dir, {"-Port=" + device.Path(), "-BR=57600", "-Firmware=" + fw, "-Mode=Auto", "-CloseIfOK"}, 90000, c.platform);
    unsetenv("DISPLAY");
    EXPECT_EQ(run.status, 0) << run.err;
    IniFile ini(file);
    ASSERT_TRUE(ini.Load());
    // The run saved its settings.
    EXPECT_EQ(ini.ReadString("common", "FW file", ""), fw);
    std::string saved;
    for (const char* key : {"Left", "Top", "Width", "Height"})
      if (ini.ValueExists("TForm1", key)) saved += key + ("=" + ini.ReadString("TForm1", key, "")) + "\n";
    EXPECT_EQ(saved, c.saved);
  }
  if (x.Display().empty()) GTEST_SKIP() << "tried without a display only: " << x.Error();
}

// "--help" and its short forms print the switches the help window lists on
// standard output and end with status 0, with a display or without one,
// whatever else the line holds.
TEST(PendrelProgram, HelpIsPrintedWithOrWithoutADisplay) {
  ASSERT_TRUE(fs::exists(ProgramPath()));
  std::vector<const char*> platforms{"", "offscreen"};
  XServer x;
  if (!x.Display().empty()) {
    setenv("DISPLAY", x.Display().c_str(), 1);
    platforms.push_back("xcb");
  }
  for (const char* platform : platforms) {
    for (const char* help : {"--help", "-h", "-?", "/?"}) {
      SCOPED_TRACE(std::string(platform) + " " + help);
      TempDir dir;
      const Ended run = RunProgram(dir, {"-Port=/dev/ttyS1", help}, 20000, platform);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, CommandLineHelpPlainText());
      EXPECT_EQ(run.err, "");
      EXPECT_FALSE(fs::exists(dir.Path() + "/pendrel.settings"));
    }
  }
  unsetenv("DISPLAY");
  if (platforms.size() < 3) GTEST_SKIP() << "tried without a display only: " << x.Error();
}

}  // namespace
}  // namespace zem::testing

namespace zem::testing {
namespace {

// "-Firmware=lnk/../a.fw", lnk being a link to a folder elsewhere, sends the
// file the system opens under that name: the a.fw in the parent of the
// link's target, not the a.fw beside the link.
TEST(PendrelProgram, TheFirmwareSentIsTheFileTheSystemOpens) {
  ASSERT_TRUE(fs::exists(ProgramPath()));
  TempDir dir, work, elsewhere;
  fs::create_directory(elsewhere.Path() + "/sub");
  const std::string wanted = WriteFirmware(elsewhere, 32773, 31, "a.fw");
  const std::string beside = WriteFirmware(work, 32770, 32, "a.fw");
  fs::create_symlink(elsewhere.Path() + "/sub", work.Path() + "/lnk");
  ZolvLine device(57600, false);
  const Ended run = RunProgram(dir, {"-Port=" + device.Path(), "-BR=57600", "-Firmware=lnk/../a.fw", "-Mode=Auto",
                                     "-CloseIfOK"},
                               90000, "", {}, work.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(device.device.ImageMatchesFile(wanted));
  EXPECT_FALSE(device.device.ImageMatchesFile(beside));
  // Remembered as the same file for the next run.
  EXPECT_EQ(IniFile(dir.Path() + "/pendrel.settings").ReadString("common", "FW file", ""),
            work.Path() + "/lnk/../a.fw");
}

// A settings file that cannot be written when the run ends (its folder
// replaced by a file: root cannot write there either) is said on standard
// error, naming the file; the run's status stays that of the upload.
TEST(PendrelProgram, AFailedSettingsSaveIsSaidAndTheStatusIsTheUploads) {
  ASSERT_TRUE(fs::exists(ProgramPath()));
  TempDir dir;
  const std::string folder = dir.Path() + "/bin";
  fs::create_directory(folder);
  const std::string fw = WriteFirmware(dir, 32773, 41);
  ZolvLine device(57600, false);
  bool moved = false;
  const Ended run = RunProgramIn(folder,
                                 {"-Port=" + device.Path(), "-BR=57600", "-Firmware=" + fw, "-Mode=Auto",
                                  "-CloseIfOK"},
                                 90000, "", [&] {
                                   if (!moved && !device.device.Requests().empty()) {
                                     fs::rename(folder, folder + ".moved");
                                     std::ofstream(folder) << "";
                                     moved = true;
                                   }
                                   return false;
                                 });
  ASSERT_TRUE(moved);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(device.device.ImageMatchesFile(fw));
  EXPECT_NE(run.err.find("Настройки не сохранены: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(folder + "/pendrel.settings: часть пути — файл, а не папка"), std::string::npos) << run.err;
}

// Display variables that name no display that answers, whichever of them:
// a run goes on without a window, a line without a run says so and ends.
TEST(PendrelProgram, StaleDisplayVariablesFallBackToNoWindow) {
  ASSERT_TRUE(fs::exists(ProgramPath()));
  struct Case {
    std::vector<std::string> env;
    // The user named the platform: a line without a run leaves it to Qt.
    bool platformNamed;
  };
  const Case stale[] = {
      {{"WAYLAND_DISPLAY=wayland-stale-0"}, false},
      {{"DISPLAY=:987"}, false},
      {{"WAYLAND_DISPLAY=wayland-stale-0", "DISPLAY=:987"}, false},
      {{"WAYLAND_DISPLAY=wayland-stale-0", "QT_QPA_PLATFORM=wayland"}, true},
      {{"DISPLAY=:987", "QT_QPA_PLATFORM=xcb"}, true},
  };
  TempDir files;
  const std::string fw = WriteFirmware(files, 32771, 51);
  for (const auto& [env, platformNamed] : stale) {
    SCOPED_TRACE(env.back());
    TempDir dir;
    if (!platformNamed) {
      const Ended idle = RunProgramIn(dir.Path(), {"-Port=/dev/ttyS1"}, 20000, "", {}, "", env);
      EXPECT_EQ(idle.status, 1) << idle.err;
      EXPECT_NE(idle.err.find("не задаёт работы"), std::string::npos) << idle.err;
    }
    ZolvLine device(57600, false);
    const Ended run = RunProgramIn(
        dir.Path(), {"-Port=" + device.Path(), "-BR=57600", "-Firmware=" + fw, "-Mode=Auto", "-CloseIfOK"}, 90000,
        "", {}, "", env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(device.device.ImageMatchesFile(fw));
  }
}

}  // namespace
}  // namespace zem::testing
