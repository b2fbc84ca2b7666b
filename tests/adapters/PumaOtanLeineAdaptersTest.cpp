/*
 * Checks TPuma103, TOtan and TLeineEl, plus TCE301M as a re-captioned TCE102. Class spots fix type
 * codes, captions, row counts and line defaults. Row spots fix sample row layouts, and choice
 * spots fix request masks and poll-time estimates. Further tests cover three things. Each TOtan
 * setter keeps to its own settings bytes. TLeineEl keeps its address in settings bytes 0-2 and
 * shows it in its caption. A TPuma103 reply decodes into raw, unscaled values.
 */
#include "adapters/PumaOtanLeineAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Byte 0 = 1, bytes 1-6 the codes of "482059", byte 7 = F8.
constexpr std::string_view kOtanSettings = "01" "343832303539" "F8" "00000000000000000000000000";

TEST(PumaOtanLeineAdapters, TablesRunOnAndTheOtanGroupsStopShortOfItsLastRows) {
  // Reply sizes are 32, 124 and 42 bytes. Only TOtan's second figure falls short of its row count
  // (32 of 36), which matches rows 32 to 35 having no request group, as the choice spots below
  // show.
  ExpectSpots<TReplyTable>(
      {{&AdapterFactory<TPuma103>, 32, 10}, {&AdapterFactory<TOtan>, 124, 32}, {&AdapterFactory<TLeineEl>, 42, 12}});
}

TEST(PumaOtanLeineAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TPuma103>, .TypeCode = 148, .Name = "Эл. сч. Пума-103", .Rows = 10,
       .SpeedCode = 8, .PollTimeout = 10, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TOtan>, .TypeCode = 151, .Name = "Эл. сч. Отан", .Rows = 36,
       .SpeedCode = 5, .PollTimeout = 4, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kOtanSettings, .Address = 1},
      {.Class = &AdapterFactory<TLeineEl>, .TypeCode = 121, .Name = "Эл. сч. Лейне Электро-01М", .Rows = 12,
       .SpeedCode = 6, .PollTimeout = 4, .PollAttempts = 3, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TPuma103>, .Row = 3, .Caption = "Флаги", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 7, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TPuma103>, .Row = 5, .Caption = "Сумма тарифных регистров", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 11, .Size = 5, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.01, .RequestGroup = 2},
      {.Class = &AdapterFactory<TPuma103>, .Row = 9, .Caption = "Тариф 4", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 28, .Size = 4, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.01, .RequestGroup = 2},
      {.Class = &AdapterFactory<TOtan>, .Row = 0, .Caption = "Серийный номер", .Code = "SN",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 5, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TOtan>, .Row = 5, .Caption = "Ki", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 15, .Size = 4, .Setting = 0,
       .Group = 0, .Unit = 2, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TOtan>, .Row = 22, .Caption = "R-", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 83, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 0.01, .RequestGroup = 5},
      {.Class = &AdapterFactory<TOtan>, .Row = 23, .Caption = "R1-", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 87, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 0.01, .RequestGroup = 6},
      {.Class = &AdapterFactory<TOtan>, .Row = 27, .Caption = "Ua", .Code = "",
       .Kind = 0, .Format = 0, .Offset = 103, .Size = 2, .Setting = 0,
       .Group = 11, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.1, .RequestGroup = 6},
      {.Class = &AdapterFactory<TOtan>, .Row = 31, .Caption = "Ib", .Code = "",
       .Kind = 0, .Format = 0, .Offset = 112, .Size = 3, .Setting = 0,
       .Group = 10, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.001, .RequestGroup = 6},
      {.Class = &AdapterFactory<TOtan>, .Row = 32, .Caption = "Ic", .Code = "",
       .Kind = 0, .Format = 0, .Offset = 115, .Size = 3, .Setting = 0,
       .Group = 10, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.001, .RequestGroup = -1},
      // The code "COSc" is kept as its first two characters.
      {.Class = &AdapterFactory<TOtan>, .Row = 35, .Caption = "Kоэф. мощности ф.C", .Code = "CO",
       .Kind = 0, .Format = 0, .Offset = 122, .Size = 2, .Setting = 1,
       .Group = 1, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 0.0001, .RequestGroup = -1},
      {.Class = &AdapterFactory<TLeineEl>, .Row = 2, .Caption = "День недели", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 6, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TLeineEl>, .Row = 7, .Caption = "Энергия по 1 тарифу за месяц", .Code = "",
       .Kind = 2, .Format = 0, .Offset = 23, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.01, .RequestGroup = 1},
      {.Class = &AdapterFactory<TLeineEl>, .Row = 11, .Caption = "Текущая средняя мощность", .Code = "",
       .Kind = 0, .Format = 0, .Offset = 39, .Size = 3, .Setting = 1,
       .Group = 8, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 2},
  };
  // clang-format on
  ExpectSpots(rows);

  // Estimates are 200 plus timeout × 3 × 50 per group touched. TPuma103's rows span groups 0-2
  // (07), giving 3 × 10 × 150 + 200 = 4700. All TOtan rows span groups 1-6 (7E), giving 6 × 4 ×
  // 150 + 200 = 3800, and rows 31 and 35 touch only group 6, giving 800. TLeineEl's three groups
  // give 3 × 4 × 150 + 200 = 2000. An empty choice costs 200.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TPuma103>, AllRows(10), "0700000000", 4700},
      {&AdapterFactory<TPuma103>, 0, "0000000000", 200},
      {&AdapterFactory<TOtan>, AllRows(36), "7E00000000", 3800},
      // The last current and the power factors belong to no group.
      {&AdapterFactory<TOtan>, RowRange(32, 35), "0000000000", 200},
      {&AdapterFactory<TOtan>, Row(31) | Row(35), "4000000000", 800},
      {&AdapterFactory<TOtan>, 0, "0000000000", 200},
      {&AdapterFactory<TLeineEl>, AllRows(12), "0700000000", 2000},
      {&AdapterFactory<TLeineEl>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

TEST(PumaOtanLeineAdapters, OtanRowsWithoutGroupStillCountInTheReply) {
  TOtan a(nullptr);
  // Row 35 ends at offset 122 + 2 = 124, so the group-less rows 32 to 35 still take space in the
  // reply size.
  EXPECT_EQ(a.TotalSize(false), 124);
}

TEST(PumaOtanLeineAdapters, OtanSettersKeepToTheirBytes) {
  struct Case {
    const char* What;
    void (*Apply)(TOtan&);
    std::string_view Settings;
  };
  // SetByte7 keeps only the low eight bits with bit 0 cleared: FF and 1FE both give FE, and 1
  // gives 00. SetPassword fills bytes 1-6, zero-padding short text and cutting long text at six
  // bytes, so "12345678" keeps "123456". Bytes 0 and 7 stay at their defaults.
  const Case cases[] = {
      {"byte 7 = FF", [](TOtan& a) { a.SetByte7(0xFF); }, "01343832303539FE00000000000000000000000000"},
      {"byte 7 = 1", [](TOtan& a) { a.SetByte7(1); }, "0134383230353900" "00000000000000000000000000"},
      {"byte 7 = 1FE", [](TOtan& a) { a.SetByte7(0x1FE); }, "01343832303539FE00000000000000000000000000"},
      {"byte 0 = 7F", [](TOtan& a) { a.SetByte0(0x7F); }, "7F343832303539F800000000000000000000000000"},
      {"three characters", [](TOtan& a) { a.SetPassword("abc"); }, "01616263000000F800000000000000000000000000"},
      {"eight characters", [](TOtan& a) { a.SetPassword("12345678"); },
       "01313233343536F800000000000000000000000000"},
      {"empty", [](TOtan& a) { a.SetPassword(""); }, "01000000000000F800000000000000000000000000"},
      // Cyrillic letters are one byte each on the device: six of them fill
      // the field, more are cut.
      {"six Cyrillic", [](TOtan& a) { a.SetPassword("пароль"); }, "01EFE0F0EEEBFCF800000000000000000000000000"},
      {"nine Cyrillic", [](TOtan& a) { a.SetPassword("парольпар"); },
       "01EFE0F0EEEBFCF800000000000000000000000000"},
      {"two Cyrillic", [](TOtan& a) { a.SetPassword("яЯ"); }, "01FFDF00000000F800000000000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TOtan a(nullptr);
    c.Apply(a);
    EXPECT_EQ(a.SettingsText, c.Settings);
  }
  // Any byte-0 value stays in byte 0.
  for (int32_t v : {256, 100000, -1}) {
    TOtan a(nullptr);
    a.SetByte0(v);
    EXPECT_EQ(a.SettingsText.size(), kSettingsTextLength);
    EXPECT_EQ(a.SettingsText.substr(2), kOtanSettings.substr(2)) << v;
  }
}

TEST(PumaOtanLeineAdapters, LeineAddressLivesInSettingsBytes0To2) {
  TLeineEl a(nullptr);
  EXPECT_EQ(a.Attributes.Name.find("№"), std::string::npos);
  // 300 is 0x12C, stored low byte first over three bytes as 2C 01 00. GetAddress reads it back,
  // the Address field becomes 1 against its default of 0, and the caption gains "№300".
  a.SetAddress(300);
  EXPECT_EQ(a.SettingsText, "2C0100" + std::string(36, '0'));
  EXPECT_EQ(a.GetAddress(), 300);
  EXPECT_EQ(a.Address, 1);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. Лейне Электро-01М №300");
}

TEST(PumaOtanLeineAdapters, PumaReplyDecodesAtItsOffsets) {
  TPuma103 a(nullptr);
  // The 33-byte reply is one byte longer than the 32-byte table. The trailing 00 lies past row 9
  // (offset 28, size 4) and yields no value.
  const std::string reply = "563412" "241231" "03" "010203" "07" "6400000000" "45230100" "01000000" "00000000"
                            "FFFFFFFF" "00";
  TResultCode result{0, "OK"};
  auto block = a.DecodeReply(reply, result);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->Values.size(), 10u);
  // Values are raw, before Scale. The BCD fields "563412" and "241231" give 123456 and 311224.
  // Binary fields are read low byte first, so "010203" gives 0x030201 and "6400000000" gives 100.
  // The bytes at offset 16 give 0x012345, not 745.65, and FFFFFFFF reads as unsigned 4294967295.
  const double expected[] = {123456, 311224, 3, 0x030201, 7, 100, 0x012345, 1, 0, 4294967295.0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(block->Values[i].Value.AsDouble(), expected[i]) << i;
}

TEST(PumaOtanLeineAdapters, CE301MIsTheCE102UnderItsOwnCaption) {
  TCE301M a(nullptr);
  TCE102 parent(nullptr);
  ExpectSound(a);
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TCE301M>, .TypeCode = 134, .Name = "Эл. сч. CE301M", .Rows = 18,
       .SpeedCode = 7, .PollTimeout = 12, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
  };
  // clang-format on
  ExpectSpots(classes);
  ASSERT_EQ(a.ParameterCount, parent.ParameterCount);
  // Rows compare whole, so TCE301M shares every field of TCE102's rows and groups. The class spot
  // gives it its own type code 134 and caption.
  for (int r = 0; r < a.ParameterCount; ++r) EXPECT_EQ(a.Parameters[r], parent.Parameters[r]) << r;
  EXPECT_EQ(a.RequestGroups(), parent.RequestGroups());
  // 300 goes into the first settings bytes low byte first (2C 01), and the caption gains "№300",
  // as for TLeineEl.
  a.SetAddress(300);
  EXPECT_EQ(a.SettingsText.substr(0, 4), "2C01");
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. CE301M №300");
}

}  // namespace
}  // namespace zem
