// The radio-module device: its frames, its answers, and its operations
// against the simulated module in process, on a pseudo-terminal and on
// loopback sockets.

#include "common/WaitUntil.h"
#include "radio/rm_net_impl.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include "common/ClockedLine.h"
#include "core/Port.h"
#include "devsim/PtyTransport.h"
#include "devsim/RadioModule.h"
#include "devsim/SocketTransport.h"
#include "core/HexText.h"
#include "radio/FlexTestUtil.h"

namespace zem {
namespace {

using devsim::RadioModule;
using test::Bytes;
using test::Dump;

// ---------------------------------------------------------------- vectors

class OpenRM6150 : public TRM6150 {
 public:
  using TRM6150::BuildRequest;
  using TRM6150::CheckReply;
};

TEST(RM6150Frames, Requests) {
  struct Case {
    uint8_t packet, id, fn;
    std::string request, frame;
  };
  const Case cases[] = {
      {1, 255, 0, "408500A003000001", Bytes("1B 01 FF 00 40 85 00 A0 03 00 00 01 67 1B 00")},
      {0, 255, 0, "408500A003000001", "/FF00408500A003000001!68\r\n"},
      {2, 255, 0, "408500A003000001", "/FF00408500A003000001!68\r\n"},  // anything but 1 is ASCII
      {1, 0x1B, 0, "1B", Bytes("1B 01 1B 1B 00 1B 1B FF 1B 00")},  // every 1B doubled
      {1, 1, 7, "E3", Bytes("1B 01 01 07 E3 1A 1B 00")},
      {0, 1, 7, "1501", "/01071501!1E\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    OpenRM6150 rm;
    rm.PacketMode = c.packet;
    rm.SetDeviceId(c.id);
    rm.FunctionCode = c.fn;
    EXPECT_EQ(BytesToHexUpper(rm.BuildRequest(c.request)), BytesToHexUpper(c.frame));
  }
}

TEST(RM6150Frames, Answers) {
  struct Case {
    const char* what;
    uint8_t packet, id;
    std::string buffer;
    int code;  // 3: not (yet) an answer
    std::string replyText;
  };
  const std::string sizeAnswer = Bytes("1B 01 00 05 00 23 01 D8 1B 00");
  const Case cases[] = {
      {"size from address 5, any address accepted", 1, 255, sizeAnswer, 0, "002301"},
      {"size from our own address", 1, 5, sizeAnswer, 0, "002301"},
      {"another address", 1, 6, sizeAnswer, 3, ""},
      {"doubled 1B is one 1B", 1, 255, Bytes("1B 01 00 05 00 1B 1B E1 1B 00"), 0, "001B"},
      {"1B 05 is five zero bytes", 1, 255, Bytes("1B 01 00 05 00 1B 05 FA 1B 00"), 0, "000000000000"},
      {"wrong check byte", 1, 255, Bytes("1B 01 00 05 00 23 01 D9 1B 00"), 3, ""},
      {"another function code", 1, 255, Bytes("1B 01 01 05 00 23 01 D9 1B 00"), 3, ""},
      {"no end marker yet", 1, 255, Bytes("1B 01 00 05 00 23 01 D8"), 3, ""},
      {"too short to hold function, address and result", 1, 255, Bytes("1B 01 00 05 FA 1B 00"), 3, ""},
      {"too short, only a check byte", 1, 255, Bytes("1B 01 FF 1B 00"), 3, ""},
      {"noise and a foreign answer before ours", 1, 5,
       Bytes("77 1B 1B 01 00 06 00 23 01 DB 1B 00") + sizeAnswer, 0, "002301"},
      {"access denied", 1, 255, Bytes("1B 01 00 05 50 AA 1B 00"), 80, "50"},
      {"unknown command is final", 1, 255, Bytes("1B 01 00 05 03 F9 1B 00"), kRMUnknownCommandCode, "03"},
      {"a result byte the module does not define", 1, 255, Bytes("1B 01 00 05 09 F3 1B 00"), 3, "09"},
      {"ASCII size", 0, 255, "/0005002301!29\r\n", 0, "002301"},
      {"ASCII keeps the case it came in", 0, 255, "/000500ab!B0\r\n", 0, "00ab"},
      {"ASCII from another address", 0, 4, "/0005002301!29\r\n", 3, ""},
      {"ASCII without line feed", 0, 255, "/0005002301!29\r", 3, ""},
      {"ASCII with a wrong checksum", 0, 255, "/0005002301!28\r\n", 3, ""},
      {"ASCII with an odd digit count", 0, 255, "/00050023011!29\r\n", 3, ""},
      {"ASCII too short for a result", 0, 255, "/0005!05\r\n", 3, ""},
      {"ASCII after noise", 0, 255, "x/zz!\n/0005002301!29\r\n", 0, "002301"},
      {"ASCII module error", 0, 255, "/000502!07\r\n", 2, "02"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenRM6150 rm;
    rm.PacketMode = c.packet;
    rm.SetDeviceId(c.id);
    rm.SetResult(rcInProgress);
    std::string buffer = c.buffer;
    rm.CheckReply(buffer);
    EXPECT_EQ(rm.LastResult().Code, c.code);
    if (c.code == 3 && c.replyText.empty()) continue;
    EXPECT_EQ(rm.ReplyText(), c.replyText);
  }
  TResultCode r;
  ASSERT_TRUE(RMResultFromByte(80, r));
  EXPECT_EQ(r.Text, "Доступ запрещен");
  EXPECT_FALSE(RMResultFromByte(1, r));
  EXPECT_EQ(MemTypeName(133), "PureEEPROM");
  EXPECT_EQ(MemTypeName(161), "PureDataFlashsize");
  EXPECT_EQ(MemTypeName(2), "Unknown MT!");
}

// A read's frames: the answers carry nothing but their length to tell them
// apart, so no frame asks as many bytes as either of the two before it
// (across requests too), nor as many as the size read. A read of up to 959
// bytes takes at most one frame more than frames of 32 would.
TEST(RM6150Frames, AReadNeverAsksTheCountOfEitherFrameBefore) {
  using V = std::vector<TRMReadFrame>;
  EXPECT_EQ(RMReadFrames(0, 100, 32), (V{{0, 32}, {32, 31}, {63, 30}, {93, 7}}));
  EXPECT_EQ(RMReadFrames(0, 64, 32), (V{{0, 32}, {32, 31}, {63, 1}}));
  // 31 left after 31 and 30: the last frame asks 32, one of them again.
  EXPECT_EQ(RMReadFrames(0, 124, 32), (V{{0, 32}, {32, 31}, {63, 30}, {92, 32}}));
  EXPECT_EQ(RMReadFrames(0, 1, 32), (V{{0, 1}}));
  // One byte after a read whose last frames asked 30 and 1: three bytes,
  // the two before it again.
  EXPECT_EQ(RMReadFrames(928, 1, 32, {30, 1}), (V{{926, 3}}));
  // Nothing before address 0: the bytes after it.
  EXPECT_EQ(RMReadFrames(0, 1, 32, {30, 1}), (V{{0, 3}}));
  // Too few counts to choose from: refused.
  EXPECT_TRUE(RMReadFrames(0, 10, kRMMinReadFrame - 1).empty());
  // Every count in use: no frame.
  std::set<int> all;
  for (int n = 1; n <= 4; ++n) all.insert(n);
  EXPECT_FALSE(RMNextReadFrame(0, 10, 0, 4, 1, all));

  // Reads one after another, each carrying in the counts of the last two
  // frames before it (of the read before, or of the one before that when
  // the read before was one frame), from addresses where the planner has
  // room before the read and where it has none.
  for (uint32_t per = kRMMinReadFrame; per <= 32; ++per) {
    std::vector<int> sent;  // the counts of every frame so far
    for (uint32_t n = 1; n <= (per == 32 ? 4096u : 300u); ++n) {
      const uint32_t first = n % 3 == 0 ? 0u : n % 3 == 1 ? 1u : 1000u;
      const std::vector<int> before(sent.end() - std::min<ptrdiff_t>(2, static_cast<ptrdiff_t>(sent.size())),
                                    sent.end());
      const V frames = RMReadFrames(first, n, per, before);
      const auto where = [&](size_t i) {
        return std::to_string(per) + " " + std::to_string(first) + "+" + std::to_string(n) + " frame " +
               std::to_string(i);
      };
      uint32_t next = first;
      for (size_t i = 0; i < frames.size(); ++i) {
        const TRMReadFrame& f = frames[i];
        sent.push_back(static_cast<int>(f.Count));
        const size_t k = sent.size() - 1;
        ASSERT_GE(f.Count, 1u) << where(i);
        ASSERT_LE(f.Count, per) << where(i);
        ASSERT_NE(f.Count, kRMSizeBytes) << where(i);
        // Neither frame before it, whichever read sent them.
        ASSERT_TRUE(k < 1 || sent[k] != sent[k - 1]) << where(i);
        ASSERT_TRUE(k < 2 || sent[k] != sent[k - 2]) << where(i);
        // Each frame brings the next bytes, and a frame that begins earlier
        // asks again only for bytes it may need to (the last one's).
        ASSERT_LE(f.Address, next) << where(i);
        ASSERT_GT(f.Address + f.Count, next) << where(i);
        ASSERT_TRUE(f.Address == next || f.Address + f.Count >= first + n) << where(i);
        next = std::min(f.Address + f.Count, first + n);
      }
      ASSERT_EQ(next, first + n) << where(frames.size());
      if (per == 32 && n <= 959) {
        ASSERT_LE(frames.size(), (n + 31) / 32 + 1) << where(frames.size());
      }
    }
  }
}

// ---------------------------------------------------------------- in process

// On a line whose clock moves only as the engine waits: the time-outs and
// the waits for a quiet line are the cases' own, whatever the machine's
// load.

struct Rig {
  explicit Rig(bool packet) : module(5), port(module) {
    rm.SetPort(&port);
    rm.SetDeviceId(255);
    rm.SetTransactions(1);
    rm.PacketMode = packet ? 1 : 0;
    rm.SetTimeOutMs(2000);
  }
  ~Rig() { rm.SetPort(nullptr); }
  // The memory-area requests as (type, operation, address, count).
  std::vector<std::tuple<int, int, uint32_t, int>> MemoryRequests() const {
    std::vector<std::tuple<int, int, uint32_t, int>> out;
    for (const auto& q : module.Requests()) {
      if (q.command.size() < 8 || static_cast<uint8_t>(q.command[0]) != 0x40) continue;
      uint32_t a = 0;
      for (int i = 0; i < 4; ++i) a |= static_cast<uint32_t>(static_cast<uint8_t>(q.command[3 + i])) << (8 * i);
      out.emplace_back(static_cast<uint8_t>(q.command[1]), static_cast<uint8_t>(q.command[2]), a,
                       static_cast<uint8_t>(q.command[7]));
    }
    return out;
  }
  RadioModule module;
  ClockedLine port;
  TRM6150 rm;
};

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 37 + 0x1B * (i % 3 == 0));
  return s;
}

class BothFramings : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(RM6150, BothFramings, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Packet" : "Ascii"; });

TEST_P(BothFramings, ImageReadAndWriteInFrames) {
  Rig r(GetParam());
  r.module.SetConfigImage(Pattern(100));
  std::string image;
  ASSERT_TRUE(r.rm.ReadConfigurationImage(image));
  EXPECT_EQ(image, Pattern(100));
  using T = std::tuple<int, int, uint32_t, int>;
  // The size, then frames that never ask as many bytes as either of the
  // two before them.
  const std::vector<T> read100{T{1, 0, 0, 2}, T{0, 0, 0, 32}, T{0, 0, 32, 31}, T{0, 0, 63, 30}, T{0, 0, 93, 7}};
  EXPECT_EQ(r.MemoryRequests(), read100);
  for (const auto& q : r.module.Requests()) EXPECT_EQ(q.packet, GetParam());

  r.module.ClearRequests();
  const std::string image2 = Pattern(103).substr(3);
  ASSERT_TRUE(r.rm.WriteConfigurationImage(image2, 100));
  EXPECT_EQ(r.module.ConfigImage(), image2);
  EXPECT_TRUE(r.module.InServiceMode());
  auto reqs = r.module.Requests();
  // Service mode, the size, seven frames of data, and the image read back:
  // its size and four frames.
  ASSERT_EQ(reqs.size(), 14u);
  EXPECT_EQ(reqs[0].command, "\x1B");
  auto mem = r.MemoryRequests();
  EXPECT_EQ(mem[0], (T{1, 1, 0, 0}));  // the size goes with a count of 0
  EXPECT_EQ(reqs[1].command.substr(8), Bytes("64 00"));
  for (int k = 0; k < 7; ++k) EXPECT_EQ(mem[1 + k], (T{0, 1, 16u * k, k < 6 ? 16 : 4})) << k;
  EXPECT_EQ(std::vector<T>(mem.begin() + 8, mem.end()), read100);
}

TEST_P(BothFramings, EEPROMVersionServiceModeAndRestart) {
  Rig r(GetParam());
  std::string data;
  ASSERT_TRUE(r.rm.ReadEEPROM(kRMRestartsPerDayAddress, 1, data));
  EXPECT_EQ(data, "\x01");
  EXPECT_EQ(BytesToHexUpper(r.module.Requests().back().command), "408500A003000001");
  ASSERT_TRUE(r.rm.WriteEEPROM(kRMRestartsPerDayAddress, 1, "\x05"));
  EXPECT_EQ(r.module.ReadEEPROM(kRMRestartsPerDayAddress, 1), "\x05");
  // ... and read back: the frame two before asked one byte, so the
  // read-back asks three, the two before it again.
  EXPECT_EQ(BytesToHexUpper(r.module.Requests().back().command), "4085009E03000003");
  ASSERT_TRUE(r.rm.ReadEEPROM(100, 40, data));  // two frames: 32 + 8
  EXPECT_EQ(r.MemoryRequests().back(), (std::tuple<int, int, uint32_t, int>{133, 0, 132, 8}));

  r.module.ClearRequests();
  EXPECT_TRUE(r.rm.WriteEEPROM(0, 0, ""));   // nothing to write: no request
  EXPECT_FALSE(r.rm.ReadEEPROM(0, 0, data));  // nothing to read: a failure
  // Frames too small to keep their counts apart: refused.
  EXPECT_FALSE(r.rm.MemoryTransfer(rmOpRead, rmMemPureEEPROM, data, 0, 10, 1, kRMMinReadFrame - 1));
  EXPECT_EQ(r.rm.LastResult(), rcBadParameters);
  EXPECT_TRUE(r.module.Requests().empty());
  EXPECT_TRUE(r.module.Requests().empty());

  r.module.SetVersion("RM \x8F\xE0\xAE");  // "RM Про" in the OEM code page
  TRMVersion v{"old"};
  ASSERT_TRUE(r.rm.ReadVersion(v));
  EXPECT_EQ(v.Text, "RM Про");

  EXPECT_TRUE(r.rm.EnterServiceMode());
  EXPECT_TRUE(r.module.InServiceMode());
  r.rm.Restart();  // never answered: the device reports success at once
  EXPECT_EQ(r.rm.LastResult().Code, 0);
  EXPECT_EQ(r.module.Restarts(), 1);
  EXPECT_FALSE(r.rm.StopAfterSend());
}

TEST_P(BothFramings, FaultsOfTheModule) {
  struct Case {
    const char* what;
    RadioModule::Faults faults;
    uint8_t deviceId;
    int code;
  };
  RadioModule::Faults silent, split, foreign, badCheck, denied, garbage, zeroRuns;
  silent.silent = 1;
  split.splitBytes = 10;
  foreign.foreignFirst = 10;
  badCheck.badCheck = 1;
  denied.status = 80;
  garbage.garbage = std::string("\x1B\x01\x55/12!\n", 9);
  zeroRuns.zeroRuns = true;
  const Case cases[] = {
      {"silence", silent, 255, rcNoAnswer.Code},
      {"answer split at every byte", split, 255, 0},
      {"a foreign answer first", foreign, 5, 0},
      {"a wrong check byte", badCheck, 255, rcNoAnswer.Code},
      {"access denied", denied, 255, 80},
      {"garbage first", garbage, 255, 0},
      {"zero runs", zeroRuns, 255, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r(GetParam());
    r.rm.SetTimeOutMs(c.code == rcNoAnswer.Code ? 100 : 2000);
    r.rm.SetDeviceId(c.deviceId);
    r.module.SetFaults(c.faults);
    std::string data;
    EXPECT_EQ(r.rm.ReadEEPROM(0x400, 20, data), c.code == 0);
    EXPECT_EQ(r.rm.LastResult().Code, c.code);
    if (c.code == 0) {
      EXPECT_EQ(data, std::string(20, '\xFF'));
    }
  }
  // A module that refuses everything alike: the version read right after
  // the service mode takes its own refusal, however like the one before.
  Rig r(GetParam());
  r.rm.SetTimeOutMs(500);
  r.rm.SetTransactions(1);
  r.module.SetFaults(denied);
  EXPECT_FALSE(r.rm.EnterServiceMode());
  TRMVersion version;
  EXPECT_FALSE(r.rm.ReadVersion(version));
  EXPECT_EQ(r.rm.LastResult().Code, 80) << r.rm.LastResult().Text;
}

// A module that refuses every EEPROM read but answers the version request:
// the short read that keeps the two version requests apart is refused, and
// its error is its answer all the same. Asked again at once, the version
// read sends the short read first too (the refusal could not tell itself
// from what the first version request may still be owed); after a lost
// answer, whose error the refusal may be, the short read's own answer is
// waited for, once: the line is then back in step, and "Тест" pressed
// again after a pause is three requests and no wait. Right every time.
TEST_P(BothFramings, AModuleThatRefusesEEPROMReadsStillTellsItsVersion) {
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    bool lostBefore;  // the size read of an image read goes unanswered, a pause past its bound
    bool versionBefore;
    size_t requests;  // the version read's
    bool waits;       // for the short read's own answer
  };
  const Case cases[] = {
      {"a clean line", false, false, 3, false},
      {"asked again at once", false, true, 4, false},
      {"after a lost answer", true, false, 4, true},
  };
  for (const uint8_t refusal : {uint8_t{80}, uint8_t{81}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(refusal) + ", " + c.what);
      Rig r(GetParam());
      r.rm.SetTimeOutMs(400);
      RadioModule::Faults f;
      f.refuseEEPROMReads = refusal;
      if (c.lostBefore) f.silent = 1;
      r.module.SetFaults(f);
      r.module.SetConfigImage(Pattern(40));
      TRMVersion v;
      if (c.lostBefore) {
        std::string image;
        EXPECT_FALSE(r.rm.ReadConfigurationImage(image));
        r.port.Idle(milliseconds(1000));
      }
      if (c.versionBefore) {
        ASSERT_TRUE(r.rm.ReadVersion(v)) << r.rm.LastResult().Text;
      }
      r.module.ClearRequests();
      const auto start = r.port.Now();
      EXPECT_TRUE(r.rm.ReadVersion(v)) << r.rm.LastResult().Text;
      EXPECT_EQ(v.Text, "RM6150 v1.0");
      EXPECT_EQ(r.module.Requests().size(), c.requests);
      EXPECT_EQ(r.port.Now() - start >= milliseconds(400), c.waits);
      EXPECT_FALSE(r.port.Ledger().OutOfStep());
      // Pressed again, a pause after, as often as the technician likes.
      for (int again = 0; again < 3; ++again) {
        r.port.Idle(milliseconds(1200));
        r.module.ClearRequests();
        const auto at = r.port.Now();
        EXPECT_TRUE(r.rm.ReadVersion(v)) << r.rm.LastResult().Text;
        EXPECT_EQ(r.module.Requests().size(), 3u);
        EXPECT_LT(r.port.Now() - at, milliseconds(400));
      }
      // What the module refuses is still refused.
      std::string data;
      EXPECT_FALSE(r.rm.ReadEEPROM(0x400, 4, data));
      EXPECT_EQ(r.rm.LastResult().Code, refusal);
      // ... and the version read after it is right again.
      EXPECT_TRUE(r.rm.ReadVersion(v)) << r.rm.LastResult().Text;
      EXPECT_EQ(v.Text, "RM6150 v1.0");
    }
  }
}

// "Тест" on a module that refuses EEPROM reads, its second version request
// lost: the refused short read of the next "Тест" may be owed its own
// answer, and once the module's text has been answered its length is
// known: the short read never asks as many bytes, so the text is never
// counted as that answer. The next "Тест" is right, waits once, and puts
// the line back in step; those after it cost three requests and no wait.
TEST_P(BothFramings, AModuleThatRefusesEEPROMReadsIsRightAfterALossWhateverItsTextsLength) {
  using std::chrono::milliseconds;
  // What the loss costs a text of a length the short read never asks.
  std::optional<TLineClock::Clock::duration> cost;
  for (const char* text : {"RM6150 v1.0", "R", "12", "1.2"}) {
    SCOPED_TRACE(text);
    Rig r(GetParam());
    r.rm.SetTimeOutMs(400);
    RadioModule::Faults f;
    f.refuseEEPROMReads = 80;
    r.module.SetFaults(f);
    r.module.SetVersion(text);
    // The short read's frame has left and its refusal is on its way: the
    // module leaves the next request, the second version request, unheard.
    bool lose = true;
    r.rm.OnSendPacket = [&](TCustomDevice*, const std::string&, const std::string& AData) {
      if (!lose || AData.rfind("40850000000000", 0) != 0) return;
      lose = false;
      RadioModule::Faults silent = f;
      silent.silent = 1;
      r.module.SetFaults(silent);
    };
    TRMVersion v;
    EXPECT_FALSE(r.rm.ReadVersion(v));
    EXPECT_EQ(r.rm.LastResult(), rcNoAnswer);
    r.port.Idle(milliseconds(1200));
    r.module.ClearRequests();
    auto at = r.port.Now();
    EXPECT_TRUE(r.rm.ReadVersion(v)) << r.rm.LastResult().Text;
    EXPECT_EQ(v.Text, text);
    EXPECT_EQ(r.module.Requests().size(), 4u);
    if (!cost) cost = r.port.Now() - at;
    EXPECT_EQ(r.port.Now() - at, *cost);
    EXPECT_LE(*cost, milliseconds(3 * 400 + 1));
    EXPECT_FALSE(r.port.Ledger().OutOfStep());
    for (int again = 0; again < 3; ++again) {
      r.port.Idle(milliseconds(1200));
      r.module.ClearRequests();
      at = r.port.Now();
      EXPECT_TRUE(r.rm.ReadVersion(v)) << r.rm.LastResult().Text;
      EXPECT_EQ(v.Text, text);
      EXPECT_EQ(r.module.Requests().size(), 3u);
      EXPECT_LT(r.port.Now() - at, milliseconds(400));
    }
  }
}

TEST_P(BothFramings, AnswersOfAnotherLengthAreReadAgainOrFailTheRead) {
  Rig r(GetParam());
  r.rm.SetTimeOutMs(300);  // the quiet wait after each mark
  r.module.SetConfigImage(Pattern(70));
  r.module.WriteEEPROM(0, Pattern(40));
  // An answer with one data byte too few or too many (in the size answer
  // too, where nothing more is asked for) is not what its request asked
  // for: the line is out of step and the pass does not count. Once, the
  // read goes again and two passes agree; every time, the read fails.
  struct Case {
    const char* what;
    bool eeprom;
    int shortData, extraData;
    bool ok;
  };
  const Case cases[] = {
      {"a short frame once", false, 1, 0, true},
      {"a size one byte too long once", false, 0, 1, true},
      {"an EEPROM frame too long once", true, 0, 1, true},
      {"every frame short", false, 100, 0, false},
      {"every answer too long", true, 0, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r.port.Ledger().ConfirmInStep(r.port.Ledger().Marks());  // as on a clean line
    RadioModule::Faults f;
    f.shortData = c.shortData;
    f.extraData = c.extraData;
    r.module.SetFaults(f);
    std::string got = "x";
    const bool ok = c.eeprom ? r.rm.ReadEEPROM(0, 40, got) : r.rm.ReadConfigurationImage(got);
    EXPECT_EQ(ok, c.ok) << r.rm.LastResult().Text;
    EXPECT_TRUE(r.port.Ledger().OutOfStep() != c.ok);
    if (c.ok) {
      EXPECT_EQ(got, c.eeprom ? Pattern(40) : Pattern(70));
    } else {
      EXPECT_TRUE(got.empty());
      EXPECT_NE(r.rm.LastResult().Text.find("чтение"), std::string::npos) << r.rm.LastResult().Text;
    }
  }
  r.module.SetFaults({});

  // An image of which not even the root section reads gives no configuration.
  std::shared_ptr<IRMConfig> cfg = CreateRMConfig(nullptr);
  EXPECT_FALSE(r.rm.ReadConfiguration(cfg));
  EXPECT_EQ(cfg, nullptr);
  EXPECT_NE(r.rm.LastResult().Code, 0);

  // A module with an empty area: the size alone is asked for.
  r.module.SetConfigImage("");
  r.module.ClearRequests();
  EXPECT_FALSE(r.rm.ReadConfiguration(cfg));
  EXPECT_EQ(r.module.Requests().size(), 1u);
  EXPECT_NE(r.rm.LastResult().Code, 0);
}

TEST_P(BothFramings, AnImageNotReadWholeGivesWhatWasRead) {
  using test::Entry;
  using test::Header;
  using test::ImageWithSkippedItem;
  struct Case {
    const char* what;
    std::string image;
    bool whole;
  };
  // Section 0 at 14 holds "AB"; section 1 at 27, after it, has a wrong check byte.
  std::string damaged = Header(0, {Entry(0, feSection, 14), Entry(1, feSection, 27)}, "") +
                        Header(0, {Entry(10, feArray8Of1, 23)}, std::string("\x02" "AB")) +
                        Header(0, {Entry(1, feByte, 5)}, "");
  damaged.back() = static_cast<char>(damaged.back() ^ 1);
  const Case cases[] = {
      {"skipped item type", ImageWithSkippedItem(), false},
      {"damaged sub-section", damaged, false},
      {"written image", Header(0, {Entry(0, feSection, 10)}, "") +
                            Header(0, {Entry(10, feArray8Of1, 19)}, std::string("\x02" "AB")), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r(GetParam());
    r.module.SetConfigImage(c.image);
    std::shared_ptr<IRMConfig> cfg;
    bool whole = !c.whole;
    ASSERT_TRUE(r.rm.ReadConfiguration(cfg, &whole)) << r.rm.LastResult().Text;
    EXPECT_EQ(whole, c.whole);
    EXPECT_EQ(cfg->GetUser()->GetUserText(), "AB");
  }
}

TEST_P(BothFramings, WritesThatWouldWipeTheModuleSendNothing) {
  Rig r(GetParam());
  const std::string kept = Pattern(40);
  r.module.SetConfigImage(kept);
  auto big = CreateRMConfig(nullptr);
  for (int i = 0; i < 256; ++i) big->GetRoot()->SetByte(static_cast<uint8_t>(i), 1);
  EXPECT_FALSE(r.rm.WriteConfiguration(big));
  EXPECT_FALSE(r.rm.WriteConfiguration(nullptr));
  EXPECT_FALSE(r.rm.WriteConfigurationImage("", 0));
  EXPECT_FALSE(r.rm.WriteConfigurationImage("abc", 4));
  EXPECT_TRUE(r.module.Requests().empty());
  EXPECT_EQ(r.module.ConfigImage(), kept);
  EXPECT_FALSE(r.module.InServiceMode());
}

TEST(RM6150, ProgressCaptions) {
  Rig r(true);
  r.module.SetConfigImage(Pattern(40));
  std::vector<std::string> log;
  r.rm.OnDetailedInfo = [&](TCustomDevice*, TDeviceDetailMode m, const std::string& s, int32_t) {
    static const char* const kModes[] = {"start ", "repeat ", "ok ", "fail "};
    log.push_back(kModes[m] + s);
  };
  std::vector<std::string> actions;
  r.rm.OnAction = [&](TCustomDevice*, uint8_t code, const std::string& s, int32_t size, uint8_t type) {
    actions.push_back(std::to_string(code) + " " + s + " " + std::to_string(size) + " " + std::to_string(type));
  };
  std::string image;
  ASSERT_TRUE(r.rm.ReadConfigurationImage(image));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "start Чтение конфигурации",
                     "start Чтение области \"ConfigSize\" (000000, 2 items)", "ok OK",
                     "start Чтение области \"Config\" (000000, 32 items)", "ok OK",
                     "start Чтение области \"Config\" (000020, 8 items)", "ok OK",
                     "ok OK"}));
  EXPECT_EQ(actions.front(), "0 Чтение конфигурации 24 1");

  actions.clear();
  r.rm.WriteEEPROM(0x3A0, 1, "\x02");
  r.rm.ReadEEPROM(0x3A0, 1, image);
  r.rm.Restart();
  TRMVersion version;
  r.rm.ReadVersion(version);
  r.rm.WriteConfigurationImage(Pattern(40), 40);
  EXPECT_EQ(actions, (std::vector<std::string>{
                         "0 Запись области \"PureEEPROM\" (0003a0, 1 items) 24 1",
                         // the write read back
                         "1 Чтение области памяти 0 0",
                         "0 Чтение области \"PureEEPROM\" (0003a0, 1 items) 24 1",
                         // a copy of the read-back's answer may still come:
                         // three bytes, the two before it again
                         "1 Чтение области памяти 0 0",
                         "0 Чтение области \"PureEEPROM\" (00039e, 3 items) 24 1",
                         "0 Restart  24 1",
                         // two version answers in a row must agree, a
                         // frame of a count of its own between them
                         "0 Чтение версии устройства 24 1",
                         "1 Чтение области памяти 0 0",
                         "0 Чтение области \"PureEEPROM\" (000000, 1 items) 24 1",
                         "0 Чтение версии устройства 24 1",
                         "0 Переход в технологический режим 24 1",
                         "0 Запись конфигурации 40 1",
                         "0 Запись области \"ConfigSize\" (000000, 0 items) 24 1",
                         "0 Запись области \"Config\" (000000, 16 items) 24 1",
                         "0 Запись области \"Config\" (000010, 16 items) 24 1",
                         "0 Запись области \"Config\" (000020, 8 items) 24 1",
                         // the image read back
                         "0 Чтение конфигурации 24 1",
                         "0 Чтение области \"ConfigSize\" (000000, 2 items) 24 1",
                         "0 Чтение области \"Config\" (000000, 32 items) 24 1",
                         "0 Чтение области \"Config\" (000020, 8 items) 24 1"}));
}

// ---------------------------------------------------------------- real lines

// Read a module's configuration over a pseudo-terminal, change a setting
// through a view, write it back and restart: the module's image then reads
// as the changed tree.
TEST(RM6150EndToEnd, ReadEditWriteRestartOnAPseudoTerminal) {
  auto original = CreateRMConfig(nullptr);
  original->GetUart()->SetNetAddress(17);
  original->GetUser()->SetUserText("объект 1");
  original->GetGPRS1()->WriteDefaults(true);
  std::string image;
  ASSERT_TRUE(original->SaveToString(image));

  RadioModule module(9);
  module.SetConfigImage(image);
  module.SetSpeed(19200);
  devsim::PtyTransport line(module);
  ASSERT_TRUE(line.Start());
  TPort port;
  port.Settings().SetPortName(line.Path());
  port.Settings().SetBaudRate(19200);
  TRM6150 rm;
  rm.SetPort(&port);
  rm.SetDeviceId(255);
  rm.SetTransactions(1);
  rm.PacketMode = 1;
  rm.SetTimeOutMs(3000);
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);

  std::shared_ptr<IRMConfig> cfg;
  ASSERT_TRUE(rm.ReadConfiguration(cfg)) << rm.LastResult().Text;
  EXPECT_EQ(cfg->GetUart()->GetNetAddress(), 17);
  cfg->GetUart()->SetNetAddress(42);
  cfg->GetModemSettings()->SetRestartsPerDay(6);
  ASSERT_TRUE(rm.WriteConfiguration(cfg)) << rm.LastResult().Text;
  ASSERT_TRUE(rm.WriteEEPROM(kRMRestartsPerDayAddress, 1, "\x06"));
  rm.Restart();
  EXPECT_EQ(rm.LastResult().Code, 0);

  // The restart travels on its own; wait for the module to see it.
  testing::WaitUntil([&] { return module.Restarts() != 0; });
  EXPECT_EQ(module.Restarts(), 1);
  port.Close();
  rm.SetPort(nullptr);
  line.Stop();

  std::shared_ptr<IFERootSection> root;
  ASSERT_TRUE(LoadFERootSectionChecked(module.ConfigImage(), root));
  EXPECT_EQ(Dump(*root), Dump(*cfg->GetRoot()));  // the changed tree, whole
  auto back = CreateRMConfig(root);
  EXPECT_EQ(back->GetUart()->GetNetAddress(), 42);
  EXPECT_EQ(back->GetModemSettings()->GetRestartsPerDay(), 6);
  EXPECT_EQ(back->GetUser()->GetUserText(), "объект 1");
  EXPECT_EQ(back->GetGPRSVariant(0)->GetFrameCount(), 2);
  EXPECT_EQ(module.ReadEEPROM(kRMRestartsPerDayAddress, 1), "\x06");
}

// The module answers whatever line carries it: one request and its answer
// over TCP and UDP loopback.
TEST(RM6150EndToEnd, ModuleOnLoopbackSockets) {
  const std::string request = Bytes("1B 01 FF 00 40 85 00 A0 03 00 00 01 67 1B 00");
  const std::string answer = Bytes("1B 01 00 05 00 01 FB 1B 00");
  auto receive = [](int fd) {
    std::string got;
    char buf[256];
    pollfd p{fd, POLLIN, 0};
    while (got.size() < 9 && poll(&p, 1, 3000) > 0) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  };
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  {
    RadioModule module(5);
    devsim::TcpTransport tcp(module);
    addr.sin_port = htons(tcp.Port());
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    EXPECT_EQ(BytesToHexUpper(receive(fd)), BytesToHexUpper(answer));
    close(fd);
  }
  {
    RadioModule module(5);
    devsim::UdpTransport udp(module);
    addr.sin_port = htons(udp.Port());
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr),
              static_cast<ssize_t>(request.size()));
    EXPECT_EQ(BytesToHexUpper(receive(fd)), BytesToHexUpper(answer));
    close(fd);
  }
}

}  // namespace
}  // namespace zem
