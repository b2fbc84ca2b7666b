// One request/reply round trip through TPort and Transact on a
// pseudo-terminal pair, against a plain C ping-pong of the same bytes over
// the same kind of pair. Prints the ratio of the medians (goal: at most 2).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include "BenchTimes.h"
#include "core/Devices32.h"
#include "devsim/PtyTransport.h"

namespace {

using bench_times::Median;
using bench_times::Collector;

// The "\r\n" at the end is what both far sides split on, and each one draws exactly one reply.
const std::string kRequest = "/01020304050607!1C\r\n";
// 27 bytes long. BM_Plain reads until at least this many bytes have arrived, and CheckReply
// accepts only a buffer at least this long.
const std::string kReply = "[R0102030405060708090A0B0C]";

// The far side of both variants answers each complete request at once.
class Responder : public zem::devsim::Device {
 public:
  // Bytes can arrive split across calls, so they pile up in FIn. A request cut before its "\r\n"
  // waits for the next call, and two requests in one chunk get two replies.
  void Receive(std::string_view b, zem::devsim::Line& line) override {
    FIn.append(b);
    size_t at;
    while ((at = FIn.find("\r\n")) != std::string::npos) {
      FIn.erase(0, at + 2);
      line.Send(kReply);
    }
  }

 private:
  std::string FIn;
};

class BenchDevice : public zem::TDevice {
 protected:
  std::string BuildRequest(const std::string& r) override { return r; }
  // Sets a result only when the buffer is long enough and ends in ']'. A shorter buffer leaves the
  // result untouched.
  void CheckReply(std::string& b) override {
    if (b.size() >= kReply.size() && b.back() == ']') SetResult(zem::rcOK);
  }
  // For the 27-byte kReply this is substr(2, 24): it drops "[R" and the closing ']'.
  std::string ExtractReply(const std::string& b) override { return b.substr(2, b.size() - 3); }
  void ReadBlock(uint32_t, uint8_t, uint8_t, std::string&) override {}
  void WriteBlock(uint32_t, const std::string&, uint8_t, uint8_t) override {}
};

void BM_Engine(benchmark::State& state) {
  Responder peer;
  zem::devsim::PtyTransport line(peer);
  line.Start();
  zem::TPort port;
  port.Settings().SetPortName(line.Path());
  port.Settings().SetBaudRate(115200);
  BenchDevice device;
  device.SetPort(&port);
  device.SetTimeOutMs(2000);
  if (port.Open() == zem::INVALID_HANDLE_VALUE) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  // A nonzero result code marks the run as errored, and Collector then drops that run's time.
  for (auto _ : state) {
    device.Transact(kRequest, 1, 1);
    if (device.LastResult().Code != 0) state.SkipWithError("no reply");
  }
  port.Close();
  device.SetPort(nullptr);
}

void BM_Plain(benchmark::State& state) {
  int master = -1, slave = -1;
  char name[256];
  termios raw{};
  ::cfmakeraw(&raw);
  ::openpty(&master, &slave, name, &raw, nullptr);
  // The slave is opened a second time by name, nonblocking, and `slave` stays open until the end.
  int fd = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  std::atomic<bool> stop{false};
  // The far side: the same work as the simulator's transport thread.
  std::thread far([&] {
    std::string in;
    char buf[512];
    while (!stop) {
      pollfd p{master, POLLIN, 0};
      // The 10 ms poll lets the thread notice `stop` soon after timing ends, so join waits at most
      // about one poll.
      if (::poll(&p, 1, 10) <= 0) continue;
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) continue;
      in.append(buf, static_cast<size_t>(n));
      size_t at;
      while ((at = in.find("\r\n")) != std::string::npos) {
        in.erase(0, at + 2);
        (void)!::write(master, kReply.data(), kReply.size());
      }
    }
  });
  char buf[512];
  for (auto _ : state) {
    (void)!::write(fd, kRequest.data(), kRequest.size());
    size_t got = 0;
    while (got < kReply.size()) {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, 1000);
      // Bytes are counted, not checked. A read after a poll time-out returns -1 and adds nothing.
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) got += static_cast<size_t>(n);
    }
  }
  stop = true;
  far.join();
  ::close(fd);
  ::close(slave);
  ::close(master);
}

BENCHMARK(BM_Plain)->Repetitions(7)->UseRealTime()->MinTime(0.2);
BENCHMARK(BM_Engine)->Repetitions(7)->UseRealTime()->MinTime(0.2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  // The keys must match the function names, because Collector files times under function_name. A
  // missing key gives Median 0, and then no ratio is printed.
  const double plain = Median(c.times["BM_Plain"]);
  const double engine = Median(c.times["BM_Engine"]);
  if (plain > 0 && engine > 0)
    std::printf("engine round trip / plain ping-pong (median): %.2f (goal <= 2)\n", engine / plain);
  benchmark::Shutdown();
  return 0;
}
