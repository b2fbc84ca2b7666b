// The pendrel program as a user runs it: the real binary on the offscreen
// platform, unattended from its command line, against the simulated ZOLV
// device on a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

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
// and returns its exit status, or -1 when it did not end in time.
int RunProgram(const TempDir& dir, const std::vector<std::string>& arguments, int timeoutMs) {
  const std::string program = dir.Path() + "/pendrel";
  fs::copy_file(ProgramPath(), program, fs::copy_options::overwrite_existing);
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

TEST(PendrelProgram, UnattendedAutoUploadClosesWithStatusZero) {
  ASSERT_TRUE(fs::exists(ProgramPath())) << "build the pendrel target first: " << ProgramPath();
  TempDir dir;
  // A blank in the file's path: the argument reaches the program whole.
  const std::string fw = dir.Firmware(32773, 11, "new fw.fw");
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
