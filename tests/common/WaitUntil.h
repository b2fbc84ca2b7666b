#pragma once

// Tests wait for a condition, never for a fixed time: the condition is
// polled until it holds or the deadline passes, so that a loaded machine
// only makes a test slower, never wrong.

#include <chrono>
#include <thread>
#include <utility>

namespace zem::testing {

using TestClock = std::chrono::steady_clock;

// The deadline a given time from now.
inline TestClock::time_point Within(std::chrono::milliseconds span) { return TestClock::now() + span; }

// Polls condition until it holds (true) or the deadline passes (false; the
// condition is asked once more at the end). Between polls it sleeps a
// millisecond, or only yields when pollEvery is zero (to catch a state
// that lasts microseconds).
template <class Condition>
bool WaitUntil(TestClock::time_point deadline, Condition&& condition,
               std::chrono::microseconds pollEvery = std::chrono::milliseconds(1)) {
  while (!condition()) {
    if (TestClock::now() >= deadline) return static_cast<bool>(condition());
    if (pollEvery.count() > 0) std::this_thread::sleep_for(pollEvery);
    else std::this_thread::yield();
  }
  return true;
}

// The same with a span from now (five seconds unless told).
template <class Condition>
bool WaitUntil(Condition&& condition, std::chrono::milliseconds span = std::chrono::seconds(5)) {
  return WaitUntil(Within(span), std::forward<Condition>(condition));
}

}  // namespace zem::testing
