#pragma once

// A controller object wired to the simulated controller through an
// in-process line, for the controller tests: by default one whose clock
// moves only as the engine waits, so that a time-out is the case's own and
// a loaded machine cannot turn an answer into a retry; a SimPort (answers
// on a worker thread, real time) where the test acts from another thread
// while a request waits.

#include "common/ClockedLine.h"
#include "common/SimPort.h"
#include "devsim/ControllerDevice.h"

namespace zem {

template <class Z, class L = ClockedLine>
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
  L port;
  Z zem;
};

}  // namespace zem
