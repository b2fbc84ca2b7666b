#pragma once

// A controller object wired to the simulated controller through an
// in-process line, for the controller tests.

#include "common/SimPort.h"
#include "devsim/ControllerDevice.h"

namespace zem {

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
