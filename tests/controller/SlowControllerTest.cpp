// The controllers' requests through the engine against a simulated
// controller on a pseudo-terminal that answers every request after a
// constant delay: within the time-out every path works as with a quick
// controller; beyond it a request fails, and a late answer never answers
// the request after it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "controller/Zem_73002RC.h"
#include "core/DateTime.h"
#include "core/HexText.h"
#include "core/Port.h"
#include "devsim/ControllerDevice.h"
#include "devsim/PtyTransport.h"

namespace zem {
namespace {

using devsim::ControllerDevice;
using std::chrono::milliseconds;

struct SlowCase {
  const char* name;
  ControllerDevice::Model model;
  bool packet;
};

// A controller object of the model on a real port, the simulated
// controller on the far side.
struct SlowRig {
  explicit SlowRig(const SlowCase& c) : sim(c.model, 1), line(sim) {
    if (c.model == ControllerDevice::Model::k73002RC) zem = std::make_unique<TZem73002RC>();
    else zem = std::make_unique<TZem73002>();
    EXPECT_TRUE(line.Start());
    port.Settings().SetPortName(line.Path());
    zem->SetPort(&port);
    zem->SetDeviceId(1);
    zem->SetPacketMode(c.packet);
    zem->SetTransactions(1);
    EXPECT_NE(port.Open(), INVALID_HANDLE_VALUE) << port.LastOpenError();
  }
  ~SlowRig() {
    port.Close();
    zem->SetPort(nullptr);
  }
  void AnswerAfter(milliseconds delay) {
    ControllerDevice::Faults f;
    f.answerDelay = delay;
    sim.SetFaults(f);
  }
  ControllerDevice sim;
  devsim::PtyTransport line;
  TPort port;
  std::unique_ptr<TZem73002> zem;
};

class SlowController : public ::testing::TestWithParam<SlowCase> {};

const std::string kData = BytesToHexUpper(std::string("\x00\x1B\x01\x00\x00\x00\x55", 7));

// Version, clock, and a memory write and read back, each one request or
// more; delay 0 is the quick controller.
TEST_P(SlowController, EveryPathWorksWithinTheTimeOut) {
  for (const int delay : {0, 150}) {
    SCOPED_TRACE(delay);
    SlowRig r(GetParam());
    r.zem->SetTimeOutMs(2000);
    r.AnswerAfter(milliseconds(delay));
    r.sim.SetVersion("01.05a");
    const TVersion v = r.zem->ReadVersion();
    ASSERT_EQ(r.zem->LastResult().Code, 0) << r.zem->LastResult().Text;
    EXPECT_EQ(v.Major, 1);
    EXPECT_EQ(v.Minor, 5);
    r.sim.SetClock(58, 59, 23, 31, 12, 89);
    const TDateTime t = r.zem->ReadClock();
    ASSERT_EQ(r.zem->LastResult().Code, 0);
    EXPECT_EQ(DecodeDate(t).Year, 2089);
    r.zem->SetBlockSize(4);
    r.zem->WriteMemory(0x100, kData, 7, 0);
    ASSERT_EQ(r.zem->LastResult().Code, 0);
    std::string back;
    r.zem->ReadMemory(0x100, 7, 0, back);
    ASSERT_EQ(r.zem->LastResult().Code, 0);
    EXPECT_EQ(back, kData);
  }
}

// Every answer comes 700 ms after its request, the time-out is 400 ms: the
// request fails; the next one, with the controller quick again, gets its
// own answer (the version changed in between), not the late one.
TEST_P(SlowController, BeyondTheTimeOutARequestFailsAndItsAnswerAnswersNothingElse) {
  SlowRig r(GetParam());
  r.zem->SetTimeOutMs(400);
  r.AnswerAfter(milliseconds(700));
  r.sim.SetVersion("01.05a");
  r.zem->ReadVersion();
  EXPECT_EQ(r.zem->LastResult(), rcNoAnswer);
  r.AnswerAfter(milliseconds(0));
  r.sim.SetVersion("02.07b");
  const TVersion v = r.zem->ReadVersion();
  ASSERT_EQ(r.zem->LastResult().Code, 0) << r.zem->LastResult().Text;
  EXPECT_EQ(v.Major, 2);
  EXPECT_EQ(v.Minor, 7);
}

INSTANTIATE_TEST_SUITE_P(Controllers, SlowController,
                         ::testing::Values(SlowCase{"Packets73002", ControllerDevice::Model::k73002, true},
                                           SlowCase{"Ascii73002", ControllerDevice::Model::k73002, false},
                                           SlowCase{"PacketsRC", ControllerDevice::Model::k73002RC, true},
                                           SlowCase{"AsciiRC", ControllerDevice::Model::k73002RC, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zem
