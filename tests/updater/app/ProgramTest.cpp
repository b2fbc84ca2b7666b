// The pendrel program as a user runs it: the real binary on the offscreen
// platform, unattended from its command line, against the simulated ZOLV
// device on a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string_view>
#include <vector>

#include "common/WaitUntil.h"
#include "updater/ZolvFixture.h"

namespace zem::testing {
namespace {

namespace fs = std::filesystem;

// The program beside the test's build folder.
std::string ProgramPath() {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "pendrel").string();
}

// Runs the program (a copy in dir, so that its settings file lands there)
// and returns its exit status, or -1 when it did not end in time. Started
// with posix_spawn: a fork of this threaded test process could deadlock in
// the child before exec.
int RunProgram(const TempDir& dir, const std::vector<std::string>& arguments, int timeoutMs) {
  const std::string program = dir.Path() + "/pendrel";
  fs::copy_file(ProgramPath(), program, fs::copy_options::overwrite_existing);
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen"};
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 16) != "QT_QPA_PLATFORM=") env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -2;
  int status = 0;
  const bool ended = WaitUntil(Within(std::chrono::milliseconds(timeoutMs)),
                               [&] { return waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

TEST(PendrelProgram, UnattendedAutoUploadClosesWithStatusZero) {
  ASSERT_TRUE(fs::exists(ProgramPath())) << "build the pendrel target first: " << ProgramPath();
  TempDir dir;
  // A blank in the file's path: the argument reaches the program whole.
  const std::string fw = WriteFirmware(dir, 32773, 11, "new fw.fw");
  ZolvLine device(57600, false);
  const int status = RunProgram(
      dir, {"-Port=" + device.Path(), "-BR=Auto", "-Firmware=" + fw, "-Mode=Auto", "-CloseIfOK"}, 90000);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(device.device.BlocksStored(), 256);
  EXPECT_TRUE(device.device.ImageMatchesFile(fw));
  EXPECT_FALSE(device.device.LoaderRunning());
  EXPECT_TRUE(fs::exists(dir.Path() + "/pendrel.settings"));
}

}  // namespace
}  // namespace zem::testing
