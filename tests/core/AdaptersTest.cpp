/*
 * Exercises the parameter-table adapters and the image that owns them. TAdapterClass gives each
 * class its own Create factory. The adapters image's Assign uses that factory to clone every
 * adapter by its dynamic class, and it throws when a clone would come out of another class.
 * TParametersAdapter keeps a fixed array of rows, of which only the first ParameterCount are used
 * for lookup, sizes, reading values from hex data and storing converted values. Further tests
 * cover TZemRecord's ownership of its blocks and the day-number date and time conversions.
 */
#include "core/Adapters.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "core/DataRecords.h"
#include "core/DateTime.h"
#include "platform/CodePage.h"
#include "common/DynamicType.h"

namespace zem {
namespace {

// Each row lists caption and code, then numbers among which are offset (fifth), size (sixth),
// selected flag (eighth), display format (twelfth), and scale and range (last two). Offsets 0, 3,
// 7 and 11 follow the sizes 3, 4, 4 and 2, so the rows lie end to end.
constexpr TParameterRow kMeterRows[] = {
    {"Дата", "Dt", 3, 0, 0, 3, 1, true, 0, 0, 0, 3, 1, 0},
    {"Активная энергия", "A+", 1, 1, 3, 4, 0, true, 2, 9, 9, 19, 0.01, 4294967296.0},
    {"Ток фазы 1", "I1", 0, 2, 7, 4, 0, false, 10, 0, 0, 5, 1, 0},
    {"Мощность", "P", 0, 3, 11, 2, 0, true, 8, 1, 1, 3, 0.1, 0},
};

// Naming the class itself as TAdapterClass's first argument gives TMeterAdapter a Create of its
// own. The decode overrides only return null.
class TMeterAdapter : public TAdapterClass<TMeterAdapter, TParametersAdapter> {
 public:
  explicit TMeterAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
    Attributes.Name = "Тестовый счетчик";
    SetParameters(kMeterRows);
  }
  std::unique_ptr<TZemDataBlock> DecodeReply(const std::string&, TResultCode&) override { return nullptr; }
  std::unique_ptr<TZemDataBlock> DecodeRecordData(const std::string&, TResultCode&) override { return nullptr; }
  int Extra = 0;  // a field of the class's own, copied by its Assign
  void Assign(const TCustomAdapter& source) override {
    TParametersAdapter::Assign(source);
    // Extra is taken only when the source is a TMeterAdapter or derives from one; other sources
    // leave it unchanged.
    if (auto* m = dynamic_cast<const TMeterAdapter*>(&source)) Extra = m->Extra;
  }
};

constexpr TParameterRow kExtraRows[] = {{"КС", "КС", 3, 1, 13, 1, 0, false, 0, 0, 0, 3, 1, 0}};

// A subclass that changes the caption and appends a row.
class TMeterAdapter2 : public TAdapterClass<TMeterAdapter2, TMeterAdapter> {
 public:
  explicit TMeterAdapter2(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
    Attributes.Name = "Тестовый счетчик 2";
    // Passing ParameterCount (4) as the start places the extra row after the parent's four, making
    // five.
    SetParameters(kExtraRows, ParameterCount);
  }
};

class TTestEprom : public TAdaptersEprom {
 public:
  static std::unique_ptr<TTestEprom> Create() { return std::make_unique<TTestEprom>(); }
  int32_t ImageSize() const override { return 4480; }
};

// An image that is not an adapters image, so Assign between the two kinds can copy only what the
// common base holds.
class TOtherEprom : public TCustomEprom {
 public:
  int32_t ImageSize() const override { return 16; }
};

TEST(Adapter, CreatedWithItsClassCaption) {
  // With no class of its own, the base adapter gets the default caption, type code 0 and channel
  // 0.
  auto plain = TCustomAdapter::Create(nullptr);
  EXPECT_EQ(plain->Attributes.Name, "Неизвестный адаптер");
  EXPECT_EQ(plain->Attributes.TypeCode, 0);
  EXPECT_EQ(plain->Channel, 0);

  TTestEprom image;
  auto meter = TMeterAdapter::Create(&image);
  EXPECT_EQ(meter->Attributes.Name, "Тестовый счетчик");
  EXPECT_EQ(meter->Owner, &image);
  EXPECT_EQ(meter->ParameterCount, 4);
  EXPECT_EQ(meter->Parameters[1].Caption, "Активная энергия");
  EXPECT_EQ(meter->Parameters[1].Range, 4294967296.0);
  // Rows start without a value; the table sets none.
  EXPECT_TRUE(meter->Parameters[1].Value.IsEmpty());

  auto meter2 = TMeterAdapter2::Create(nullptr);
  EXPECT_EQ(meter2->Attributes.Name, "Тестовый счетчик 2");
  EXPECT_EQ(meter2->ParameterCount, 5);
  EXPECT_EQ(meter2->Parameters[4].Code, "КС");
}

TEST(Adapter, FillParameterCutsInCharacters) {
  TAdapterParameter p;
  p.Value = Variant(int32_t{5});
  std::string longCaption;
  for (int i = 0; i < 300; ++i) longCaption += "Ж";
  // The caption is cut to 255 characters, not bytes, since each of these letters takes two UTF-8
  // bytes. The code is cut to two characters.
  TParametersAdapter::FillParameter(longCaption, "КСX", 1, 2, 70000, 8, 1, true, 2, 9, 13, 20, 0.0078125, 0, p);
  EXPECT_EQ(Utf8Length(p.Caption), 255u);
  EXPECT_EQ(p.Caption, Utf8Left(longCaption, 255));
  EXPECT_EQ(p.Code, "КС");
  EXPECT_EQ(p.Value, Variant(int32_t{5}));  // left as it was
  EXPECT_EQ(p.Offset, 70000u);
  EXPECT_EQ(p.MeasureUnit2, 13);
  EXPECT_EQ(p.DisplayFormat, 20u);
  EXPECT_EQ(p.Scale, 0.0078125);

  // A short caption stays whole, while the code is still cut to two characters.
  TParametersAdapter::FillParameter("C10", "C10", 0, 0, 0, 1, 0, false, 0, 0, 0, 3, 1, 0, p);
  EXPECT_EQ(p.Code, "C1");
  EXPECT_EQ(p.Caption, "C10");
}

TEST(Adapter, TableLimitOfOneHundredRows) {
  auto meter = TMeterAdapter::Create(nullptr);
  // 96 rows placed from index 4 fill the table to its limit of 100; one row more throws
  // length_error.
  std::vector<TParameterRow> rows(96, TParameterRow{"x", "", 0, 1, 0, 1});
  EXPECT_NO_THROW(meter->SetParameters(rows, 4));
  EXPECT_EQ(meter->ParameterCount, 100);
  rows.push_back(rows.back());
  EXPECT_THROW(meter->SetParameters(rows, 4), std::length_error);
}

TEST(Adapter, FindParameterAndTotalSize) {
  auto meter = TMeterAdapter::Create(nullptr);
  meter->Parameters[4] = meter->Parameters[1];  // beyond the count: ignored
  meter->Parameters[2].Offset = 3;              // same offset as row 1, other size
  struct Case {
    uint16_t key, size;
    int32_t expected;
  };
  // FindParameter needs both offset and size to match among the counted rows, and returns the
  // index or -1. {3, 2} fails because row 2 now sits at offset 3 with size 4.
  const Case cases[] = {{0, 3, 0}, {3, 4, 1}, {11, 2, 3}, {3, 2, -1}, {99, 4, -1}, {0, 0, -1}};
  for (const auto& c : cases) EXPECT_EQ(meter->FindParameter(c.key, c.size), c.expected) << c.key << "/" << c.size;

  meter->Parameters[2].Size = 4;  // now rows 1 and 2 match: the lower wins
  EXPECT_EQ(meter->FindParameter(3, 4), 1);
  meter->Parameters[0].Size = 0;  // size 0 never matches
  EXPECT_EQ(meter->FindParameter(0, 0), -1);

  auto fresh = TMeterAdapter::Create(nullptr);
  // TotalSize adds the sizes of the counted rows. With true it adds only the selected ones, and
  // row 2 is unselected, leaving 3 + 4 + 2.
  EXPECT_EQ(fresh->TotalSize(false), 3 + 4 + 4 + 2);
  EXPECT_EQ(fresh->TotalSize(true), 3 + 4 + 2);
  fresh->UnselectAll();
  EXPECT_EQ(fresh->TotalSize(true), 0);
  EXPECT_FALSE(fresh->Parameters[0].Selected);
}

TEST(Adapter, EmptyTable) {
  auto meter = TMeterAdapter::Create(nullptr);
  // Count 0 hides every row, although the array still holds the constructor's rows.
  meter->ParameterCount = 0;
  EXPECT_EQ(meter->TotalSize(false), 0);
  EXPECT_EQ(meter->TotalSize(true), 0);
  EXPECT_EQ(meter->FindParameter(0, 3), -1);
  meter->UnselectAll();
  EXPECT_TRUE(meter->Parameters[0].Selected);  // rows beyond the count are not touched
}

TEST(Adapter, GetValueDecodesAtTheGivenOffset) {
  auto meter = TMeterAdapter::Create(nullptr);
  //           date (BCD)  A+ (bin LE)   I1 (float 2)  P (signed)
  const std::string data = "311223" "10270000" "45230183" "FEFF";
  // The offset is in bytes of data. The BCD bytes 31 12 23, read last byte first, give 231231.
  EXPECT_EQ(meter->GetValue(data, 0, 0), Variant(231231.0));
  // 0x00002710 stored low byte first is 10000; the row's scale of 0.01 does not show in the
  // result.
  EXPECT_EQ(meter->GetValue(data, 1, 3), Variant(10000.0));
  EXPECT_EQ(meter->GetValue(data, 2, 7), Variant(123.45));
  // FEFF read low byte first is 0xFFFE, a signed 16-bit -2.
  EXPECT_EQ(meter->GetValue(data, 3, 11), Variant(-2.0));
  // Row 3 read at offset 0 takes the bytes 31 12, giving 0x1231.
  EXPECT_EQ(meter->GetValue(data, 3, 0), Variant(static_cast<double>(0x1231)));  // the offset given wins
  // The data holds 13 bytes, so a 2-byte value at offset 12 does not fit, and kValueMarker comes
  // back as a double.
  EXPECT_EQ(meter->GetValue(data, 3, 12), Variant(static_cast<double>(kValueMarker)));  // too short
  // An index that holds no parameter gives the marker.
  meter->Parameters[4] = meter->Parameters[0];
  // Row 4 is filled but lies at the count, so it counts as absent.
  EXPECT_EQ(meter->GetValue(data, 4, 0), Variant(static_cast<double>(kValueMarker)));
  EXPECT_EQ(meter->GetValue(data, 99, 0), Variant(static_cast<double>(kValueMarker)));
}

TEST(Adapter, SetValueConvertsToTheDisplayFormat) {
  struct Case {
    uint32_t displayFormat;
    Variant v;
    Variant expected;
  };
  const Variant previous(std::string("previous"));
  // Code 3 gives a 32-bit integer through a 64-bit one and refuses 1e20. Code 19 keeps those 32
  // bits as unsigned and refuses 5e9. Code 5 gives a double and accepts a decimal comma. Code 20
  // keeps all 64 bits, beyond a double's precision. Code 7 gives a date.
  const Case cases[] = {
      {3, Variant(12.0), Variant(int32_t{12})},
      {3, Variant(12.5), Variant(int32_t{12})},  // ties to even
      {3, Variant(4294967295.0), Variant(int32_t{-1})},  // low 32 bits of the 64-bit form
      {3, Variant(1e20), previous},                       // not even a 64-bit integer
      {19, Variant(-1.0), Variant(uint32_t{4294967295u})},  // the 32-bit form as unsigned
      {19, Variant(4294967295.0), Variant(uint32_t{4294967295u})},
      {19, Variant(5e9), previous},
      {5, Variant(int32_t{7}), Variant(7.0)},
      {20, Variant(1e12), Variant(int64_t{1000000000000})},
      {20, Variant(int64_t{(int64_t{1} << 62) + 1}), Variant(int64_t{(int64_t{1} << 62) + 1})},
      {7, Variant(45000.5), Variant::FromDate(45000.5)},
      {5, Variant("12,5"), Variant(12.5)},
      {5, Variant("abc"), previous},
      {42, Variant(1.0), previous},  // a type code the system does not know
      {3, Variant(), Variant()},
  };
  auto meter = TMeterAdapter::Create(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.displayFormat << " value " << c.v.AsString());
    meter->Parameters[2].DisplayFormat = c.displayFormat;
    // Reset for every case, so a failed conversion shows up as previous.
    meter->Parameters[2].Value = previous;
    TDataValue dv;
    // SetValue returns true and fills dv even when the conversion fails and the old value stays.
    EXPECT_TRUE(meter->SetValue(2, c.v, dv));
    EXPECT_EQ(meter->Parameters[2].Value, c.expected);
    EXPECT_EQ(dv.Value, c.expected);
    EXPECT_EQ(dv.Caption, "Ток фазы 1");
  }
}

TEST(Adapter, SetValueBeyondTheCountChangesNothing) {
  auto meter = TMeterAdapter::Create(nullptr);
  meter->Parameters[4].DisplayFormat = 3;
  TDataValue dv{Variant(int32_t{1}), "keep"};
  // Index 4 is past ParameterCount and 99 is past the array: SetValue returns false and changes
  // neither the row nor dv.
  EXPECT_FALSE(meter->SetValue(4, Variant(5.0), dv));
  EXPECT_FALSE(meter->SetValue(99, Variant(5.0), dv));
  EXPECT_TRUE(meter->Parameters[4].Value.IsEmpty());
  EXPECT_EQ(dv.Caption, "keep");
  EXPECT_EQ(dv.Value, Variant(int32_t{1}));
}

TEST(Adapter, AssignCopiesTheDescriptionNotTheOwner) {
  TTestEprom a, b;
  auto src = TMeterAdapter::Create(&a);
  src->Channel = 5;
  src->Attributes.TypeCode = 17;
  src->Parameters[1].Value = Variant(42.0);
  src->Parameters[1].Selected = false;
  src->Extra = 9;

  auto dst = TMeterAdapter2::Create(&b);
  // Channel, Attributes, the count and the whole row array come over, even the row beyond the
  // count; Owner stays b.
  dst->Assign(*src);
  EXPECT_EQ(dst->Owner, &b);
  EXPECT_EQ(dst->Channel, 5);
  EXPECT_EQ(dst->Attributes, src->Attributes);
  EXPECT_EQ(dst->ParameterCount, 4);
  EXPECT_EQ(dst->Parameters, src->Parameters);
  EXPECT_EQ(dst->Extra, 9);

  // From an adapter without a table only the base fields come over.
  auto plain = TCustomAdapter::Create(nullptr);
  plain->Attributes.Name = "Другой";
  auto meter = TMeterAdapter::Create(nullptr);
  // A plain TCustomAdapter carries no table, so the meter keeps its own rows and count.
  meter->Assign(*plain);
  EXPECT_EQ(meter->Attributes.Name, "Другой");
  EXPECT_EQ(meter->ParameterCount, 4);
  EXPECT_EQ(meter->Parameters[0].Caption, "Дата");
}

TEST(AdaptersEprom, AssignClonesEachAdapterByItsClass) {
  TTestEprom src;
  src.SerialNumber = 1234;
  src.NetworkNumber = 7;
  src.PollsPerHour = 4;
  src.PollsFlag = 1;
  src.Adapters.push_back(TMeterAdapter::Create(&src));
  src.Adapters.push_back(nullptr);  // an empty entry is skipped
  src.Adapters.push_back(TCustomAdapter::Create(&src));
  src.Adapters.push_back(TMeterAdapter2::Create(&src));
  src.Adapters[0]->Channel = 3;
  src.Adapters[3]->Attributes.TypeCode = 99;
  static_cast<TMeterAdapter*>(src.Adapters[3].get())->Parameters[0].Selected = false;

  TTestEprom dst;
  dst.Adapters.push_back(TMeterAdapter::Create(&dst));  // replaced
  // Assign drops dst's adapters and clones each non-null source adapter with its own class's
  // factory, giving each clone dst as Owner.
  dst.Assign(src);

  EXPECT_EQ(dst.SerialNumber, 1234);
  EXPECT_EQ(dst.NetworkNumber, 7);
  EXPECT_EQ(dst.PollsPerHour, 4);
  EXPECT_EQ(dst.PollsFlag, 1);
  // With 4 polls per hour, the day count comes out as 96.
  EXPECT_EQ(dst.PollsPerDay(), 96);
  ASSERT_EQ(dst.AdapterCount(), 3u);
  // The null entry is skipped, so destination slots 0 to 2 hold clones of source entries 0, 2 and
  // 3.
  const int from[] = {0, 2, 3};
  for (int i = 0; i < 3; ++i) {
    const TCustomAdapter* s = src.Adapters[from[i]].get();
    const TCustomAdapter* d = dst.GetAdapter(i);
    SCOPED_TRACE(i);
    EXPECT_NE(d, s);
    EXPECT_EQ(testing::DynamicType(*d), testing::DynamicType(*s));
    EXPECT_EQ(d->Owner, &dst);
    EXPECT_EQ(d->Channel, s->Channel);
    EXPECT_EQ(d->Attributes, s->Attributes);
    if (auto* sp = dynamic_cast<const TParametersAdapter*>(s)) {
      auto* dp = dynamic_cast<const TParametersAdapter*>(d);
      ASSERT_NE(dp, nullptr);
      EXPECT_EQ(dp->ParameterCount, sp->ParameterCount);
      EXPECT_EQ(dp->Parameters, sp->Parameters);
    }
  }
  // Indexes at or past the count give null.
  EXPECT_EQ(dst.GetAdapter(3), nullptr);
  EXPECT_EQ(dst.GetAdapter(255), nullptr);

  // Another kind of image gives only the serial and network numbers.
  TOtherEprom other;
  other.SerialNumber = 1;
  other.NetworkNumber = 2;
  // From an image of another class, only the serial and network numbers come over; the adapters
  // and poll settings stay.
  dst.Assign(other);
  EXPECT_EQ(dst.SerialNumber, 1);
  EXPECT_EQ(dst.NetworkNumber, 2);
  EXPECT_EQ(dst.AdapterCount(), 3u);
  EXPECT_EQ(dst.PollsPerHour, 4);

  dst.Assign(dst);  // self-assignment keeps everything
  EXPECT_EQ(dst.AdapterCount(), 3u);
  dst.ClearAdapters();
  EXPECT_EQ(dst.AdapterCount(), 0u);
  // With no adapters, the record length, capacity, archive size and longest text are all 0.
  EXPECT_EQ(dst.RecordLength(), 0);
  EXPECT_EQ(dst.RecordCapacity(), 0);
  EXPECT_EQ(dst.ArchiveSize(), 0);
  EXPECT_EQ(dst.MaxTextLength(), 0);
}

// A class derived from an adapter class without TAdapterClass keeps its
// parent's factory: cloning it would give an object of the parent's class.
class TNoFactoryAdapter : public TMeterAdapter {
 public:
  using TMeterAdapter::TMeterAdapter;
};

TEST(AdaptersEprom, AssignRefusesACloneOfAnotherClass) {
  TTestEprom src;
  src.Adapters.push_back(TMeterAdapter::Create(&src));
  src.Adapters.push_back(std::make_unique<TNoFactoryAdapter>(&src));
  TTestEprom dst;
  dst.Adapters.push_back(TMeterAdapter2::Create(&dst));
  TCustomAdapter* kept = dst.GetAdapter(0);
  // The clone of TNoFactoryAdapter would come out as a TMeterAdapter, so Assign throws
  // logic_error.
  EXPECT_THROW(dst.Assign(src), std::logic_error);
  ASSERT_EQ(dst.AdapterCount(), 1u);  // the image keeps its own adapters
  // The same object is still there, so the refused Assign released none of dst's adapters.
  EXPECT_EQ(dst.GetAdapter(0), kept);
}

// A block that counts its destructions.
struct CountedBlock : TZemDataBlock {
  // The destructor counts into an outside int, so the test sees when a block is freed.
  explicit CountedBlock(int* counter) : counter_(counter) {}
  ~CountedBlock() override { ++*counter_; }
  int* counter_;
};

TEST(DataRecord, OwnsItsBlocks) {
  int freed = 0;
  {
    auto record = TZemRecord::Create();
    EXPECT_EQ(record->Number, 0);
    for (uint16_t i = 0; i < 5; ++i) {
      // Slots 0 to 4 start empty, so SetDataBlock hands back null each time.
      EXPECT_EQ(record->SetDataBlock(i, std::make_unique<CountedBlock>(&freed)), nullptr);
    }
    // Clear(3) frees all five blocks and leaves three empty slots.
    record->Clear(3);
    EXPECT_EQ(freed, 5);
    EXPECT_EQ(record->BlockCount(), 3u);
    EXPECT_EQ(record->GetDataBlock(0), nullptr);
    // A slot past the count also reads as null.
    EXPECT_EQ(record->GetDataBlock(7), nullptr);

    // Writing a block hands back the one it replaces.
    record->SetDataBlock(0, std::make_unique<CountedBlock>(&freed));
    auto replaced = record->SetDataBlock(0, std::make_unique<CountedBlock>(&freed));
    ASSERT_NE(replaced, nullptr);
    // Ownership has passed to the caller, so nothing is freed until replaced is reset.
    EXPECT_EQ(freed, 5);
    replaced.reset();
    EXPECT_EQ(freed, 6);
  }
  EXPECT_EQ(freed, 7);  // the record freed the block it held
}

TEST(DataRecord, BlockDefaults) {
  TZemDataBlock block;
  EXPECT_EQ(block.Usable, 1);
  EXPECT_EQ(block.Status, 0);
  // SetValueCount sizes Values with empty entries.
  block.SetValueCount(4);
  EXPECT_EQ(block.Values.size(), 4u);
  EXPECT_TRUE(block.Values[3].Value.IsEmpty());
}

TEST(CustomEprom, AssignCopiesSerialAndNetworkNumbers) {
  TOtherEprom src;
  src.SerialNumber = 65535;
  src.NetworkNumber = 255;
  TTestEprom dst;
  dst.PollsPerHour = 6;
  // Only the two numbers come over from the other image kind; PollsPerHour stays 6.
  dst.Assign(src);
  EXPECT_EQ(dst.SerialNumber, 65535);
  EXPECT_EQ(dst.NetworkNumber, 255);
  EXPECT_EQ(dst.PollsPerHour, 6);
}

// TDateTime counts days from 30 December 1899, with the time as the fraction of the day: 6:00 is
// 0.25, and 1 January 1900 is day 2.
TEST(DateTime, EncodesAndDecodes) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_EQ(EncodeDate(1970, 1, 1), 25569);
  EXPECT_EQ(EncodeTime(6, 0, 0), 0.25);
  // Before day 0, the whole part still picks the day and the fraction runs forward: -1.25 is 29
  // December 1899 at 06:00.
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
  TDateTime t;
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, t));
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, t));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, t));
  // The Try functions report an invalid date or time as false, while EncodeDate throws
  // out_of_range.
  EXPECT_THROW(EncodeDate(2023, 13, 1), std::out_of_range);

  const TDateParts d = DecodeDate(-1.25);
  const TTimeParts tm = DecodeTime(-1.25);
  EXPECT_EQ(d.Year * 10000 + d.Month * 100 + d.Day, 18991229);
  EXPECT_EQ(tm.Hour, 6);

  // Every day from year 1 on decodes to the date that encodes it.
  for (int year : {1, 1600, 1899, 1900, 2000, 2024, 2100, 9999})
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= DaysInMonth(year, month); ++day) {
        // The last millisecond of each day checks that decoding never rounds into the next day.
        const TDateTime v = EncodeDateTime(year, month, day, 23, 59, 59, 999);
        const TDateParts p = DecodeDate(v);
        const TTimeParts q = DecodeTime(v);
        ASSERT_EQ(p.Year * 10000 + p.Month * 100 + p.Day, year * 10000 + month * 100 + day) << v;
        ASSERT_EQ(q.Hour * 10000000 + q.Minute * 100000 + q.Second * 1000 + q.MSec, 235959999) << v;
      }

  // Out of the calendar: no date, and no undefined conversion of the days.
  for (TDateTime v : {1e300, -1e300, 3e6, -7e5}) {
    const TDateParts p = DecodeDate(v);
    const TTimeParts q = DecodeTime(v);
    // Values beyond the calendar decode to day 0 at midnight.
    EXPECT_EQ(p.Year * 10000 + p.Month * 100 + p.Day, 18991230) << v;
    EXPECT_EQ(q.Hour + q.Minute + q.Second + q.MSec, 0) << v;
  }
  // Half a day before 1 January of year 1 still has that day as its whole part, so it decodes as
  // day 1.
  EXPECT_EQ(DecodeDate(EncodeDate(1, 1, 1) - 0.5).Day, 1);

  // The Unix epoch is day 25569.
  EXPECT_EQ(UnixToDateTime(0), 25569);
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2024, 1, 2, 3, 4, 5)), 1704164645);
  const auto tp = ToSystemClock(EncodeDateTime(2024, 1, 2, 3, 4, 5, 250));
  // A round trip through the system clock keeps the milliseconds.
  EXPECT_EQ(FromSystemClock(tp), EncodeDateTime(2024, 1, 2, 3, 4, 5, 250));

  // Before 30 December 1899 the fraction still counts forward from midnight.
  struct Moment {
    int year, month, day, hour;
    int64_t seconds;
  };
  const Moment moments[] = {
      {1899, 12, 29, 6, -2209226400},  // -1.25
      {1899, 12, 29, 18, -2209183200},  // -1.75
      {1899, 12, 30, 12, -2209118400},  // 0.5
      {1899, 12, 28, 0, -2209334400},  // -2
      {1800, 6, 1, 9, -5351583600},
  };
  for (const auto& m : moments) {
    // Each moment is checked against its Unix seconds both ways and through the system clock, so
    // the fraction-forward rule holds for negative days too.
    const TDateTime v = EncodeDateTime(m.year, m.month, m.day, m.hour, 0, 0);
    SCOPED_TRACE(v);
    EXPECT_EQ(DateTimeToUnix(v), m.seconds);
    EXPECT_DOUBLE_EQ(UnixToDateTime(m.seconds), v);
    EXPECT_DOUBLE_EQ(FromSystemClock(ToSystemClock(v)), v);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(ToSystemClock(v).time_since_epoch()).count(), m.seconds);
  }

}

}  // namespace
}  // namespace zem
