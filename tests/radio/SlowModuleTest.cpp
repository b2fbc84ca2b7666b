// A radio module on a pseudo-terminal whose answers come out of step with
// its requests: late by more than the engine waits, held back until the
// next request, sent twice, with a frame now and then never heard. The
// module's answers carry nothing that ties them to their request, so an
// answer can be taken for another request's; whatever happens, a write
// either puts every byte on the module or fails saying that the module may
// hold an incomplete configuration, and a read either gives the module's
// bytes or fails. Where nothing went out of step, nothing is read back.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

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
  bool readBack;     // a write that went well reads back (more requests than the write's)
  bool caughtByReadBack = false;  // every frame said OK: only the read-back tells
  uint16_t writeSize = 100;       // the bytes a write writes
};

void PrintTo(const OutOfStepCase& c, std::ostream* os) { *os << c.name; }

const OutOfStepCase kCases[] = {
    {"InStepWritesWithoutReadingBack", true, 1, 1500, [](RadioModule::Faults& f) { f.answerDelay = milliseconds(150); },
     false},
    {"InStepReadsOnce", false, 1, 1500, [](RadioModule::Faults& f) { f.answerDelay = milliseconds(150); }, false},
    // "1B" answered after the engine gave up waiting for it, the size never
    // heard: the size write takes the answer to "1B", and the module keeps
    // its old, longer size.
    {"ServiceModeLateAndTheSizeNeverHeard", true, 1, 400,
     [](RadioModule::Faults& f) {
       f.delays = {milliseconds(900)};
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
      EXPECT_EQ(module.Requests().size(), 13u);  // the size and twelve frames of 32
    } else if (ok) {
      EXPECT_GT(module.Requests().size(), 13u) << "a read out of step counts only when read twice";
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

// The memory operations of the module, each against devsim on a
// pseudo-terminal: what they do and whether they came out right.
enum class Op { kConfigWrite, kConfigRead, kEEPROMWrite, kEEPROMRead };

struct OpRig {
  explicit OpRig(const RadioModule::Faults& f, bool packet, int attempts, int timeOutMs) : module(5), line(module) {
    module.SetConfigImage(SlowImage(48, 7));
    module.WriteEEPROM(0, SlowImage(96, 11));
    module.SetFaults(f);
    EXPECT_TRUE(line.Start());
    port.Settings().SetPortName(line.Path());
    rm.SetPort(&port);
    rm.SetDeviceId(255);
    rm.SetTransactions(static_cast<uint8_t>(attempts));
    rm.PacketMode = packet ? 1 : 0;
    rm.SetTimeOutMs(timeOutMs);
    EXPECT_NE(port.Open(), INVALID_HANDLE_VALUE) << port.LastOpenError();
  }
  ~OpRig() {
    port.Close();
    rm.SetPort(nullptr);
  }
  // Runs AOp over ABytes bytes; true when it reported success, and then
  // checks that the module holds (or gave) the right bytes.
  bool Run(Op AOp, uint16_t ABytes) {
    const std::string written = SlowImage(ABytes, 3);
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
  devsim::PtyTransport line;
  TPort port;
  TRM6150 rm;
};

// A module that is merely slow: every answer comes after the attempt's
// time-out, but well within two of them, so the retry takes the first
// attempt's answer (the same frame, the same answer) and the retry's own
// answer is still to come. Every operation comes out right, and the line
// stays in step.
TEST(RM6150SlowModule, EveryAnswerLateWithinTwoTimeOutsReadsAndWritesRight) {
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
      f.answerDelay = milliseconds(300);
      if (paced) {
        // As a serial line delivers: every answer begins before its
        // attempt gives up and ends after the retry opened.
        f.answerDelay = milliseconds(185);
        f.bytePace = std::chrono::microseconds(500);
      }
      OpRig rig(f, c.packet, 3, 200);
      EXPECT_TRUE(rig.Run(c.op, c.bytes)) << rig.rm.LastResult().Text;
      EXPECT_FALSE(rig.port.Ledger().Marked());
    }
  }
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RadioModule::Faults f;
    c.faults(f);
    OpRig rig(f, true, c.attempts, c.timeOutMs);
    const bool ok = rig.Run(c.op, c.bytes);
    if (c.mayHold) {
      EXPECT_FALSE(ok);
      EXPECT_NE(rig.rm.LastResult().Text.find(c.mayHold), std::string::npos) << rig.rm.LastResult().Text;
    }
  }
}

}  // namespace
}  // namespace zem
