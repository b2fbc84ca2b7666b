#pragma once

// A connection broker: it greets every new TCP connection with a 12-byte
// greeting, waits for "OPEN " and a seven-digit device number, answers
// "CONNECT\r\n" and from then on relays the connection to that device. An
// unknown number (or anything else) is answered "REFUSED\r\n" and the
// connection is dropped.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "devsim/Device.h"
#include "devsim/SocketTransport.h"

namespace zem::devsim {

class HandshakeBroker : public Device, public ConnectionAware {
 public:
  static constexpr std::string_view kGreeting = "BROKER 1.0\r\n";

  // The device must outlive the broker.
  void AddDevice(int number, Device& device);
  // Greeting sent to each new connection (default kGreeting).
  void SetGreeting(const std::string& greeting);
  // The request text of the last connection ("OPEN 0000123").
  std::string LastRequest() const;

  void Connected(Line& line) override;
  void Receive(std::string_view bytes, Line& line) override;
  void Tick(Line& line) override;
  // The relayed device's, once a connection is relayed.
  std::optional<std::chrono::steady_clock::time_point> NextDue() const override;

 private:
  mutable std::mutex mu_;
  std::map<int, Device*> devices_;
  std::string greeting_{kGreeting};
  std::string request_;
  std::string lastRequest_;
  Device* relay_ = nullptr;
};

}  // namespace zem::devsim
