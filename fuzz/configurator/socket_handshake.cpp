// The broker handshake of a socket port: a loopback broker greets with
// arbitrary bytes and answers the "OPEN" request with arbitrary bytes, whole
// or byte by byte, or hangs up. The open must neither crash nor wait past
// its short time-out, and may only succeed when "CONNECT\r\n" came.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "configurator/SocketPort.h"
#include "devsim/Device.h"
#include "devsim/SocketTransport.h"

namespace {

using namespace std::chrono_literals;

// Plays the script of the current input on each connection.
class FuzzedBroker : public zem::devsim::Device, public zem::devsim::ConnectionAware {
 public:
  void Set(std::string greeting, std::string answer, bool bytewise, bool hangUp) {
    std::lock_guard lk(mu_);
    greeting_ = std::move(greeting);
    answer_ = std::move(answer);
    bytewise_ = bytewise;
    hangUp_ = hangUp;
  }
  void Connected(zem::devsim::Line& line) override {
    std::lock_guard lk(mu_);
    answered_ = false;
    Send(greeting_, line);
  }
  void Receive(std::string_view, zem::devsim::Line& line) override {
    std::lock_guard lk(mu_);
    if (answered_) return;
    answered_ = true;
    Send(answer_, line);
    if (hangUp_) line.HangUp();
  }

 private:
  void Send(const std::string& bytes, zem::devsim::Line& line) const {
    if (!bytewise_) {
      if (!bytes.empty()) line.Send(bytes);
      return;
    }
    // One send per byte, a little apart, so that the reader meets them in
    // pieces.
    for (char c : bytes) {
      line.Send(std::string_view(&c, 1));
      std::this_thread::sleep_for(100us);
    }
  }

  std::mutex mu_;
  std::string greeting_, answer_;
  bool bytewise_ = false, hangUp_ = false, answered_ = false;
};

FuzzedBroker broker;
zem::devsim::TcpTransport& Server() {
  static zem::devsim::TcpTransport server(broker);
  return server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 66) return 0;
  // The first byte picks how the broker talks, the second where the greeting
  // ends and the answer begins.
  const uint8_t how = data[0];
  const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const size_t cut = data[1] % (rest.size() + 1);
  broker.Set(rest.substr(0, cut), rest.substr(cut), how & 1, how & 2);

  zem::TSocketPort port;
  port.OpenHandshake = true;
  port.BrokerPort = std::to_string(Server().Port());
  port.TimeOutMs = 30;
  port.Settings().SetPortName("tcp:\\\\127.0.0.1:" + std::to_string(how >> 2));
  const auto t0 = std::chrono::steady_clock::now();
  const bool opened = port.Open() != zem::INVALID_HANDLE_VALUE;
  // Two reads of the time-out at most, and a loaded machine's slack.
  if (std::chrono::steady_clock::now() - t0 > 3s) std::abort();
  if (opened && rest.find("CONNECT\r\n") == std::string::npos) std::abort();
  port.Close();
  return 0;
}
