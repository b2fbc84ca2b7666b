// Pendrel's own share of an upload, against a minimal client in the same
// run. Both upload the same firmware through the boot loader of one
// simulated ZOLV device on one pseudo-terminal, one after the other: the
// minimal client is the library alone (TZOLVUpdater on a TPort, no window,
// in a process of its own); Pendrel is the real program, unattended on the
// offscreen platform (-Mode=Upload), beside this benchmark in the build
// folder.
//
// Turnaround: for each block after the first, the time from the device
// handing its answer to the line to the arrival of the next block's
// request, as the device records it.
//
// Unpaced (BM_Turnaround): the bytes cross at once, so the turnaround is all
// host work. "pendrel_vs_client" = Pendrel's median / the client's median
// (goal: at most 1).
//
// Paced (BM_PacedUpload): the device times both directions at the line
// rate. "capacity_vs_client" = the client's block run time / Pendrel's,
// the median over the iterations (goal: at least 0.99). The floor is the client on the same paced device
// in the same run, so machine load cancels out of the ratio.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "BenchTimes.h"
#include "core/Port.h"
#include "devsim/PtyTransport.h"
#include "devsim/ZolvDevice.h"
#include "updater/ZOLVUpdaterUnit.h"

namespace {

using bench_times::Median;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string PendrelPath() {
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "pendrel").string();
}

// A firmware file of 32768 bytes of image and an 8-byte trailer.
std::string WriteFirmware(const std::string& dir) {
  std::string data(32776, '\0');
  uint32_t x = 12345;
  for (char& c : data) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  const std::string path = dir + "/bench.fw";
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  return path;
}

struct BlockRun {
  std::vector<double> turnaroundsMs;
  double seconds = 0;  // first block's request to last block's answer
  bool ok = false;
};

// The block requests ("E1") the device received since it was cleared.
BlockRun Measure(const zem::devsim::ZolvDevice& device) {
  BlockRun run;
  std::vector<zem::devsim::ZolvDevice::Request> blocks;
  for (const auto& r : device.Requests())
    if (r.command == 0xE1) blocks.push_back(r);
  if (blocks.size() < 2) return run;
  for (size_t i = 1; i < blocks.size(); ++i)
    run.turnaroundsMs.push_back(
        std::chrono::duration<double, std::milli>(blocks[i].arrived - blocks[i - 1].answered).count());
  run.seconds = std::chrono::duration<double>(blocks.back().answered - blocks.front().arrived).count();
  run.ok = device.BlocksStored() == 256;
  return run;
}

// The minimal client: the library alone, in a process of its own like the
// program (this benchmark run with --minimal-client PORT SPEED FILE), so that
// both pay the same for crossing between processes.
int MinimalClient(const std::string& pty, uint32_t speed, const std::string& firmware) {
  zem::TPort port;
  port.Settings().SetPortName(pty);
  port.Settings().SetBaudRate(static_cast<int32_t>(speed));
  if (port.Open() == zem::INVALID_HANDLE_VALUE) return 2;
  zem::TZOLVUpdater updater;
  updater.ComputerName = "BENCH";
  updater.SetPort(&port);
  const bool ok = updater.UploadFirmware(firmware, 0);
  updater.SetPort(nullptr);
  port.Close();
  return ok ? 0 : 1;
}

// Runs a program to its end; true when it exits with status 0.
bool Run(std::vector<std::string> args) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

BlockRun ClientUpload(zem::devsim::ZolvDevice& device, const std::string& pty, uint32_t speed,
                      const std::string& firmware) {
  device.StartLoader(speed);
  device.ClearRequests();
  const bool ok = Run({fs::read_symlink("/proc/self/exe").string(), "--minimal-client", pty, std::to_string(speed),
                       firmware});
  BlockRun run = Measure(device);
  run.ok = run.ok && ok;
  return run;
}

BlockRun PendrelUpload(zem::devsim::ZolvDevice& device, const std::string& pty, uint32_t speed,
                       const std::string& firmware, const std::string& dir) {
  device.StartLoader(speed);
  device.ClearRequests();
  const std::string program = dir + "/pendrel";
  fs::copy_file(PendrelPath(), program, fs::copy_options::overwrite_existing);
  const bool ok = Run({program, "-Port=" + pty, "-BR=" + std::to_string(speed), "-Firmware=" + firmware,
                       "-Mode=Upload", "-ForceHighSpeed=0", "-CloseIfOK"});
  BlockRun run = Measure(device);
  run.ok = run.ok && ok;
  return run;
}

void Compare(benchmark::State& state, bool pace) {
  const uint32_t speed = static_cast<uint32_t>(state.range(0));
  if (!fs::exists(PendrelPath())) {
    state.SkipWithError("build the pendrel target first");
    return;
  }
  char dirTemplate[] = "/tmp/pendrel_benchXXXXXX";
  if (!::mkdtemp(dirTemplate)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string dir = dirTemplate;
  const std::string firmware = WriteFirmware(dir);
  zem::devsim::ZolvDevice device(speed, true);
  device.SetPaceLine(pace);
  zem::devsim::PtyTransport line(device);
  if (!line.Start()) {
    state.SkipWithError("openpty failed");
    return;
  }
  std::vector<double> client, pendrel;
  std::vector<double> capacity;  // per iteration: the client's block run time / Pendrel's
  for (auto _ : state) {
    const BlockRun c = ClientUpload(device, line.Path(), speed, firmware);
    const BlockRun p = PendrelUpload(device, line.Path(), speed, firmware, dir);
    if (!c.ok || !p.ok) {
      state.SkipWithError(c.ok ? "the program's upload failed" : "the client's upload failed");
      break;
    }
    client.insert(client.end(), c.turnaroundsMs.begin(), c.turnaroundsMs.end());
    pendrel.insert(pendrel.end(), p.turnaroundsMs.begin(), p.turnaroundsMs.end());
    capacity.push_back(c.seconds / p.seconds);
  }
  line.Stop();
  fs::remove_all(dir);
  if (client.empty() || pendrel.empty()) return;
  state.counters["client_median_ms"] = Median(client);
  state.counters["pendrel_median_ms"] = Median(pendrel);
  // A few long turnarounds cost a paced upload more than the median shows.
  const auto mean = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
  state.counters["client_mean_ms"] = mean(client);
  state.counters["pendrel_mean_ms"] = mean(pendrel);
  if (pace) {
    // The line stalls now and then for a few milliseconds, whoever sends
    // (the client as often as Pendrel): the median of the iterations'
    // ratios is not moved by the one that met more stalls.
    state.counters["capacity_vs_client"] = Median(capacity);
  } else {
    state.counters["pendrel_vs_client"] = Median(pendrel) / Median(client);
  }
}

void BM_Turnaround(benchmark::State& state) { Compare(state, false); }
void BM_PacedUpload(benchmark::State& state) { Compare(state, true); }

BENCHMARK(BM_Turnaround)->Arg(115200)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PacedUpload)->Arg(57600)->Arg(115200)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--minimal-client")
    return MinimalClient(argv[2], static_cast<uint32_t>(std::stoul(argv[3])), argv[4]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
