#pragma once

// An in-process line between a device object and a simulated device, for
// the library tests: what the program sends reaches the device at once, and
// what the device sends comes back on a worker thread, as a serial port's
// worker would deliver it.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/Port.h"
#include "devsim/Device.h"

namespace zem {

class SimPort : public TCustomPort, public devsim::Line {
 public:
  explicit SimPort(devsim::Device& d) : device_(d), worker_([this] { Run(); }) {}
  ~SimPort() override {
    {
      std::lock_guard l(mu_);
      closing_ = true;
    }
    cv_.notify_all();
    worker_.join();
  }
  void SetActive(bool) override {}
  bool GetActive() const override { return true; }
  void Flush() override {}
  void Send(const std::string& AData) override {
    TCustomPort::Send(AData);
    device_.Receive(AData, *this);
  }
  // Line.
  void Send(std::string_view bytes) override {
    {
      std::lock_guard l(mu_);
      queue_.emplace_back(bytes);
    }
    cv_.notify_all();
  }
  void HangUp() override {}
  uint32_t ProgramSpeed() const override { return 0; }

 private:
  void Run() {
    std::unique_lock l(mu_);
    for (;;) {
      cv_.wait(l, [&] { return closing_ || !queue_.empty(); });
      if (closing_) return;
      std::string block = std::move(queue_.front());
      queue_.pop_front();
      l.unlock();
      DoReceive(block);
      l.lock();
    }
  }
  devsim::Device& device_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> queue_;
  bool closing_ = false;
  std::thread worker_;
};

}  // namespace zem
