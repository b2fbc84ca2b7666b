#pragma once

// Small simulated peers shared by the transport tests.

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

}  // namespace zem::test
