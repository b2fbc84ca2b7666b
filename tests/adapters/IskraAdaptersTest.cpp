/*
 * Checks the electricity-meter adapters: reply lengths with one request group per row, class
 * defaults, chosen rows, and the masks and estimates of row selections, all through the shared
 * spot helpers. Later tests drive single adapters directly. They cover the address read from
 * decimal digits counted in settings byte 0, and how SetAddress leaves that reading alone. They
 * also check the serial number held as the setting of row 0, and the bounds of GetSetting and
 * SetSetting, which leave the settings text untouched for rows outside the 21-byte block or the
 * table.
 */
#include "adapters/IskraAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Byte 0 is 1 and the rest zero: the default for TCEA_102 and TCEA_32, whose row-0 setting then
// reads back as serial number 1.
constexpr std::string_view kSerialOne = "010000000000000000000000000000000000000000";

// One group per row shows in the choices below: TCEEO rows 0 to 14 are groups 1 to 15, while rows
// 15 and 16 both sit in group 37.
TEST(IskraAdapters, TablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>({{&AdapterFactory<TISKRAEMECO_ME163>, 64},
                            {&AdapterFactory<TCEEO>, 73},
                            {&AdapterFactory<TCEA_102>, 58},
                            {&AdapterFactory<TCEA_32>, 58}});
}

TEST(IskraAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TISKRAEMECO_ME163>, .TypeCode = 135, .Name = "Эл. сч. ISKRAEMECO ME163", .Rows = 11,
       .SpeedCode = 5, .PollTimeout = 100, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
      {.Class = &AdapterFactory<TCEEO>, .TypeCode = 137, .Name = "Эл. сч. СЭЭО1/СЭЭТx", .Rows = 17,
       .SpeedCode = 10, .PollTimeout = 200, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
      {.Class = &AdapterFactory<TCEA_102>, .TypeCode = 138, .Name = "Эл. сч. СЭА-102", .Rows = 16,
       .SpeedCode = 10, .PollTimeout = 40, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kSerialOne, .Address = 1},
      {.Class = &AdapterFactory<TCEA_32>, .TypeCode = 139, .Name = "Эл. сч. СЭА-32", .Rows = 16,
       .SpeedCode = 10, .PollTimeout = 40, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kSerialOne, .Address = 1},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TISKRAEMECO_ME163>, .Row = 2, .Caption = "Активная +", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 6, .Size = 8, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TISKRAEMECO_ME163>, .Row = 7, .Caption = "Ток", .Code = "",
       .Kind = 0, .Format = 2, .Offset = 46, .Size = 6, .Setting = 1,
       .Group = 10, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TISKRAEMECO_ME163>, .Row = 9, .Caption = "Код ошибки", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 58, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TISKRAEMECO_ME163>, .Row = 10, .Caption = "Флаги непринятых параметров", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 62, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TCEEO>, .Row = 0, .Caption = "Фабричный номер счетчика", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TCEEO>, .Row = 7, .Caption = "Энергия - Тариф A", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 22, .Size = 6, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 8},
      {.Class = &AdapterFactory<TCEEO>, .Row = 8, .Caption = "Энергия – Тариф B", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 28, .Size = 6, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 9},
      {.Class = &AdapterFactory<TCEEO>, .Row = 14, .Caption = "Кол-во превышений мощности", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 62, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 15},
      {.Class = &AdapterFactory<TCEEO>, .Row = 15, .Caption = "Суммарная мощность", .Code = "",
       .Kind = 3, .Format = 2, .Offset = 65, .Size = 6, .Setting = 1,
       .Group = 8, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TCEA_102>, .Row = 0, .Caption = "Серийный номер", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 0, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TCEA_102>, .Row = 3, .Caption = "День недели", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 7, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TCEA_32>, .Row = 14, .Caption = "Энергия тариф 8", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 49, .Size = 5, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TCEA_32>, .Row = 15, .Caption = "Текущая мощность", .Code = "",
       .Kind = 3, .Format = 2, .Offset = 54, .Size = 4, .Setting = 1,
       .Group = 8, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 5},
  };
  // clang-format on
  ExpectSpots(rows);

  // One request costs PollTimeout × 3 × 50: 15000 for the ME163, 30000 for TCEEO and 6000 for the
  // two CEA classes. All 17 TCEEO rows touch groups 1 to 15 and 37, giving FEFF in bytes 0–1 and
  // 20 in byte 4, and 16 × 30000 + 200 = 480200. The ME163 needs groups 0 and 37, two requests,
  // 30200. Both CEA classes need groups 1 to 5 (3E), five requests, 30200.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TISKRAEMECO_ME163>, AllRows(11), "0100000020", 30200},
      {&AdapterFactory<TISKRAEMECO_ME163>, Row(10), "0000000020", 15200},
      {&AdapterFactory<TISKRAEMECO_ME163>, 0, "0000000000", 200},
      {&AdapterFactory<TCEEO>, AllRows(17), "FEFF000020", 480200},
      {&AdapterFactory<TCEEO>, Row(15), "0000000020", 30200},
      {&AdapterFactory<TCEEO>, Row(16), "0000000020", 30200},
      {&AdapterFactory<TCEEO>, 0, "0000000000", 200},
      {&AdapterFactory<TCEA_102>, AllRows(16), "3E00000000", 30200},
      {&AdapterFactory<TCEA_32>, AllRows(16), "3E00000000", 30200},
      {&AdapterFactory<TCEA_32>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

// The second character, the low hex digit of settings byte 0, gives how many decimal digits follow
// from character 2. Those digits are the address text. The address is their value only when every
// one is a decimal digit and the number fits a signed 32-bit integer; otherwise it is 0.
TEST(IskraAdapters, AddressIsTheDecimalDigitsCountedInSettingsByte0) {
  struct Case {
    std::string Settings;  // leading digits; the rest of the block is 0
    std::string Text;
    int32_t Address;
  };
  const Case cases[] = {
      {"05123450", "12345", 12345},  // the digit after the fifth is not read
      {"50", "", 0},                 // L = 0, the high digit ignored
      {"031A20", "1A2", 0},          // a hex letter among the digits
      {"0A0000000042", "0000000042", 42},
      {"0F000002147483647", "000002147483647", 2147483647},
      {"0F000002147483648", "000002147483648", 0},  // beyond the signed 32-bit range
      {"0F9999999999999990", "999999999999999", 0},
      {"0Z12", "", 0},  // a count that is not a hex digit counts 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Settings);
    TCEEO a(nullptr);
    // Only the leading characters are overwritten, so the rest of the 42-character block keeps its
    // default zeros.
    a.SettingsText.replace(0, c.Settings.size(), c.Settings);
    EXPECT_EQ(a.GetAddressText(), c.Text);
    EXPECT_EQ(a.GetAddress(), c.Address);
  }
  // A settings text cut short gives the digits it still has.
  TISKRAEMECO_ME163 cut(nullptr);
  // Five digits are asked for but only three characters follow, so the text stops at the end of
  // the string and the address is still read from what is there.
  cut.SettingsText = "05123";
  EXPECT_EQ(cut.GetAddressText(), "123");
  EXPECT_EQ(cut.GetAddress(), 123);
}

TEST(IskraAdapters, SetAddressStoresTheByteButTheCaptionShowsTheSettingsDigits) {
  // SetAddress changes only the Address field. GetAddress and the caption suffix both read the
  // settings digits, whose count is still 0, so both show 0 and the settings stay all zero.
  TCEEO a(nullptr);
  a.SetAddress(7);
  EXPECT_EQ(a.Address, 7);
  EXPECT_EQ(a.GetAddress(), 0);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. СЭЭО1/СЭЭТx №0");
  EXPECT_EQ(a.SettingsText, kZeroSettings);
}

TEST(IskraAdapters, SerialNumberIsTheSettingOfRow0) {
  TCEA_32 a(nullptr);
  EXPECT_EQ(a.GetSetting(0), 1);
  // The serial number goes into settings bytes 0 to 2, least significant first, so 0x123456
  // becomes 56 34 12. The caption gains no suffix.
  a.SetSerialNumber(0x123456);
  EXPECT_EQ(a.SettingsText.substr(0, 6), "563412");
  EXPECT_EQ(a.SettingsText.substr(6), kZeroSettings.substr(6));
  EXPECT_EQ(a.GetSetting(0), 0x123456);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. СЭА-32");
  // SetSetting on row 0 uses the same 3-byte layout: 77 = 0x4D gives 4D0000.
  a.SetSetting(0, 77);
  EXPECT_EQ(a.SettingsText.substr(0, 6), "4D0000");
}

TEST(IskraAdapters, SettingsOfRowsOutsideTheBlockOrTheTableAreNeverReachedOrWritten) {
  TCEA_102 a(nullptr);
  const std::string before = a.SettingsText;
  // Row 7 (bytes 14-18) lies in the block, row 8 (bytes 19-23) does not.
  EXPECT_EQ(a.GetSetting(7), 0);
  EXPECT_EQ(a.GetSetting(8), kValueMarker);
  a.SetSetting(8, 12.5);
  // Rows 2 and 4 are no settings; -1 and 16 are outside the table.
  EXPECT_EQ(a.GetSetting(2), -1);
  a.SetSetting(2, 1);
  for (int index : {-1, 16, 99, 100, 1000}) {
    EXPECT_EQ(a.GetSetting(index), -1) << index;
    a.SetSetting(index, 1);
  }
  EXPECT_EQ(a.SettingsText, before);
}

}  // namespace
}  // namespace zem
