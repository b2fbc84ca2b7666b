// The controllers' commands against the simulated controller, in both
// framings: the bytes each command sends, how its reply is read, and the
// progress it reports.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "adapters/AdapterTypes.h"
#include "adapters/SeriesAdapter.h"
#include "common/ByteText.h"
#include "controller/ControllerRig.h"
#include "controller/Zem_73002RC.h"
#include "core/PacketFrame.h"

namespace zem {
namespace {

using devsim::ControllerDevice;
using Rig2 = RigOf<TZem73002>;
using RigRC = RigOf<TZem73002RC>;

// What a device reported, in order.
struct Reports {
  // Hooks the controller's detail and action handlers by assignment, so a later Reports on the
  // same controller takes them over and this one stops hearing. The lambdas capture this, so the
  // object must outlive every call made while it is hooked.
  template <class Z>
  explicit Reports(Z& z) {
    // Only start texts are kept. Both the done-OK and done-fail modes count as one end, and any
    // other mode is ignored.
    z.OnDetailedInfo = [this](TCustomDevice*, TDeviceDetailMode m, const std::string& s, int32_t) {
      if (m == dmStart) starts.push_back(s);
      if (m == dmDoneOK || m == dmDoneFail) ++ends;
    };
    // Each action becomes "text|size|type". For example, a 70-byte record reads as size 140, the
    // count of hex characters.
    z.OnAction = [this](TCustomDevice*, uint8_t, const std::string& s, int32_t size, uint8_t type) {
      actions.push_back(s + "|" + std::to_string(size) + "|" + std::to_string(type));
    };
  }
  // starts and actions keep call order, and ends counts finished details of either outcome.
  std::vector<std::string> starts;
  std::vector<std::string> actions;
  int ends = 0;
};

// A meter whose poll reply holds a 4-byte energy, a 2-byte power and a
// 2-byte current, the first and the last kept in the archive record.
constexpr TParameterRow kMeterRows[] = {
    {"Энергия", "A+", 1, 1, 0, 4, 0, true, 2, 9, 9, 5, 1, 0},
    {"Мощность", "P", 0, 1, 4, 2, 0, false, 8, 1, 1, 5, 1, 0},
    {"Ток", "I1", 0, 1, 6, 2, 0, true, 10, 0, 0, 5, 1, 0},
};
// One group per parameter row. The values 0 and 1 make the two groups that the PollAdapter test
// multiplies into its time-out.
constexpr uint8_t kMeterGroups[] = {0, 1, 1};

class TMeter : public TAdapterClass<TMeter, TZem73002SeriesAdapter> {
 public:
  explicit TMeter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
    Attributes.Name = "Счетчик";
    SetParameters(kMeterRows);
    // These two values feed the extra poll time-out checked later: 2 groups x 2 x 1 attempt x 50 +
    // 200 = 400 ms.
    PollTimeout = 2;
    PollAttempts = 1;
  }
  // Hands the controller the group list built from kMeterGroups, so the poll time-out depends on
  // it.
  std::string RequestGroups() const override { return GroupsOf(kMeterGroups); }
};

// Seven 8-byte counters, all kept in the record.
class TCounters : public TAdapterClass<TCounters, TZem73002SeriesAdapter> {
 public:
  explicit TCounters(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
    Attributes.Name = "Счетчики";
    std::vector<TParameterRow> rows;
    // Row i starts at byte 8 * i and takes 8 bytes, so the seven rows cover bytes 0 to 55 of the
    // adapter's part. The last row runs from 48 to 55.
    for (uint32_t i = 0; i < 7; ++i) rows.push_back({"Счетчик", "", 1, 1, 8 * i, 8, 0, true, 0, 0, 0, 5, 1, 0});
    SetParameters(rows);
  }
};

// An adapter that is not a series one.
class TOther : public TAdapterClass<TOther, TParametersAdapter> {
 public:
  using TAdapterClass::TAdapterClass;
  // Both decoders return nothing. The adapter serves only to show the time-out used for a
  // non-series adapter.
  std::unique_ptr<TZemDataBlock> DecodeReply(const std::string&, TResultCode&) override { return nullptr; }
  std::unique_ptr<TZemDataBlock> DecodeRecordData(const std::string&, TResultCode&) override { return nullptr; }
};

// Record layout with these two adapters: 5 date bytes, status, one
// validity byte, 6 bytes of the meter, 56 of the counters, check: 70 bytes.
void AddRecordAdapters(TZem73002Eprom& e) {
  // The order fixes the record layout: the meter's 6 bytes come before the counters' 56.
  // GetDataBlock(0) is the meter and GetDataBlock(1) the counters.
  e.Adapters.push_back(TMeter::Create(&e));
  e.Adapters.push_back(TCounters::Create(&e));
}

// The month byte is a parameter so DecodeRecord cases can put in 0x13 or 0x0A. The check byte is
// computed after it, so only the date test fails.
std::string RecordBytes(int month = 0x03) {
  // BCD year 24, month, day 07, hour 14, minute 05, then status 0x5A and validity byte 0x01. These
  // match the 2024-03-07 14:05 moment and the statuses the ReadRecord test expects.
  std::string r = Bytes({0x24, month, 0x07, 0x14, 0x05, 0x5A, 0x01});
  // Little-endian: 0x0186A0 = 100000 and 0x0102 = 258. Power is not kept in the record, so only
  // energy and current appear.
  r += Bytes({0xA0, 0x86, 0x01, 0x00, 0x02, 0x01});  // energy 100000, current 258
  // Counter i holds i + 1 in its low byte with the other seven bytes zero, read little-endian.
  for (int i = 0; i < 7; ++i) r += Bytes({i + 1, 0, 0, 0, 0, 0, 0, 0});
  // Sums all 69 bytes before the check byte.
  unsigned sum = 0;
  for (char c : r) sum += static_cast<uint8_t>(c);
  // The check byte makes the sum of all 70 bytes 255 modulo 256. For example, a partial sum of
  // 0x1234 leaves 52, so the check byte is 203.
  r.push_back(static_cast<char>(255 - sum % 256));
  return r;
}

// The parameter selects the framing: false is Ascii and true is Packet, as named at instantiation.
class Commands : public ::testing::TestWithParam<bool> {};

TEST_P(Commands, FindRecordSendsTheMomentInBcdAndSkipsTimesNotAboveZero) {
  Rig2 r(ControllerDevice::Model::k73002, GetParam());
  // A moment of zero or below returns -1 at once, and the empty request list shows nothing was
  // sent.
  EXPECT_EQ(r.zem.FindRecord(0), -1);
  EXPECT_EQ(r.zem.FindRecord(-3.5), -1);
  EXPECT_TRUE(r.sim.Requests().empty());

  // The found number comes from the simulator's reply, not from the request.
  r.sim.SetFoundRecord(1234);
  Reports rep(r.zem);
  EXPECT_EQ(r.zem.FindRecord(EncodeDateTime(2024, 3, 7, 14, 5, 0)), 1234);
  auto q = r.sim.Requests();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].command, 0x0D);
  // After the leading 0x06 come the BCD year, month, day, hour, minute and second of 2024-03-07
  // 14:05:00.
  EXPECT_EQ(q[0].params, Bytes({0x06, 0x24, 0x03, 0x07, 0x14, 0x05, 0x00}));
  // The search waits five times the 300 ms time-out, which stays set after the call.
  EXPECT_EQ(r.zem.CurrentTimeOut(), 5 * 300);
  EXPECT_EQ(rep.starts, std::vector<std::string>{"Поиск записи..."});
  EXPECT_EQ(rep.ends, 1);

  ControllerDevice::Faults f;
  f.status = 4;
  r.sim.SetFaults(f);
  // A controller status of 4 makes the search return -1 and shows as result code 104.
  EXPECT_EQ(r.zem.FindRecord(EncodeDateTime(2024, 3, 7, 14, 5, 0)), -1);
  EXPECT_EQ(r.zem.LastResult().Code, 104);
}

TEST_P(Commands, SetClockSendsBcdAndOnceMeansOneAttempt) {
  Rig2 r(ControllerDevice::Model::k73002, GetParam());
  Reports rep(r.zem);
  r.zem.SetClock(EncodeDateTime(2009, 12, 31, 23, 59, 58));
  EXPECT_EQ(r.zem.LastResult().Code, 0);
  auto q = r.sim.Requests();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].command, 0x02);
  // The clock goes out seconds first in BCD: 23:59:58 on 31.12.2009 becomes 58 59 23 31 12 09.
  EXPECT_EQ(q[0].params, Bytes({0x58, 0x59, 0x23, 0x31, 0x12, 0x09}));
  // The simulator stores the decoded values, which proves the BCD digits were read back as
  // numbers.
  EXPECT_EQ(r.sim.Clock(), (std::vector<int>{58, 59, 23, 31, 12, 9}));
  // Size 12 is the six clock bytes as hex characters.
  EXPECT_EQ(rep.actions, std::vector<std::string>{"Установка таймера регистратора|12|1"});

  r.sim.ClearRequests();
  // A short time-out keeps the five silent exchanges quick.
  r.zem.SetTimeOutMs(50);
  ControllerDevice::Faults f;
  f.silent = 5;
  r.sim.SetFaults(f);
  // The once variant sends a single request despite five silent replies, ends with code 2, and
  // returns the transaction count to its earlier value of 2.
  r.zem.SetClockOnce(EncodeDateTime(2010, 1, 1, 0, 0, 0));
  EXPECT_EQ(r.zem.LastResult().Code, 2);
  EXPECT_EQ(r.sim.Requests().size(), 1u);
  EXPECT_EQ(r.zem.Transactions(), 2);  // restored
}

TEST_P(Commands, ClockRepliesReadAsDates) {
  struct Case {
    std::vector<int> clock;  // s, min, h, day, month, year
    int code;
    int year;
  } cases[] = {
      {{58, 59, 23, 31, 12, 89}, 0, 2089},
      {{0, 0, 0, 1, 1, 90}, 0, 1990},
      {{0, 0, 0, 31, 2, 24}, 1, 0},   // no 31 February
      {{0, 60, 0, 1, 1, 24}, 1, 0},   // no minute 60
  };
  // Each case uses a fresh rig, so one case's clock or result cannot carry into the next.
  for (const Case& c : cases) {
    Rig2 r(ControllerDevice::Model::k73002, GetParam());
    r.sim.SetClock(c.clock[0], c.clock[1], c.clock[2], c.clock[3], c.clock[4], c.clock[5]);
    const TDateTime t = r.zem.ReadClock();
    // The year is printed on failure to tell the cases apart.
    EXPECT_EQ(r.zem.LastResult().Code, c.code) << c.clock[5];
    if (c.code == 0) {
      // A two-digit year of 89 reads as 2089 and 90 as 1990.
      EXPECT_EQ(DecodeDate(t).Year, c.year);
      EXPECT_EQ(DecodeTime(t).Second, c.clock[0]);
    } else {
      // An invalid date returns zero and sets code 1 with the time text.
      EXPECT_EQ(t, 0);
      EXPECT_EQ(r.zem.LastResult().Text, "некоррекное время");
    }
  }
}

TEST_P(Commands, ReadClockAndDelayMeasuresTheSecondRequest) {
  Rig2 r(ControllerDevice::Model::k73002, GetParam());
  r.sim.SetClock(30, 7, 10, 5, 6, 24);
  ControllerDevice::Faults f;
  // The silent first request is retried, which gives three 0x01 requests in all.
  f.silent = 1;  // the first request meets silence and is asked again
  r.sim.SetFaults(f);
  r.zem.SetTimeOutMs(50);
  TDateTime delay = -1;
  // The delay comes back in days and has to stay under 5 seconds, that is 5 / 86400.
  const TDateTime t = r.zem.ReadClockAndDelay(delay);
  EXPECT_EQ(r.zem.LastResult().Code, 0);
  EXPECT_GE(delay, 0);
  EXPECT_LT(delay, 5.0 / 86400);
  // The returned moment is the simulator clock plus two-thirds of the measured delay, matched to
  // 1e-9 of a day.
  EXPECT_NEAR(t, EncodeDateTime(2024, 6, 5, 10, 7, 30) + delay * 2 / 3, 1e-9);
  auto q = r.sim.Requests();
  ASSERT_EQ(q.size(), 3u);
  for (const auto& x : q) EXPECT_EQ(x.command, 0x01);
}

TEST_P(Commands, ReadClockAndDelayStopsWhenTheMeasuringRequestIsStopped) {
  Rig2 r(ControllerDevice::Model::k73002, GetParam());
  // Five transactions would allow retries, so ending after two requests shows that the stop, not
  // the retry limit, ended the call.
  r.zem.SetTransactions(5);
  // A time-out no loaded machine reaches: the answered exchange must not
  // time out and be tried again, and the silent one must end by the stop,
  // never by its time (the stop comes after the first wait step).
  r.zem.SetTimeOutMs(30000);
  // The first exchange is answered; from the second on the controller is
  // silent, and the user stops the wait.
  r.zem.OnBeforeExecute = [&](TCustomDevice*, uint8_t) {
    // Runs before each exchange. At the second one a single request is already recorded, so
    // silence starts exactly there.
    if (r.sim.Requests().size() == 1) {
      ControllerDevice::Faults f;
      f.silent = 100;
      r.sim.SetFaults(f);
    }
    return true;
  };
  r.zem.ExternalWaitProc2 = [&](TCustomDevice* d, TExtWaitProcParams&) {
    // The stop is asked from the wait procedure once the second, silent request is out.
    if (r.sim.Requests().size() >= 2) d->Stop();
  };
  TDateTime delay = 0;
  // A stopped measurement returns moment zero and code 6.
  EXPECT_EQ(r.zem.ReadClockAndDelay(delay), 0);
  EXPECT_EQ(r.zem.LastResult().Code, 6);
  EXPECT_EQ(r.sim.Requests().size(), 2u);
}

TEST_P(Commands, SetClockAlignedNeverSetsTheClockBackAcrossThePollMoment) {
  Rig2 r(ControllerDevice::Model::k73002, GetParam());
  // No poll schedule: the computer's time, answer true.
  EXPECT_TRUE(r.zem.SetClockAligned(Now(), 0));
  const TDateTime now = Now();
  const std::vector<int> c = r.sim.Clock();
  // The simulator keeps a two-digit year, so 2000 is added before comparing within 3 seconds.
  const TDateTime set = EncodeDateTime(2000 + c[5], c[4], c[3], c[2], c[1], c[0]);
  EXPECT_LT(std::fabs(set - now), 3.0 / 86400);

  // Four polls an hour and a device clock a day ahead at 10:07:30: the last
  // poll moment, 10:00:00 tomorrow, is after now, so the clock is set to
  // one second past it and the answer is false.
  r.zem.Eprom()->PollsPerHour = 4;
  // Midnight tomorrow in day units, so the device time given below lies after now.
  const TDateTime tomorrow = std::floor(Now()) + 1;
  EXPECT_FALSE(r.zem.SetClockAligned(tomorrow + EncodeTime(10, 7, 30), 0));
  const TDateParts d = DecodeDate(tomorrow);
  // 10:00:01 tomorrow, with the year kept as its last two digits.
  EXPECT_EQ(r.sim.Clock(), (std::vector<int>{1, 0, 10, d.Day, d.Month, d.Year % 100}));
  EXPECT_EQ(r.zem.LastResult().Code, 0);
}

TEST_P(Commands, ReadRecordReadsBlocksAndDecodesEveryAdaptersPart) {
  Rig2 r(ControllerDevice::Model::k73002, GetParam());
  AddRecordAdapters(*r.zem.Eprom());
  // 5 + 1 + 1 + 6 + 56 + 1 = 70 bytes, as laid out above AddRecordAdapters.
  ASSERT_EQ(r.zem.Eprom()->RecordLength(), 70);
  r.sim.SetRecord(3, RecordBytes());
  Reports rep(r.zem);
  auto rec = r.zem.ReadRecord(3);
  ASSERT_TRUE(rec);
  EXPECT_EQ(r.zem.LastResult().Code, 0);
  auto q = r.sim.Requests();
  ASSERT_EQ(q.size(), 3u);
  // Blocks of 32 bytes: the third byte steps 0, 32, 64 and the last count is the 6 bytes left of
  // 70.
  EXPECT_EQ(q[0].params, Bytes({3, 0, 0, 0, 32}));
  EXPECT_EQ(q[1].params, Bytes({3, 0, 32, 0, 32}));
  EXPECT_EQ(q[2].params, Bytes({3, 0, 64, 0, 6}));
  for (const auto& x : q) EXPECT_EQ(x.command, 0x05);
  EXPECT_EQ(rep.actions, std::vector<std::string>{"Чтение записи № 4|140|1"});
  // Three blocks give no per-block details, only the record's start.
  EXPECT_EQ(rep.starts, std::vector<std::string>{"Чтение записи № 4"});  // no block details
  EXPECT_EQ(rep.ends, 1);

  // The record keeps its 0-based number 3, while the shown texts say 4.
  EXPECT_EQ(rec->Number, 3);
  EXPECT_EQ(rec->DateTime, EncodeDateTime(2024, 3, 7, 14, 5, 0));
  EXPECT_EQ(rec->Status, 0x5A);
  ASSERT_EQ(rec->BlockCount(), 2u);
  auto* meter = dynamic_cast<TZemDataBlock*>(rec->GetDataBlock(0));
  auto* counters = dynamic_cast<TZemDataBlock*>(rec->GetDataBlock(1));
  ASSERT_TRUE(meter && counters);
  EXPECT_EQ(meter->Status, 1);  // validity bit 0 set
  EXPECT_EQ(counters->Status, 0);
  EXPECT_EQ(meter->Usable, 1);
  EXPECT_EQ(meter->DateTime, rec->DateTime);
  EXPECT_EQ(meter->Values[0].Value, Variant(100000.0));
  // Power is not stored in the record, so its value stays empty.
  EXPECT_TRUE(meter->Values[1].Value.IsEmpty());
  EXPECT_EQ(meter->Values[2].Value, Variant(258.0));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(counters->Values[i].Value, Variant(double(i + 1))) << i;

  // Ten blocks and more: one detail per block.
  r.sim.ClearRequests();
  // Seven-byte blocks split 70 bytes into 10 requests, which is enough to report each block.
  r.zem.SetBlockSize(7);
  Reports many(r.zem);
  ASSERT_TRUE(r.zem.ReadRecord(3));
  EXPECT_EQ(r.sim.Requests().size(), 10u);
  // One start for the record plus ten for the blocks, numbered from 1.
  ASSERT_EQ(many.starts.size(), 11u);
  EXPECT_EQ(many.starts[1], "Блок №1");
  EXPECT_EQ(many.starts[10], "Блок №10");
  EXPECT_EQ(many.ends, 11);

  // A block the controller does not have ends the reading.
  r.sim.ClearRequests();
  r.zem.SetBlockSize(32);
  // Record 4 was never given to the simulator. The first block fails with code 104 and is not
  // asked again.
  EXPECT_FALSE(r.zem.ReadRecord(4));
  EXPECT_EQ(r.zem.LastResult().Code, 104);
  EXPECT_EQ(r.sim.Requests().size(), 1u);
}

TEST_P(Commands, ReadCurrentAndMaxRecordNumbers) {
  Rig2 r(ControllerDevice::Model::k73002, GetParam());
  r.sim.SetCurrentRecord(517);
  r.sim.SetMaxRecords(2000);
  EXPECT_EQ(r.zem.ReadCurrentRecordNumber(), 517);
  // A maximum of 2000 records reads as 1999.
  EXPECT_EQ(r.zem.ReadMaxRecords(), 1999);
  EXPECT_EQ(r.zem.LastResult().Code, 0);

  r.zem.Eprom()->MaxRecords = 100;
  AddRecordAdapters(*r.zem.Eprom());
  TArchiveInfo info;
  // Record length and count come from the image (70 and MaxRecords 100), while the current record
  // is read from the controller.
  r.zem.GetArchiveInfo(7, info);
  EXPECT_EQ(info.RecordLength, 70);
  EXPECT_EQ(info.MemoryType, 0);
  EXPECT_EQ(info.StartAddress, 5632u);
  EXPECT_EQ(info.RecordCount, 100);
  EXPECT_EQ(info.CurrentRecord, 517);
  // 100 records x 70 bytes.
  EXPECT_EQ(info.TotalBytes, 7000);

  // A reply without its two bytes is unreadable.
  r.sim.SetReplyOverride(0x03, Bytes({0, 5}));
  r.sim.SetReplyOverride(0x04, Bytes({0}));
  // A short reply returns 0 and sets a text naming which value failed.
  EXPECT_EQ(r.zem.ReadCurrentRecordNumber(), 0);
  EXPECT_EQ(r.zem.LastResult().Text, "некорректный номер текущей записи");
  EXPECT_EQ(r.zem.ReadMaxRecords(), 0);
  EXPECT_EQ(r.zem.LastResult().Text, "некорректное количество записей");
  EXPECT_EQ(r.zem.LastResult().Code, 1);
}

TEST_P(Commands, SelfTestBitsOf73002) {
  struct Case {
    std::string reply;
    std::array<bool, 5> faults;
  } cases[] = {
      {"\x8F", {false, false, false, false, false}},
      {std::string(1, '\0'), {true, true, true, true, true}},
      {"\x05", {false, true, false, true, true}},
      {"\x70", {true, true, true, true, true}},  // bits 4-6 mean nothing
  };
  for (const Case& c : cases) {
    Rig2 r(ControllerDevice::Model::k73002, GetParam());
    r.sim.SetSelfTest(c.reply);
    TSelfTestFlags flags;
    // Every flag starts true, so a flag left unwritten would show up.
    flags.fill(true);
    r.zem.ReadSelfTest(flags);
    EXPECT_EQ(r.zem.LastResult().Code, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(flags[i], c.faults[i]) << i;
    // Flags 5 to 21 are cleared by the 73002.
    for (int i = 5; i < 22; ++i) EXPECT_FALSE(flags[i]) << i;
  }
  Rig2 r(ControllerDevice::Model::k73002, GetParam());
  ControllerDevice::Faults f;
  // A controller status of 6 gives code 16 and clears every flag.
  f.status = 6;
  r.sim.SetFaults(f);
  TSelfTestFlags flags;
  flags.fill(true);
  r.zem.ReadSelfTest(flags);
  EXPECT_EQ(r.zem.LastResult().Code, 16);
  for (bool b : flags) EXPECT_FALSE(b);
}

TEST_P(Commands, SelfTestBitsOfRC) {
  struct Case {
    std::string reply;
    bool lowClear;   // flags 0, 1, 3, 9-13
    bool highSet;    // flags 14-21
  } cases[] = {
      {Bytes({0xFF, 0x00}), false, false},
      {Bytes({0x00, 0xFF}), true, true},
  };
  for (const Case& c : cases) {
    RigRC r(ControllerDevice::Model::k73002RC, GetParam());
    r.sim.SetSelfTest(c.reply);
    TSelfTestFlags flags;
    flags.fill(true);
    r.zem.ReadSelfTest(flags);
    EXPECT_EQ(r.zem.LastResult().Code, 0);
    // First-byte bits are faults when clear, and second-byte bits are set when set.
    for (int i : {0, 1, 3, 9, 10, 11, 12, 13}) EXPECT_EQ(flags[i], c.lowClear) << i;
    for (int i = 14; i < 22; ++i) EXPECT_EQ(flags[i], c.highSet) << i;
    // These flags are not written by the RC, so they keep the true they were filled with.
    for (int i : {2, 4, 5, 6, 7, 8}) EXPECT_TRUE(flags[i]) << i;  // not written
  }
  // Bit by bit: byte 1 bit 2 is flag 9, bit 4 flag 10; byte 2 bit 0 flag 14.
  RigRC r(ControllerDevice::Model::k73002RC, GetParam());
  // 0xFF without bits 2 and 4 is 0xEB, and the second byte sets only bit 0.
  r.sim.SetSelfTest(Bytes({0xFF & ~0x04 & ~0x10, 0x01}));
  // Zero-filled, so untouched flags must read false.
  TSelfTestFlags flags{};
  r.zem.ReadSelfTest(flags);
  for (int i = 0; i < 22; ++i) EXPECT_EQ(flags[i], i == 9 || i == 10 || i == 14) << i;
}

TEST_P(Commands, PollAdapterWaitsForTheControllersOwnPollAndDecodesTheReply) {
  Rig2 r(ControllerDevice::Model::k73002, GetParam());
  TZem73002Eprom& e = *r.zem.Eprom();
  e.Adapters.push_back(TMeter::Create(&e));
  e.Adapters.push_back(TOther::Create(&e));
  e.Adapters.push_back(TMeter::Create(&e));
  // Energy 100000, power 7, current 258, the meter's status 0.
  r.sim.SetPollReply(2, Bytes({0xA0, 0x86, 0x01, 0x00, 0x07, 0x00, 0x02, 0x01, 0x00}));
  Reports rep(r.zem);
  // Index 2 is the third adapter, the second meter. The index itself is sent as the only
  // parameter.
  auto b = r.zem.PollAdapter(2);
  ASSERT_TRUE(b);
  EXPECT_EQ(r.zem.LastResult().Code, 0);
  // Nine reply bytes: 8 bytes of values, then the meter's status byte.
  ASSERT_EQ(b->Values.size(), 3u);
  EXPECT_EQ(b->Values[0].Value, Variant(100000.0));
  EXPECT_EQ(b->Values[1].Value, Variant(7.0));
  EXPECT_EQ(b->Values[2].Value, Variant(258.0));
  auto q = r.sim.Requests();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].command, 0x06);
  EXPECT_EQ(q[0].params, Bytes({2}));
  // Two groups x 2 x 1 x 50 + 200 = 400 ms on top of the 300, factor 1.
  EXPECT_EQ(r.zem.CurrentTimeOut(), 700);
  // The longer wait is only for this call, and the set time-out stays 300.
  EXPECT_EQ(r.zem.TimeOutMs(), 300);
  EXPECT_EQ(rep.actions, std::vector<std::string>{"Опрос внешнего устройства|0|2"});
  ASSERT_EQ(rep.starts.size(), 1u);
  EXPECT_EQ(rep.starts[0], "Опрос адаптера #2 (Счетчик)");

  // The meter did not answer the controller.
  r.sim.SetPollReply(2, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 0x01}));
  // A status byte of 0x01 after the values gives code 105 and no block.
  EXPECT_FALSE(r.zem.PollAdapter(2));
  EXPECT_EQ(r.zem.LastResult().Code, 105);

  // Not a series adapter: factor 5, the time-out as it is.
  r.sim.SetPollReply(1, Bytes({0}));
  r.zem.PollAdapter(1);
  // A non-series adapter waits five times 300 ms with no extra.
  EXPECT_EQ(r.zem.CurrentTimeOut(), 1500);
  EXPECT_EQ(r.zem.TimeOutMs(), 300);

  // Not an adapter of the image: nothing is sent.
  r.sim.ClearRequests();
  // Index 3 is past the three adapters, 15 is past them too, and -1 is below. Each is rejected
  // with code 204 before anything is sent.
  for (int n : {3, 15, -1}) {
    EXPECT_FALSE(r.zem.PollAdapter(n));
    EXPECT_EQ(r.zem.LastResult().Code, 204);
    EXPECT_EQ(r.zem.LastResult().Text, "Конфигурация неверная!");
  }
  EXPECT_TRUE(r.sim.Requests().empty());
}

TEST_P(Commands, MemoryRequestsCarryTheirAddressCountAndGuard) {
  struct Case {
    bool rc;
    uint32_t address;
    uint8_t count;
    uint8_t kind;
    int command;
    std::string head;  // parameters before the data
  } cases[] = {
      {false, 0x1234, 16, 0, 0x09, Bytes({0x34, 0x12, 0x00, 0x10})},
      {false, 0x0100, 8, 2, 0x07, Bytes({0x00, 0x01, 0x08})},
      {true, 0x1234, 16, 0, 0x09, Bytes({0x34, 0x12, 0x00, 0x10})},
      {true, 0x012345, 4, 1, 0xED, Bytes({0x45, 0x23, 0x01, 0x04})},
      {true, 0x0100, 8, 2, 0x07, Bytes({0x00, 0x01, 0x08})},
  };
  for (const Case& c : cases) {
    RigRC rc(ControllerDevice::Model::k73002RC, GetParam());
    Rig2 plain(ControllerDevice::Model::k73002, GetParam());
    // Both rigs are built each case, and only the one the case names is used.
    TZem73002& z = c.rc ? static_cast<TZem73002&>(rc.zem) : plain.zem;
    ControllerDevice& sim = c.rc ? rc.sim : plain.sim;
    Reports rep(z);
    std::string data;
    z.ReadBlock(c.address, c.count, c.kind, data);
    EXPECT_EQ(z.LastResult().Code, 0);
    // The simulator memory is zero, and the data comes as two hex characters per byte.
    EXPECT_EQ(data, std::string(2 * c.count, '0'));
    ASSERT_EQ(sim.Requests().size(), 1u);
    EXPECT_EQ(sim.Requests()[0].command, c.command);
    // RAM and Flash send a three-byte little-endian address, EPROM two bytes, then the count.
    EXPECT_EQ(sim.Requests()[0].params, c.head);
    static const char* const kNames[] = {"RAM", "Flash", "EPROM"};
    char addr[8];
    // Six uppercase hex digits, as the start text shows the address.
    std::snprintf(addr, sizeof addr, "%06X", c.address);
    EXPECT_EQ(rep.starts, std::vector<std::string>{std::string("Чтение ") + kNames[c.kind] + " 0x" + addr + " " +
                                                   std::to_string(c.count) + " byte(s)"});
  }
}

TEST_P(Commands, WritesToRamCarryTheSerialNumbersGuardByte) {
  for (bool rc : {false, true}) {
    RigRC rrc(ControllerDevice::Model::k73002RC, GetParam());
    Rig2 r2(ControllerDevice::Model::k73002, GetParam());
    TZem73002& z = rc ? static_cast<TZem73002&>(rrc.zem) : r2.zem;
    ControllerDevice& sim = rc ? rrc.sim : r2.sim;
    z.Eprom()->SerialNumber = 0x1234;
    // Puts the serial number little-endian at EPROM address 0, where the controller checks the
    // guard.
    sim.WriteMemory(2, 0, Bytes({0x34, 0x12}));  // the controller's own serial number
    // Writes 2 bytes of RAM given as hex text.
    z.WriteMemory(0x10, "A1B2", 2, 0);
    EXPECT_EQ(z.LastResult().Code, 0) << rc;
    ASSERT_EQ(sim.Requests().size(), 1u);
    EXPECT_EQ(sim.Requests()[0].command, 0xEB);
    // The guard byte is followed by a three-byte address, the count and the data bytes.
    EXPECT_EQ(sim.Requests()[0].params, Bytes({0x26, 0x10, 0x00, 0x00, 0x02, 0xA1, 0xB2}));
    EXPECT_EQ(sim.ReadMemory(0, 0x10, 2), Bytes({0xA1, 0xB2}));

    // An image of another controller: the guard does not match and the
    // controller refuses the write.
    z.Eprom()->SerialNumber = 0x1235;
    z.WriteMemory(0x10, "C3D4", 2, 0);
    // A wrong guard gives code 102 and leaves memory unchanged.
    EXPECT_EQ(z.LastResult().Code, 102) << rc;
    EXPECT_EQ(sim.ReadMemory(0, 0x10, 2), Bytes({0xA1, 0xB2}));
    EXPECT_EQ(sim.Requests().size(), 2u);  // a refusal is not retried

    // EPROM writes carry no guard and wait five time-outs.
    z.WriteMemory(0x20, "55", 1, 2);
    EXPECT_EQ(z.LastResult().Code, 0);
    EXPECT_EQ(sim.Requests().back().command, 0x08);
    EXPECT_EQ(sim.Requests().back().params, Bytes({0x20, 0x00, 0x01, 0x55}));
    // Five times the 300 ms time-out.
    EXPECT_EQ(z.CurrentTimeOut(), 1500);
  }
}

TEST_P(Commands, LongerReplyRefusedBy73002TakenByRC) {
  // Status, echo 4, five data bytes.
  const std::string longer = Bytes({0, 4, 0x11, 0x22, 0x33, 0x44, 0x55});
  Rig2 r2(ControllerDevice::Model::k73002, GetParam());
  r2.sim.SetReplyOverride(0x07, longer);
  std::string data = "old";
  r2.zem.ReadBlock(0, 4, 2, data);
  // On refusal the output string is not touched, and the 73002 tries three times.
  EXPECT_EQ(data, "old");
  EXPECT_NE(r2.zem.LastResult().Code, 0);
  EXPECT_EQ(r2.sim.Requests().size(), 3u);

  RigRC rc(ControllerDevice::Model::k73002RC, GetParam());
  rc.sim.SetReplyOverride(0x07, longer);
  data = "old";
  rc.zem.ReadBlock(0, 4, 2, data);
  EXPECT_EQ(rc.zem.LastResult().Code, 0);
  // The RC takes the first 4 bytes and ignores the extra one.
  EXPECT_EQ(data, "11223344");
  EXPECT_EQ(rc.sim.Requests().size(), 1u);

  // Shorter is refused by both.
  rc.sim.ClearRequests();
  rc.sim.SetReplyOverride(0x07, Bytes({0, 4, 0x11, 0x22, 0x33}));
  data = "old";
  rc.zem.ReadBlock(0, 4, 2, data);
  EXPECT_EQ(data, "old");
  // Four bytes asked for, three given: refused and retried to three requests.
  EXPECT_EQ(rc.sim.Requests().size(), 3u);

  // No such memory kind on the RC.
  EXPECT_THROW(rc.zem.ReadBlock(0, 4, 3, data), std::out_of_range);
  rc.sim.ClearRequests();
  rc.zem.WriteBlock(0, "00", 1, 3);
  // Writing to kind 3 sends nothing.
  EXPECT_TRUE(rc.sim.Requests().empty());
}

TEST_P(Commands, SendNoAnswerCommandDoesNotWait) {
  Rig2 r(ControllerDevice::Model::k73002, GetParam());
  r.zem.SetTimeOutMs(5000);
  const auto start = r.port.Now();
  // The sent command is not answered, so the call must return well before the 5 s time-out,
  // measured on the port's clock.
  r.zem.SendNoAnswerCommand();
  EXPECT_LT(r.port.Now() - start, std::chrono::seconds(4));
  EXPECT_EQ(r.zem.LastResult().Code, 0);
  // The stop-after-send mode is off once the call returns.
  EXPECT_FALSE(r.zem.StopAfterSend());
  ASSERT_EQ(r.sim.Requests().size(), 1u);
  EXPECT_EQ(r.sim.Requests()[0].command, 0xFE);
}

// Names tests .../Ascii for false and .../Packet for true.
INSTANTIATE_TEST_SUITE_P(Framing, Commands, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "Packet" : "Ascii"; });

TEST(DecodeRecord, ChecksLengthCheckByteAndDate) {
  struct Case {
    const char* name;
    std::string hex;
    int code;
    bool record;
    TDateTime moment;
    size_t blocks;
  } cases[] = {
      {"good", BytesToHexUpper(RecordBytes()), 0, true, EncodeDateTime(2024, 3, 7, 14, 5, 0), 2},
      {"one byte short", BytesToHexUpper(RecordBytes()).substr(2), 203, false, 0, 0},
      {"odd", BytesToHexUpper(RecordBytes()) + "0", 203, false, 0, 0},
      {"empty", "", 203, false, 0, 0},
      {"check byte", BytesToHexUpper(RecordBytes()).substr(0, 138) + "00", 201, true, 0, 0},
      {"month 13", BytesToHexUpper(RecordBytes(0x13)), 202, true, 0, 0},
      {"month not BCD", BytesToHexUpper(RecordBytes(0x0A)), 202, true, 0, 0},
  };
  for (const Case& c : cases) {
    TZem73002 z;
    AddRecordAdapters(*z.Eprom());
    // A preset failing code proves DecodeRecord sets the result itself, including 0 on success.
    z.SetResult(rcNoAnswer);
    auto rec = z.DecodeRecord(c.hex);
    EXPECT_EQ(z.LastResult().Code, c.code) << c.name;
    ASSERT_EQ(rec != nullptr, c.record) << c.name;
    if (!rec) continue;
    EXPECT_EQ(rec->DateTime, c.moment) << c.name;
    EXPECT_EQ(rec->BlockCount(), c.blocks) << c.name;
    if (c.code == 201) {
      // The stored check is the zero put in, while the computed one is not.
      EXPECT_EQ(rec->StoredCheck, 0) << c.name;
      EXPECT_NE(rec->ComputedCheck, 0) << c.name;
    }
  }
  TZem73002 z;
  // One byte is too short and sets the length text.
  z.DecodeRecord("00");
  EXPECT_EQ(z.LastResult().Text, "некорректная длина записи");
}

TEST(AdapterTypeRows, EachControllerOffersItsOwnTable) {
  TZem73002 z2;
  TZem73002RC rc;
  EXPECT_EQ(z2.MaxAdapters(), 15);
  EXPECT_EQ(rc.MaxAdapters(), 19);
  EXPECT_EQ(z2.AdapterTypeCount(), 37);
  // The RC's table is longer in configurator builds.
  EXPECT_EQ(rc.AdapterTypeCount(), kConfiguratorBuild ? 161 : 98);
  uint8_t code = 0;
  TAdapterClassRef cls = nullptr;
  z2.AdapterTypeAt(36, code, cls);
  EXPECT_EQ(code, 37);
  ASSERT_TRUE(cls);
  EXPECT_EQ(cls, z2.AdapterTypeClassAt(36));
  rc.AdapterTypeAt(97, code, cls);
  EXPECT_EQ(code, 98);
  // The class reference is a factory taking the image, and the result is owned by a smart pointer.
  auto a = cls(rc.Eprom());
  EXPECT_TRUE(dynamic_cast<TZem73002SeriesAdapter*>(a.get()));
  EXPECT_EQ(a->Owner, rc.Eprom());
  // Row i is code i + 1, the class the image decoder takes for that code.
  for (int i = 0; i < 37; ++i) {
    z2.AdapterTypeAt(i, code, cls);
    EXPECT_EQ(code, i + 1);
    // Matches the class AdapterClassByType gives for the same code.
    EXPECT_EQ(cls, AdapterClassByType(static_cast<uint8_t>(i + 1))) << i;
    EXPECT_EQ(z2.AdapterTypeClassAt(i), cls) << i;
  }
  // Index 37 is one past the 73002's table, and 256 and the lowest int must not wrap into it.
  for (int bad : {std::numeric_limits<int>::min(), -1, 37, 256}) {
    EXPECT_THROW(z2.AdapterTypeAt(bad, code, cls), std::out_of_range) << bad;
    EXPECT_THROW(z2.AdapterTypeClassAt(bad), std::out_of_range) << bad;
  }
  // The count itself is one past the RC's last row.
  EXPECT_THROW(rc.AdapterTypeClassAt(rc.AdapterTypeCount()), std::out_of_range);
}

}  // namespace
}  // namespace zem
