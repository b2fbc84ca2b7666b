// A radio module (on a pseudo-terminal, or on a line with a clock of its
// own) whose answers come out of step with its requests: late by more than
// the engine waits, held back until the next request, sent twice, with a
// frame now and then never heard. The module's answers carry nothing that
// ties them to their request, so an answer can be taken for another
// request's; whatever happens, a write either puts every byte on the module
// or fails saying that the module may hold an incomplete configuration, and
// a read either gives the module's bytes or fails. Where nothing went out
// of step, a read goes over the module's bytes once, and a write reads them
// back once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/ClockedLine.h"
#include "core/Port.h"
#include "devsim/PtyTransport.h"
#include "devsim/RadioModule.h"
#include "radio/rm_net_impl.h"

namespace zem {
namespace {

using devsim::RadioModule;
using std::chrono::milliseconds;

std::string SlowImage(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 29 + seed);
  return s;
}

// The requests of a write of 100 bytes, by the module's request count:
// 0 the service mode "1B", 1 the size, 2 to 8 the data in frames of 16.
constexpr int kSize = 1;
constexpr int kLastData = 8;
// The time between the bytes of a byte-paced answer.
constexpr std::chrono::microseconds kPace{2000};

struct OutOfStepCase {
  const char* name;
  bool write;        // else a read of 384 bytes
  int attempts;
  int timeOutMs;
  std::function<void(RadioModule::Faults&)> faults;
  bool readBack;     // out of step: a write or read may take more requests than in step
  bool caughtByReadBack = false;  // every frame said OK: only the read-back tells
  uint16_t writeSize = 100;       // the bytes a write writes
};

void PrintTo(const OutOfStepCase& c, std::ostream* os) { *os << c.name; }

const OutOfStepCase kCases[] = {
    {"InStepWritesAndReadsBackOnce", true, 1, 1500, [](RadioModule::Faults& f) { f.answerDelay = milliseconds(150); },
     false},
    {"InStepReadsOnce", false, 1, 1500, [](RadioModule::Faults& f) { f.answerDelay = milliseconds(150); }, false},
    // "1B" answered after the engine gave up waiting for it (past its
    // bound, 4000 ms, and the quiet time after it, until 6000 ms), the size
    // never heard: the size write takes the answer to "1B" (a second from
    // either edge of its attempt, which a loaded machine does not eat), and
    // the module keeps its old, longer size.
    {"ServiceModeLateAndTheSizeNeverHeard", true, 1, 2000,
     [](RadioModule::Faults& f) {
       f.delays = {milliseconds(7000)};
       f.unheard = {kSize};
     },
     true, true},
    // The next to last data frame's answer comes beyond its bound; the
    // last data frame's first transmission is never heard, and a retry
    // takes the answer before.
    {"LateAnswersAndTheLastDataFrameNeverHeard", true, 3, 400,
     [](RadioModule::Faults& f) {
       f.delays.assign(kLastData - 1, milliseconds(0));
       f.answerDelay = milliseconds(850);
       f.unheard = {kLastData};
     },
     true},
    {"AnswersWayLateAndTheLastDataFrameNeverHeard", true, 3, 400,
     [](RadioModule::Faults& f) {
       f.delays.assign(kLastData - 1, milliseconds(0));
       f.answerDelay = milliseconds(1200);
       f.unheard = {kLastData};
     },
     true},
    // An answer held until the next request: it comes 50 ms after that
    // request, before its own answer.
    {"AnAnswerHeldUntilTheNextRequestAndTheLastFrameNeverHeard", true, 1, 400,
     [](RadioModule::Faults& f) {
       f.delays.assign(kLastData - 2, milliseconds(0));
       f.holdUntilNext = 1;
       f.unheard = {kLastData};
     },
     true},
    // One data frame's first transmission is never heard; every answer is
    // far later than the time-out.
    {"OneFirstTransmissionNeverHeardAndEveryAnswerLate", true, 3, 400,
     [](RadioModule::Faults& f) {
       f.delays.assign(4, milliseconds(0));
       f.answerDelay = milliseconds(950);
       f.unheard = {5};
     },
     true},
    // Every answer twice, the copy 150 ms later; one data frame never heard.
    {"EveryAnswerTwiceAndOneFrameNeverHeard", true, 1, 400,
     [](RadioModule::Faults& f) {
       f.twice = RadioModule::Faults::kAlways;
       f.unheard = {5};
     },
     true},
    // A read whose answers become 880 ms late from the tenth request on.
    {"ReadWithAnswersLateFromTheTenthOn", false, 3, 400,
     [](RadioModule::Faults& f) {
       f.delays.assign(9, milliseconds(0));
       f.answerDelay = milliseconds(880);
     },
     true},
    // Byte-paced, as a slow serial line delivers: an answer's first bytes
    // can come while the engine still waits and the rest after it gave up,
    // or a copy's first bytes before the next request and the rest after.
    {"EveryAnswerTwiceAndOneFrameNeverHeardBytePaced", true, 1, 400,
     [](RadioModule::Faults& f) {
       f.twice = RadioModule::Faults::kAlways;
       f.unheard = {5};
       f.bytePace = kPace;
     },
     true},
    // A uniformly slow module: every answer 450 ms late, its last bytes
    // later still. The write is short (service mode, size, two data
    // frames), so that the case stays quick.
    {"UniformlySlowBytePaced", true, 3, 400,
     [](RadioModule::Faults& f) {
       f.answerDelay = milliseconds(450);
       f.bytePace = kPace;
     },
     true, false, 32},
};

class OutOfStep : public ::testing::TestWithParam<std::tuple<OutOfStepCase, bool>> {};

TEST_P(OutOfStep, AWriteIsWholeOrFailsAndAReadIsTrueOrFails) {
  const auto& [c, packet] = GetParam();
  RadioModule module(5);
  const std::string old = SlowImage(c.write ? 120 : 384, 7);
  module.SetConfigImage(old);
  RadioModule::Faults f;
  c.faults(f);
  module.SetFaults(f);
  devsim::PtyTransport line(module);
  ASSERT_TRUE(line.Start());
  TPort port;
  port.Settings().SetPortName(line.Path());
  TRM6150 rm;
  rm.SetPort(&port);
  rm.SetDeviceId(255);  // any address answers
  rm.SetTransactions(static_cast<uint8_t>(c.attempts));
  rm.PacketMode = packet ? 1 : 0;
  rm.SetTimeOutMs(c.timeOutMs);
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE) << port.LastOpenError();

  if (c.write) {
    const std::string image = SlowImage(c.writeSize, 3);
    const bool ok = rm.WriteConfigurationImage(image, c.writeSize);
    if (ok) {
      EXPECT_EQ(module.ConfigImage(), image) << "success reported with other bytes on the module";
    } else {
      EXPECT_NE(rm.LastResult().Code, rcOK.Code);
    }
    if (c.caughtByReadBack) {
      EXPECT_FALSE(ok);
      EXPECT_NE(rm.LastResult().Text.find(kRMMayHoldIncompleteConfiguration), std::string::npos)
          << rm.LastResult().Text;
    }
    // A write in step sends the write's frames (service mode, size, seven
    // data frames) and reads the image back once (size, four frames).
    if (!c.readBack) {
      EXPECT_TRUE(ok) << rm.LastResult().Text;
      EXPECT_EQ(module.Requests().size(), 14u);
    }
  } else {
    std::string image;
    const bool ok = rm.ReadConfigurationImage(image);
    if (ok) {
      EXPECT_EQ(image, old) << "success reported with other bytes than the module's";
    } else {
      EXPECT_TRUE(image.empty());
    }
    if (!c.readBack) {
      EXPECT_TRUE(ok) << rm.LastResult().Text;
      EXPECT_EQ(module.Requests().size(), 14u);  // the size and 13 frames of 32, 31 or 30 bytes
    } else if (ok) {
      EXPECT_GT(module.Requests().size(), 14u) << "a read out of step counts only when read twice";
    }
  }
  port.Close();
  rm.SetPort(nullptr);
}

INSTANTIATE_TEST_SUITE_P(RM6150, OutOfStep, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Packets" : "Ascii");
                         });

// The memory operations of the module, each against devsim on a line
// whose clock moves only as the engine waits: how late an answer comes
// against the time-outs and bounds is the case's, not the scheduler's
// (on a pseudo-terminal a loaded machine's receive thread sees bytes late,
// and a case meant late within its bound may turn lost). What they do and
// whether they came out right.
enum class Op { kConfigWrite, kConfigRead, kEEPROMWrite, kEEPROMRead };

// Fronts a module on the line: its answer number Answer (by the order the
// module sends them; none by default) is sent once more Delay after it went
// out, and out of order: the answers of later requests do not wait for it.
class CopyOutOfOrder : public devsim::Device, private devsim::Line {
 public:
  explicit CopyOutOfOrder(RadioModule& AModule) : module_(AModule) {}
  int Answer = -1;
  milliseconds Delay{0};

  void Receive(std::string_view ABytes, devsim::Line& ALine) override {
    line_ = &ALine;
    module_.Receive(ABytes, *this);
  }
  void Tick(devsim::Line& ALine) override {
    line_ = &ALine;
    if (due_ && *due_ <= ALine.LineNow()) {
      due_.reset();
      ALine.Send(copy_);
    }
    module_.Tick(*this);
  }
  std::optional<std::chrono::steady_clock::time_point> NextDue() const override {
    const auto module = module_.NextDue();
    if (!due_) return module;
    return module ? std::min(*module, *due_) : *due_;
  }
  uint32_t DeviceSpeed() const override { return module_.DeviceSpeed(); }

 private:
  // What the module sends.
  void Send(std::string_view ABytes) override {
    if (sent_++ == Answer) {
      copy_ = ABytes;
      due_ = line_->LineNow() + Delay;
    }
    line_->Send(ABytes);
  }
  void HangUp() override { line_->HangUp(); }
  uint32_t ProgramSpeed() const override { return line_->ProgramSpeed(); }
  std::chrono::steady_clock::time_point LineNow() const override { return line_->LineNow(); }

  RadioModule& module_;
  devsim::Line* line_ = nullptr;
  int sent_ = 0;
  std::string copy_;
  std::optional<std::chrono::steady_clock::time_point> due_;
};

struct OpRig {
  explicit OpRig(const RadioModule::Faults& f, bool packet, int attempts, int timeOutMs, size_t configBytes = 48)
      : module(5), front(module), port(front, ClockedLine::Pieces::kTogether) {
    module.SetConfigImage(SlowImage(configBytes, 7));
    module.WriteEEPROM(0, SlowImage(256, 11));
    module.SetFaults(f);
    rm.SetPort(&port);
    rm.SetDeviceId(255);
    rm.SetTransactions(static_cast<uint8_t>(attempts));
    rm.PacketMode = packet ? 1 : 0;
    rm.SetTimeOutMs(timeOutMs);
    // Each pass over the module's bytes (a read, a read-back) opens one of
    // these actions.
    rm.OnAction = [this](TCustomDevice*, uint8_t, const std::string& AText, int32_t, uint8_t) {
      if (AText == "Чтение конфигурации" || AText == "Чтение области памяти") ++passes;
    };
  }
  ~OpRig() { rm.SetPort(nullptr); }
  // Runs AOp over ABytes bytes; true when it reported success, and then
  // checks that the module holds (or gave) the right bytes.
  bool Run(Op AOp, uint16_t ABytes, char AFill = 0) {
    const std::string written = AFill ? std::string(ABytes, AFill) : SlowImage(ABytes, 3);
    std::string got;
    bool ok = false;
    switch (AOp) {
      case Op::kConfigWrite:
        ok = rm.WriteConfigurationImage(written, ABytes);
        if (ok) {
          EXPECT_EQ(module.ConfigImage(), written) << "success reported with other bytes on the module";
        }
        break;
      case Op::kConfigRead:
        ok = rm.ReadConfigurationImage(got);
        if (ok) {
          EXPECT_EQ(got, module.ConfigImage()) << "success reported with other bytes than the module's";
        }
        break;
      case Op::kEEPROMWrite:
        ok = rm.WriteEEPROM(0, ABytes, written);
        if (ok) {
          EXPECT_EQ(module.ReadEEPROM(0, ABytes), written) << "success reported with other bytes on the module";
        }
        break;
      case Op::kEEPROMRead:
        ok = rm.ReadEEPROM(0, ABytes, got);
        if (ok) {
          EXPECT_EQ(got, module.ReadEEPROM(0, ABytes)) << "success reported with other bytes than the module's";
        }
        break;
    }
    return ok;
  }
  RadioModule module;
  CopyOutOfOrder front;
  ClockedLine port;
  TRM6150 rm;
  int passes = 0;
};

// A module that is merely slow: every answer comes after the attempt's
// time-out, but well within two of them, so the retry takes the first
// attempt's answer (the same frame, the same answer) and the retry's own
// answer is still to come. Every operation comes out right in one pass
// over the module's bytes (the last frame's answer still owed is waited
// for, not taken for a sign of a line out of step), and the line stays in
// step.
TEST(RM6150SlowModule, EveryAnswerLateWithinTwoTimeOutsReadsAndWritesRightInOnePass) {
  struct Case {
    Op op;
    bool packet;
    uint16_t bytes;
  };
  const Case cases[] = {{Op::kConfigWrite, false, 32},
                        {Op::kConfigRead, true, 0},
                        {Op::kEEPROMWrite, true, 32},
                        {Op::kEEPROMRead, false, 64}};
  for (const Case& c : cases) {
    for (const bool paced : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(c.op)) + (paced ? " byte-paced" : ""));
      RadioModule::Faults f;
      // Half a time-out after the time-out, half before the bound.
      f.answerDelay = milliseconds(900);
      if (paced) {
        // As a serial line delivers: every answer begins before its
        // attempt gives up, and a long one ends after the retry opened.
        // Margins that a loaded machine's scheduler does not eat.
        f.answerDelay = milliseconds(540);
        f.bytePace = std::chrono::microseconds(1000);
      }
      OpRig rig(f, c.packet, 3, 600);
      EXPECT_TRUE(rig.Run(c.op, c.bytes)) << rig.rm.LastResult().Text;
      EXPECT_EQ(rig.passes, 1);
      // The last frame's answer came before the operation ended.
      EXPECT_EQ(rig.port.Ledger().Owed(), 0u);
      EXPECT_FALSE(rig.port.Ledger().OutOfStep());
    }
  }
}

// A Stop that comes while a read waits for the answers its last frames
// still owe, in the wait's last call of the wait hook (once the last
// answer came), ends the read as interrupted: it never reports success.
TEST(RM6150SlowModule, AStopWhileTheLastAnswersAreAwaitedEndsTheRead) {
  RadioModule::Faults f;
  f.answerDelay = milliseconds(450);
  OpRig rig(f, true, 3, 300);
  // Only between the read's requests (no request busy): the wait for the
  // answers the read's last frame still owes.
  bool awaiting = false;
  bool stopped = false;
  TCustomDevice::SetWaitHook([&] {
    if (rig.rm.Busy() || stopped) return;
    TAnswerLedger& ledger = rig.port.Ledger();
    if (ledger.Owed() > 0) {
      awaiting = true;
      return;
    }
    if (!awaiting) return;
    stopped = true;
    // The last answer came. Once every device on the line has been handed
    // it (the ledger then tells no bound), the wait ends at its next look
    // without waiting again: the stop reaches only the wait's own last
    // check, not the stop check of a further step.
    while (ledger.OwedUntil() != TAnswerLedger::Clock::time_point{}) std::this_thread::yield();
    rig.rm.Stop();
  });
  std::string got;
  const bool ok = rig.rm.ReadEEPROM(0, 40, got);
  TCustomDevice::SetWaitHook(nullptr);
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(ok);
  EXPECT_EQ(rig.rm.LastResult(), rcInterrupted);
}

// Faults that leave every answer count balanced, or shift a read: a write either puts its bytes on the module or fails saying what
// the module may hold; a read either gives the module's bytes or fails.
TEST(RM6150FaultyLine, NoWriteOrReadReportsSuccessWithOtherBytes) {
  struct Case {
    const char* name;
    Op op;
    uint16_t bytes;
    int attempts;
    int timeOutMs;
    std::function<void(RadioModule::Faults&)> faults;
    const char* mayHold;  // a write that must fail says this
    char fill = 0;        // the bytes written, all alike (0: varied)
  };
  const Case cases[] = {
      // The first answer twice and the next frame never heard: the copy
      // answers that frame, and every count balances.
      {"ServiceModeTwiceAndTheSizeNeverHeard", Op::kConfigWrite, 40, 1, 400,
       [](RadioModule::Faults& f) {
         f.twice = 1;
         f.unheard = {1};
       },
       kRMMayHoldIncompleteConfiguration},
      {"AFrameTwiceAndTheNextNeverHeard", Op::kEEPROMWrite, 48, 1, 400,
       [](RadioModule::Faults& f) {
         f.twice = 1;
         f.unheard = {1};
       },
       kRMMayHoldOtherBytes},
      // The second frame's retry takes its first answer; the retry's own
      // answer comes later than two time-outs and is taken by the next
      // frame.
      {"AnEEPROMAnswerLaterThanTwoTimeOuts", Op::kEEPROMRead, 96, 2, 200,
       [](RadioModule::Faults& f) { f.delays = {milliseconds(0), milliseconds(300), milliseconds(500)}; }, nullptr},
      // Every answer twice, a byte at a time as a serial line delivers it:
      // a copy is taken by the next frame, every count balances, and the
      // copy of the last frame comes after the read.
      {"EveryEEPROMAnswerTwiceBytePaced", Op::kEEPROMRead, 96, 3, 400,
       [](RadioModule::Faults& f) {
         f.twice = RadioModule::Faults::kAlways;
         f.bytePace = std::chrono::microseconds(2000);
       },
       nullptr},
      // ... by a module that does not hear a request while it sends: the
      // frame whose request came during a copy is answered by that copy.
      {"EveryEEPROMAnswerTwiceBytePacedAndDeafWhileSending", Op::kEEPROMRead, 256, 3, 400,
       [](RadioModule::Faults& f) {
         f.twice = RadioModule::Faults::kAlways;
         f.bytePace = std::chrono::microseconds(1000);
         f.deafWhileSending = true;
       },
       nullptr},
      // Each answer leaves only when the next request comes; the last
      // frame's request is never heard.
      {"AnswersHeldUntilTheNextRequestAndTheLastFrameNeverHeard", Op::kEEPROMRead, 256, 3, 400,
       [](RadioModule::Faults& f) {
         f.holdUntilNext = RadioModule::Faults::kAlways;
         f.unheard = {8};
       },
       nullptr},
      // The second data frame of a configuration read is answered 1200 ms
      // late on every attempt, beyond two time-outs.
      {"AConfigurationFrameLaterThanTwoTimeOutsOnEveryAttempt", Op::kConfigRead, 0, 3, 400,
       [](RadioModule::Faults& f) {
         f.delays = {milliseconds(0), milliseconds(0), milliseconds(1200), milliseconds(1200), milliseconds(1200)};
       },
       nullptr},
      // A write of bytes that repeat, every answer twice, one frame never
      // heard: a read-back shifted by a copy would give the written bytes.
      {"RepeatedBytesWrittenEveryAnswerTwiceAndOneFrameNeverHeard", Op::kEEPROMWrite, 64, 1, 400,
       [](RadioModule::Faults& f) {
         f.twice = RadioModule::Faults::kAlways;
         f.unheard = {3};
       },
       kRMMayHoldOtherBytes, '\x5A'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RadioModule::Faults f;
    c.faults(f);
    OpRig rig(f, true, c.attempts, c.timeOutMs, 160);
    const bool ok = rig.Run(c.op, c.bytes, c.fill);
    if (c.mayHold) {
      EXPECT_FALSE(ok);
      EXPECT_NE(rig.rm.LastResult().Text.find(c.mayHold), std::string::npos) << rig.rm.LastResult().Text;
    }
  }
}

// A one-byte read goes unanswered in its time; its answer comes past its
// bound, while the next one-byte read waits for its own. That read does
// not ask one byte (the lost answer may still come), so the late answer is
// passed over; the line is out of step (the first answer passed its bound
// unheard), and two passes must agree.
TEST(RM6150FaultyLine, AReadAfterALostAnswerAsksAnotherCountAndTwoPassesAgree) {
  RadioModule::Faults f;
  f.delays = {milliseconds(1250)};  // bound at 1000 ms, the next read open from then to 1500 ms
  OpRig rig(f, true, 1, 500);
  std::string first, second;
  EXPECT_FALSE(rig.rm.ReadEEPROM(0, 1, first));
  EXPECT_TRUE(rig.rm.ReadEEPROM(1, 1, second)) << rig.rm.LastResult().Text;
  EXPECT_EQ(second, rig.module.ReadEEPROM(1, 1)) << "the earlier read's byte taken for this one's";
  EXPECT_EQ(rig.passes, 3);  // one pass, then two that agree
}

// Operations in a row, each of which either fails or comes out right: no
// read gives bytes that an earlier frame's answer brought (a copy, an
// answer held back or late), whichever request asked for it.
struct OpStep {
  Op op;
  uint16_t address;
  uint16_t count;
};

bool RunOpStep(OpRig& ARig, const OpStep& AStep) {
  const std::string written = SlowImage(AStep.count, static_cast<int>(AStep.address));
  std::string got;
  bool ok = false;
  switch (AStep.op) {
    case Op::kEEPROMWrite:
      ok = ARig.rm.WriteEEPROM(AStep.address, AStep.count, written);
      if (ok) {
        EXPECT_EQ(ARig.module.ReadEEPROM(AStep.address, AStep.count), written)
            << "success reported with other bytes on the module";
      }
      break;
    case Op::kEEPROMRead:
      ok = ARig.rm.ReadEEPROM(AStep.address, AStep.count, got);
      if (ok) {
        EXPECT_EQ(got, ARig.module.ReadEEPROM(AStep.address, AStep.count))
            << "success reported with bytes an earlier frame's answer brought";
      }
      break;
    case Op::kConfigRead:
      ok = ARig.rm.ReadConfigurationImage(got);
      if (ok) {
        EXPECT_EQ(got, ARig.module.ConfigImage()) << "success reported with other bytes than the module's";
      }
      break;
    case Op::kConfigWrite: {
      const std::string image = SlowImage(AStep.count, 3);
      ok = ARig.rm.WriteConfigurationImage(image, AStep.count);
      if (ok) {
        EXPECT_EQ(ARig.module.ConfigImage(), image) << "success reported with other bytes on the module";
      }
      break;
    }
  }
  return ok;
}

TEST(RM6150FaultyLine, NoReadTakesAnAnswerThatAnEarlierFrameBrought) {
  struct Case {
    const char* name;
    int attempts;
    std::function<void(RadioModule::Faults&)> faults;
    std::vector<OpStep> steps;
    bool mustSucceed;  // else every step may also fail (and these cases guard only against a wrong success)
    int timeOutMs = 400;
    bool bothFramings = true;  // else packets only
  };
  // A copy that comes back to back, byte-paced: its first bytes come before
  // the next request's frame leaves, and that frame follows it and passes
  // it over whatever it asks (these cases guard that path; the counts a
  // read keeps clear of across requests do not decide them).
  const auto twiceBytePaced = [](RadioModule::Faults& f) {
    f.twice = RadioModule::Faults::kAlways;
    f.copyDelay = milliseconds(0);
    f.bytePace = kPace;
  };
  // A copy that comes 40 ms later, after the next request's frame left,
  // while the last read's own answer (answer AAnswersBefore, by the
  // module's count) comes only 300 ms after its request: a frame of that
  // read that asked as many bytes as the frame before it (of the request
  // before) would take the copy and end with it, before anything else came.
  const auto twiceLater = [](size_t AAnswersBefore) {
    return [=](RadioModule::Faults& f) {
      f.twice = RadioModule::Faults::kAlways;
      f.copyDelay = milliseconds(40);
      f.delays.assign(AAnswersBefore, milliseconds(0));
      f.delays.push_back(milliseconds(300));
    };
  };
  const auto heldUntilNext = [](RadioModule::Faults& f) {
    f.holdUntilNext = RadioModule::Faults::kAlways;
    f.holdAfterNext = milliseconds(70);
  };
  const std::vector<OpStep> writeThenRead1 = {{Op::kEEPROMWrite, 1069, 1}, {Op::kEEPROMRead, 2848, 1}};
  const std::vector<OpStep> writeThenRead16 = {{Op::kEEPROMWrite, 1069, 16}, {Op::kEEPROMRead, 2848, 16}};
  const std::vector<OpStep> read64ThenRead1 = {{Op::kEEPROMRead, 0, 64}, {Op::kEEPROMRead, 928, 1}};
  const std::vector<OpStep> twoOneByteReads = {{Op::kEEPROMRead, 10, 1}, {Op::kEEPROMRead, 20, 1}};
  const Case cases[] = {
      {"a write read back, then a read of as many bytes, copies byte-paced", 1, twiceBytePaced, writeThenRead1, true},
      {"a write read back, then a read of as many bytes, copies later", 1, twiceLater(2), writeThenRead1, true},
      {"sixteen bytes written and read back, then as many read, copies byte-paced", 1, twiceBytePaced,
       writeThenRead16, true},
      {"sixteen bytes written and read back, then as many read, copies later", 1, twiceLater(2), writeThenRead16,
       true},
      // The read of 64 bytes asks 32, 31 and 1.
      {"a read whose last frame asks one byte, then a one-byte read, copies byte-paced", 1, twiceBytePaced,
       read64ThenRead1, true},
      {"a read whose last frame asks one byte, then a one-byte read, copies later", 1, twiceLater(3),
       read64ThenRead1, true},
      {"two one-byte reads, copies byte-paced", 1, twiceBytePaced, twoOneByteReads, true},
      {"two one-byte reads, copies later", 1, twiceLater(1), twoOneByteReads, true},
      // Each read waits out the answers its passes still owe: a short
      // time-out keeps them quick.
      {"answers held until the next request, two one-byte reads", 3, heldUntilNext,
       {{Op::kEEPROMRead, 300, 1}, {Op::kEEPROMRead, 301, 1}}, false, 200, false},
      {"answers held until the next request, two 32-byte reads", 3, heldUntilNext,
       {{Op::kEEPROMRead, 300, 32}, {Op::kEEPROMRead, 400, 32}}, false, 200, false},
      // The copy comes well after its answer; the seventh frame is never
      // heard, and a copy of an earlier answer of as many bytes would fill
      // its place. A guard: the read fails, whatever the counts.
      {"every answer twice, the copy later, and the seventh frame never heard", 1,
       [](RadioModule::Faults& f) {
         f.twice = RadioModule::Faults::kAlways;
         f.copyDelay = milliseconds(120);
         f.unheard = {6};
       },
       {{Op::kEEPROMRead, 0, 256}}, false},
  };
  for (const Case& c : cases) {
    for (const bool packet : {true, false}) {
      if (!packet && !c.bothFramings) continue;
      SCOPED_TRACE(std::string(c.name) + (packet ? ", packets" : ", ASCII"));
      RadioModule::Faults f;
      c.faults(f);
      // A case that must succeed has a time-out that no load turns into
      // a failure (its answers come within a few hundred ms).
      OpRig rig(f, packet, c.attempts, c.mustSucceed ? std::max(c.timeOutMs, 1500) : c.timeOutMs, 160);
      rig.module.WriteEEPROM(0, SlowImage(RadioModule::kEEPROMSize, 11));
      for (const OpStep& step : c.steps) {
        const bool ok = RunOpStep(rig, step);
        if (c.mustSucceed) {
          EXPECT_TRUE(ok) << static_cast<int>(step.op) << " " << step.address << ": " << rig.rm.LastResult().Text;
        }
      }
    }
  }
}

// The version read takes an answer of any length: nothing in its shape
// tells its own answer from one an earlier frame brought (a copy, an
// answer held back until the next request, one still owed), but the
// content of a copy, or of a retry's own held answer, is that of an answer
// another request took. Right after a read (or the service mode) it either
// gives the module's own text or fails. The late and held cases keep every
// margin at 140 ms or more, and those that may fail honestly under a slow
// scheduler say so; each still ends with another frame's answer for its
// text, whatever the load, when the rule it guards is gone.
TEST(RM6150FaultyLine, TheVersionReadRightAfterAnotherRequestIsTheModulesOwn) {
  struct Case {
    const char* name;
    int attempts;
    int timeOutMs;
    uint16_t readBytes;  // the read before; 0: the service mode instead
    std::function<void(RadioModule::Faults&)> faults;
    std::optional<bool> beforeOk;  // how the request before ends (none: either way)
    bool mustSucceed;              // else the version may also fail
  };
  // The version's own answer, after AReadFrames answers of the read, comes
  // AVersionLateMs after its request.
  const auto twice = [](int AMs, size_t AReadFrames = 0, int AVersionLateMs = 0) {
    return [=](RadioModule::Faults& f) {
      f.twice = RadioModule::Faults::kAlways;
      f.copyDelay = milliseconds(AMs);
      f.delays.assign(AReadFrames, milliseconds(0));
      f.delays.push_back(milliseconds(AVersionLateMs));
    };
  };
  // Every answer held until the next request comes (and 10 ms more), and
  // sent twice: the read's retry takes its first attempt's answer, whose
  // copy settles what the retry owes; the version's frame lets the retry's
  // own answer go, with the read's bytes.
  const auto heldAndTwice = [](int ACopyMs, int AHeldMs = 10) {
    return [=](RadioModule::Faults& f) {
      f.holdUntilNext = RadioModule::Faults::kAlways;
      f.holdAfterNext = milliseconds(AHeldMs);
      f.twice = RadioModule::Faults::kAlways;
      f.copyDelay = milliseconds(ACopyMs);
    };
  };
  const Case cases[] = {
      {"every answer twice, back to back, after one byte", 1, 400, 1, twice(0), true, true},
      {"every answer twice, the copy 100 ms later, the version's answer 300 ms late, after one byte", 1, 1000, 1,
       twice(100, 1, 300), true, true},
      {"every answer twice, the copy 200 ms later, the version's answer 300 ms late, after 40 bytes", 1, 1000, 40,
       twice(200, 2, 300), true, true},
      // The version's request lets the read's last answer go; two version
      // reads cannot agree.
      {"every answer held until the next request, after 16 bytes", 3, 200, 16,
       [](RadioModule::Faults& f) { f.holdUntilNext = RadioModule::Faults::kAlways; }, std::nullopt, false},
      {"every answer held until the next request and copied 200 ms later, after 16 bytes", 3, 400, 16,
       heldAndTwice(200), std::nullopt, false},
      {"every answer held until the next request and copied back to back, after 16 bytes", 3, 400, 16,
       heldAndTwice(0), std::nullopt, false},
      // The service mode's answer comes 500 ms after its time-out, within
      // its bound, and again 300 ms later, after the version's frame left;
      // the version's own answer comes 1200 ms after its request (so that a
      // version that took the service mode's answer or its copy ends with
      // it before anything else shows): the version's first frame waits for
      // the answer owed, and passes its copy over.
      {"the service mode's answer late and sent twice", 1, 1500, 0,
       [](RadioModule::Faults& f) {
         f.delays = {milliseconds(2000), milliseconds(1200)};
         f.twiceAt = {0};
         f.copyDelay = milliseconds(300);
       },
       false, true},
      // The read's answer comes after its time-out (1250 ms), twice: the
      // retry takes it, and its copy (250 ms later) settles what the retry
      // owes. The retry's own answer comes while the version's first
      // attempt waits: like the one its frame took.
      {"a late answer sent twice, taken by the retry", 3, 1000, 1,
       [](RadioModule::Faults& f) {
         f.answerDelay = milliseconds(1250);
         f.twiceAt = {0};
         f.copyDelay = milliseconds(250);
       },
       true, false},
      // ... and the retry's own answer (1700 ms late) twice too: its copy
      // comes 350 ms after the retry's bound, and 350 ms within one
      // time-out of the answer before it.
      {"late answers sent twice, the retry's copy past its bound", 3, 1000, 1,
       [](RadioModule::Faults& f) {
         f.delays = {milliseconds(1100), milliseconds(1700)};
         f.twiceAt = {0, 1};
         f.copyDelay = milliseconds(650);
       },
       true, false},
      // The read's one attempt gets its answer 1800 ms late (within its
      // bound); the copy comes 600 ms later, 400 ms past the bound and
      // 400 ms within a time-out of the answer, while the version's own
      // answer comes 800 ms after its request.
      {"a late answer sent twice, its copy past its bound", 1, 1000, 1,
       [](RadioModule::Faults& f) {
         f.delays = {milliseconds(1800), milliseconds(800)};
         f.twiceAt = {0};
         f.copyDelay = milliseconds(600);
       },
       false, false},
      // The read's one answer comes after its bound, once the line has
      // been quiet for a time-out since it was lost, and its copy 160 ms
      // later; the version's own answer comes 600 ms after its request,
      // behind them: a first version frame that took the lost answer, and
      // a second that took its copy, would agree.
      {"a read's answer lost, coming after the quiet time, and sent twice", 1, 400, 40,
       [](RadioModule::Faults& f) {
         f.delays = {milliseconds(1400), milliseconds(600)};
         f.twiceAt = {0};
         f.copyDelay = milliseconds(160);
       },
       false, false},
      // Held until the next request and sent twice, one attempt: the read
      // fails, its answer lost; the version's frame lets it go, and its
      // copy follows.
      {"a read's answer held until the next request and sent twice, one attempt", 1, 400, 16,
       heldAndTwice(20, 60), false, false},
      // A read of as many bytes as the version text whose frame goes
      // unheard: its answer never comes, and nothing may stop the version's
      // own from being taken.
      {"a read of the version's length never heard", 1, 400, 11, [](RadioModule::Faults& f) { f.unheard = {0}; },
       false, true},
      // Every answer held until the next request: each frame brings the
      // answer of the one before. With one attempt the short read between
      // the version requests never gets its own answer in its time: the
      // version read fails saying so; with three, each request's retry
      // takes its own, and two version answers in a row agree.
      {"every answer held until the next request, after 40 bytes, one attempt", 1, 400, 40,
       [](RadioModule::Faults& f) { f.holdUntilNext = RadioModule::Faults::kAlways; }, std::nullopt, false},
      {"every answer held until the next request, after 40 bytes", 3, 400, 40,
       [](RadioModule::Faults& f) { f.holdUntilNext = RadioModule::Faults::kAlways; }, std::nullopt, true},
  };
  for (const Case& c : cases) {
    for (const bool packet : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (packet ? ", packets" : ", ASCII"));
      RadioModule::Faults f;
      c.faults(f);
      OpRig rig(f, packet, c.attempts, c.timeOutMs, 160);
      std::string got;
      const bool beforeOk = c.readBytes ? rig.rm.ReadEEPROM(0, c.readBytes, got) : rig.rm.EnterServiceMode();
      if (c.beforeOk) {
        EXPECT_EQ(beforeOk, *c.beforeOk) << "the request before the version: " << rig.rm.LastResult().Text;
      }
      TRMVersion version;
      const bool ok = rig.rm.ReadVersion(version);
      if (ok) {
        EXPECT_EQ(version.Text, "RM6150 v1.0") << "another frame's answer taken for the version";
      }
      if (c.mustSucceed) {
        EXPECT_TRUE(ok) << rig.rm.LastResult().Text;
      }
    }
  }
}

// "Тест" right after a read, a write or another "Тест", at the program's
// default time-out: two requests that agree (a short read between them),
// and no wait of a time-out, on
// a clean line and beside a module that answers every request twice (an
// answer like one that another request took is passed over; one like the
// last version's is as right as its own).
TEST(RM6150Version, TwoRequestsRightAfterAnyOtherAtTheDefaultTimeOut) {
  struct Module {
    const char* what;
    int copyMs;  // < 0: answers once
  };
  const Module modules[] = {{"a clean line", -1}, {"copies back to back", 0}, {"copies 100 ms later", 100}};
  for (const Module& m : modules) {
    for (const bool packet : {true, false}) {
      SCOPED_TRACE(std::string(m.what) + (packet ? ", packets" : ", ASCII"));
      RadioModule::Faults f;
      if (m.copyMs >= 0) {
        f.twice = RadioModule::Faults::kAlways;
        f.copyDelay = milliseconds(m.copyMs);
      }
      OpRig rig(f, packet, 3, 5000, 160);
      const std::function<bool()> before[] = {
          [&] { return rig.Run(Op::kConfigRead, 0); },     //
          [&] { return rig.Run(Op::kConfigWrite, 100); },  //
          [&] { return rig.Run(Op::kEEPROMRead, 16); },    //
          [&] {
            TRMVersion v;
            return rig.rm.ReadVersion(v);
          }};
      int step = 0;
      for (const auto& request : before) {
        SCOPED_TRACE(step++);
        ASSERT_TRUE(request()) << rig.rm.LastResult().Text;
        const size_t heard = rig.module.Requests().size();
        const auto start = rig.port.Now();
        TRMVersion version;
        EXPECT_TRUE(rig.rm.ReadVersion(version)) << rig.rm.LastResult().Text;
        const auto took = rig.port.Now() - start;
        EXPECT_EQ(version.Text, "RM6150 v1.0");
        // The two version requests and the short read between them.
        EXPECT_EQ(rig.module.Requests().size(), heard + 3);
        // A wait for a copy, or a lost attempt, would take a time-out or two.
        EXPECT_LT(took, milliseconds(5000));
      }
    }
  }
}

// A module that answers every request twice, back to back or a little
// later (or a line that repeats every frame): the copy of an answer taken
// is not another request's, so every read and write comes out right, and
// in one pass.
TEST(RM6150TwiceAnswering, EveryOperationComesOutRightInOnePass) {
  const OpStep steps[] = {{Op::kConfigRead, 0, 0},
                        {Op::kConfigWrite, 0, 100},
                        {Op::kEEPROMWrite, 928, 1},
                        {Op::kEEPROMRead, 0, 96},
                        {Op::kEEPROMRead, 928, 1}};
  struct Copy {
    const char* how;
    int delayMs;      // after the answer went out
    int paceMicros;   // between the bytes of each
  };
  // The copy that comes later comes after the next request left: that
  // request passes it over.
  const Copy copies[] = {{"back to back", 0, 0}, {"back to back, byte-paced", 0, 500}, {"a little later", 40, 0}};
  for (const Copy& copy : copies) {
    for (const bool packet : {true, false}) {
      SCOPED_TRACE(std::string(copy.how) + (packet ? ", packets" : ", ASCII"));
      RadioModule::Faults f;
      f.twice = RadioModule::Faults::kAlways;
      f.copyDelay = milliseconds(copy.delayMs);
      f.bytePace = std::chrono::microseconds(copy.paceMicros);
      OpRig rig(f, packet, 1, 400, 160);
      for (const OpStep& step : steps) {
        rig.passes = 0;
        EXPECT_TRUE(RunOpStep(rig, step)) << static_cast<int>(step.op) << ": " << rig.rm.LastResult().Text;
        // A read, or a write's read-back, goes over the module's bytes once
        // (but where each answer waits behind the copy of the one before,
        // the answers of a configuration write's many frames pile up, and
        // its read-back may have to read again).
        if (copy.delayMs == 0 || step.op != Op::kConfigWrite) {
          EXPECT_EQ(rig.passes, 1) << static_cast<int>(step.op);
        }
      }
      if (copy.delayMs == 0) {
        EXPECT_FALSE(rig.port.Ledger().OutOfStep());
      }
    }
  }
}

// The version read and reads of as many bytes as its text (and others),
// pauses between them: no read reports another request's bytes, and what
// a lost, late or copied answer costs is only a failure said so (or a right
// result).
TEST(RM6150Version, NoReadBeforeOrAfterItTakesTheOthersAnswer) {
  const std::string version = "RM6150 v1.0";
  // What a case does: the version read, a read of Count bytes at 600 (the
  // version's length: other bytes than its text) or 700, or a pause.
  struct Step {
    enum { kVersion, kRead, kIdle } kind;
    int arg = 0;  // the read's count, the pause's milliseconds
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::function<void(RadioModule::Faults&)> faults;
    bool versionMustSucceed;
    std::vector<int> attempts{3};
    // The answer (by the order the module sends them) copied so many
    // milliseconds after it, after the next request's answer.
    std::pair<int, int> copiedOutOfOrder{-1, 0};
  };
  const Step ver{Step::kVersion};
  const auto read = [](int ACount) { return Step{Step::kRead, ACount}; };
  const auto idle = [](int AMs) { return Step{Step::kIdle, AMs}; };
  const Case cases[] = {
      // The version's first answer on time, sent again 160 ms later; the
      // next request's answer 1.6 s late: whatever the version read does,
      // its late answers are not the read's.
      {"the version's first answer copied, the next one late, a read after",
       {ver, idle(900), read(11)},
       [](RadioModule::Faults& f) {
         f.twiceAt = {0};
         f.copyDelay = milliseconds(160);
         f.delays = {milliseconds(0), milliseconds(1600)};
       },
       false},
      // The version's first answer copied 160 ms later, after the short
      // read's answer, and the second version request's own answer 1.6 s
      // late: that request took the first one's copy, and the late answer,
      // of the version's length, comes in the read's place.
      {"the version's first answer copied after the short read's, its second late, a read after a pause",
       {ver, idle(850), read(11)},
       [](RadioModule::Faults& f) { f.delays = {milliseconds(0), milliseconds(0), milliseconds(1600)}; },
       false,
       {3},
       {0, 160}},
      {"the same, a longer pause",
       {ver, idle(1000), read(11)},
       [](RadioModule::Faults& f) { f.delays = {milliseconds(0), milliseconds(0), milliseconds(1600)}; },
       false,
       {3},
       {0, 160}},
      // The second version answer copied 130 ms later, after the answer of a
      // 16-byte read that follows: the copy comes while a read of the
      // version's length waits for its first frame's answer (never heard, or
      // a second late).
      {"the version's second answer copied after the next read's, a read of its length unheard",
       {ver, read(16), read(11)},
       [](RadioModule::Faults& f) { f.unheard = {4}; },
       false,
       {1, 3},
       {2, 130}},
      {"the version's second answer copied after the next read's, a read of its length late",
       {ver, read(16), read(11)},
       [](RadioModule::Faults& f) {
         f.delays.assign(4, milliseconds(0));
         f.delays.push_back(milliseconds(1000));
       },
       false,
       {1, 3},
       {2, 130}},
      // The read's first frame unheard (its retry answered); after a pause,
      // the version's first answer comes beyond its bound: the version is
      // read right.
      {"a read of its length once unheard, the version's first answer beyond its bound",
       {read(11), idle(1500), ver},
       [](RadioModule::Faults& f) {
         f.unheard = {0};
         f.delays = {milliseconds(0), milliseconds(1138)};
       },
       true},
  };
  for (const Case& c : cases) {
    for (const int attempts : c.attempts) {
      for (const bool packet : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(attempts) + " attempts" +
                     (packet ? ", packets" : ", ASCII"));
        RadioModule::Faults f;
        c.faults(f);
        OpRig rig(f, packet, attempts, 400, 160);
        rig.front.Answer = c.copiedOutOfOrder.first;
        rig.front.Delay = milliseconds(c.copiedOutOfOrder.second);
        rig.module.WriteEEPROM(600, SlowImage(11, 5));
        rig.module.WriteEEPROM(700, SlowImage(16, 9));
        for (const Step& step : c.steps) {
          if (step.kind == Step::kIdle) {
            rig.port.Idle(milliseconds(step.arg));
          } else if (step.kind == Step::kVersion) {
            TRMVersion v;
            const bool ok = rig.rm.ReadVersion(v);
            if (ok) {
              EXPECT_EQ(v.Text, version) << "another frame's answer taken for the version";
            }
            if (c.versionMustSucceed) {
              EXPECT_TRUE(ok) << rig.rm.LastResult().Text;
            }
          } else {
            const uint16_t at = step.arg == 11 ? 600 : 700;
            std::string got;
            if (rig.rm.ReadEEPROM(at, static_cast<uint16_t>(step.arg), got)) {
              EXPECT_EQ(got, rig.module.ReadEEPROM(at, static_cast<size_t>(step.arg)))
                  << "another frame's answer taken for the read";
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zem
