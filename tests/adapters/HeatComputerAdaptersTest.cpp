/*
 * Checks the VTE heat meter, the VTE-1P and VTE-1PM heat computers and the VTD computer against
 * literal defaults, row tables and request masks. The first three start their settings text with a
 * model byte, built here by ModelByte, and keep their address in the two bytes after it. The VTD
 * starts from all-zero settings instead. Another test compares the VTE-1P's captions with the
 * VTE's, row index by row index, over the VTE's rows.
 */
#include "adapters/HeatComputerAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Two hex digits for the model byte, then 40 zeros, fill the 42-digit settings text; for example,
// ModelByte("E3") yields E3 followed by 40 zeros.
std::string ModelByte(std::string_view digits) { return std::string(digits) + std::string(40, '0'); }

TEST(HeatComputerAdapters, TablesRunOnWithOneGroupPerRow) {
  // Each figure equals the last row's Offset plus Size. VTE row 14 ends at 41 + 1 = 42, VTE-1P row
  // 39 at 155 + 1 = 156, VTE-1PM row 32 at 152 + 1 = 153, and VTD row 38 at 162 + 2 = 164.
  ExpectSpots<TReplyTable>({{&AdapterFactory<TVTE>, 42},
                            {&AdapterFactory<TVTE_1P>, 156},
                            {&AdapterFactory<TVTE_1PM>, 153},
                            {&AdapterFactory<TVtd>, 164}});
}

// The VTD differs from the other three. It has no model byte, Address 1 and LineFormat 1, plus a
// PollTimeout of 100 with kBaseAttempts instead of 3 attempts.
TEST(HeatComputerAdapters, DefaultsRowsAndChoicesAreTheDevices) {
  // zeros has the same 42-digit length as the model-byte settings but no model byte.
  const std::string e3 = ModelByte("E3"), e5 = ModelByte("E5"), ea = ModelByte("EA"), zeros(42, '0');
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TVTE>, .TypeCode = 99, .Name = "Теплосчетчик ВТЭ-1К3", .Rows = 15,
       .SpeedCode = 5, .PollTimeout = 20, .PollAttempts = 3, .LineFormat = 2, .FrameFormat = 0,
       .Settings = e3, .Address = 0},
      {.Class = &AdapterFactory<TVTE_1P>, .TypeCode = 110, .Name = "Тепловычислитель ВТЭ-1П", .Rows = 40,
       .SpeedCode = 5, .PollTimeout = 20, .PollAttempts = 3, .LineFormat = 2, .FrameFormat = 0,
       .Settings = e5, .Address = 0},
      {.Class = &AdapterFactory<TVTE_1PM>, .TypeCode = 152, .Name = "Тепловычислитель ВТЭ-1П1xxM", .Rows = 33,
       .SpeedCode = 5, .PollTimeout = 20, .PollAttempts = 3, .LineFormat = 2, .FrameFormat = 0,
       .Settings = ea, .Address = 0},
      {.Class = &AdapterFactory<TVtd>, .TypeCode = 109, .Name = "Тепловычислитель ВТД-В(Г)", .Rows = 39,
       .SpeedCode = 5, .PollTimeout = 100, .PollAttempts = kBaseAttempts, .LineFormat = 1, .FrameFormat = 0,
       .Settings = zeros, .Address = 1},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TVTE>, .Row = 0, .Caption = "Вес импульса первого расходомера", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 0, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TVTE>, .Row = 5, .Caption = "Температура холодной воды", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 9, .Size = 1, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TVTE>, .Row = 7, .Caption = "Температура 1", .Code = "t1",
       .Kind = 0, .Format = 1, .Offset = 15, .Size = 2, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 1},
      {.Class = &AdapterFactory<TVTE>, .Row = 14, .Caption = "Код ошибки", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 41, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TVTE_1P>, .Row = 0, .Caption = "Вес импульса расходомера 11", .Code = "",
       .Kind = 3, .Format = 2, .Offset = 0, .Size = 4, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TVTE_1P>, .Row = 10, .Caption = "Дата начала сезона 2", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 28, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TVTE_1P>, .Row = 13, .Caption = "Тепловая энергия 1", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 33, .Size = 5, .Setting = 0,
       .Group = 2, .Unit = 7, .Unit2 = 7, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TVTE_1P>, .Row = 21, .Caption = "Давление 11", .Code = "",
       .Kind = 3, .Format = 2, .Offset = 73, .Size = 5, .Setting = 0,
       .Group = 7, .Unit = 2, .Unit2 = 2, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TVTE_1P>, .Row = 39, .Caption = "Код ошибки аппаратуры", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 155, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TVTE_1PM>, .Row = 0, .Caption = "Тепловая энергия 1", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 0, .Size = 5, .Setting = 0,
       .Group = 2, .Unit = 7, .Unit2 = 7, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TVTE_1PM>, .Row = 24, .Caption = "Масса 11", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 120, .Size = 5, .Setting = 0,
       .Group = 4, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TVTE_1PM>, .Row = 32, .Caption = "Код ошибки аппаратуры", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 152, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TVtd>, .Row = 1, .Caption = "Режим работы", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 4, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TVtd>, .Row = 4, .Caption = "Температура холодной воды", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 12, .Size = 1, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TVtd>, .Row = 6, .Caption = "Тип/состав УУ 1", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 18, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TVtd>, .Row = 9, .Caption = "Массовый расход утечек п.1", .Code = "",
       .Kind = 0, .Format = 2, .Offset = 31, .Size = 5, .Setting = 0,
       .Group = 6, .Unit = 3, .Unit2 = 3, .Display = 5, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TVtd>, .Row = 11, .Caption = "Тип/состав УУ 2", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 41, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TVtd>, .Row = 20, .Caption = "НС1", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 84, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TVtd>, .Row = 38, .Caption = "НС5", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 162, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 3},
  };
  // clang-format on
  ExpectSpots(rows);

  // Mask bits follow RequestGroup, group 0 lowest. VTD row 2 maps to bit 3 (08), while rows 1 and
  // 4 are group 0, so with row 0 the mask stays 01. The last figure is 200 plus a per-class step
  // for each set bit. The step is 3000 for the VTE family (one bit gives 3200, two give 6200) and
  // 15000 for the VTD (four bits give 60200).
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TVTE>, AllRows(15), "0300000000", 6200},
      {&AdapterFactory<TVTE_1P>, AllRows(40), "0300000000", 6200},
      {&AdapterFactory<TVTE_1P>, RowRange(0, 12), "0100000000", 3200},
      {&AdapterFactory<TVTE_1PM>, AllRows(33), "0100000000", 3200},
      {&AdapterFactory<TVtd>, AllRows(39), "0F00000000", 60200},
      {&AdapterFactory<TVtd>, Row(2), "0800000000", 15200},
      {&AdapterFactory<TVtd>, Row(0) | Row(1) | Row(4), "0100000000", 15200},
      {&AdapterFactory<TVtd>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

// For every row index the VTE has, the VTE-1P's caption at that index differs from the VTE's.
TEST(HeatComputerAdapters, HeatComputersReplaceEveryRowOfTheHeatMeter) {
  TVTE meter(nullptr);
  TVTE_1P computer(nullptr);
  for (int r = 0; r < meter.ParameterCount; ++r) {
    EXPECT_NE(computer.Parameters[r].Caption, meter.Parameters[r].Caption) << r;
  }
}

// The model byte stays first and the address follows in two bytes, low byte first. 300 = 0x012C
// becomes 2C 01 behind E3, and 65535 becomes FF FF behind EA.
TEST(HeatComputerAdapters, AddressSitsBehindTheModelByte) {
  TVTE a(nullptr);
  // Before any SetAddress the name carries no № suffix.
  EXPECT_EQ(a.Attributes.Name.find("№"), std::string::npos);
  a.SetAddress(300);
  EXPECT_EQ(a.SettingsText, "E32C01" + std::string(36, '0'));
  EXPECT_EQ(a.GetAddress(), 300);
  // Address is set to 1, while the real number sits in the settings bytes.
  EXPECT_EQ(a.Address, 1);
  EXPECT_EQ(a.Attributes.Name, "Теплосчетчик ВТЭ-1К3 №300");
  TVTE_1PM b(nullptr);
  b.SetAddress(65535);
  EXPECT_EQ(b.SettingsText, "EAFFFF" + std::string(36, '0'));
  EXPECT_EQ(b.GetAddress(), 65535);
}

}  // namespace
}  // namespace zem
