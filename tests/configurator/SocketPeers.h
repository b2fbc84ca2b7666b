#pragma once

// Small simulated peers shared by the transport tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "devsim/Device.h"

namespace zem::test {

// Answers every block with the same bytes.
class EchoDevice : public devsim::Device {
 public:
  void Receive(std::string_view bytes, devsim::Line& line) override { line.Send(bytes); }
};

// Records what arrives and stays silent.
class SinkDevice : public devsim::Device {
 public:
  void Receive(std::string_view bytes, devsim::Line&) override {
    std::lock_guard lk(mu_);
    got_.append(bytes);
  }
  std::string Got() const {
    std::lock_guard lk(mu_);
    return got_;
  }

 private:
  mutable std::mutex mu_;
  std::string got_;
};

// Drops the connection as soon as anything arrives.
class HangUpDevice : public devsim::Device {
 public:
  void Receive(std::string_view, devsim::Line& line) override { line.HangUp(); }
};

// A loopback address whose connect never completes: its listener's backlog
// is full and it never accepts, so the connect waits out its time-out.
class UnansweredAddress {
 public:
  UnansweredAddress() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    Check(::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0);
    Check(::listen(listener_, 0) == 0);
    Check(::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) == 0);
    port_ = ntohs(a.sin_port);
    filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
    Check(::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0);
  }
  ~UnansweredAddress() {
    ::close(filler_);
    ::close(listener_);
  }
  int Port() const { return port_; }
  std::string Name() const { return "tcp:\\\\127.0.0.1:" + std::to_string(port_); }
  // Every step of the set-up succeeded.
  bool Ready() const { return ready_; }

 private:
  void Check(bool ok) { ready_ = ready_ && ok; }
  int listener_ = -1, filler_ = -1, port_ = 0;
  bool ready_ = true;
};

}  // namespace zem::test
