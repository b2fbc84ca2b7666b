/*
 * Checks two meter adapters, TSEOAdapter and TSEO6605. For TSEOAdapter it checks defaults, an
 * 18-byte row table, and that a poll reply and a stored record of the same bytes decode to the
 * same six values. For TSEO6605 it checks defaults, chosen row cells, single-group request masks
 * and poll estimates, and an address kept as twelve decimal characters at the front of the
 * settings text, which GetAddress parses strictly and answers with -1 when it cannot.
 */
#include "adapters/SEOAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(SEOAdapters, TableGroupsAndDefaults) {
  auto a = TSEOAdapter::Create(nullptr);
  ExpectSound(*a);
  // The current tariff and the status follow the four readings.
  ExpectOffsetsRunOn(*a, {}, 18);
  ExpectGroupCount(*a, 8);
  EXPECT_EQ(a->Attributes.Name, "Эл. сч. СЭО-1");
  EXPECT_EQ(a->ParameterCount, 6);
  EXPECT_EQ(a->SpeedCode, 3);
  EXPECT_EQ(a->PollTimeout, 20);
  EXPECT_EQ(a->PollAttempts, kConfiguratorBuild ? 3 : 4);
  EXPECT_EQ(a->Address, 1);
  EXPECT_EQ(a->SettingsText, std::string(42, '0'));

  // Cells read by hand off the meter's record table (row indexes count from
  // 0; the table numbers from 1).
  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TSEOAdapter>, .Row = 0, .Caption = "Тариф №1", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 8, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSEOAdapter>, .Row = 3, .Caption = "Тариф №4", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 12, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 8, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSEOAdapter>, .Row = 4, .Caption = "Текущий тариф", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 16, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSEOAdapter>, .Row = 5, .Caption = "Код состояния", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 17, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
  };
  // clang-format on
  ExpectSpots(rows);
}

// The reply packs the fields as the archive record does, so a poll reply and
// a record of all six fields read alike.
TEST(SEOAdapters, ReplyAndFullRecordPlaceTariffAndStatusAfterTheReadings) {
  auto a = TSEOAdapter::Create(nullptr);
  // The four readings are packed decimal, least significant first, so 78 56 34 12 reads as
  // 12345678 and 01 00 00 00 as 1; the tariff byte 02 and status byte 80 are plain binary, 2 and
  // 128.
  const std::string record = "78563412" "00000000" "00000000" "01000000" "02" "80";
  TResultCode r = rcOK;
  // The poll reply carries one byte more than the record.
  auto reply = a->DecodeReply(record + "00", r);
  ASSERT_TRUE(reply);
  // All six rows are selected before the record is decoded so that its block can be compared row
  // by row with the reply's.
  for (int i = 0; i < 6; ++i) a->Parameters[i].Selected = true;
  auto stored = a->DecodeRecordData(record, r);
  const double expected[] = {12345678, 0, 0, 1, 2, 128};
  for (int i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(reply->Values[i].Value.AsDouble(), expected[i]) << i;
    EXPECT_DOUBLE_EQ(stored->Values[i].Value.AsDouble(), expected[i]) << i;
  }
  // All six rows live in group 0, so even the full mask asks for bit 0 alone.
  EXPECT_EQ(a->BuildRequestMask(0b111111), "0100000000");
}

TEST(SEOAdapters, SEO6605TableDefaultsAndChoices) {
  auto a = Make(&AdapterFactory<TSEO6605>);
  ExpectSound(*a);
  // TSEO6605 offsets run on to 30, where row 9, two bytes at offset 28, ends.
  ExpectOffsetsRunOn(*a, {}, 30);
  ExpectGroupCount(*a);
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TSEO6605>, .TypeCode = 83, .Name = "Эл. сч. СЭО-6005", .Rows = 10,
       .SpeedCode = 5, .PollTimeout = 5, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = "000000000000000000000000000000000000000000", .Address = 0},
  };
  // clang-format on
  ExpectSpots(classes);
  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TSEO6605>, .Row = 0, .Caption = "Дата", .Code = "",
       .Kind = 0, .Format = 0, .Offset = 0, .Size = 3, .Setting = 0,
       .Group = 14, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSEO6605>, .Row = 3, .Caption = "Статус", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 7, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSEO6605>, .Row = 7, .Caption = "Тариф 4", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 20, .Size = 4, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.001, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSEO6605>, .Row = 8, .Caption = "Tсум", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 24, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.001, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSEO6605>, .Row = 9, .Caption = "Мощность", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 28, .Size = 2, .Setting = 0,
       .Group = 8, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
  };
  // clang-format on
  ExpectSpots(rows);
  // Every row is in group 0, so one row or all ten cost the same single request, 5 × 150 + 200 =
  // 950, with mask bit 0.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TSEO6605>, Row(9), "0100000000", 950},
      {&AdapterFactory<TSEO6605>, AllRows(10), "0100000000", 950},
      {&AdapterFactory<TSEO6605>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

TEST(SEOAdapters, SEO6605AddressIsTwelveDecimalDigits) {
  TSEO6605 a(nullptr);
  // The number is written as decimal characters, right aligned and zero padded to twelve.
  a.SetAddress(123);
  EXPECT_EQ(a.SettingsText.substr(0, 12), "000000000123");
  EXPECT_EQ(a.GetAddress(), 123);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. СЭО-6005 №123");
  EXPECT_EQ(a.Address, 1);
  // The largest int32 still fits, with two leading zeros.
  a.SetAddress(2147483647);
  EXPECT_EQ(a.SettingsText.substr(0, 12), "002147483647");
  EXPECT_EQ(a.GetAddress(), 2147483647);
  // A negative address has no such digits: refused, nothing changes.
  a.SettingsText = "000000000042" + std::string(30, 'F');
  a.Attributes.Name = "Эл. сч. СЭО-6005 №42";
  a.SetAddress(-5);
  EXPECT_EQ(a.SettingsText, "000000000042" + std::string(30, 'F'));
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. СЭО-6005 №42");
  EXPECT_EQ(a.GetAddress(), 42);

  // GetAddress returns -1 for a non-digit character, a value beyond int32 such as 2147483648 or
  // twelve nines, or a second sign; a single leading plus sign is accepted.
  struct Case {
    const char* Digits;  // the first 12 characters of the settings text
    int32_t Address;
  } cases[] = {
      {"000000000000", 0},  {"0000000A0123", -1}, {"00000000012F", -1},
      {"002147483648", -1}, {"999999999999", -1}, {"000000000007", 7},
      {"+00000000007", 7},  {"+-0000000007", -1},
  };
  for (const Case& c : cases) {
    a.SettingsText.replace(0, 12, c.Digits);
    EXPECT_EQ(a.GetAddress(), c.Address) << c.Digits;
  }
}

}  // namespace
}  // namespace zem
