// A TCP peer streaming at an idle configurator port: the port's three links
// (the radio module, the modem driver and the terminal, whose window takes
// its inbox only now and then, as a busy window would) must not keep what
// streams by. Prints the resident memory the port kept per byte streamed,
// against the same stream read by a bare socket loop in the same run (the
// floor: the process's own growth for a stream it throws away).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "configurator/Modem.h"
#include "configurator/SocketPort.h"
#include "configurator/TermLogic.h"
#include "radio/rm_net_impl.h"

namespace {

constexpr size_t kStreamBytes = size_t{1} << 30;  // 1 GiB per run

long ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

// Listens on loopback and, once connected, writes `bytes` as fast as the
// reader takes them, then closes.
class Streamer {
 public:
  explicit Streamer(size_t bytes) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 1);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, bytes] {
      const int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) return;
      const std::string block(65536, '\x5A');
      size_t sent = 0;
      while (sent < bytes) {
        const ssize_t n = ::send(fd, block.data(), std::min(block.size(), bytes - sent), MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::close(fd);
    });
  }
  ~Streamer() {
    ::shutdown(listen_, SHUT_RDWR);
    thread_.join();
    ::close(listen_);
  }
  int Port() const { return port_; }

 private:
  int listen_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// The floor: a bare loop reading the stream and throwing it away.
long BareGrowth() {
  Streamer peer(kStreamBytes);
  const long before = ResidentBytes();
  long peak = before;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(peer.Port()));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    char buf[4096];
    size_t got = 0;
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
      got += static_cast<size_t>(n);
      if ((got & ((1u << 24) - 1)) < sizeof buf) peak = std::max(peak, ResidentBytes());
    }
  }
  ::close(fd);
  return std::max(peak, ResidentBytes()) - before;
}

// The configurator's port with its links; the terminal's "window" takes the
// inbox every 50 ms into a view.
long PortGrowth() {
  Streamer peer(kStreamBytes);
  zem::TSocketPort port;
  zem::TRM6150 device;
  zem::TModem modem;
  zem::TPortLink terminal;
  zem::TTermInbox inbox;
  zem::TTermView view;
  std::atomic<bool> asked{false};
  terminal.OnReceiveData = [&](const std::string& d) {
    if (inbox.Put(d, false)) asked = true;
  };
  device.SetPort(&port);
  modem.SetPort(&port);
  terminal.SetPort(&port);
  const long before = ResidentBytes();
  long peak = before;
  port.Settings().SetPortName("tcp:\\\\127.0.0.1:" + std::to_string(peer.Port()));
  if (port.Open() != zem::INVALID_HANDLE_VALUE) {
    while (port.Active()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (asked.exchange(false))
        for (const auto& b : inbox.Take()) view.Append(b.Data, b.Sent);
      peak = std::max(peak, ResidentBytes());
    }
  }
  terminal.SetPort(nullptr);
  modem.SetPort(nullptr);
  device.SetPort(nullptr);
  port.Close();
  return std::max(peak, ResidentBytes()) - before;
}

void BM_StreamAtAnIdlePort(benchmark::State& state) {
  long floor = 0, kept = 0;
  for (auto _ : state) {
    floor = BareGrowth();
    kept = PortGrowth();
  }
  const double streamed = static_cast<double>(kStreamBytes);
  state.counters["streamed_MiB"] = streamed / (1 << 20);
  state.counters["floor_kept_per_byte"] = static_cast<double>(std::max(0L, floor)) / streamed;
  state.counters["port_kept_per_byte"] = static_cast<double>(std::max(0L, kept)) / streamed;
  // What the port keeps beyond the floor, per byte streamed (goal: far below
  // 0.05, i.e. well under 54 MB for the 1 GiB streamed).
  state.counters["extra_kept_per_byte"] = static_cast<double>(std::max(0L, kept - floor)) / streamed;
}
BENCHMARK(BM_StreamAtAnIdlePort)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
