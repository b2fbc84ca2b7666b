/*
 * Checks eight heat-meter adapter classes: the three TMultical3 variants, TECLComfort300,
 * TVzljotTSRV, TMultical401DAdapter, TDymetic4412DAdapter and TMalahitTC8Adapter. It fixes each
 * class's reply size, type code, caption, row count and line defaults, then the layout of sample
 * rows and how replies decode. It also covers where TDymetic4412DAdapter keeps its address and
 * which TMalahitTC8Adapter settings GetSetting and SetSetting can reach. Last, it checks how
 * selections become request masks and poll-time estimates.
 */
#include "adapters/RCHeatMeterAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(RCHeatMeterAdapters, EveryClassHasItsLayoutDefaultsAndTypeCode) {
  // Reply sizes match the end of each class's last row. The TMultical3 row 22 ends at 73 + 2 = 75,
  // TVzljotTSRV row 37 at 183 + 6 = 189, and TDymetic4412DAdapter row 16 at 73 + 4 = 77.
  // TMalahitTC8Adapter row 38 ends at 165 + 4 = 169, and TECLComfort300 row 15 at 28 + 2 = 30.
  ExpectSpots<TReplyTable>({{&AdapterFactory<TMultical3CAdapter>, 75},
                            {&AdapterFactory<TMultical3DAdapter>, 75},
                            {&AdapterFactory<TMultical3EAdapter>, 75},
                            {&AdapterFactory<TECLComfort300>, 30},
                            {&AdapterFactory<TVzljotTSRV>, 189},
                            {&AdapterFactory<TMultical401DAdapter>, 46},
                            {&AdapterFactory<TDymetic4412DAdapter>, 77},
                            {&AdapterFactory<TMalahitTC8Adapter>, 169}});
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TMultical3CAdapter>, .TypeCode = 7, .Name = "Multical-III C", .Rows = 23,
       .SpeedCode = 0, .PollTimeout = 120, .PollAttempts = 5, .LineFormat = 3, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TMultical3DAdapter>, .TypeCode = 8, .Name = "Multical-III D", .Rows = 23,
       .SpeedCode = 0, .PollTimeout = 120, .PollAttempts = 5, .LineFormat = 3, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TMultical3EAdapter>, .TypeCode = 9, .Name = "Multical-III E", .Rows = 23,
       .SpeedCode = 0, .PollTimeout = 120, .PollAttempts = 5, .LineFormat = 3, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TECLComfort300>, .TypeCode = 28, .Name = "ECL Comfort 300", .Rows = 16,
       .SpeedCode = 8, .PollTimeout = 4, .PollAttempts = kBaseAttempts, .LineFormat = 1, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TVzljotTSRV>, .TypeCode = 31, .Name = "Взлет ТСРВ-010М", .Rows = 38,
       .SpeedCode = 4, .PollTimeout = 12, .PollAttempts = kBaseAttempts, .LineFormat = 1, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TMultical401DAdapter>, .TypeCode = 33, .Name = "Multical-401", .Rows = 14,
       .SpeedCode = 0, .PollTimeout = 120, .PollAttempts = 5, .LineFormat = 3, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      // Its address is settings bytes 0-1, not the Address field.
      {.Class = &AdapterFactory<TDymetic4412DAdapter>, .TypeCode = 34, .Name = "Dymetic 4412", .Rows = 17,
       .SpeedCode = 8, .PollTimeout = 44, .PollAttempts = 3, .LineFormat = 1, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
      {.Class = &AdapterFactory<TMalahitTC8Adapter>, .TypeCode = 53, .Name = "Малахит ТС8", .Rows = 39,
       .SpeedCode = 5, .PollTimeout = 12, .PollAttempts = 3, .LineFormat = 1, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
  };
  // clang-format on
  ExpectSpots(classes);
}

// The sampled TVzljotTSRV and TECLComfort300 rows each use their own index as request group, while
// the TMultical3 and TMalahitTC8Adapter rows share a few groups. TMalahitTC8Adapter's type rows 3,
// 15 and 27 are settings, at reply offsets 7, 61 and 115.
TEST(RCHeatMeterAdapters, SpotValuesOfTheRowTables) {
  // clang-format off
  const TRowSpot cases[] = {
      {.Class = &AdapterFactory<TMultical3CAdapter>, .Row = 2, .Caption = "Код конфигурации FF-GG", .Code = "C ",
       .Kind = 3, .Format = 0, .Offset = 6, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TMultical3CAdapter>, .Row = 5, .Caption = "Наработка", .Code = "H ",
       .Kind = 3, .Format = 0, .Offset = 14, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TMultical3CAdapter>, .Row = 13, .Caption = "Расход под.", .Code = "F1",
       .Kind = 1, .Format = 0, .Offset = 44, .Size = 4, .Setting = 0,
       .Group = 6, .Unit = 0, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMultical3EAdapter>, .Row = 15, .Caption = "Давление под.", .Code = "p1",
       .Kind = 1, .Format = 0, .Offset = 52, .Size = 2, .Setting = 0,
       .Group = 7, .Unit = 0, .Unit2 = 2, .Display = 5, .Scale = 0.01, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical3DAdapter>, .Row = 18, .Caption = "Эл. сч. Б", .Code = "Vb",
       .Kind = 1, .Format = 0, .Offset = 60, .Size = 4, .Setting = 0,
       .Group = 3, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMultical3CAdapter>, .Row = 20, .Caption = "Т3", .Code = "t3",
       .Kind = 0, .Format = 0, .Offset = 67, .Size = 3, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical3CAdapter>, .Row = 22, .Caption = "Код ошибки MC-3", .Code = "Er",
       .Kind = 3, .Format = 1, .Offset = 73, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TECLComfort300>, .Row = 3, .Caption = "Датчик 1", .Code = "",
       .Kind = 0, .Format = 3, .Offset = 4, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.0078125, .RequestGroup = 3},
      {.Class = &AdapterFactory<TECLComfort300>, .Row = 8, .Caption = "Датчик 6", .Code = "",
       .Kind = 0, .Format = 3, .Offset = 14, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.0078125, .RequestGroup = 8},
      {.Class = &AdapterFactory<TECLComfort300>, .Row = 15, .Caption = "Тн", .Code = "",
       .Kind = 0, .Format = 3, .Offset = 28, .Size = 2, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.0078125, .RequestGroup = 15},
      {.Class = &AdapterFactory<TVzljotTSRV>, .Row = 4, .Caption = "НС", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 11, .Size = 4, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 19, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TVzljotTSRV>, .Row = 9, .Caption = "Давление 1", .Code = "",
       .Kind = 0, .Format = 2, .Offset = 33, .Size = 4, .Setting = 0,
       .Group = 7, .Unit = 2, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 9},
      {.Class = &AdapterFactory<TVzljotTSRV>, .Row = 10, .Caption = "Объем 2", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 37, .Size = 6, .Setting = 0,
       .Group = 3, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 10},
      {.Class = &AdapterFactory<TVzljotTSRV>, .Row = 12, .Caption = "Температура 2", .Code = "",
       .Kind = 0, .Format = 2, .Offset = 49, .Size = 4, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 12},
      {.Class = &AdapterFactory<TVzljotTSRV>, .Row = 25, .Caption = "Давление 5", .Code = "",
       .Kind = 0, .Format = 2, .Offset = 113, .Size = 4, .Setting = 0,
       .Group = 7, .Unit = 2, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 25},
      {.Class = &AdapterFactory<TVzljotTSRV>, .Row = 29, .Caption = "Энергия 4", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 135, .Size = 6, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 29},
      {.Class = &AdapterFactory<TVzljotTSRV>, .Row = 34, .Caption = "Работа 1", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 165, .Size = 6, .Setting = 0,
       .Group = 14, .Unit = 1, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 34},
      {.Class = &AdapterFactory<TVzljotTSRV>, .Row = 37, .Caption = "Простой 2", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 183, .Size = 6, .Setting = 0,
       .Group = 14, .Unit = 1, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TMultical401DAdapter>, .Row = 4, .Caption = "Наработка", .Code = "H ",
       .Kind = 3, .Format = 0, .Offset = 11, .Size = 3, .Setting = 0,
       .Group = 14, .Unit = 2, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical401DAdapter>, .Row = 7, .Caption = "Мощность", .Code = "M1",
       .Kind = 0, .Format = 0, .Offset = 22, .Size = 4, .Setting = 0,
       .Group = 8, .Unit = 0, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical401DAdapter>, .Row = 2, .Caption = "Код конфигурации FF-GG", .Code = "C ",
       .Kind = 3, .Format = 0, .Offset = 6, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TDymetic4412DAdapter>, .Row = 0, .Caption = "Серийный номер", .Code = "SN",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TDymetic4412DAdapter>, .Row = 13, .Caption = "Время наработки в норм. режиме",
       .Code = "Hn",
       .Kind = 3, .Format = 1, .Offset = 59, .Size = 4, .Setting = 0,
       .Group = 14, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 10, .RequestGroup = 2},
      {.Class = &AdapterFactory<TDymetic4412DAdapter>, .Row = 16, .Caption = "Статус", .Code = "St",
       .Kind = 3, .Format = 1, .Offset = 73, .Size = 4, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TMalahitTC8Adapter>, .Row = 3, .Caption = "Тип 1", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 7, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMalahitTC8Adapter>, .Row = 11, .Caption = "Расход 11", .Code = "",
       .Kind = 0, .Format = 2, .Offset = 43, .Size = 5, .Setting = 0,
       .Group = 6, .Unit = 3, .Unit2 = 3, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMalahitTC8Adapter>, .Row = 15, .Caption = "Тип 2", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 61, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMalahitTC8Adapter>, .Row = 17, .Caption = "Масса 21", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 67, .Size = 5, .Setting = 0,
       .Group = 4, .Unit = 0, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMalahitTC8Adapter>, .Row = 27, .Caption = "Тип 3", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 115, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMalahitTC8Adapter>, .Row = 38, .Caption = "Статус 3", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 165, .Size = 4, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
  };
  // clang-format on
  ExpectSpots(cases);
}

TEST(RCHeatMeterAdapters, RepliesDecode) {
  // The D and E variants read a reply exactly as the C does.
  for (TAdapterClassRef cls : {&AdapterFactory<TMultical3CAdapter>, &AdapterFactory<TMultical3DAdapter>,
                               &AdapterFactory<TMultical3EAdapter>}) {
    // Bytes are read low byte first. The Format 0 fields decode as BCD: "563412" gives 123456, and
    // the pressure "0003" gives 300 before its 0.01 scale. The Format 1 error code at offset 73
    // reads as binary, so "3412" gives 0x1234.
    Expect(TDecodeSpot{.Class = cls,
                       .Bytes = 75,
                       .Fields = {{0, "563412"}, {52, "0003"}, {64, "452301"}, {73, "3412"}},
                       .Values = {{0, 123456}, {15, 300}, {19, 12345}, {22, 0x1234}}});
  }
  // Format 3 sensors read as signed two-byte values, low byte first. "800C" is 0x0C80 = 3200 and
  // "00FF" is 0xFF00 = -256, both raw before the 1/128 scale.
  Expect(TDecodeSpot{.Class = &AdapterFactory<TECLComfort300>,
                     .Bytes = 30,
                     .Fields = {{4, "800C"}, {6, "00FF"}},
                     .Values = {{3, 3200}, {4, -256}}});
  // The serial number decodes as BCD, so "78563412" gives 12345678. Row 12 at offset 55 reads as
  // binary, so "10270000" gives 0x2710 = 10000.
  Expect(TDecodeSpot{.Class = &AdapterFactory<TDymetic4412DAdapter>,
                     .Bytes = 77,
                     .Fields = {{0, "78563412"}, {55, "10270000"}},
                     .Values = {{0, 12345678}, {12, 10000}}});
}

TEST(RCHeatMeterAdapters, DymeticAddressLivesInTheSettingsBytesItSharesWithTheSerialNumber) {
  auto a = TDymetic4412DAdapter::Create(nullptr);
  // With default settings GetAddress reads 0 from bytes 0-1, while the Address field defaults to 1
  // and stays 1 through both SetAddress calls.
  EXPECT_EQ(a->GetAddress(), 0);
  EXPECT_EQ(a->Address, 1);
  // 300 is 0x12C, stored low byte first as 2C 01. A second call replaces the number in the caption
  // instead of appending another.
  a->SetAddress(300);
  EXPECT_EQ(SettingsBytes(*a, 0, 2), "2C01");
  EXPECT_EQ(a->Attributes.Name, "Dymetic 4412 №300");
  a->SetAddress(7);
  EXPECT_EQ(a->Attributes.Name, "Dymetic 4412 №7");
  EXPECT_EQ(a->Address, 1);

  auto b = TDymetic4412DAdapter::Create(nullptr);
  // Row 0, the serial number, is a BCD setting over bytes 0-3, so the address bytes 0-1 overlap
  // its low half. Read as binary, "7856" gives 0x5678 = 22136, and SetAddress(1) rewrites only
  // bytes 0-1 to 0100, leaving 3412.
  b->SetSetting(0, 12345678);
  EXPECT_EQ(SettingsBytes(*b, 0, 4), "78563412");
  EXPECT_EQ(b->GetAddress(), 22136);
  b->SetAddress(1);
  EXPECT_EQ(SettingsBytes(*b, 0, 4), "01003412");
}

TEST(RCHeatMeterAdapters, MalahitSettingsOutsideTheBlockAreNeitherReadNorWritten) {
  auto a = TMalahitTC8Adapter::Create(nullptr);
  // Settings byte 7 backs row 3, whose reply offset is 7, so GetSetting(3) returns the byte just
  // written. Row 0 reads back what SetSetting stored.
  a->SetSettingsByte(7, 0x2A);
  a->SetSetting(0, 0x1234);
  EXPECT_EQ(a->GetSetting(3), 0x2A);
  EXPECT_EQ(a->GetSetting(0), 0x1234);
  const std::string before = a->SettingsText;
  // Rows 15 and 27 are settings whose offsets, 61 and 115, lie beyond the settings text.
  // GetSetting answers kValueMarker for them, and SetSetting leaves the text as it was.
  for (int row : {15, 27}) {
    EXPECT_EQ(a->GetSetting(row), kValueMarker) << row;
    a->SetSetting(row, 5);
    EXPECT_EQ(a->SettingsText, before) << row;
  }
  // Not a setting, and indexes past the table: nothing read, nothing written.
  for (int row : {1, 39, 100, -1}) {
    EXPECT_EQ(a->GetSetting(row), -1) << row;
    a->SetSetting(row, 5);
    EXPECT_EQ(a->SettingsText, before) << row;
  }
}

TEST(RCHeatMeterAdapters, MasksAndPollEstimates) {
  auto vz = TVzljotTSRV::Create(nullptr);
  const uint64_t all38 = (uint64_t{1} << 38) - 1;
  // One group per row, so all 38 rows set bits 0-37: four FF bytes, then 3F for the six remaining
  // bits.
  EXPECT_EQ(vz->BuildRequestMask(all38), "FFFFFFFF3F");
  EXPECT_EQ(vz->PollTimeEstimate(all38), 38 * 12 * kBaseAttempts * 50u + 200);
  // Growing the stored mask takes all five bytes for groups from 24 on.
  vz->Parameters[37].Selected = true;
  // The stored mask goes to settings bytes 16-20. Group 37 is bit 5 of the fifth byte, so only
  // that byte becomes 20.
  vz->StoreRequestMask();
  EXPECT_EQ(SettingsBytes(*vz, 16, 5), "0000000020");

  auto m3 = TMultical3CAdapter::Create(nullptr);
  // The 23 rows span groups 0-3 (0F). With timeout 120 and 5 attempts the estimate is 4 × 120 × 5
  // × 50 + 200 = 120200.
  EXPECT_EQ(m3->PollTimeEstimate((uint64_t{1} << 23) - 1), 120200u);
  EXPECT_EQ(m3->BuildRequestMask((uint64_t{1} << 23) - 1), "0F00000000");
  auto ecl = TECLComfort300::Create(nullptr);
  // The 16 rows each have their own group, so selecting all of them fills the first two mask bytes
  // with FF and leaves the other three zero.
  EXPECT_EQ(ecl->BuildRequestMask(0xFFFF), "FFFF000000");
}

}  // namespace
}  // namespace zem
