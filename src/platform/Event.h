#pragma once

// Waiting primitives that stand in for the Windows event objects.
//
// TEvent is a manual-reset event: Set wakes every waiter at once and the
// event stays signalled until Reset. WaitAny waits for the first of several
// events, like WaitForMultipleObjects with bWaitAll false.
//
// WakeFd is an eventfd for waking a thread that sleeps in poll().

#include <chrono>
#include <initializer_list>

namespace zem {

class TEvent {
 public:
  TEvent() = default;
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // Waits up to ATimeout for this event; true when it is signalled.
  bool Wait(std::chrono::milliseconds ATimeout) const;

  // Waits up to ATimeout for any of AEvents (null entries are skipped);
  // returns the index of the first signalled event in list order, or -1 on
  // time-out.
  static int WaitAny(std::initializer_list<const TEvent*> AEvents, std::chrono::milliseconds ATimeout);

 private:
  bool FSignalled = false;  // guarded by the process-wide event lock
};

class WakeFd {
 public:
  WakeFd();
  ~WakeFd();
  WakeFd(const WakeFd&) = delete;
  WakeFd& operator=(const WakeFd&) = delete;

  int Fd() const { return FFd; }
  void Wake();
  void Drain();

 private:
  int FFd = -1;
};

// Milliseconds of a monotonic clock, for time stamps and differences.
long long TickCount();

}  // namespace zem
