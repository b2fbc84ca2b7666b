#pragma once

// A port that closes while a request waits for what its line still owes:
// nothing can come on a closed line, so the wait ends at the close, not at
// the owed answer's bound. One scenario for every kind of port.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "common/WaitUntil.h"
#include "core/Devices32.h"

namespace zem::testing {

// ADevice's first request is stopped once its frame has reached the far
// end (AHeard): its answer is owed for two time-outs (40 s here). The next
// request waits for it; once that wait is under way, AClose closes the
// port. True when the request ended within a fraction of the owed bound
// (it then fails: its frame cannot leave).
inline bool ACloseEndsTheWaitForOwedAnswers(TCustomDevice& ADevice, const std::function<bool()>& AHeard,
                                            const std::function<void()>& AClose) {
  using namespace std::chrono_literals;
  ADevice.SetTimeOutMs(20000);
  std::thread stopper([&] {
    WaitUntil(Within(10s), AHeard);
    ADevice.Stop();
  });
  ADevice.Transact("OWED", 1, 1);
  stopper.join();
  if (ADevice.LastResult() != rcInterrupted) return false;
  std::atomic<bool> waiting{false}, done{false};
  ADevice.ExternalWaitProc2 = [&](TCustomDevice*, TExtWaitProcParams& p) {
    if (p.WaitFor == TWaitFor::OwedAnswers) waiting = true;
  };
  std::thread request([&] {
    ADevice.Transact("NEXT", 1, 1);
    done = true;
  });
  const bool began = WaitUntil(Within(10s), [&] { return waiting.load(); });
  AClose();
  const bool ended = WaitUntil(Within(15s), [&] { return done.load(); });
  request.join();
  ADevice.ExternalWaitProc2 = nullptr;
  return began && ended && ADevice.LastResult() != rcOK;
}

}  // namespace zem::testing
