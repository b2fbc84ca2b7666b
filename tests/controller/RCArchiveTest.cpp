/*
 * Tests how TZem73002RC turns raw archive records into records of data blocks, and how it talks to
 * a simulated controller about archives. The helpers set up the image object (Eprom) with adapters
 * and a base descriptor and make the record bytes. Sealed gives each record a closing check byte.
 * DecodeRecord then reads the record against the descriptor of the current base and reports
 * success or failure through LastResult. The controller tests go through a Rig that pairs the
 * codec with a ControllerDevice simulator. They check the exact request parameters and command
 * codes sent for record counts, searches, block reads, base info and clock setting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "common/ByteText.h"
#include "controller/ControllerRig.h"
#include "controller/Zem_73002RC.h"
#include "core/HexText.h"
#include "devsim/ControllerDevice.h"

namespace zem {
namespace {

using devsim::ControllerDevice;
using Rig = RigOf<TZem73002RC>;

// An adapter of `count` one- or two-byte binary parameters, every one kept
// in the archive record.
class TRecordTestAdapter : public TAdapterClass<TRecordTestAdapter, TZem73002SeriesAdapter> {
 public:
  // Parameters are packed back to back, so parameter i starts at i * size: with the defaults (four
  // of 2 bytes) P0..P3 sit at offsets 0, 2, 4 and 6, and all are selected so each one lands in the
  // record.
  explicit TRecordTestAdapter(TCustomEprom* AOwner, int count = 4, uint8_t size = 2) : TAdapterClass(AOwner) {
    ParameterCount = count;
    for (int i = 0; i < count; ++i) {
      TAdapterParameter& p = Parameters[static_cast<size_t>(i)];
      p.Caption = "P" + std::to_string(i);
      p.Format = 1;
      p.Size = size;
      p.Offset = static_cast<uint32_t>(i * size);
      p.DisplayFormat = 3;
      p.Selected = true;
    }
  }
};

// Appends the check byte that completes the record to 255.
std::string Sealed(std::string record) {
  // Only the low byte of the sum counts. Example: record bytes summing to 261 give 261 % 256 = 5
  // and a check byte of 250, so the sealed record sums to 511, which is 255 modulo 256.
  unsigned sum = 0;
  for (char c : record) sum += static_cast<uint8_t>(c);
  record.push_back(static_cast<char>(255 - sum % 256));
  return record;
}

// A descriptor with fixed values that the archive-info test reads back: 500 records starting at
// 0x2000 in flash. Only the type, record length and adapter count vary between callers.
TArchiveBaseDesc Base(uint8_t type, uint32_t length, uint8_t adapters = 10) {
  TArchiveBaseDesc d;
  d.BaseType = type;
  d.DateEnd = 5;
  d.RecordLength = length;
  d.MaxRecords = 500;
  d.StartAddress = 0x2000;
  d.MemoryType = mkFlash;
  d.AdapterCount = adapters;
  return d;
}

// A periodic base of 10 adapter bits (2 validity bytes) recording adapters
// 0 and 3 of four; each delivers four 2-byte values.
void PeriodicImage(TZem73002RCEprom& e) {
  // Four adapters are added, but the base records only those whose bits are set in AdapterSet.
  for (int i = 0; i < 4; ++i) e.Adapters.push_back(TRecordTestAdapter::Create(&e));
  e.AdapterCount = 4;
  // Length 25 = 5 date bytes + 1 status byte + 2 validity bytes (10 adapter bits round up to 2
  // bytes) + 16 value bytes (two adapters of four 2-byte values) + 1 check byte.
  TArchiveBaseDesc d = Base(kBasePeriodic, 5 + 1 + 2 + 16 + 1);
  // 0x09 sets bits 0 and 3, so adapters 0 and 3 of the four.
  d.AdapterSet[0] = 0x09;
  d.AdapterSet[1] = 0x10;  // bit 12: beyond the base's 10 adapters
  e.Bases[2] = d;
  e.CurrentBase = 2;
}

// Date bytes 24 03 14 10 30 decode as 2024-03-14 10:30, 0x5A is the status and 08 00 the validity
// bytes. The values are little-endian: 1..4 for adapter 0 and 0x10..0x40 for adapter 3. That is 24
// bytes, plus the check byte for the base's length of 25.
std::string PeriodicRecord() {
  return Sealed(Bytes({0x24, 0x03, 0x14, 0x10, 0x30, 0x5A, 0x08, 0x00, 1, 0, 2, 0, 3, 0, 4, 0, 0x10, 0, 0x20, 0,
                       0x30, 0, 0x40, 0}));
}

double ValueOf(const TDataBlock* b, size_t i) { return static_cast<double>(b->Values[i].Value.AsExtended()); }

TEST(RCArchive, PeriodicRecordsHoldTheBaseAdaptersInOrder) {
  TZem73002RC z;
  PeriodicImage(*z.Eprom());
  // Bit 12 of AdapterSet lies past the base's 10 adapters and is not counted, leaving 2.
  EXPECT_EQ(z.CountBaseAdapters(), 2);
  auto rec = z.DecodeRecord(BytesToHexUpper(PeriodicRecord()));
  ASSERT_TRUE(rec);
  EXPECT_EQ(z.LastResult().Code, 0) << z.LastResult().Text;
  EXPECT_EQ(rec->DateTime, EncodeDateTime(2024, 3, 14, 10, 30, 0));
  EXPECT_EQ(rec->Status, 0x5A);
  ASSERT_EQ(rec->BlockCount(), 2u);
  const auto* first = dynamic_cast<TZemDataBlock*>(rec->GetDataBlock(0));
  const auto* second = dynamic_cast<TZemDataBlock*>(rec->GetDataBlock(1));
  ASSERT_TRUE(first && second);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ValueOf(first, i), i + 1.0) << i;
    EXPECT_EQ(ValueOf(second, i), 16.0 * (i + 1)) << i;
  }
  // Validity bits: adapter 0 clear, adapter 3 set.
  EXPECT_EQ(first->Status, 0);
  // The first validity byte 0x08 has bit 3 set, which is adapter 3's bit, so the second block's
  // status is 1 and the first's is 0.
  EXPECT_EQ(second->Status, 1);
  EXPECT_EQ(second->DateTime, rec->DateTime);
  EXPECT_EQ(second->Usable, 1);
}

TEST(RCArchive, RecordsThatCannotBeDecoded) {
  const std::string good = BytesToHexUpper(PeriodicRecord());
  std::string badCheck = good;
  // Flipping the low bit of the last hex digit changes only the check byte, so the length still
  // fits and the check fails.
  badCheck[good.size() - 1] ^= 1;
  std::string month13 = PeriodicRecord();
  month13[1] = 0x13;
  // The old check byte is cut off and a new one made, so only the date is wrong, not the check.
  month13 = Sealed(month13.substr(0, month13.size() - 1));
  struct Case {
    const char* name;
    uint8_t type;
    uint8_t dateFirst;
    std::string data;
    int code;
    std::string text;
    bool record;
  } cases[] = {
      {"archive base", kBaseArchive, 0, good, 8, "неверный тип базы", false},
      {"unused base", kBaseUnused, 0, good, 8, "неверный тип базы", false},
      {"one byte short", kBasePeriodic, 0, good.substr(2), 203, "некорректная длина записи", false},
      {"check byte", kBasePeriodic, 0, badCheck, 201, "некорректная КС записи", true},
      {"date not from the year", kBasePeriodic, 1, good, 202, "дата должна начинаться с года", true},
      {"month 13", kBasePeriodic, 0, BytesToHexUpper(month13), 202, "некорректная дата записи", true},
  };
  // A fresh codec per case keeps LastResult and the image from carrying over between cases. The
  // wrong-type and wrong-length cases give no record at all. The check and date cases give a
  // record that has no blocks and a zero date.
  for (const Case& c : cases) {
    TZem73002RC z;
    PeriodicImage(*z.Eprom());
    z.Eprom()->Bases[2].BaseType = c.type;
    z.Eprom()->Bases[2].DateFirst = c.dateFirst;
    auto rec = z.DecodeRecord(c.data);
    EXPECT_EQ(z.LastResult().Code, c.code) << c.name;
    EXPECT_EQ(z.LastResult().Text, c.text) << c.name;
    ASSERT_EQ(rec != nullptr, c.record) << c.name;
    if (rec) {
      EXPECT_EQ(rec->BlockCount(), 0u) << c.name;
      EXPECT_EQ(rec->DateTime, 0) << c.name;
    }
  }
}

// Two-digit years fall on both sides of 2000: 0x95 decodes as 1995, while 0x89 and 0x05 decode as
// 2089 and 2005. The byte after the event code is 0x25, read as 25 for events 0x80, 0x81 and 0x85
// but as 37 (binary) for 0x82.
TEST(RCArchive, JournalRecordsAndTheirYears) {
  struct Case {
    int year;
    int event;
    int expectYear;
    double byte1;  // 0x25 read as BCD or binary
  } cases[] = {
      {0x95, 0x81, 1995, 25}, {0x89, 0x82, 2089, 37}, {0x05, 0x80, 2005, 25}, {0x05, 0x85, 2005, 25},
  };
  for (const Case& c : cases) {
    TZem73002RC z;
    // Length 15 = 5 date bytes + 9 data bytes + 1 check byte. The nine data bytes become the
    // block's nine values, the first being the event code.
    z.Eprom()->Bases[0] = Base(kBaseJournal, 5 + 9 + 1);
    z.Eprom()->CurrentBase = 0;
    auto rec = z.DecodeRecord(
        BytesToHexUpper(Sealed(Bytes({c.year, 0x12, 0x31, 0x23, 0x59, c.event, 0x25, 1, 2, 3, 4, 5, 6, 0x99}))));
    ASSERT_TRUE(rec) << c.event;
    EXPECT_EQ(DecodeDate(rec->DateTime).Year, c.expectYear) << c.event;
    const TDataBlock* b = rec->GetDataBlock(0);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->Values.size(), 9u);
    EXPECT_EQ(ValueOf(b, 0), c.event);
    EXPECT_EQ(ValueOf(b, 1), c.byte1) << c.event;
  }
}

// With m bytes in each bit array, every array fills eight value slots of 32-bit little-endian
// words. Example for m = 4: bytes 10 11 12 13 give 0x13121110 in slot 3, and slot 4 stays empty.
// For m = 5 the fifth byte 0x14 makes slot 4. The second array starts at slot 11, and the extra
// field is still present in slot 19.
TEST(RCArchive, EventRecordsSplitTheirBitArraysIntoWords) {
  for (int m : {4, 5}) {
    TZem73002RC z;
    // Record length 5 + 2 + 2m + 2 + 1: date, the two bytes 0x77 0x81, two m-byte arrays, the
    // 2-byte extra field and the check byte. The adapter count of 8m is one bit per array bit.
    TArchiveBaseDesc d = Base(kBaseEvents, static_cast<uint32_t>(5 + 2 + 2 * m + 2 + 1), static_cast<uint8_t>(8 * m));
    d.ExtraSize = 2;
    z.Eprom()->Bases[1] = d;
    z.Eprom()->CurrentBase = 1;
    std::string rec = Bytes({0x24, 0x01, 0x02, 0x03, 0x04, 0x77, 0x81});
    for (int i = 0; i < m; ++i) rec.push_back(static_cast<char>(0x10 + i));
    for (int i = 0; i < m; ++i) rec.push_back(static_cast<char>(0x20 + i));
    rec += Bytes({0x34, 0x12});
    auto r = z.DecodeRecord(BytesToHexUpper(Sealed(rec)));
    ASSERT_TRUE(r) << m;
    ASSERT_EQ(z.LastResult().Code, 0) << z.LastResult().Text;
    const TDataBlock* b = r->GetDataBlock(0);
    ASSERT_EQ(b->Values.size(), 20u);
    EXPECT_EQ(ValueOf(b, 0), 0x77);
    EXPECT_EQ(ValueOf(b, 1), 1);
    EXPECT_EQ(ValueOf(b, 2), 1);
    EXPECT_EQ(ValueOf(b, 3), 0x13121110);
    EXPECT_EQ(ValueOf(b, 11), 0x23222120);
    EXPECT_EQ(b->Values[4].Value.IsEmpty(), m == 4) << m;
    EXPECT_EQ(b->Values[12].Value.IsEmpty(), m == 4) << m;
    if (m == 5) {
      EXPECT_EQ(ValueOf(b, 4), 0x14);
      EXPECT_EQ(ValueOf(b, 12), 0x24);
    }
    EXPECT_FALSE(b->Values[19].Value.IsEmpty());
  }
}

// For an adapter of type code 29 with parameters 3 and 9 selected, a last value byte of 0x1F makes
// the block unusable, while 0x10 leaves it usable.
TEST(RCArchive, PlcMetersMarkUnreadValuesUnusable) {
  for (int value : {0x1F, 0x10}) {
    TZem73002RC z;
    TZem73002RCEprom& e = *z.Eprom();
    auto a = std::make_unique<TRecordTestAdapter>(&e, 22, 1);
    a->Attributes.TypeCode = 29;
    a->UnselectAll();
    a->Parameters[3].Selected = a->Parameters[9].Selected = true;
    e.Adapters.push_back(std::move(a));
    // Length 10 = 5 date bytes + status + 1 validity byte + two 1-byte values + check byte.
    TArchiveBaseDesc d = Base(kBasePeriodic, 5 + 1 + 1 + 2 + 1, 1);
    d.AdapterSet[0] = 1;
    e.Bases[0] = d;
    // After the date come status 0, validity byte 1, then the two selected values 0x02 and
    // `value`.
    auto rec = z.DecodeRecord(BytesToHexUpper(Sealed(Bytes({0x24, 1, 1, 0, 0, 0, 1, 0x02, value}))));
    ASSERT_TRUE(rec);
    const auto* b = dynamic_cast<TZemDataBlock*>(rec->GetDataBlock(0));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Usable, value == 0x1F ? 0 : 1) << value;
  }
}

// The simulator answers base 2 with current record 0x0102, count 0x1000, search result 0x33 and
// record 7 holding PeriodicRecord.
TEST(RCArchiveController, RequestsOfEveryArchiveOperation) {
  Rig r(ControllerDevice::Model::k73002RC, false);
  TZem73002RCEprom& e = *r.zem.Eprom();
  PeriodicImage(e);
  ControllerDevice::RCBase base;
  base.current = 0x0102;
  base.max = 0x1000;
  base.found = 0x0033;
  base.records[7] = PeriodicRecord();
  r.sim.SetRCBase(2, base);

  EXPECT_EQ(r.zem.ReadCurrentRecordNumber(), 0x0102);
  // The controller's count of 0x1000 is answered as 4095, one less.
  EXPECT_EQ(r.zem.ReadMaxRecords(), 4095);
  EXPECT_EQ(r.zem.FindRecord(EncodeDateTime(2024, 3, 14, 10, 30, 0)), 0x33);
  // The search request carries base 2, then 6, then the date as BCD bytes 24 03 14 10 30 with
  // seconds 00.
  EXPECT_EQ(r.sim.Requests().back().params, Bytes({2, 6, 0x24, 0x03, 0x14, 0x10, 0x30, 0x00}));
  EXPECT_EQ(r.zem.FindRecord(0), -1);
  auto rec = r.zem.ReadRecord(7);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->Number, 7);
  EXPECT_EQ(rec->BlockCount(), 2u);
  TArchiveInfo info;
  // For the periodic base, length, count, address and memory come from the image's descriptor and
  // only the current record from the controller. TotalBytes = 25 * 500 = 12500.
  r.zem.GetArchiveInfo(0, info);
  EXPECT_EQ(r.zem.LastResult().Code, 0);
  EXPECT_EQ(info.CurrentRecord, 0x0102);
  EXPECT_EQ(info.RecordCount, 500);
  EXPECT_EQ(info.RecordLength, 25);
  EXPECT_EQ(info.StartAddress, 0x2000u);
  EXPECT_EQ(info.MemoryType, mkFlash);
  EXPECT_EQ(info.TotalBytes, 25 * 500);

  // A base the controller describes itself.
  e.Bases[2].BaseType = kBaseArchive;
  ControllerDevice::RCBase described;
  // The controller's answer decodes as length 16, memory type 1, start address 00 40 01
  // little-endian = 0x014000, 32 records (20 00) and current record 5 (05 00). TotalBytes = 16 *
  // 32 = 512.
  described.info[4] = Bytes({16, 1, 0x00, 0x40, 0x01, 0x20, 0x00, 0x05, 0x00});
  r.sim.SetRCBase(2, described);
  info = {};
  r.zem.GetArchiveInfo(4, info);
  EXPECT_EQ(r.zem.LastResult().Code, 0);
  EXPECT_EQ(info.RecordLength, 16);
  EXPECT_EQ(info.MemoryType, 1);
  EXPECT_EQ(info.StartAddress, 0x014000u);
  EXPECT_EQ(info.RecordCount, 32);
  EXPECT_EQ(info.CurrentRecord, 5);
  EXPECT_EQ(info.TotalBytes, 512);
  // The request sends base 2 and the index 4 passed to GetArchiveInfo.
  EXPECT_EQ(r.sim.Requests().back().params, Bytes({2, 4}));
  e.Bases[2].BaseType = kBasePeriodic;
  r.zem.ReadBaseInfo(4, info);
  // ReadBaseInfo is refused for a base that is not of the archive type.
  EXPECT_EQ(r.zem.LastResult().Text, "неверный тип базы");

  // None of it is a 7300.2 archive command.
  std::set<int> commands;
  // Every request made above went out under one of these five command codes.
  for (const auto& q : r.sim.Requests()) commands.insert(q.command);
  EXPECT_EQ(commands, (std::set<int>{0x83, 0x84, 0x85, 0x8D, 0x9B}));
}

// A 100-byte record is fetched with command 0x85 in pieces of at most 32 bytes. Each request holds
// the base, the record number little-endian (03 02 for 0x0203), a 16-bit offset and the piece
// length. For 100 bytes that gives pieces of 32, 32, 32 and 4.
TEST(RCArchiveController, RecordsAreReadInBlocks) {
  Rig r(ControllerDevice::Model::k73002RC, true);
  r.zem.Eprom()->Bases[5] = Base(kBaseJournal, 100);
  r.zem.Eprom()->CurrentBase = 5;
  ControllerDevice::RCBase base;
  std::string record = Bytes({0x24, 0x05, 0x06, 0x07, 0x08});
  // The 5 date bytes are padded to 99 with 0x01, and Sealed adds the 100th byte.
  record.resize(99, '\x01');
  base.records[0x0203] = Sealed(record);
  r.sim.SetRCBase(5, base);
  auto rec = r.zem.ReadRecord(0x0203);
  ASSERT_TRUE(rec);
  EXPECT_EQ(r.zem.LastResult().Code, 0);
  std::vector<std::string> want;
  for (int offset : {0, 32, 64, 96})
    want.push_back(Bytes({5, 0x03, 0x02, offset, 0, offset == 96 ? 4 : 32}));
  std::vector<std::string> got;
  for (const auto& q : r.sim.Requests()) {
    EXPECT_EQ(q.command, 0x85);
    got.push_back(q.params);
  }
  EXPECT_EQ(got, want);
  // A failed block ends the reading without a record.
  r.sim.SetRCBase(5, {});
  // The base now holds no records, so the first block fails and no partial record comes back.
  EXPECT_EQ(r.zem.ReadRecord(0x0203), nullptr);
  EXPECT_NE(r.zem.LastResult().Code, 0);
  // No records of a base: a zero count is no count.
  EXPECT_EQ(r.zem.ReadMaxRecords(), 0);
  EXPECT_EQ(r.zem.LastResult().Text, "некорректное количество записей");
}

// With one poll a minute, a controller clock set ahead of the computer is put 1 second past the
// last minute boundary at or before the given time, and the call answers false. Example: a given
// time of 10:33:27 sets the clock to 10:33:01. A time behind the computer sets the computer's time
// and answers true.
TEST(RCArchiveController, ClockIsSetPastThePollBoundaryBeforeTheGivenTime) {
  Rig r(ControllerDevice::Model::k73002RC, false);
  TArchiveBaseDesc d = Base(kBasePeriodic, 20);
  d.PeriodCode = 4;  // a poll a minute
  d.PollCount = 1;
  r.zem.Eprom()->Bases[0] = d;
  // The simulator's clock vector runs from seconds at index 0 to the year less 2000 at index 5.
  const auto simNow = [&] {
    const std::vector<int> c = r.sim.Clock();
    return EncodeDateTime(2000 + c[5], c[4], c[3], c[2], c[1], c[0]);
  };
  // TDateTime counts days, so a minute is 1/1440 and a second 1/86400.
  const double minute = 1.0 / 1440, second = 1.0 / 86400;

  // The controller's time lies minutes ahead: it is set just past the last
  // boundary before it, not back to now.
  const TDateTime ahead = Now() + 3 * minute;
  EXPECT_FALSE(r.zem.SetClockAligned(ahead, 0));
  // Truncating in whole minutes gives the start of the minute that holds `ahead`.
  const TDateTime boundary = std::trunc(ahead / minute) * minute;
  EXPECT_NEAR(simNow(), boundary + second, 2 * second);

  // Behind the computer: the computer's time.
  EXPECT_TRUE(r.zem.SetClockAligned(Now() - 3 * minute, 0));
  EXPECT_NEAR(simNow(), Now(), 2 * second);
}

}  // namespace
}  // namespace zem
