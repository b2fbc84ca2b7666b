#pragma once

// The time a line's waits are measured in, and the wait itself: what the
// request engine and the port's answer ledger ask when they judge how late
// an answer is, and how they wait for one.
//
// The programs use the steady clock and wait on the events themselves
// (Steady()). A port may be handed another clock: one whose time moves only
// as far as its waits take it, and that hands the line's blocks to the port
// while a wait runs, lets a test go through thousands of timed exchanges in
// a moment, on one thread, deciding everything the engine decides.
//
// Threads: Steady() is safe from any thread; a clock of a test's own is
// used on the thread that runs its requests.

#include <chrono>
#include <initializer_list>

#include "platform/Event.h"

namespace zem {

class TLineClock {
 public:
  using Clock = std::chrono::steady_clock;
  using time_point = Clock::time_point;

  TLineClock() = default;
  TLineClock(const TLineClock&) = delete;
  TLineClock& operator=(const TLineClock&) = delete;
  virtual ~TLineClock() = default;

  virtual time_point Now() { return Clock::now(); }
  // Waits up to ATimeout for any of AEvents (null entries skipped): the
  // index of the first one set, in list order, or -1 when the time ran out.
  virtual int WaitAny(std::initializer_list<const TEvent*> AEvents, std::chrono::milliseconds ATimeout) {
    return TEvent::WaitAny(AEvents, ATimeout);
  }

  // The steady clock, shared by every port that was given no other.
  static TLineClock& Steady();
};

}  // namespace zem
