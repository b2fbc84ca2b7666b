#pragma once

// A controller object wired to the simulated controller through an
// in-process line, for the controller tests.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "core/Port.h"
#include "devsim/ControllerDevice.h"

namespace zem {

// An in-process line: what the device sends comes back on a worker thread,
// as a serial port's worker would deliver it.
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

template <class Z>
struct RigOf {
  explicit RigOf(devsim::ControllerDevice::Model m, bool packet) : sim(m, 1), port(sim) {
    zem.SetPort(&port);
    zem.SetDeviceId(1);
    zem.SetPacketMode(packet);
    zem.SetTimeOutMs(300);
    zem.SetTransactions(2);
  }
  ~RigOf() { zem.SetPort(nullptr); }
  devsim::ControllerDevice sim;
  SimPort port;
  Z zem;
};

}  // namespace zem
