/*
 * Checks the three Vzljot device adapters against values fixed by hand. The checks cover the
 * length of each reply table, the line defaults, a sample of parameter rows, and the request mask
 * and poll time that given row selections produce. A last test sets an address on the ERSV-410 and
 * checks that it reaches the Address field, GetAddress and the name, while the settings text stays
 * at its zero default.
 */
#include "adapters/VzljotAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(VzljotAdapters, TablesRunOnWithOneGroupPerRow) {
  // Each figure is the end of the table's last row: the TSRV-024's row 38 at 222 + 4 = 226 and the
  // ERSV-410's row 6 at 31 + 8 = 39. Kinds and setting flags vary by row in these devices, so no
  // per-row sweep follows.
  ExpectSpots<TReplyTable>(
      {{&AdapterFactory<TTSRV024>, 226}, {&AdapterFactory<TVzljotEMProfi>, 46}, {&AdapterFactory<TVzljotERSV410>, 39}});
}

// The two flowmeters share a poll timeout of 4 where the TSRV-024 has 10. Speed, attempts, line
// and frame formats, settings and address match across the family.
TEST(VzljotAdapters, DefaultsRowsAndChoicesAreTheDevices) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TTSRV024>, .TypeCode = 124, .Name = "Взлет ТСРВ-024", .Rows = 39,
       .SpeedCode = 4, .PollTimeout = 10, .PollAttempts = 3, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TVzljotEMProfi>, .TypeCode = 130, .Name = "Расходомер Взлет ЭМ Профи", .Rows = 12,
       .SpeedCode = 4, .PollTimeout = 4, .PollAttempts = 3, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TVzljotERSV410>, .TypeCode = 131, .Name = "Расходомер Взлет ЭРСВ-410", .Rows = 7,
       .SpeedCode = 4, .PollTimeout = 4, .PollAttempts = 3, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TTSRV024>, .Row = 1, .Caption = "Температура наружнего воздуха", .Code = "",
       .Kind = 0, .Format = 2, .Offset = 4, .Size = 5, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TTSRV024>, .Row = 6, .Caption = "Общее время простоя", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 17, .Size = 5, .Setting = 1,
       .Group = 14, .Unit = 2, .Unit2 = 2, .Display = 5, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TTSRV024>, .Row = 9, .Caption = "Отобранная масса в рабочем режиме", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 38, .Size = 8, .Setting = 0,
       .Group = 4, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 5},
      {.Class = &AdapterFactory<TTSRV024>, .Row = 13, .Caption = "Температура, усредненная за минуту 1", .Code = "",
       .Kind = 4, .Format = 2, .Offset = 70, .Size = 5, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 7},
      {.Class = &AdapterFactory<TTSRV024>, .Row = 31, .Caption = "Тепло в рабочем режиме 4", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 178, .Size = 8, .Setting = 0,
       .Group = 2, .Unit = 7, .Unit2 = 7, .Display = 5, .Scale = 1, .RequestGroup = 12},
      {.Class = &AdapterFactory<TTSRV024>, .Row = 37, .Caption = "Массовый расход, усредненный за минуту 4", .Code = "",
       .Kind = 4, .Format = 2, .Offset = 217, .Size = 5, .Setting = 0,
       .Group = 6, .Unit = 3, .Unit2 = 3, .Display = 5, .Scale = 1, .RequestGroup = 13},
      {.Class = &AdapterFactory<TTSRV024>, .Row = 38, .Caption = "Флаги нештатных ситуаций", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 222, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 14},
      {.Class = &AdapterFactory<TVzljotEMProfi>, .Row = 0, .Caption = "Время работы", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 0, .Size = 6, .Setting = 0,
       .Group = 14, .Unit = 2, .Unit2 = 2, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TVzljotEMProfi>, .Row = 5, .Caption = "Измеренное значение дозы", .Code = "",
       .Kind = 2, .Format = 2, .Offset = 34, .Size = 6, .Setting = 0,
       .Group = 3, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 5},
      {.Class = &AdapterFactory<TVzljotEMProfi>, .Row = 8, .Caption = "Направление потока", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 42, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 6},
      {.Class = &AdapterFactory<TVzljotEMProfi>, .Row = 9, .Caption = "Слово состояния", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 43, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 7},
      {.Class = &AdapterFactory<TVzljotERSV410>, .Row = 1, .Caption = "Ошибки", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 4, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TVzljotERSV410>, .Row = 6, .Caption = "Объем обратного направления", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 31, .Size = 8, .Setting = 0,
       .Group = 3, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 6},
  };
  // clang-format on
  ExpectSpots(rows);

  // Groups here start at 0, so bit k of byte n is group 8n + k and the first bit is used: row 13's
  // group 7 gives 80 in the first byte. Poll time is 200 plus 1500 per group for the TSRV-024 and
  // 600 per group for the flowmeters: 15 groups give 22700, 8 give 5000 and 7 give 4400. Rows 10
  // to 16 fall in groups 6 and 7, hence C0 and 3200. An empty selection still costs 200.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TTSRV024>, AllRows(39), "FF7F000000", 22700},
      {&AdapterFactory<TTSRV024>, Row(13), "8000000000", 1700},
      {&AdapterFactory<TTSRV024>, RowRange(10, 16), "C000000000", 3200},
      {&AdapterFactory<TVzljotEMProfi>, AllRows(12), "FF00000000", 5000},
      {&AdapterFactory<TVzljotEMProfi>, RowRange(6, 8), "4000000000", 800},
      {&AdapterFactory<TVzljotERSV410>, AllRows(7), "7F00000000", 4400},
      {&AdapterFactory<TVzljotERSV410>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

// The address goes to the Address field and the name suffix but not into the settings text.
TEST(VzljotAdapters, AddressIsTheAddressByte) {
  TVzljotERSV410 a(nullptr);
  a.SetAddress(5);
  EXPECT_EQ(a.Address, 5);
  EXPECT_EQ(a.GetAddress(), 5);
  EXPECT_EQ(a.Attributes.Name, "Расходомер Взлет ЭРСВ-410 №5");
  EXPECT_EQ(a.SettingsText, kZeroSettings);
}

}  // namespace
}  // namespace zem
