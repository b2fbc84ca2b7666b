#pragma once

// A pseudo-terminal transport: the device sits on the master side, the
// program opens the slave path (Path()). The transport runs its own thread:
// it hands the program's bytes to the device only when the speed the program
// set on the line equals the device's speed (or the device takes any), calls
// Tick about every 10 ms and when the device's NextDue comes, and can pace
// what the device sends at the line rate. HangUp closes the master, which
// the program sees as a lost line.

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "devsim/Device.h"
#include "platform/Event.h"

namespace zem::devsim {

struct PtyOptions {
  // Send at the line rate of the program's speed (10 bits a byte), as a
  // real line would; off: at once.
  bool Pace = false;
};

class PtyTransport : public Line {
 public:
  explicit PtyTransport(Device& ADevice, PtyOptions AOptions = {});
  ~PtyTransport() override;
  PtyTransport(const PtyTransport&) = delete;
  PtyTransport& operator=(const PtyTransport&) = delete;

  // Creates the pair and starts the thread; false when openpty fails.
  bool Start();
  // Stops the thread and closes both sides.
  void Stop();
  // The slave device path the program opens.
  const std::string& Path() const { return FPath; }

  // Line (any thread).
  void Send(std::string_view ABytes) override;
  void HangUp() override;
  uint32_t ProgramSpeed() const override;

  // Bytes the device did not hear because the speeds differed.
  size_t DroppedBytes() const { return FDropped.load(); }

 private:
  void Run();
  void Flush(std::chrono::steady_clock::time_point ANow);

  Device& FDevice;
  PtyOptions FOptions;
  int FMaster = -1;
  int FSlave = -1;  // kept open so the line stays up until the device hangs up
  std::string FPath;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FHangUp{false};
  std::atomic<size_t> FDropped{0};
  zem::WakeFd FWake;
  std::mutex FOutLock;
  std::string FOut;  // waiting to go to the program
  std::chrono::steady_clock::time_point FNextByte{};
};

}  // namespace zem::devsim
