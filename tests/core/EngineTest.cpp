// The request engine against a scripted peer on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/Devices32.h"
#include "core/TestLineDevice.h"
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
  test::LineDevice device;
  std::vector<int> repeats;
  int sent = 0;
  int received = 0;
  std::string lastPayload;

  Rig() {
    EXPECT_TRUE(line.Start());
    port.Settings().SetPortName(line.Path());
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
  int code;
  int frames;                // frames the peer heard
  std::vector<int> repeats;  // attempt numbers of the dmRepeat reports
  int receivedPackets;
  std::string payload;
  bool configuratorOnly = false;
  bool stopAfterSend = false;
  int stopOnFrame = 0;            // Stop 20 ms after this frame was sent (0: never)
  bool endsEarly = false;         // must end well before the attempts' time-outs
  int prepareSleepMs = 0;         // OnBeforeExecute sleeps this long before attempt 1
};

std::string Garbage(size_t n) { return std::string(n, '.'); }

const std::vector<EngineCase> kCases = {
    {"AnswerAtOnce", [](ScriptedPeer& p) { p.Expect(kQ).Answer("[R42]"); }, 500, 3, 0, 1, {}, 1, "42"},
    {"SilenceRetriesThenNoAnswer", [](ScriptedPeer&) {}, 40, 3, 2, 3, {1, 2}, 0, ""},
    {"SilenceThenAnswer", [](ScriptedPeer& p) { p.Expect(kQ); p.Expect(kQ).Answer("[R7]"); }, 60, 3, 0, 2, {1}, 1, "7"},
    {"DeviceErrorIsNotRetried", [](ScriptedPeer& p) { p.Expect(kQ).Answer("[E]"); p.Expect(kQ).Answer("[R]"); },
     500, 3, 17, 1, {}, 1, ""},
    {"ReplySplitIntoManyBlocks",
     [](ScriptedPeer& p) { p.Expect(kQ).AnswerSplit("[R0123456789]", 1, ms(3)); }, 2000, 1, 0, 1, {}, 1,
     "0123456789"},
    {"GarbageBeforeTheReply", [](ScriptedPeer& p) { p.Expect(kQ).Answer("\x01\xff]x[").Answer("[Rok]", ms(10)); },
     2000, 1, 0, 1, {}, 1, "ok"},
    {"BufferOverflowEndsWithoutRetry",
     [](ScriptedPeer& p) { p.Expect(kQ).Answer(Garbage(kReceiveBufferLimit + 1)); p.Expect(kQ).Answer("[R]"); }, 2000,
     3, 12, 1, {}, 1, ""},
    {"BufferAtTheLimitIsAccepted",
     [](ScriptedPeer& p) { p.Expect(kQ).Answer(Garbage(kReceiveBufferLimit - 5) + "[Rok]"); }, 2000, 1, 0, 1, {}, 1,
     "ok"},
    {"StopAfterSendDoesNotWait", [](ScriptedPeer&) {}, 5000, 3, 0, 1, {}, 0, "", false, true, 0, true},
    {"StopDuringSecondAttempt", [](ScriptedPeer& p) { p.Expect(kQ); p.Expect(kQ); p.Expect(kQ).Answer("[R]"); }, 150,
     3, 6, 2, {1}, 0, "", false, false, 2},
    {"StopEndsTheWaitAtOnce", [](ScriptedPeer&) {}, 5000, 2, 6, 1, {}, 0, "", false, false, 1, true},
    {"HangUpFailsTheRequestAtOnce", [](ScriptedPeer& p) { p.Expect(kQ).HangUpAfter(ms(10)); }, 5000, 3, 1, 1, {}, 1,
     "", false, false, 0, true},
    {"LateReplyCannotDecideTheNextAttempt",
     [](ScriptedPeer& p) { p.Expect(kQ).Answer("[Rlate]", ms(60)); p.Expect(kQ).Answer("[Rfresh]"); }, 30, 2, 0, 2,
     {1}, 1, "fresh", false, false, 0, false, 150},
    {"IntermediateReplyRestartsTheTimeOut",
     [](ScriptedPeer& p) { p.Expect(kQ).Answer("[P]", ms(150)).Answer("[Rdone]", ms(150)); }, 250, 1, 0, 1, {}, 2,
     "done", true},
    {"EndAttemptCodeRetriesAtOnce", [](ScriptedPeer& p) { p.Expect(kQ).Answer("[X]"); p.Expect(kQ).Answer("[R2]"); },
     5000, 2, 0, 2, {1}, 1, "2", true, false, 0, true},
    {"EndAttemptCodeOnTheLastAttemptIsNoAnswer", [](ScriptedPeer& p) { p.Expect(kQ).Answer("[X]"); }, 5000, 1, 2, 1,
     {}, 0, "", true, false, 0, true},
};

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
  if (c.prepareSleepMs) {
    rig.device.OnBeforeExecute = [&](TCustomDevice*, uint8_t attempt) {
      if (attempt == 1) std::this_thread::sleep_for(ms(c.prepareSleepMs));
      return true;
    };
  }
  const auto start = Clock::now();
  rig.device.Transact("Q", 1, static_cast<uint16_t>(c.attempts));
  const auto elapsed = std::chrono::duration_cast<ms>(Clock::now() - start).count();
  if (stopper.joinable()) stopper.join();

  const TResultCode r = rig.device.LastResult();
  EXPECT_EQ(r.Code, c.code) << r.Text;
  // Give a wrongly sent extra frame the time to reach the peer.
  std::this_thread::sleep_for(ms(20));
  std::string heard = rig.peer.Heard();
  int frames = 0;
  for (size_t at = 0; (at = heard.find(kQ, at)) != std::string::npos; at += kQ.size()) ++frames;
  EXPECT_EQ(frames, c.frames);
  EXPECT_EQ(rig.repeats, c.repeats);
  EXPECT_EQ(rig.received, c.receivedPackets);
  if (c.receivedPackets) EXPECT_EQ(rig.lastPayload, c.payload);
  if (c.endsEarly) EXPECT_LT(elapsed, c.timeoutMs / 2);
  EXPECT_FALSE(rig.device.Busy());

  if (c.code == 6) {
    // Stop leaves code 6 until the next request, which runs normally.
    EXPECT_EQ(r, rcInterrupted);
    rig.peer.Expect(kQ).Answer("[Rnext]");
    rig.device.Transact("Q", 1, 1);
    EXPECT_EQ(rig.device.LastResult(), rcOK);
  }
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ without a line

// A device without a port: the engine's bookkeeping alone.
struct Bare : ::testing::Test {
  test::LineDevice device;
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
