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
#include "core/PacketFrame.h"
#include "devsim/ControllerDevice.h"
#include "devsim/PtyTransport.h"
#include "devsim/ScriptedPeer.h"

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

// Every answer comes 1400 ms after its request, the time-out is 400 ms (a
// second apart, which a loaded machine's late threads do not eat): the
// request fails; the next one, with the controller quick again, gets its
// own answer (the version changed in between), not the late one.
TEST_P(SlowController, BeyondTheTimeOutARequestFailsAndItsAnswerAnswersNothingElse) {
  SlowRig r(GetParam());
  r.zem->SetTimeOutMs(400);
  r.AnswerAfter(milliseconds(1400));
  r.sim.SetVersion("01.05a");
  r.zem->ReadVersion();
  EXPECT_EQ(r.zem->LastResult(), rcNoAnswer);
  r.AnswerAfter(milliseconds(0));
  r.sim.SetVersion("02.07b");
  // The late answer still comes first (the controller answers in order),
  // during the next request: a time-out it cannot run out in, however
  // loaded the machine.
  r.zem->SetTimeOutMs(3000);
  const TVersion v = r.zem->ReadVersion();
  ASSERT_EQ(r.zem->LastResult().Code, 0) << r.zem->LastResult().Text;
  EXPECT_EQ(v.Major, 2);
  EXPECT_EQ(v.Minor, 7);
}

// The sender number rotates through five values. The first frame of the
// first request (sender 0) goes unanswered; its retry (sender 1) and the
// next three requests (2, 3, 4) are answered at once. The answer to the
// first frame, held all that time, comes as soon as the next request is
// heard, and its own answer after it: the rotation, back at sender 0,
// would take the held answer for this request's. A sender number whose
// answer is still owed is skipped instead. The time-out is long, so that
// an answer given at once is never retried and sender 0 is still owed
// (until two time-outs after its frame) when the rotation comes back to
// it, however slowly a loaded machine runs the four requests between.
TEST_P(SlowController, ASenderNumberStillOwedAnAnswerIsNotUsedAgain) {
  const SlowCase& c = GetParam();
  constexpr uint8_t kDevice = 1;
  const auto reply = [&](uint8_t ASender, const std::string& APayload) {
    std::string body{static_cast<char>(ASender), static_cast<char>(kDevice), '\0'};
    body += APayload;
    if (!c.packet) return BuildAsciiFrame(ASender, kDevice, BytesToHexUpper(body.substr(2)));
    return BuildPacketFrame(body);
  };
  const std::string frameEnd = c.packet ? std::string("\x1B\x00", 2) : std::string("\r\n");
  devsim::ScriptedPeer peer;
  devsim::PtyTransport line(peer);
  ASSERT_TRUE(line.Start());
  peer.Expect(frameEnd);                                  // request 1, sender 0: unheard
  peer.Expect(frameEnd).Answer(reply(1, "\x11"));        // its retry
  peer.Expect(frameEnd).Answer(reply(2, "\x22"));
  peer.Expect(frameEnd).Answer(reply(3, "\x33"));
  peer.Expect(frameEnd).Answer(reply(4, "\x44"));
  // The held answer first, then one for every sender number the request
  // may carry: whichever it took tells which it used.
  peer.Expect(frameEnd)
      .Answer(reply(0, "\xEE"))
      .Answer(reply(1, "\x55"), milliseconds(20))
      .Answer(reply(2, "\x66"));
  TPort port;
  port.Settings().SetPortName(line.Path());
  std::unique_ptr<TZem73002> zem;
  if (c.model == ControllerDevice::Model::k73002RC) zem = std::make_unique<TZem73002RC>();
  else zem = std::make_unique<TZem73002>();
  zem->SetPort(&port);
  zem->SetDeviceId(kDevice);
  zem->SetPacketMode(c.packet);
  zem->SetTimeOutMs(2000);
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE) << port.LastOpenError();
  const char* const want[] = {"0011", "0022", "0033", "0044", "0055"};
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    zem->Transact("0A", 1, 2);
    ASSERT_EQ(zem->LastResult().Code, 0) << zem->LastResult().Text;
    EXPECT_EQ(zem->ReplyPayload(), want[n]);
  }
  port.Close();
  zem->SetPort(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Controllers, SlowController,
                         ::testing::Values(SlowCase{"Packets73002", ControllerDevice::Model::k73002, true},
                                           SlowCase{"Ascii73002", ControllerDevice::Model::k73002, false},
                                           SlowCase{"PacketsRC", ControllerDevice::Model::k73002RC, true},
                                           SlowCase{"AsciiRC", ControllerDevice::Model::k73002RC, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zem
