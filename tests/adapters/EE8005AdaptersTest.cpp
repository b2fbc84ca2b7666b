/*
 * Checks the ЭЭ-8005 meter adapter and its monthly archive adapter against fixed row tables,
 * defaults, request masks, poll-time estimates, settings packing and reply decoding. Most checks
 * go through the adapter_spots helpers, which build an adapter from its factory and compare one
 * record per class, row or choice. The settings are held as hex text, two characters per byte, so
 * settings byte n starts at character 2n. Multi-byte numbers in the settings and in replies are
 * packed BCD with the low byte first. For example, 123456 is written as "563412".
 */
#include "adapters/EE8005Adapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Address 0; bytes 3-5 = 1 and bytes 6-8 = 273948 in packed BCD.
constexpr std::string_view kFresh = "000000010000483927000000000000000000000000";
// The "P" row's scale depends on the build. The decode test below shows that the decoded value is
// the same in both builds.
constexpr double kPScale = kConfiguratorBuild ? 0.01 : 1.0;

TEST(EE8005Adapters, TablesRunOnWithOneGroupPerRow) {
  // Both classes must pass the same soundness and group-count checks. The meter and its month
  // archive share these table rules.
  for (TAdapterClassRef c : {&AdapterFactory<TEE8005>, &AdapterFactory<TEE8005Month>}) {
    auto a = Make(c);
    ExpectSound(*a);
    ExpectGroupCount(*a);
  }
  // The second argument is empty and the last is the reply size: 100 bytes for the meter and 26
  // for the month record. The row offsets are expected to run on from one another up to that size.
  ExpectOffsetsRunOn(*Make(&AdapterFactory<TEE8005>), {}, 100);
  ExpectOffsetsRunOn(*Make(&AdapterFactory<TEE8005Month>), {}, 26);
}

TEST(EE8005Adapters, DefaultsRowsAndChoicesAreTheMeters) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TEE8005>, .TypeCode = 73, .Name = "Эл. сч. ЭЭ-8005", .Rows = 30,
       .SpeedCode = 4, .PollTimeout = 4, .PollAttempts = 3, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kFresh, .Address = 0},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TEE8005>, .Row = 0, .Caption = "Время", .Code = "Tm",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TEE8005>, .Row = 5, .Caption = "Коэффициент трансформации", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 10, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TEE8005>, .Row = 6, .Caption = "P", .Code = "",
       .Kind = 0, .Format = 0, .Offset = 12, .Size = 2, .Setting = 1,
       .Group = 8, .Unit = 1, .Unit2 = 0, .Display = 5, .Scale = kPScale, .RequestGroup = 2},
      {.Class = &AdapterFactory<TEE8005>, .Row = 9, .Caption = "Pmax пр.м", .Code = "",
       .Kind = 0, .Format = 0, .Offset = 18, .Size = 2, .Setting = 1,
       .Group = 8, .Unit = 1, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 2},
      {.Class = &AdapterFactory<TEE8005>, .Row = 13, .Caption = "T4 мес", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 32, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 4},
      {.Class = &AdapterFactory<TEE8005>, .Row = 25, .Caption = "T4 отп", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 80, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 10},
      {.Class = &AdapterFactory<TEE8005>, .Row = 28, .Caption = "T", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 92, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 7},
      {.Class = &AdapterFactory<TEE8005>, .Row = 29, .Caption = "T отп", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 96, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 9},
      {.Class = &AdapterFactory<TEE8005Month>, .Row = 2, .Caption = "T3", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 8, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 2},
      {.Class = &AdapterFactory<TEE8005Month>, .Row = 4, .Caption = "Tсум", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 16, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 0},
      {.Class = &AdapterFactory<TEE8005Month>, .Row = 10, .Caption = "Секунды", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 25, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
  };
  // clang-format on
  ExpectSpots(rows);

  // A chosen total also asks for its four tariffs; the poll time counts
  // the chosen rows' own groups only.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TEE8005>, Row(26), "1800000000", 800},
      {&AdapterFactory<TEE8005>, Row(29), "0006000000", 800},
      {&AdapterFactory<TEE8005>, Row(26) | Row(29), "1806000000", 2 * 4 * 3 * 50 + 200},
      {&AdapterFactory<TEE8005>, Row(27) | Row(28), "E001000000", 2 * 4 * 3 * 50 + 200},
      {&AdapterFactory<TEE8005>, AllRows(30), "FF07000000", 6800},
      {&AdapterFactory<TEE8005>, 0, "0000000000", 200},
      {&AdapterFactory<TEE8005Month>, Row(4), "0F00000000", 800},
      {&AdapterFactory<TEE8005Month>, Row(2), "0400000000", 800},
      {&AdapterFactory<TEE8005Month>, Row(7), "0000000020", 800},
  };
  // The estimate is groups × PollTimeout × PollAttempts × 50 + 200. One group gives 1 × 4 × 3 × 50
  // + 200 = 800, and two give 1400. An empty choice costs only the fixed 200. All 30 rows give
  // 6800, which is (6800 − 200) / 600 = 11 groups. The mask is hex with one bit per request group,
  // lowest group in the lowest bit of the first byte. So group 2 alone is "04", and a total's
  // groups 0-3 are "0F".
  ExpectSpots(choices);
}

TEST(EE8005Adapters, MonthArchiveIsAnArchiveOnTheMetersDefaults) {
  // The archive class takes its speed, poll timeout and settings text from the meter's defaults.
  // Only the name, the archive flag and the 11-row table differ.
  TEE8005Month a(nullptr);
  TEE8005 meter(nullptr);
  EXPECT_TRUE(a.IsArchive());
  EXPECT_FALSE(meter.IsArchive());
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. ЭЭ-8005 мес.архив");
  EXPECT_EQ(a.ParameterCount, 11);
  EXPECT_EQ(a.SettingsText, kFresh);
  EXPECT_EQ(a.SpeedCode, 4);
  EXPECT_EQ(static_cast<int>(a.PollTimeout), 4);
}

// The meter's totals lie at rows 26 to 29; the month record has 11 rows and
// a string of 11 groups, so a choice past row 10 asks for nothing.
TEST(EE8005Adapters, ChoicesPastTheMonthRecordSetNoGroup) {
  // Rows past the month record's last row, index 10, have no group character. Any bits for them
  // drop out of the mask, and the rows that do exist still contribute theirs. For example, ~0
  // gives only groups 0-3 and group 37 ("20" in the fifth byte).
  TEE8005Month a(nullptr);
  struct Case {
    uint64_t Selection;
    const char* Mask;
  } cases[] = {
      {Row(26), "0000000000"},
      {RowRange(11, 29), "0000000000"},
      {~uint64_t{0} << 11, "0000000000"},
      {Row(26) | Row(4), "0F00000000"},
      {~uint64_t{0}, "0F00000020"},
  };
  // The selection value is streamed on failure, so a failing case names its own bitmask.
  for (const Case& c : cases) EXPECT_EQ(a.BuildRequestMask(c.Selection), c.Mask) << c.Selection;
}

TEST(EE8005Adapters, AddressIsSixBcdDigitsInBytesZeroToTwo) {
  TEE8005 a(nullptr);
  // The address is written as three packed-BCD bytes, low byte first, into settings bytes 0-2.
  // GetAddress reads it back from there, the caption shows the number, and the Address field is
  // set to 1.
  a.SetAddress(123456);
  EXPECT_EQ(a.SettingsText.substr(0, 6), "563412");
  EXPECT_EQ(a.GetAddress(), 123456);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. ЭЭ-8005 №123456");
  EXPECT_EQ(a.Address, 1);
  a.SetAddress(7);
  // A short address is zero-padded in the high bytes: 7 becomes "070000", not a shortened field.
  EXPECT_EQ(a.SettingsText.substr(0, 6), "070000");
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. ЭЭ-8005 №7");
  // No six-digit form: refused, nothing changes.
  for (int32_t refused : {-1, 1000000, 2147483647}) {
    // Negative values and values above 999999 do not fit six BCD digits. They leave the settings,
    // GetAddress and the caption as they were.
    a.SetAddress(refused);
    EXPECT_EQ(a.GetAddress(), 7) << refused;
    EXPECT_EQ(a.Attributes.Name, "Эл. сч. ЭЭ-8005 №7");
  }
  // Address writes touch only characters 0-5. Bytes 3 onward still hold the fresh defaults.
  EXPECT_EQ(a.SettingsText.substr(6), std::string(kFresh.substr(6)));
  a.SetAddress(999999);
  // 999999 is the largest accepted address, and all six digits are written as "999999".
  EXPECT_EQ(a.SettingsText.substr(0, 6), "999999");
}

TEST(EE8005Adapters, BcdSettersWriteTheirOwnBytes) {
  TEE8005 a(nullptr);
  // Filling with 'F' shows which bytes each setter writes: any byte it skips stays "FF".
  a.SettingsText = std::string(42, 'F');
  a.SetBcdField3(654321);
  a.SetBcdField6(12);
  a.SetBcdField6(-5);  // refused
  // SetBcdField3 fills bytes 3-5 and SetBcdField6 fills bytes 6-8, each low byte first with zero
  // padding (12 becomes "120000"). The refused negative leaves the second field as it was.
  EXPECT_EQ(a.SettingsText, "FFFFFF" "214365" "120000" + std::string(24, 'F'));
}

TEST(EE8005Adapters, PollReplyDecodesPackedBcdEnergies) {
  TEE8005 a(nullptr);
  // The 100-byte reply carries packed BCD at offsets 0, 12 and 92, which feed rows 0, 6 and 28.
  const std::string reply = ReplyWith(100, {{0, "563412"}, {12, "5012"}, {92, "78563412"}});
  TResultCode r = rcOK;
  auto b = a.DecodeReply(reply, r);
  ASSERT_NE(b, nullptr);
  EXPECT_DOUBLE_EQ(b->Values[0].Value.AsDouble(), 123456);
  // The scale is descriptive: both builds decode the same value.
  EXPECT_DOUBLE_EQ(b->Values[6].Value.AsDouble(), 1250);
  // Four BCD bytes at offset 92, "78563412", read low byte first, give 12345678 for row 28, "T".
  EXPECT_DOUBLE_EQ(b->Values[28].Value.AsDouble(), 12345678);
}

// Setting rows are read from the settings block; a row that does not lie
// within its 21 bytes, and an index outside the table, read nothing there.
TEST(EE8005Adapters, SettingsOfRowsOutsideTheBlockOrTableReadNothing) {
  TEE8005 a(nullptr);
  // Settings byte 12 starts at character 24, so this places "5012" in the bytes that row 6, "P",
  // reads.
  a.SettingsText.replace(24, 4, "5012");  // settings bytes 12-13
  EXPECT_DOUBLE_EQ(static_cast<double>(a.GetSetting(6)), 1250);  // "P", packed BCD
  // Row 0 is flagged as not a setting, so it reads -1 instead of a value.
  EXPECT_DOUBLE_EQ(static_cast<double>(a.GetSetting(0)), -1);    // not a setting
  // Row 10 reads bytes 20-23, which cross the end of the 21-byte block, so it yields the marker
  // value instead.
  EXPECT_DOUBLE_EQ(static_cast<double>(a.GetSetting(10)), kValueMarker);  // bytes 20-23
  for (int index : {-1, 30, 99, 100, 1000}) EXPECT_DOUBLE_EQ(static_cast<double>(a.GetSetting(index)), -1) << index;
  const std::string before = a.SettingsText;
  // SetSetting ignores the same rows GetSetting refuses: out-of-table indexes, non-settings and
  // rows past the block. The text stays byte-for-byte unchanged.
  for (int index : {-1, 10, 29, 30, 100}) a.SetSetting(index, 1);
  EXPECT_EQ(a.SettingsText, before);
  a.SetSetting(6, 4321);
  // 4321 is written as packed BCD, low byte first, as "2143" in bytes 12-13.
  EXPECT_EQ(a.SettingsText.substr(24, 4), "2143");
}

}  // namespace
}  // namespace zem
