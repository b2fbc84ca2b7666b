// A program ended by a signal leaves its line free and ends by that signal:
// this test program runs itself again as the child that holds a
// pseudo-terminal with the port class and waits in a request, and the
// parent signals it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/WaitUntil.h"
#include "core/BracketFrameDevice.h"
#include "core/Port.h"
#include "platform/Serial.h"

extern char** environ;

namespace zem {
namespace {

using testing::WaitUntil;

// The child reads its line from here.
constexpr const char* kChildLine = "ZEM_TEST_SIGNAL_CHILD_LINE";
// The child's line when it opens none.
constexpr const char* kNoLine = "-";

// The child: when the environment names its line, the program runs this in
// place of its tests (once it is set up, before the first test): it opens
// the line, installs the release as the programs do, and waits in a request
// that nobody answers until the signal ends it.
class PortSignalChild : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* line = std::getenv(kChildLine);
    if (!line) return;
    // SIGQUIT's default action writes a core file: not from a test.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ReleaseSerialLinesOnSignals();
    if (std::string(line) == kNoLine) {
      // No port open: says that it is ready, then waits for the signal.
      const char ready[] = "ready\n";
      ssize_t n = ::write(STDERR_FILENO, ready, sizeof ready - 1);
      (void)n;
      for (;;) ::pause();
    }
    TPort port;
    port.Settings().SetPortName(line);
    if (port.Open() == INVALID_HANDLE_VALUE) ::_exit(3);
    test::BracketFrameDevice device;
    device.SetPort(&port);
    device.SetTimeOutMs(60000);
    device.Transact("wait", 1, 1);
    ::_exit(4);  // the signal did not end the program
  }
};
[[maybe_unused]] ::testing::Environment* const gPortSignalChild =
    ::testing::AddGlobalTestEnvironment(new PortSignalChild);

int ExclusiveMode(int AFd) {
  int on = -1;
  return ::ioctl(AFd, TIOCGEXCL, &on) == 0 ? on : -1;
}

// Reads from the far side until AWant has come (or the deadline).
bool Heard(int AMaster, const std::string& AWant) {
  std::string got;
  return WaitUntil(
      [&] {
        pollfd p{AMaster, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
          char b[256];
          const ssize_t n = ::read(AMaster, b, sizeof b);
          if (n > 0) got.append(b, static_cast<size_t>(n));
        }
        return got.find(AWant) != std::string::npos;
      },
      std::chrono::seconds(20));
}

// All that the child wrote on AFd until it closed it.
std::string ReadToEnd(int AFd) {
  std::string out;
  char b[512];
  for (;;) {
    const ssize_t n = ::read(AFd, b, sizeof b);
    if (n > 0) out.append(b, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR) return out;
  }
}

TEST(PortSignal, ASignalLeavesTheLineFreeAndEndsTheProgramByItself) {
  if (std::getenv(kChildLine)) GTEST_SKIP() << "the child runs no tests";
  struct Case {
    int sig;
    const char* name;
    bool lineOpen;
  };
  for (const Case c : {Case{SIGTERM, "SIGTERM", true}, Case{SIGINT, "SIGINT", true}, Case{SIGHUP, "SIGHUP", true},
                       Case{SIGQUIT, "SIGQUIT", true}, Case{SIGTERM, "SIGTERM", false}}) {
    const int sig = c.sig;
    SCOPED_TRACE(std::string(c.name) + (c.lineOpen ? " with a line open" : " with no line open"));
    // The test holds both sides, as a simulator does: the terminal outlives
    // the child, and with it any exclusive mode the child left behind.
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    int err[2] = {-1, -1};
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);

    std::vector<std::string> env;
    // The child keeps its worker to the end, by design: a thread sanitizer
    // must not count that as a leak.
    std::string tsan = "TSAN_OPTIONS=report_thread_leaks=0";
    for (char** e = environ; *e; ++e) {
      if (std::strncmp(*e, "TSAN_OPTIONS=", 13) == 0) tsan.append(":").append(*e + 13);
      else env.emplace_back(*e);
    }
    env.push_back(tsan);
    env.emplace_back(kChildLine).append("=").append(c.lineOpen ? name : kNoLine);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    // A filter that selects a test: the environment is set up only when
    // there is one to run.
    std::string filter = "--gtest_filter=PortSignal.*";
    char* argv[] = {self.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    ASSERT_EQ(spawned, 0) << std::strerror(spawned);

    std::string said;
    if (c.lineOpen) {
      // The request on the line: the child holds it and waits for a reply.
      EXPECT_TRUE(Heard(master, "wait\r\n"));
      EXPECT_EQ(ExclusiveMode(slave), 1);
    } else {
      char b[64];
      ssize_t n = 0;
      while (said.find('\n') == std::string::npos && (n = ::read(err[0], b, sizeof b)) > 0)
        said.append(b, static_cast<size_t>(n));
      EXPECT_EQ(said, "ready\n");
    }
    // One signal ends it. (A thread sanitizer defers a signal to the
    // thread's next call it watches and may drop it: it is sent again until
    // the child is gone, which changes nothing for the default action.)
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 100 && ended == 0; ++i) {
      ::kill(child, sig);
      WaitUntil([&] { return (ended = ::waitpid(child, &status, WNOHANG)) != 0; }, std::chrono::milliseconds(200));
    }
    if (ended == 0) {
      ::kill(child, SIGKILL);
      ended = ::waitpid(child, &status, 0);
    }
    ASSERT_EQ(ended, child);
    // Ended by the signal itself, as its parent (a shell loop) must see it,
    // after one line that names it.
    EXPECT_TRUE(WIFSIGNALED(status)) << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), sig);
    }
    said += ReadToEnd(err[0]);
    ::close(err[0]);
    // The port is said to be released only when there was one.
    const std::string line = std::string("сигналом ") + c.name +
                             (c.lineOpen ? ", порт освобождён" : "") + ", настройки не сохранены\n";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find("порт освобождён") != std::string::npos, c.lineOpen) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.lineOpen ? 1 : 2) << said;

    // Released: no exclusive mode left on the terminal (a normal user's open
    // would fail with EBUSY), no lock (the port class opens it again).
    EXPECT_EQ(ExclusiveMode(slave), 0);
    const int plain = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(plain, 0) << std::strerror(errno);
    if (plain >= 0) ::close(plain);
    TPort port;
    port.Settings().SetPortName(name);
    EXPECT_NE(port.Open(), INVALID_HANDLE_VALUE) << port.LastOpenError();
    port.Close();
    ::close(master);
    ::close(slave);
  }
}

}  // namespace
}  // namespace zem
