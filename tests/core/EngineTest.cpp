// The request engine against a scripted peer on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "core/DataRecords.h"
#include "core/Devices32.h"
#include "common/OwedWaitClose.h"
#include "common/WaitUntil.h"
#include "core/BracketFrameDevice.h"
#include "devsim/PtyTransport.h"
#include "devsim/ScriptedPeer.h"

namespace zem {
namespace {

using devsim::ScriptedPeer;
using ms = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// One device on one port on one pseudo-terminal with a scripted peer.
struct Rig {
  ScriptedPeer peer;
  devsim::PtyTransport line{peer};
  TPort port;
  test::BracketFrameDevice device;
  std::vector<int> repeats;
  int sent = 0;
  int received = 0;
  std::string lastPayload;
  std::mutex inLock;
  std::string in;  // everything the port received, on the worker

  std::string In() {
    std::lock_guard l(inLock);
    return in;
  }

  Rig() {
    EXPECT_TRUE(line.Start());
    port.Settings().SetPortName(line.Path());
    port.OnReceiveData = [this](const std::string& d) {
      std::lock_guard l(inLock);
      in += d;
    };
    device.SetPort(&port);
    device.OnDetailedInfo = [this](TCustomDevice*, TDeviceDetailMode m, const std::string&, int n) {
      if (m == dmRepeat) repeats.push_back(n);
    };
    device.OnSendPacket = [this](TCustomDevice*, const std::string&, const std::string&) { ++sent; };
    device.OnReceivePacket = [this](TCustomDevice*, const std::string&, const std::string& d) {
      ++received;
      lastPayload = d;
    };
    EXPECT_NE(port.Open(), INVALID_HANDLE_VALUE);
  }
  ~Rig() {
    port.Close();
    device.SetPort(nullptr);
  }
};

const std::string kQ = "Q\r\n";

struct EngineCase {
  const char* name;
  std::function<void(ScriptedPeer&)> script;
  int timeoutMs;
  int attempts;
  TResultCode result;
  int frames;                // frames the peer heard
  std::vector<int> repeats;  // attempt numbers of the dmRepeat reports
  int receivedPackets;
  std::string payload;
  bool configuratorOnly = false;
  bool stopAfterSend = false;
  int stopOnFrame = 0;            // another thread Stops 20 ms after this frame was sent (0: never)
  bool endsEarly = false;         // must end well before the attempts' time-outs
  // Before attempt 1 the test waits until the port has received this (a
  // reply that came after its attempt had ended).
  std::string awaitBeforeRetry{};
  int stopInWaitOfAttempt = -1;   // Stop from the wait procedure in this attempt, as a Stop button would
  bool stopOnRepeat = false;      // Stop from the retry report, between two attempts
};

void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.name; }

std::string Garbage(size_t n) { return std::string(n, '.'); }

// clang-format off
const std::vector<EngineCase> kCases = {
    // Time-outs are short where the case waits for silence and generous
    // where it waits for an answer, so that load never decides a case.
    {.name = "AnswerAtOnce",
     .script = [](ScriptedPeer& p) { p.Expect(kQ).Answer("[R42]"); },
     .timeoutMs = 2000, .attempts = 3, .result = rcOK, .frames = 1, .repeats = {}, .receivedPackets = 1,
     .payload = "42", .endsEarly = true},
    {.name = "SilenceRetriesThenNoAnswer",
     .script = [](ScriptedPeer&) {},
     .timeoutMs = 40, .attempts = 3, .result = rcNoAnswer, .frames = 3, .repeats = {1, 2}, .receivedPackets = 0,
     .payload = ""},
    {.name = "SilenceThenAnswer",
     .script = [](ScriptedPeer& p) { p.Expect(kQ); p.Expect(kQ).Answer("[R7]"); },
     .timeoutMs = 400, .attempts = 3, .result = rcOK, .frames = 2, .repeats = {1}, .receivedPackets = 1,
     .payload = "7"},
    {.name = "DeviceErrorIsNotRetried",
     .script = [](ScriptedPeer& p) { p.Expect(kQ).Answer("[E]"); p.Expect(kQ).Answer("[R]"); },
     .timeoutMs = 2000, .attempts = 3, .result = rcExecutionError, .frames = 1, .repeats = {}, .receivedPackets = 1,
     .payload = ""},
    {.name = "ReplySplitIntoManyBlocks",
     .script = [](ScriptedPeer& p) { p.Expect(kQ).AnswerSplit("[R0123456789]", 1, ms(3)); },
     .timeoutMs = 2000, .attempts = 1, .result = rcOK, .frames = 1, .repeats = {}, .receivedPackets = 1,
     .payload = "0123456789"},
    {.name = "GarbageBeforeTheReply",
     .script = [](ScriptedPeer& p) { p.Expect(kQ).Answer("\x01\xff]x[").Answer("[Rok]", ms(10)); },
     .timeoutMs = 2000, .attempts = 1, .result = rcOK, .frames = 1, .repeats = {}, .receivedPackets = 1,
     .payload = "ok"},
    {.name = "BufferOverflowEndsWithoutRetry",
     .script =
         [](ScriptedPeer& p) {
           p.Expect(kQ).Answer(Garbage(kReceiveBufferLimit + 1));
           p.Expect(kQ).Answer("[R]");
         },
     .timeoutMs = 2000, .attempts = 3, .result = rcBufferOverflow, .frames = 1, .repeats = {}, .receivedPackets = 1,
     .payload = ""},
    {.name = "BufferAtTheLimitIsAccepted",
     .script = [](ScriptedPeer& p) { p.Expect(kQ).Answer(Garbage(kReceiveBufferLimit - 5).append("[Rok]")); },
     .timeoutMs = 2000, .attempts = 1, .result = rcOK, .frames = 1, .repeats = {}, .receivedPackets = 1,
     .payload = "ok"},
    {.name = "StopAfterSendDoesNotWait",
     .script = [](ScriptedPeer&) {},
     .timeoutMs = 5000, .attempts = 3, .result = rcOK, .frames = 1, .repeats = {}, .receivedPackets = 0,
     .payload = "", .stopAfterSend = true, .endsEarly = true},
    {.name = "StopDuringSecondAttempt",
     .script = [](ScriptedPeer& p) { p.Expect(kQ); p.Expect(kQ); p.Expect(kQ).Answer("[R]"); },
     .timeoutMs = 150, .attempts = 3, .result = rcInterrupted, .frames = 2, .repeats = {1}, .receivedPackets = 0,
     .payload = "", .stopInWaitOfAttempt = 1},
    {.name = "StopBetweenAttempts",
     .script = [](ScriptedPeer& p) { p.Expect(kQ); p.Expect(kQ).Answer("[R]"); },
     .timeoutMs = 40, .attempts = 3, .result = rcInterrupted, .frames = 1, .repeats = {1}, .receivedPackets = 0,
     .payload = "", .stopOnRepeat = true},
    {.name = "StopEndsTheWaitAtOnce",
     .script = [](ScriptedPeer&) {},
     .timeoutMs = 5000, .attempts = 2, .result = rcInterrupted, .frames = 1, .repeats = {}, .receivedPackets = 0,
     .payload = "", .stopOnFrame = 1, .endsEarly = true},
    {.name = "HangUpFailsTheRequestAtOnce",
     .script = [](ScriptedPeer& p) { p.Expect(kQ).HangUpAfter(ms(10)); },
     .timeoutMs = 5000, .attempts = 3, .result = rcChannelError, .frames = 1, .repeats = {}, .receivedPackets = 1,
     .payload = "", .endsEarly = true},
    // The first reply comes only after its attempt has timed out (650 ms
    // after the peer heard a frame that went out less than 400 ms into the
    // attempt, within its bound), and reaches the port before the second
    // attempt begins.
    {.name = "LateReplyCannotDecideTheNextAttempt",
     .script = [](ScriptedPeer& p) { p.Expect(kQ).Answer("[Rlate]", ms(650)); p.Expect(kQ).Answer("[Rfresh]"); },
     .timeoutMs = 400, .attempts = 2, .result = rcOK, .frames = 2, .repeats = {1}, .receivedPackets = 1,
     .payload = "fresh", .awaitBeforeRetry = "[Rlate]"},
    // The answer comes 700 ms after the frame, beyond the 600 ms time-out
    // that the intermediate reply at 350 ms started again.
    {.name = "IntermediateReplyRestartsTheTimeOut",
     .script = [](ScriptedPeer& p) { p.Expect(kQ).Answer("[P]", ms(350)).Answer("[Rdone]", ms(350)); },
     .timeoutMs = 600, .attempts = 1, .result = rcOK, .frames = 1, .repeats = {}, .receivedPackets = 2,
     .payload = "done", .configuratorOnly = true},
    {.name = "EndAttemptCodeRetriesAtOnce",
     .script = [](ScriptedPeer& p) { p.Expect(kQ).Answer("[X]"); p.Expect(kQ).Answer("[R2]"); },
     .timeoutMs = 5000, .attempts = 2, .result = rcOK, .frames = 2, .repeats = {1}, .receivedPackets = 1,
     .payload = "2", .configuratorOnly = true, .endsEarly = true},
    {.name = "EndAttemptCodeOnTheLastAttemptIsNoAnswer",
     .script = [](ScriptedPeer& p) { p.Expect(kQ).Answer("[X]"); },
     .timeoutMs = 5000, .attempts = 1, .result = rcNoAnswer, .frames = 1, .repeats = {}, .receivedPackets = 0,
     .payload = "", .configuratorOnly = true, .endsEarly = true},
};
// clang-format on

class EngineCases : public ::testing::TestWithParam<EngineCase> {};

TEST_P(EngineCases, Transact) {
  const EngineCase& c = GetParam();
  if (c.configuratorOnly && !kConfiguratorBuild) GTEST_SKIP() << "the configurator's build only";
  Rig rig;
  c.script(rig.peer);
  rig.device.SetTimeOutMs(c.timeoutMs);
  rig.device.SetStopAfterSend(c.stopAfterSend);
  std::thread stopper;
  if (c.stopOnFrame) {
    rig.device.OnSendPacket = [&](TCustomDevice*, const std::string&, const std::string&) {
      if (++rig.sent == c.stopOnFrame)
        stopper = std::thread([&] {
          std::this_thread::sleep_for(ms(20));
          rig.device.Stop();
        });
    };
  }
  if (!c.awaitBeforeRetry.empty()) {
    rig.device.OnBeforeExecute = [&](TCustomDevice*, uint8_t attempt) {
      if (attempt == 1) {
        testing::WaitUntil([&] { return rig.In().find(c.awaitBeforeRetry) != std::string::npos; });
      }
      return true;
    };
  }
  if (c.stopInWaitOfAttempt >= 0) {
    rig.device.ExternalWaitProc2 = [&](TCustomDevice* d, TExtWaitProcParams& p) {
      if (p.Attempt == c.stopInWaitOfAttempt) d->Stop();
    };
  }
  if (c.stopOnRepeat) {
    rig.device.OnDetailedInfo = [&](TCustomDevice* d, TDeviceDetailMode m, const std::string&, int n) {
      if (m == dmRepeat) {
        rig.repeats.push_back(n);
        d->Stop();
      }
    };
  }
  const auto start = Clock::now();
  rig.device.Transact("Q", 1, static_cast<uint16_t>(c.attempts));
  const auto elapsed = std::chrono::duration_cast<ms>(Clock::now() - start).count();
  if (stopper.joinable()) stopper.join();

  const TResultCode r = rig.device.LastResult();
  EXPECT_EQ(r, c.result) << r.Text;
  auto frames = [&] {
    const std::string heard = rig.peer.Heard();
    int n = 0;
    for (size_t at = 0; (at = heard.find(kQ, at)) != std::string::npos; at += kQ.size()) ++n;
    return n;
  };
  // Every frame was written before Transact returned: wait (generously) for
  // the expected ones to reach the peer, then briefly for a wrong extra one.
  testing::WaitUntil([&] { return frames() >= c.frames; });
  std::this_thread::sleep_for(ms(20));
  EXPECT_EQ(frames(), c.frames);
  EXPECT_EQ(rig.repeats, c.repeats);
  EXPECT_EQ(rig.received, c.receivedPackets);
  if (c.receivedPackets) {
    EXPECT_EQ(rig.lastPayload, c.payload);
  }
  if (c.endsEarly) {
    EXPECT_LT(elapsed, c.timeoutMs / 2);
  }
  EXPECT_FALSE(rig.device.Busy());

  if (c.result == rcInterrupted) {
    // Stop leaves its result until the next request, which runs normally.
    // A frame stopped while it waited is still answered: that answer is
    // owed and counted off before the next request's frame goes out.
    EXPECT_EQ(r, rcInterrupted);
    if (c.stopOnFrame) rig.peer.Expect(kQ).Answer("[Rold]", ms(50));
    rig.peer.Expect(kQ).Answer("[Rnext]");
    rig.device.SetTimeOutMs(2000);
    rig.device.Transact("Q", 1, 1);
    EXPECT_EQ(rig.device.LastResult(), rcOK);
    if (c.stopOnFrame) {
      EXPECT_EQ(rig.device.ReplyPayload(), "next");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The wait procedures and the wait hook see every wait step: a silent
// first attempt, then a reply 150 ms into the second.
TEST(EngineWait, ProceduresAndHookFollowEveryStep) {
  constexpr int kTimeOut = 600;
  Rig rig;
  rig.peer.Expect(kQ);
  rig.peer.Expect(kQ).Answer("[Rok]", ms(150));
  rig.device.SetTimeOutMs(kTimeOut);
  std::vector<TExtWaitProcParams> steps;
  int plain = 0, hooked = 0;
  rig.device.ExternalWaitProc2 = [&](TCustomDevice* d, TExtWaitProcParams& p) {
    EXPECT_EQ(d, &rig.device);
    steps.push_back(p);
  };
  rig.device.ExternalWaitProc = [&](TCustomDevice* d, int32_t timeOut, uint8_t transaction) {
    EXPECT_EQ(d, &rig.device);
    EXPECT_EQ(timeOut, 0);  // always zeros, not the time-out or the attempt
    EXPECT_EQ(transaction, 0);
    ++plain;
  };
  TCustomDevice::SetWaitHook([&] { ++hooked; });
  rig.device.Transact("Q", 1, 2);
  TCustomDevice::SetWaitHook(nullptr);

  ASSERT_EQ(rig.device.LastResult(), rcOK);
  // The steps of the silent attempt (at most 100 ms each, so at least
  // kTimeOut / 100 of them on an idle machine, fewer when a loaded one
  // oversleeps), its last one at the end of the time-out; then the second
  // attempt's, the last of which took the reply.
  ASSERT_GE(steps.size(), 3u);
  size_t silent = 0;
  while (silent < steps.size() && steps[silent].Attempt == 0) ++silent;
  ASSERT_GE(silent, 1u);
  ASSERT_LT(silent, steps.size());
  EXPECT_EQ(steps[silent - 1].Left, 0);
  // The step that took the reply calls neither the plain procedure nor the
  // hook; every other step calls both.
  EXPECT_EQ(plain, static_cast<int>(steps.size()) - 1);
  EXPECT_EQ(hooked, plain);
  for (size_t i = 0; i < steps.size(); ++i) {
    const auto& p = steps[i];
    EXPECT_EQ(p.TimeOut, kTimeOut);
    EXPECT_EQ(p.Attempts, 2);
    EXPECT_EQ(p.Frame, kQ);
    EXPECT_EQ(p.CancelEvent, &rig.device.CancelEvent());
    EXPECT_GE(p.Left, 0);
    EXPECT_LE(p.Left, kTimeOut);
    EXPECT_EQ(p.PrevResult, p.Attempt == 0 ? rcInProgress : rcNoAnswer) << i;
    if (i > 0 && steps[i - 1].Attempt == p.Attempt) {
      EXPECT_LE(p.Left, steps[i - 1].Left) << i;
    }
  }
  EXPECT_EQ(steps.front().Attempt, 0);
  EXPECT_EQ(steps.back().Attempt, 1);
  EXPECT_EQ(steps.back().Reply, "ok");
  EXPECT_EQ(steps[steps.size() - 2].Reply, "");
}

// An answer that comes after its request timed out is never taken as the
// answer to a later request: it is waited out (one more time-out) and
// dropped before the next request's frame leaves. A retry may take the late
// answer to its own earlier frame (the same request), and then the answer
// to the retry is the one waited out. Each request is "A" then "B"; the
// peer's delays count from the frame it heard or from its answer before,
// whichever is later. B's own answer comes 200 ms after B, so that a late
// answer to A that B would take arrives first.
TEST(EngineLateAnswer, ALateAnswerNeverAnswersTheNextRequest) {
  struct Case {
    const char* name;
    std::function<void(ScriptedPeer&)> script;
    int attemptsOfA;
    TResultCode resultOfA;
    std::string payloadOfA;
  };
  const Case cases[] = {
      {"the answer to A comes after A timed out",
       [](ScriptedPeer& p) {
         p.Expect("A\r\n").Answer("[Rlate]", ms(1300));
         p.Expect("B\r\n").Answer("[Rb]", ms(200));
       },
       1, rcNoAnswer, ""},
      {"A's retry takes the late answer to A's first frame, and the answer to the retry follows",
       [](ScriptedPeer& p) {
         p.Expect("A\r\n").Answer("[R1]", ms(1300));
         p.Expect("A\r\n").Answer("[R2]", ms(100));
         p.Expect("B\r\n").Answer("[Rb]", ms(200));
       },
       2, rcOK, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    c.script(rig.peer);
    rig.device.SetTimeOutMs(1000);  // the late answers come well inside their bounds
    rig.device.Transact("A", 1, static_cast<uint16_t>(c.attemptsOfA));
    EXPECT_EQ(rig.device.LastResult(), c.resultOfA);
    if (c.resultOfA == rcOK) {
      EXPECT_EQ(rig.lastPayload, c.payloadOfA);
    }
    rig.device.SetTimeOutMs(3000);
    rig.device.Transact("B", 1, 1);
    EXPECT_EQ(rig.device.LastResult(), rcOK);
    EXPECT_EQ(rig.lastPayload, "b");
  }
}

// The wait for a late answer ends at once with a Stop: the next request's
// frame never leaves.
TEST(EngineLateAnswer, AStopEndsTheWaitForALateAnswer) {
  Rig rig;  // a silent peer
  rig.device.SetTimeOutMs(1000);
  rig.device.Transact("A", 1, 1);
  ASSERT_EQ(rig.device.LastResult(), rcNoAnswer);
  std::thread stopper;
  rig.device.OnBeforeExecute = [&](TCustomDevice* d, uint8_t) {
    stopper = std::thread([d] {
      std::this_thread::sleep_for(ms(20));
      d->Stop();
    });
    return true;
  };
  const auto start = Clock::now();
  rig.device.Transact("B", 1, 1);
  const auto elapsed = std::chrono::duration_cast<ms>(Clock::now() - start).count();
  stopper.join();
  EXPECT_EQ(rig.device.LastResult(), rcInterrupted);
  EXPECT_LT(elapsed, 500);
  EXPECT_EQ(rig.sent, 1);
  std::this_thread::sleep_for(ms(20));
  EXPECT_EQ(rig.peer.Heard(), "A\r\n");
}

// What a request owes and when the next one may leave. A is sent with a
// 2000 ms time-out and answered 3000 ms after the peer heard it: a second
// after its time-out and a second before its bound (4000 ms after it
// left), margins that a loaded machine's late threads do not eat; B
// follows with a long one and must get its own answer ("[Rb]", 200 ms after
// the peer heard B, so that an answer to A that B would take arrives
// first).
TEST(EngineLateAnswer, OwedAnswersAreCountedOffOrWaitedOutWhereverTheyCome) {
  enum class Who { kSame, kSecondDevice };
  struct Case {
    const char* name;
    std::function<void(ScriptedPeer&)> script;
    Who sendsB;
    bool stopA = false;              // A is stopped 50 ms after it was sent
    bool declineFirstOfB = false;    // B's attempt 0 is declined before it sends
  };
  const Case cases[] = {
      {"a second device on the same line waits for the first one's late answer",
       [](ScriptedPeer& p) {
         p.Expect("A\r\n").Answer("[Rlate]", ms(3000));
         p.Expect("B\r\n").Answer("[Rb]", ms(200));
       },
       Who::kSecondDevice},
      {"a stopped request's answer still comes and is owed",
       [](ScriptedPeer& p) {
         // Long after the stop, however late the stopping thread runs.
         p.Expect("A\r\n").Answer("[Rlate]", ms(1500));
         p.Expect("B\r\n").Answer("[Rb]", ms(200));
       },
       Who::kSame, true},
      {"the wait comes before the first frame that leaves, not before attempt 0",
       [](ScriptedPeer& p) {
         p.Expect("A\r\n").Answer("[Rlate]", ms(3000));
         p.Expect("B\r\n").Answer("[Rb]", ms(200));
       },
       Who::kSame, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    c.script(rig.peer);
    test::BracketFrameDevice second;
    second.SetPort(&rig.port);
    rig.device.SetTimeOutMs(c.stopA ? 5000 : 2000);
    std::thread stopper;
    if (c.stopA) {
      rig.device.OnSendPacket = [&](TCustomDevice* d, const std::string&, const std::string&) {
        stopper = std::thread([d] {
          std::this_thread::sleep_for(ms(50));
          d->Stop();
        });
      };
    }
    rig.device.Transact("A", 1, 1);
    if (stopper.joinable()) stopper.join();
    rig.device.OnSendPacket = nullptr;
    EXPECT_EQ(rig.device.LastResult(), c.stopA ? rcInterrupted : rcNoAnswer);

    TCustomDevice& b = c.sendsB == Who::kSecondDevice ? static_cast<TCustomDevice&>(second) : rig.device;
    if (c.declineFirstOfB) b.OnBeforeExecute = [](TCustomDevice*, uint8_t AAttempt) { return AAttempt > 0; };
    b.SetTimeOutMs(3000);
    b.Transact("B", 1, 2);
    EXPECT_EQ(b.LastResult(), rcOK);
    EXPECT_EQ(b.ReplyPayload(), "b");
    // The late answer was counted off: the line is in step.
    EXPECT_FALSE(rig.port.Ledger().OutOfStep());
    second.SetPort(nullptr);
  }
}

// The wait for the answers owed ends by the bound of those owed when it
// began, whatever another device on the line owes meanwhile (here one that
// polls without a pause, every one of its frames owing an answer for a
// minute more).
TEST(EngineLateAnswer, TheWaitForOwedAnswersEndsByItsOwnBound) {
  Rig rig;
  rig.peer.Expect("A\r\n");
  rig.peer.Expect("B\r\n").Answer("[Rb]");
  rig.device.SetTimeOutMs(100);
  rig.device.Transact("A", 1, 1);  // owed for 200 ms, then lost
  ASSERT_EQ(rig.device.LastResult(), rcNoAnswer);
  const int other = 0;
  unsigned long long polls = 0;
  const auto start = Clock::now();
  TCustomDevice::SetWaitHook([&] {
    rig.port.Ledger().Owe(&other, Clock::now() + ms(60000),
                          {TAnswerLedger::kAnyShape, ++polls, "P", ms(30000)});
    // A wait that follows the other device's frames would never end.
    if (Clock::now() - start > ms(10000)) rig.device.Stop();
  });
  rig.device.SetTimeOutMs(500);
  rig.device.Transact("B", 1, 1);
  TCustomDevice::SetWaitHook(nullptr);
  EXPECT_EQ(rig.device.LastResult(), rcOK);
  EXPECT_EQ(rig.device.ReplyPayload(), "b");
  EXPECT_GT(polls, 0u);
}

// Two devices on one port: the first one's late answer comes within its
// bound, and reaches the second device only after that bound (a link
// between them is slow to take the block). The second device's first
// frame waits until the block has reached it too, so that it counts that
// answer instead of taking it for its own. The link lets the block go just
// after the bound: a block is given a tenth of a second past it to reach
// every device, which is all the room a late link has.
TEST(EngineLateAnswer, TheWaitForOwedAnswersEndsOnceTheLastOneReachedEveryDevice) {
  Rig rig;
  rig.peer.Expect("A\r\n").Answer("[Ra]", ms(600));  // late, within A's bound, 800 ms after it left
  rig.peer.Expect("B\r\n").Answer("[Rb]");
  std::atomic<Clock::time_point> sentA{};
  rig.port.OnSendData = [&](const std::string& d) {
    if (d == "A\r\n") sentA = Clock::now();
  };
  // Holds the block that brings A's answer until A's bound has passed.
  struct SlowLink : TCustomPortLink {
    std::function<void()> hold;
    void DataReceived(const std::string& AData) override {
      if (AData.find("[Ra]") != std::string::npos) hold();
    }
    void DataSent(const std::string&) override {}
  } slow;
  slow.hold = [&] {
    while (Clock::now() < sentA.load() + ms(800 + 5)) std::this_thread::sleep_for(ms(1));
  };
  slow.SetPort(&rig.port);
  test::BracketFrameDevice second;
  second.SetPort(&rig.port);
  rig.device.SetTimeOutMs(400);
  rig.device.Transact("A", 1, 1);
  ASSERT_EQ(rig.device.LastResult(), rcNoAnswer);
  second.SetTimeOutMs(2000);
  second.Transact("B", 1, 1);
  EXPECT_EQ(second.LastResult(), rcOK);
  EXPECT_EQ(second.ReplyPayload(), "b") << "the first device's answer taken for the second's";
  second.SetPort(nullptr);
  slow.SetPort(nullptr);
}

// How long the next request waits after a lost answer, and what the line
// knows afterwards. A goes unanswered, or is answered late; B is answered
// at once. The bound of A's answer is two time-outs after A left.
TEST(EngineLateAnswer, TheWaitEndsWithTheOwedAnswerAndOnlyWhereAnswersCannotBeToldApart) {
  struct Case {
    const char* name;
    bool named;          // the device's answers name their request
    int lateAnswerMs;    // A's answer this long after A (0: never)
    int minWaitMs;       // B may leave no earlier than this after A was asked for
    int maxWaitMs;       // and no later
    bool outOfStep;      // the line afterwards
  };
  // Measured from before A: a loaded machine only makes B later, and each
  // case's latest time is far from the next case's earliest.
  constexpr int kTimeOut = 2000;
  const Case cases[] = {
      {"named answers: no wait", true, 0, kTimeOut, kTimeOut + kTimeOut / 2, false},
      // Lost at its bound, it puts the line out of step: the line must then
      // be quiet for one time-out more.
      {"an answer that never comes is waited for up to its bound, and a quiet time-out", false, 0,
       3 * kTimeOut, 4 * kTimeOut, true},
      // It comes half a time-out after A's time-out, half before its bound.
      {"an owed answer that comes ends the wait at once", false, kTimeOut + kTimeOut / 2, kTimeOut + kTimeOut / 2,
       2 * kTimeOut - 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    test::NamedAnswerDevice named;
    TCustomDevice& d = c.named ? static_cast<TCustomDevice&>(named) : rig.device;
    if (c.named) {
      rig.device.SetPort(nullptr);
      named.SetPort(&rig.port);
    }
    if (c.lateAnswerMs) rig.peer.Expect("A\r\n").Answer("[Rlate]", ms(c.lateAnswerMs));
    else rig.peer.Expect("A\r\n");
    rig.peer.Expect("B\r\n").Answer("[Rb]");
    d.SetTimeOutMs(kTimeOut);
    const auto asked = Clock::now();
    d.Transact("A", 1, 1);
    EXPECT_EQ(d.LastResult(), rcNoAnswer);
    std::atomic<long long> leftAfter{-1};
    d.OnSendPacket = [&](TCustomDevice*, const std::string&, const std::string&) {
      leftAfter = std::chrono::duration_cast<ms>(Clock::now() - asked).count();
    };
    d.Transact("B", 1, 1);
    EXPECT_EQ(d.LastResult(), rcOK);
    EXPECT_EQ(d.ReplyPayload(), "b");
    EXPECT_GE(leftAfter, c.minWaitMs);
    EXPECT_LE(leftAfter, c.maxWaitMs);
    EXPECT_EQ(rig.port.Ledger().OutOfStep(), c.outOfStep);
    named.SetPort(nullptr);
  }
}

// An answer that no attempt asked for puts the line out of step (a device
// that answers twice); a confirmation puts it back.
TEST(EngineLateAnswer, AnAnswerNobodyAskedForPutsTheLineOutOfStep) {
  Rig rig;
  // The second one comes well after the first, so that the line is seen in
  // step between them however late the test looks.
  rig.peer.Expect("A\r\n").Answer("[Ra]").Answer("[Ra]", ms(500));
  rig.peer.Expect("B\r\n").Answer("[Rb]");
  rig.device.SetTimeOutMs(2000);
  rig.device.Transact("A", 1, 1);
  EXPECT_EQ(rig.device.LastResult(), rcOK);
  EXPECT_FALSE(rig.port.Ledger().OutOfStep());
  EXPECT_TRUE(testing::WaitUntil([&] { return rig.port.Ledger().OutOfStep(); }));
  rig.port.Ledger().ConfirmInStep(rig.port.Ledger().Marks());
  rig.device.Transact("B", 1, 1);
  EXPECT_EQ(rig.device.ReplyPayload(), "b");
  EXPECT_FALSE(rig.port.Ledger().OutOfStep());
}

// Once the line is out of step, a request's first frame waits until the
// line has been quiet for one time-out: answers that nothing owes any more
// drain instead of being taken. Quiet since the mark, not only since the
// last block: an answer lost on a line that brought nothing before may
// come right after its bound.
TEST(EngineLateAnswer, OutOfStepTheFirstFrameWaitsForAQuietLine) {
  {
    SCOPED_TRACE("answers nobody asked for");
    Rig rig;
    auto& a = rig.peer.Expect("A\r\n").Answer("[Ra]");
    for (int k = 0; k < 6; ++k) a.Answer("[Rx]", ms(50));  // answers nobody asked for
    rig.peer.Expect("B\r\n").Answer("[Rb]");
    rig.device.SetTimeOutMs(1000);
    rig.device.Transact("A", 1, 1);
    EXPECT_EQ(rig.device.ReplyPayload(), "a");
    ASSERT_TRUE(testing::WaitUntil([&] { return rig.port.Ledger().OutOfStep(); }));
    rig.device.Transact("B", 1, 1);
    EXPECT_EQ(rig.device.LastResult(), rcOK);
    EXPECT_EQ(rig.device.ReplyPayload(), "b");
  }
  {
    SCOPED_TRACE("the first answer on the line, 200 ms past its bound");
    Rig rig;
    rig.peer.Expect("A\r\n").Answer("[Rlate]", ms(1000));
    rig.peer.Expect("B\r\n").Answer("[Rb]", ms(100));
    rig.device.SetTimeOutMs(400);
    rig.device.Transact("A", 1, 1);
    EXPECT_EQ(rig.device.LastResult(), rcNoAnswer);
    ASSERT_TRUE(testing::WaitUntil([&] { return rig.port.Ledger().OutOfStep(); }));
    rig.device.Transact("B", 1, 1);
    EXPECT_EQ(rig.device.LastResult(), rcOK);
    EXPECT_EQ(rig.device.ReplyPayload(), "b");
  }
}

// A line out of step that never goes quiet (a device that keeps sending,
// noise) holds no request for ever: the wait for quiet may take as long as
// the request's attempts would, and one time-out more; then the request
// fails, saying why, and its frame never leaves.
TEST(EngineLateAnswer, ALineThatNeverGoesQuietFailsTheRequestWithinItsAttempts) {
  Rig rig;
  auto& a = rig.peer.Expect("A\r\n").Answer("[Ra]").Answer("[Rx]", ms(50));  // nobody asked for the second
  for (int k = 0; k < 400; ++k) a.Answer(".", ms(20));  // then noise for eight seconds
  rig.peer.Expect("B\r\n").Answer("[Rb]");
  rig.device.SetTimeOutMs(1000);
  rig.device.Transact("A", 1, 1);
  ASSERT_TRUE(testing::WaitUntil([&] { return rig.port.Ledger().OutOfStep(); }));
  rig.device.Transact("B", 1, 2);  // three seconds at most
  EXPECT_EQ(rig.device.LastResult(), rcLineNotQuiet);
  EXPECT_EQ(rig.sent, 1);
  EXPECT_EQ(rig.peer.Heard(), "A\r\n");
}

// The holes of the account of owed answers: an answer that spans the
// opening of an attempt, an answer that comes between a Stop and the end of
// its request, a device that went away, a confirmation that saw a mark of
// its own, a port opened on another line.
TEST(EngineLedger, EveryAnswerIsCountedOnceAndOnlyOnItsLine) {
  {
    SCOPED_TRACE("an answer whose first bytes came before the attempt opened is counted, not lost");
    Rig rig;
    rig.peer.Expect("A\r\n").Answer("[Ra]").Answer("[R", ms(50));  // a second answer, cut short
    rig.peer.Expect("B\r\n").Answer("a]").Answer("[Rb]", ms(50));
    rig.device.SetTimeOutMs(2000);
    rig.device.Transact("A", 1, 1);
    ASSERT_TRUE(testing::WaitUntil([&] { return rig.In() == "[Ra][R"; }));
    EXPECT_FALSE(rig.port.Ledger().OutOfStep());
    rig.device.Transact("B", 1, 1);
    EXPECT_EQ(rig.device.ReplyPayload(), "b");
    EXPECT_TRUE(rig.port.Ledger().OutOfStep()) << "an answer nobody asked for went unseen";
  }
  {
    SCOPED_TRACE("an answer between a Stop and the end of its request settles what the frame owes");
    Rig rig;
    rig.peer.Expect("A\r\n").Answer("[Ra]", ms(300));
    rig.device.SetTimeOutMs(2000);
    TCustomDevice::SetWaitHook([&] { rig.device.Stop(); });
    // The request ends only once the answer has come.
    rig.device.ExternalWaitProc2 = [&](TCustomDevice*, const TExtWaitProcParams&) {
      EXPECT_TRUE(testing::WaitUntil([&] { return rig.In() == "[Ra]"; }));
    };
    rig.device.Transact("A", 1, 1);
    TCustomDevice::SetWaitHook(nullptr);
    EXPECT_EQ(rig.device.LastResult(), rcInterrupted);
    // The port shows its bytes before it hands them to the device: the
    // answer is counted a moment later (and long before its bound, where
    // an answer never counted would be lost and mark the line).
    EXPECT_TRUE(testing::WaitUntil([&] { return rig.port.Ledger().Owed() == 0; }));
    EXPECT_FALSE(rig.port.Ledger().OutOfStep());
  }
  {
    SCOPED_TRACE("what a device gone from the line owed is settled by the next device there");
    Rig rig;
    // A second after the time-out and a second before the bound: margins
    // that a loaded machine's late threads do not eat.
    rig.peer.Expect("A\r\n").Answer("[Ra]", ms(3000));
    auto first = std::make_unique<test::BracketFrameDevice>();
    first->SetPort(&rig.port);
    first->SetTimeOutMs(2000);
    first->Transact("A", 1, 1);
    EXPECT_EQ(first->LastResult(), rcNoAnswer);
    first.reset();
    ASSERT_EQ(rig.port.Ledger().Owed(), 1u);
    EXPECT_TRUE(testing::WaitUntil([&] { return rig.port.Ledger().Owed() == 0; }));
    EXPECT_FALSE(rig.port.Ledger().OutOfStep());
  }
  {
    SCOPED_TRACE("a copy of another request's answer settles nothing that a frame of any shape owes");
    TAnswerLedger ledger;
    const int device = 0;
    const auto soon = Clock::now() + ms(5000);
    const TAnswerId read{16, std::string(17, 'r')};
    (void)ledger.AnswerTaken(&device, soon, read, {16, 1, "read", ms(2500)});
    ledger.Owe(&device, soon, {TAnswerLedger::kAnyShape, 2, "version", ms(2500)});
    EXPECT_EQ(ledger.AnswerArrived(&device, read), TAnswerLedger::TArrival::Copy);
    EXPECT_EQ(ledger.Owed(), 1u);
    EXPECT_EQ(ledger.AnswerArrived(&device, {11, std::string(12, 'v')}), TAnswerLedger::TArrival::Settled);
    EXPECT_EQ(ledger.Owed(), 0u);
    EXPECT_FALSE(ledger.OutOfStep());
  }
  {
    SCOPED_TRACE("a confirmation confirms only what was marked before it began");
    TAnswerLedger ledger;
    ledger.MarkOutOfStep();
    const auto before = ledger.Marks();
    ledger.MarkOutOfStep();  // during the confirming read
    ledger.ConfirmInStep(before);
    EXPECT_TRUE(ledger.OutOfStep());
    ledger.ConfirmInStep(ledger.Marks());
    EXPECT_FALSE(ledger.OutOfStep());
  }
  {
    SCOPED_TRACE("a port opened on another line starts with nothing owed and in step");
    Rig rig;
    ScriptedPeer other;
    devsim::PtyTransport otherLine{other};
    ASSERT_TRUE(otherLine.Start());
    rig.peer.Expect("A\r\n");
    // Owed for four seconds: time enough to close and open the port again,
    // however loaded the machine.
    rig.device.SetTimeOutMs(2000);
    rig.device.Transact("A", 1, 1);  // never answered
    rig.port.Ledger().MarkOutOfStep();
    rig.port.Close();
    ASSERT_NE(rig.port.Open(), INVALID_HANDLE_VALUE);  // the same line keeps it
    EXPECT_EQ(rig.port.Ledger().Owed(), 1u);
    rig.port.Close();
    rig.port.Settings().SetPortName(otherLine.Path());
    ASSERT_NE(rig.port.Open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(rig.port.Ledger().Owed(), 0u);
    EXPECT_FALSE(rig.port.Ledger().OutOfStep());
  }
}

// An answer like one that a frame took, while a copy of that may still
// come, is that frame's copy for any other request: "the same request" is
// the same device sending the same text (two modules on one line may be
// asked the same).
TEST(EngineLedger, AnAnswerLikeOneAnotherRequestTookIsThatOnesCopy) {
  TAnswerLedger ledger;
  const int first = 0;
  const int second = 0;
  const TAnswerId text{11, std::string(12, 'v')};
  (void)ledger.AnswerTaken(&first, Clock::now() + ms(5000), text, {TAnswerLedger::kAnyShape, 1, "1501", ms(2500)});
  const struct {
    const char* name;
    const void* owner;
    const char* request;
    bool may;
  } cases[] = {
      {"the same device asking the same", &first, "1501", true},
      {"the same device asking another thing", &first, "4085", false},
      {"another device asking the same", &second, "1501", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ledger.MayAnswer(c.owner, TAnswerLedger::kAnyShape, c.request, text), c.may) << c.name;
}

// A line clock that moves only when a test moves it.
struct LedgerStillClock : TLineClock {
  time_point at = Clock::now();
  time_point Now() override { return at; }
};

// A call that takes an answer like one that an earlier call of the same
// request took, while that one's copy may still come, may have taken that
// copy: its own answer is looked for past both their bounds (its length
// kept out of any read's frames) and, when it comes, is no stranger to the
// line. Another request's like answer is that one's copy (above), and
// another call of a result alone proves nothing.
TEST(EngineLedger, ACallOfTheSameRequestTakingALikeAnswerMayStillBeOwedItsOwn) {
  const int device = 0;
  const TAnswerId version{11, std::string(12, 'v')};
  const TAnswerId result{kResultOnlyShape, std::string(2, '\0')};
  const struct {
    const char* name;
    TAnswerId answer;
    int shape;
    const char* secondText;
    bool looked;
  } cases[] = {
      {"the same text read again", version, kAnyDataShape, "1501", true},
      {"another text", version, kAnyDataShape, "1502", false},
      {"a result alone", result, kResultOnlyShape, "1B", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LedgerStillClock clock;
    TAnswerLedger ledger;
    ledger.SetClock(clock);
    const auto frame = [&](unsigned long long ARequest, const char* AText) {
      return TAnswerLedger::TFrame{c.shape, ARequest, AText, ms(400)};
    };
    (void)ledger.AnswerTaken(&device, clock.at + ms(800), c.answer, frame(1, c.shape == kResultOnlyShape ? "1B" : "1501"));
    clock.at += ms(100);
    (void)ledger.AnswerTaken(&device, clock.at + ms(800), c.answer, frame(2, c.secondText));
    // Past both bounds: no copy of either can come any more.
    clock.at += ms(1000);
    EXPECT_EQ(ledger.ShapesInUse().count(c.answer.Shape), c.looked && c.answer.Shape > 0 ? 1u : 0u);
    const auto arrival = ledger.AnswerArrived(&device, c.answer);
    EXPECT_EQ(arrival == TAnswerLedger::TArrival::Settled, c.looked);
    EXPECT_EQ(ledger.OutOfStep(), !c.looked);
  }
}

// A module's error is like every other: a call of the same request that
// takes one, while that request's earlier call lost its answer (or looks
// for it in doubt), may have taken that one's, and its own is still owed.
// The same request's like text is right either way.
TEST(EngineLedger, AnErrorTakenByACallOfTheSameRequestIsNotRightEitherWay) {
  const int device = 0;
  const TAnswerId version{11, std::string(12, 'v')};
  const TAnswerId refused{TAnswerLedger::kAnyShape, std::string(2, 'P')};
  const struct {
    const char* name;
    TAnswerId answer;
    bool ownStillOwed;
  } cases[] = {
      {"the same text", version, false},
      {"a module's error", refused, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LedgerStillClock clock;
    TAnswerLedger ledger;
    ledger.SetClock(clock);
    const auto frame = [](unsigned long long ARequest) {
      return TAnswerLedger::TFrame{kAnyDataShape, ARequest, "1501", ms(400)};
    };
    // The first call's frame goes unanswered past its bound: lost.
    ledger.Owe(&device, clock.at + ms(800), frame(1));
    clock.at += ms(1000);
    EXPECT_TRUE(ledger.OutOfStep());
    EXPECT_EQ(ledger.AnswerTaken(&device, clock.at + ms(800), c.answer, frame(2)), c.ownStillOwed);
    EXPECT_EQ(ledger.Owed(), c.ownStillOwed ? 1u : 0u);
  }
}

// The margin before a read's frame keeps clear the counts of the two frames
// before it, and the length of the answer each took: a version frame asks
// no count, but its answer's copy, coming after one later answer, must not
// fit the next read.
TEST(EngineLedger, TheLastTwoFramesKeepTheLengthOfTheAnswerEachTook) {
  TAnswerLedger ledger;
  const int device = 0;
  const auto take = [&](int AShape, unsigned long long ARequest, int AAnswerShape) {
    ledger.FrameSent(&device, AShape, ARequest);
    (void)ledger.AnswerTaken(&device, Clock::now() + ms(5000), {AAnswerShape, std::to_string(ARequest)},
                             {AShape, ARequest, "text" + std::to_string(ARequest), ms(2500)});
  };
  take(kAnyDataShape, 1, 11);  // the version
  take(16, 2, 16);             // a read after it: its answer ends the version's copies
  EXPECT_EQ(ledger.ShapesInUse(), (std::set<int>{11, 16}));
  take(5, 3, 5);
  EXPECT_EQ(ledger.ShapesInUse(), (std::set<int>{5, 16}));
}

// A serial port closed while a request waits for what the line owes ends
// that wait at once.
TEST(EngineLedger, ClosingTheSerialPortEndsTheWaitForOwedAnswers) {
  Rig rig;
  EXPECT_TRUE(testing::ACloseEndsTheWaitForOwedAnswers(
      rig.device, [&] { return rig.peer.Heard().find("OWED") != std::string::npos; }, [&] { rig.port.Close(); }));
}

// No frame leaves once its request is stopped: not when the stop comes
// through the wait hook after the last owed answer has come, just before
// the frame would leave.
TEST(EngineStop, AStopInTheWaitForOwedAnswersSendsNothing) {
  Rig rig;
  // A's answer comes well inside its bound (2000 ms after A left), so that
  // it settles what A owes and the line stays in step: no quiet wait, and
  // the hook that stops the request runs only after the owed answer's wait.
  rig.peer.Expect("A\r\n").Answer("[Ra]", ms(1300));
  rig.device.SetTimeOutMs(1000);
  rig.device.Transact("A", 1, 1);
  ASSERT_EQ(rig.device.LastResult(), rcNoAnswer);
  TCustomDevice::SetWaitHook([&] {
    if (rig.port.Ledger().Owed() == 0) rig.device.Stop();
  });
  rig.device.Transact("B", 1, 1);
  TCustomDevice::SetWaitHook(nullptr);
  EXPECT_EQ(rig.device.LastResult(), rcInterrupted);
  EXPECT_FALSE(rig.port.Ledger().OutOfStep());
  rig.device.Transact("C", 1, 1);  // a frame after it goes out as usual
  EXPECT_TRUE(testing::WaitUntil([&] { return rig.peer.Heard().find("C\r\n") != std::string::npos; }));
  EXPECT_EQ(rig.peer.Heard().find("B\r\n"), std::string::npos) << rig.peer.Heard();
}

// ... nor when the stop comes from another thread after every wait is
// over, while the frame is being built.
TEST(EngineStop, AStopJustBeforeTheFrameLeavesSendsNothing) {
  Rig rig;
  rig.peer.Expect("B\r\n").Answer("[Rb]");
  rig.device.SetTimeOutMs(1000);
  rig.device.OnBuildRequest = [&] { rig.device.Stop(); };
  rig.device.Transact("B", 1, 1);
  rig.device.OnBuildRequest = nullptr;
  EXPECT_EQ(rig.device.LastResult(), rcInterrupted);
  EXPECT_EQ(rig.sent, 0);
  rig.device.Transact("C", 1, 1);  // a frame after it goes out as usual
  EXPECT_TRUE(testing::WaitUntil([&] { return rig.peer.Heard().find("C\r\n") != std::string::npos; }));
  EXPECT_EQ(rig.peer.Heard().find("B\r\n"), std::string::npos) << rig.peer.Heard();
}

// A Stop from another thread as soon as a request is busy ends it at once,
// never lost in the request's own start-up: many requests, each stopped by
// a thread that spins on Busy to hit the request's first moments.
TEST(EngineStop, AStopAtTheVeryStartIsNeverLost) {
  constexpr int kRequests = 1500;
  Rig rig;  // a silent peer: only a Stop ends a request early
  rig.device.SetTimeOutMs(3000);
  std::atomic<int> armed{0}, stopped{0};
  std::atomic<bool> quit{false};
  std::thread stopper([&] {
    for (int n = 1;; ++n) {
      testing::WaitUntil(testing::Within(std::chrono::seconds(30)), [&] { return quit || armed == n; });
      if (quit) return;
      EXPECT_TRUE(testing::WaitUntil(testing::Within(std::chrono::seconds(10)), [&] { return rig.device.Busy(); },
                                     std::chrono::microseconds(0)));
      rig.device.Stop();
      stopped = n;
    }
  });
  int lost = 0;
  for (int n = 1; n <= kRequests; ++n) {
    armed = n;
    rig.device.Transact("Q", 1, 1);
    if (rig.device.LastResult() != rcInterrupted) ++lost;
    EXPECT_TRUE(testing::WaitUntil([&] { return stopped == n; }));
  }
  quit = true;
  stopper.join();
  EXPECT_EQ(lost, 0) << "of " << kRequests;
}

// A handler on the port's worker that throws neither ends the program nor
// leaves the request to wait out its time-out: the request ends with the
// channel error at once, and the worker reads on for the next one.
TEST(EngineWorker, AThrowingHandlerIsTheChannelErrorAndTheWorkerGoesOn) {
  const std::vector<std::pair<const char*, std::function<void()>>> throwers = {
      {"std exception", [] { throw std::runtime_error("handler"); }},
      {"other exception", [] { throw 42; }},
  };
  for (const auto& [what, thrower] : throwers) {
    Rig rig;
    rig.peer.Expect(kQ).Answer("[Rfirst]");
    rig.peer.Expect(kQ).Answer("[Rsecond]");
    rig.device.SetTimeOutMs(60000);  // only the fix ends the first request early
    {
      TPortLink link;
      link.OnReceiveData = [&thrower = thrower](const std::string&) { thrower(); };
      // Before the device in the link order, as a window's link would be.
      rig.device.SetPort(nullptr);
      link.SetPort(&rig.port);
      rig.device.SetPort(&rig.port);
      rig.device.Transact("Q", 1, 1);
      EXPECT_EQ(rig.device.LastResult(), rcChannelError) << what;
    }
    rig.device.Transact("Q", 1, 1);
    EXPECT_EQ(rig.device.LastResult(), rcOK) << what;
    EXPECT_EQ(rig.device.ReplyPayload(), "second") << what;
  }
}

// ------------------------------------------------------------ without a line

// A device without a port: the engine's bookkeeping alone.
struct Bare : ::testing::Test {
  test::BracketFrameDevice device;
};

TEST_F(Bare, NewDeviceDefaults) {
  EXPECT_EQ(device.LastResult(), rcInProgress);
  EXPECT_EQ(device.TimeOut(), 5);
  EXPECT_EQ(device.TimeOutMs(), 5000);
  EXPECT_EQ(device.Transactions(), 20);
  EXPECT_EQ(device.BlockSize(), 32);
  EXPECT_FALSE(device.StopAfterSend());
  EXPECT_EQ(device.DeviceId(), 0);
}

TEST_F(Bare, TimeOutReadsWholeSecondsRoundedUp) {
  device.SetTimeOutMs(1001);
  EXPECT_EQ(device.TimeOut(), 2);
  device.SetTimeOut(7);
  EXPECT_EQ(device.TimeOutMs(), 7000);
  EXPECT_EQ(device.TimeOut(), 7);
}

// Factor times milliseconds is computed wide: a time-out up to INT_MAX
// with any factor neither wraps nor goes negative.
TEST(RequestTimeOut, NeverOverflows) {
  constexpr int kMax = std::numeric_limits<int>::max();
  struct Case {
    uint16_t factor;
    int ms;
    int expected;
  };
  for (const Case& c : {Case{1, 300, 300}, Case{5, 1000, 5000}, Case{5, 1000000000, kMax}, Case{65535, kMax, kMax},
                        Case{1, kMax, kMax}, Case{0, kMax, 0}, Case{3, -5, 0}}) {
    EXPECT_EQ(RequestTimeOut(c.factor, c.ms), c.expected) << c.factor << " x " << c.ms;
  }
}

TEST_F(Bare, AHugeTimeOutStillWaitsAndIsReported) {
  // A request with the largest time-out and factor waits (until stopped)
  // and reports that time-out, not a wrapped one.
  device.SetTimeOutMs(std::numeric_limits<int>::max());
  TPort port;  // never opened: the write fails, the attempt ends at once
  device.SetPort(&port);
  device.Transact("Q", 5, 1);
  EXPECT_EQ(device.CurrentTimeOut(), std::numeric_limits<int>::max());
  device.SetPort(nullptr);
}

TEST_F(Bare, StopWhileIdleSetsInterruptedUntilTheNextRequest) {
  device.Stop();
  EXPECT_EQ(device.LastResult(), rcInterrupted);
  EXPECT_TRUE(device.Stopped());
  // No port: the request fails on the channel at once, and the stop is gone.
  device.SetTimeOutMs(5000);
  device.Transact("Q", 1, 3);
  EXPECT_EQ(device.LastResult(), rcChannelError);
  EXPECT_FALSE(device.Stopped());
}

TEST_F(Bare, SetResultCopiesAndCutsTo255Characters) {
  TResultCode copy = rcNoAnswer;
  device.SetResult(copy);
  device.SetResult(5, std::string(300, 'x'));
  EXPECT_EQ(rcNoAnswer.Text, "нет ответа от устройства");
  EXPECT_EQ(device.LastResult().Text.size(), 255u);
  // Characters, not bytes: 300 Cyrillic letters keep 255 of them.
  std::string cyr;
  for (int i = 0; i < 300; ++i) cyr += "ж";
  device.SetResult(1, cyr);
  EXPECT_EQ(device.LastResult().Text.size(), 255u * 2);
}

// A port that cannot write (never opened): the request fails on the channel
// at once, without waiting out its attempts, also when it would not wait.
TEST_F(Bare, FailedWriteIsAChannelErrorAtOnce) {
  for (bool stopAfterSend : {false, true}) {
    TPort port;
    device.SetPort(&port);
    device.SetTimeOutMs(5000);
    device.SetStopAfterSend(stopAfterSend);
    int sent = 0;
    device.OnSendPacket = [&](TCustomDevice*, const std::string&, const std::string&) { ++sent; };
    const auto start = Clock::now();
    device.Transact("Q", 1, 3);
    EXPECT_LT(std::chrono::duration_cast<ms>(Clock::now() - start).count(), 2500);
    EXPECT_EQ(device.LastResult(), rcChannelError) << stopAfterSend;
    EXPECT_EQ(sent, 1);
    device.SetPort(nullptr);
  }
}

TEST_F(Bare, EmptyBlockWhileIdleLeavesTheResult) {
  device.SetResult(rcOK);
  device.DataReceived("");
  device.DataReceived("[E]");
  EXPECT_EQ(device.LastResult(), rcOK);
}

TEST_F(Bare, BlockSizeStaysWithinOneByte) {
  for (auto [set, want] : std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {255, 255}, {256, 255}, {1000, 255}}) {
    device.SetBlockSize(static_cast<uint16_t>(set));
    EXPECT_EQ(device.BlockSize(), want) << set;
  }
}

struct MemoryCase {
  int blockSize, count, failAt;
  std::vector<std::pair<uint32_t, int>> blocks;
  size_t dataChars;
};

TEST_F(Bare, ReadMemoryWalksInBlocks) {
  const std::vector<MemoryCase> cases = {
      {32, 70, -1, {{100, 32}, {132, 32}, {164, 6}}, 140},
      {32, 70, 1, {{100, 32}, {132, 32}}, 64},
      {32, 0, -1, {}, 0},
      {0, 3, -1, {{100, 1}, {101, 1}, {102, 1}}, 6},      // block size 0 is taken as 1
      {300, 600, -1, {{100, 255}, {355, 255}, {610, 90}}, 1200},
  };
  for (const auto& c : cases) {
    device.Blocks.clear();
    device.FailBlock = c.failAt;
    device.SetBlockSize(static_cast<uint16_t>(c.blockSize));
    std::string data = "stale";
    device.ReadMemory(100, static_cast<uint16_t>(c.count), 0, data);
    EXPECT_EQ(device.Blocks, c.blocks) << c.blockSize << "/" << c.count;
    EXPECT_EQ(data.size(), c.dataChars);
  }
}

TEST_F(Bare, WriteMemoryHandsEachBlockItsHex) {
  device.SetBlockSize(2);
  device.WriteMemory(10, "0011223344", 5, 0);
  EXPECT_EQ(device.Blocks, (std::vector<std::pair<uint32_t, int>>{{10, 2}, {12, 2}, {14, 1}}));
  EXPECT_EQ(device.Written, (std::vector<std::string>{"0011", "2233", "44"}));
  device.Blocks.clear();
  device.Written.clear();
  device.FailBlock = 0;
  device.WriteMemory(10, "0011223344", 5, 0);
  EXPECT_EQ(device.Written.size(), 1u);
}

struct RecordingNotifier : UserNotifier {
  std::vector<std::string> shown;
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    shown.push_back(caption + "|" + text + "|" + std::to_string(flags));
    return IDOK;
  }
};

TEST_F(Bare, ShowErrorGoesThroughTheNotifier) {
  auto n = std::make_shared<RecordingNotifier>();
  device.SetNotifier(n);
  device.SetResult(rcNoAnswer);
  EXPECT_EQ(device.ShowError("Ошибка", "Чтение", MB_ICONERROR, {2}), -1);  // accepted code
  EXPECT_EQ(device.ShowError("Ошибка", "Чтение", MB_ICONERROR, {}), IDOK);
  device.SetResult(7, "");
  EXPECT_EQ(device.ShowError("Ошибка", "Чтение", MB_OK, {}), -1);  // empty text
  ASSERT_EQ(n->shown.size(), 1u);
  EXPECT_EQ(n->shown[0], "Ошибка|нет ответа от устройства\rЧтение|16");
}

// The scope guards put things back however their scope is left.
TEST_F(Bare, DetailAndTimeOutScopesEndAlsoWhenAnExceptionLeaves) {
  std::vector<std::string> log;
  device.OnDetailedInfo = [&](TCustomDevice*, TDeviceDetailMode m, const std::string& s, int) {
    log.push_back(std::to_string(m) + ":" + s);
  };
  device.SetTimeOutMs(1200);
  device.SetTransactions(5);
  for (bool throws : {false, true}) {
    log.clear();
    try {
      const TDetailScope detail(device, "Чтение");
      const TSavedTimeOut shorter(device, 150, 2);
      EXPECT_EQ(device.TimeOutMs(), 150);
      EXPECT_EQ(device.Transactions(), 2);
      device.SetResult(rcNoAnswer);
      if (throws) throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(log, (std::vector<std::string>{"0:Чтение", "3:нет ответа от устройства"})) << throws;
    EXPECT_EQ(device.TimeOutMs(), 1200) << throws;
    EXPECT_EQ(device.Transactions(), 5) << throws;
  }
  // Without attempts given, only the time-out changes.
  {
    const TSavedTimeOut longer(device, 9000);
    EXPECT_EQ(device.Transactions(), 5);
  }
  EXPECT_EQ(device.TimeOutMs(), 1200);
}

TEST_F(Bare, DetailReportsAndListeners) {
  std::vector<std::string> log;
  device.OnDetailedInfo = [&](TCustomDevice*, TDeviceDetailMode m, const std::string& s, int n) {
    log.push_back(std::to_string(m) + ":" + s + ":" + std::to_string(n));
  };
  TDeviceListener first, second;
  first.OnAction = [&](TCustomDevice*, uint8_t, const std::string& s, int32_t size, uint8_t) {
    log.push_back("first:" + s + ":" + std::to_string(size));
  };
  second.OnAction = [&](TCustomDevice*, uint8_t, const std::string& s, int32_t, uint8_t) { log.push_back("second"); };
  device.OnAction = [&](TCustomDevice*, uint8_t, const std::string&, int32_t, uint8_t) { log.push_back("own"); };
  first.SetDevice(&device);
  second.SetDevice(&device);
  first.SetDevice(&device);  // the same device again changes nothing
  device.BeginAction(0, "Чтение", 70, 1);
  device.BeginDetail("Запись");
  device.SetResult(rcNoAnswer);
  device.EndDetail();
  device.SetResult(rcOK);
  device.EndDetail();
  EXPECT_EQ(log, (std::vector<std::string>{"own", "first:Чтение:70", "second", "0:Запись:0",
                                           "3:нет ответа от устройства:0", "2:OK:0"}));
  second.SetDevice(nullptr);
  EXPECT_EQ(device.Listeners().size(), 1u);
}

struct SmallImage : TCustomEprom {
  int32_t ImageSize() const override { return 4; }
};

TEST(DeviceImage, SetEpromAssignsIntoTheOwnedObject) {
  struct ImageDevice : test::BracketFrameDevice {
    ImageDevice() { SetEpromObject(std::make_shared<SmallImage>()); }
  } withImage;
  SmallImage source;
  source.SerialNumber = 4242;
  source.NetworkNumber = 7;
  TCustomEprom* own = withImage.GetEprom();
  withImage.SetEprom(source);
  EXPECT_EQ(withImage.GetEprom(), own);  // the device keeps its object
  EXPECT_EQ(own->SerialNumber, 4242);
  EXPECT_EQ(own->NetworkNumber, 7);
  test::BracketFrameDevice without;
  without.SetEprom(source);  // no image object: nothing happens
  EXPECT_EQ(without.GetEprom(), nullptr);
}

TEST(ResultCodes, TableOfTheBuild) {
  const auto& t = ResultCodeTable();
  ASSERT_EQ(t.size(), kConfiguratorBuild ? 25u : 23u);
  EXPECT_EQ(t.front(), rcOK);
  EXPECT_EQ(t[5], (TResultCode{6, "прерывание выполнения команды"}));
  EXPECT_EQ(rcTariffMismatch.Code, 0x3E9);
  EXPECT_EQ(rcBadMeterType.Code, rcError.Code);
  EXPECT_NE(rcBadMeterType, rcError);
  if constexpr (kConfiguratorBuild) {
    EXPECT_EQ(t[21], rcSessionNotOpen);
    EXPECT_EQ(t.back(), (TResultCode{23, "P OK"}));
  } else {
    EXPECT_EQ(t[21], rcBadMeterType);
    EXPECT_EQ(t.back(), rcTariffMismatch);
  }
  for (const auto& r : t) EXPECT_NE(r.Code, 5);
}

}  // namespace
}  // namespace zem
