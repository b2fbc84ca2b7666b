/*
 * Checks the TMagikaD2 and TMagika232 adapter classes against fixed values, using the shared
 * AdapterSpots helpers. It covers reply lengths, class defaults, spot rows of the parameter
 * tables, request masks with their poll estimates, and the packed-BCD device number kept in the
 * settings text. Each test builds adapters through AdapterFactory, or directly with a null
 * argument, and compares them field by field, so a change to any row or default fails here.
 */
#include "adapters/MagikaAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Device number 1 in packed BCD at settings byte 0, the rest zero. TMagika232's default settings
// must equal this text, while TMagikaD2 keeps all-zero settings.
constexpr std::string_view kDeviceOne = "010000000000000000000000000000000000000000";

TEST(MagikaAdapters, TablesRunOnWithOneGroupPerRow) {
  // Each length is where the last row ends: TMagikaD2's row 23 at offset 143 plus size 6 gives
  // 149, and TMagika232's row 37 at offset 200 plus size 8 gives 208.
  ExpectSpots<TReplyTable>({{&AdapterFactory<TMagikaD2>, 149}, {&AdapterFactory<TMagika232>, 208}});
}

TEST(MagikaAdapters, DefaultsRowsAndChoicesAreTheComputers) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TMagikaD2>, .TypeCode = 153, .Name = "Тепловычислитель Магика D2", .Rows = 24,
       .SpeedCode = 4, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 1, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TMagika232>, .TypeCode = 154, .Name = "Тепловычислитель Магика (шлюз)", .Rows = 38,
       .SpeedCode = 4, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 1, .FrameFormat = 0,
       .Settings = kDeviceOne, .Address = 1},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TMagikaD2>, .Row = 0, .Caption = "Наработка 1", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 0, .Size = 3, .Setting = 0,
       .Group = 14, .Unit = 1, .Unit2 = 1, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMagikaD2>, .Row = 8, .Caption = "Масса 3", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 49, .Size = 8, .Setting = 0,
       .Group = 4, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMagikaD2>, .Row = 9, .Caption = "Масса 4", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 57, .Size = 8, .Setting = 0,
       .Group = 4, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TMagikaD2>, .Row = 14, .Caption = "Давление 1", .Code = "",
       .Kind = 3, .Format = 2, .Offset = 89, .Size = 6, .Setting = 0,
       .Group = 7, .Unit = 3, .Unit2 = 3, .Display = 5, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TMagikaD2>, .Row = 23, .Caption = "Массовый расход 4", .Code = "",
       .Kind = 3, .Format = 2, .Offset = 143, .Size = 6, .Setting = 0,
       .Group = 6, .Unit = 3, .Unit2 = 3, .Display = 5, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TMagika232>, .Row = 0, .Caption = "Номер прибора", .Code = "SN",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMagika232>, .Row = 7, .Caption = "Тип системы", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 22, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TMagika232>, .Row = 10, .Caption = "Тепловая мощность", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 38, .Size = 6, .Setting = 0,
       .Group = 6, .Unit = 7, .Unit2 = 7, .Display = 5, .Scale = 1, .RequestGroup = 6},
      {.Class = &AdapterFactory<TMagika232>, .Row = 12, .Caption = "Время нормальной работы системы", .Code = "",
       .Kind = 3, .Format = 2, .Offset = 50, .Size = 6, .Setting = 0,
       .Group = 14, .Unit = 2, .Unit2 = 2, .Display = 5, .Scale = 1, .RequestGroup = 7},
      {.Class = &AdapterFactory<TMagika232>, .Row = 36, .Caption = "Давление 5", .Code = "",
       .Kind = 3, .Format = 2, .Offset = 194, .Size = 6, .Setting = 0,
       .Group = 7, .Unit = 3, .Unit2 = 3, .Display = 5, .Scale = 1, .RequestGroup = 31},
      {.Class = &AdapterFactory<TMagika232>, .Row = 37, .Caption = "Масса 5", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 200, .Size = 8, .Setting = 0,
       .Group = 4, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 32},
  };
  // clang-format on
  ExpectSpots(rows);

  // Each choice is a row selection, the hex mask of request groups it needs (bit n of the
  // little-endian bytes is group n) and the poll estimate. RowRange includes both ends: adding row
  // 9, which is in group 2, turns 02 into 06, while rows up to 8 stay in group 1. Estimates run
  // 200 plus 3000 per group, so all 38 TMagika232 rows need groups 0 to 32, 33 bits, and 200 +
  // 33·3000 = 99200; an empty selection costs only the 200.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TMagikaD2>, RowRange(0, 22), "0600000000", 6200},
      {&AdapterFactory<TMagikaD2>, RowRange(0, 8), "0200000000", 3200},
      {&AdapterFactory<TMagikaD2>, RowRange(0, 9), "0600000000", 6200},
      // The last mass flow is polled with the other flows.
      {&AdapterFactory<TMagikaD2>, Row(23), "0400000000", 3200},
      {&AdapterFactory<TMagikaD2>, AllRows(24), "0600000000", 6200},
      {&AdapterFactory<TMagika232>, AllRows(38), "FFFFFFFF01", 99200},
      {&AdapterFactory<TMagika232>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

TEST(MagikaAdapters, DeviceNumberIsTheSettingOfRow0) {
  TMagika232 a(nullptr);
  EXPECT_EQ(a.GetSetting(0), 1);
  // 0x42 is stored as the hex byte 42 at settings byte 0, and reading it back as packed BCD gives
  // decimal 42.
  a.SetDeviceNumber(0x42);
  EXPECT_EQ(a.SettingsText, "42" + std::string(40, '0'));
  EXPECT_EQ(a.GetSetting(0), 42);  // packed BCD
  // Row 0 spans four settings bytes, least significant pair first, so 12345678 goes out as 78 56
  // 34 12.
  a.SetSetting(0, 12345678);
  EXPECT_EQ(a.SettingsText, "78563412" + std::string(34, '0'));
  // The device number lives in the settings text, apart from the Address field, which keeps its
  // default 1.
  EXPECT_EQ(a.GetAddress(), 1);
}

}  // namespace
}  // namespace zem
