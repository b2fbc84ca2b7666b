/*
 * Checks the three Vitotronic controller adapters against values fixed by hand. The checks cover
 * the length of each reply table, the line defaults, a sample of parameter rows, and the request
 * mask and poll time that given row selections produce. The family base is built with no owner to
 * show which defaults it supplies by itself. One test drives the 333 adapter through building a
 * mask, storing it and setting an address, in that order, to show that building a mask leaves the
 * settings text alone until it is stored.
 */
#include "adapters/VitotronicAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(VitotronicAdapters, TablesRunOnWithOneGroupPerRow) {
  // Each figure equals the end of the table's last row, its offset plus its size. Row 26 of the
  // 100 ends at 76 + 4 = 80, row 38 of the 333 at 121 + 5 = 126, and row 15 of the KC4 at 36 + 2 =
  // 38.
  ExpectSpots<TReplyTable>({{&AdapterFactory<TVitotronic100>, 80},
                            {&AdapterFactory<TVitotronic333>, 126},
                            {&AdapterFactory<TVitotronic100KC4>, 38}});
  // Every row of these controllers is of kind 3 and set by the settings flag.
  for (TAdapterClassRef cls : {&AdapterFactory<TVitotronic100>, &AdapterFactory<TVitotronic333>,
                               &AdapterFactory<TVitotronic100KC4>}) {
    auto a = Make(cls);
    ASSERT_NE(a, nullptr);
    SCOPED_TRACE(a->Attributes.Name);
    for (int r = 0; r < a->ParameterCount; ++r) {
      // The row index is streamed after each check so that a failure names the row that broke the
      // rule.
      EXPECT_EQ(a->Parameters[r].Kind, 3) << r;
      EXPECT_EQ(a->Parameters[r].SettingFlag, 1) << r;
    }
  }
}

// All three classes share the line defaults that the family base holds. Only the type code, name
// and row count tell them apart.
TEST(VitotronicAdapters, DefaultsRowsAndChoicesAreTheControllers) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TVitotronic100>, .TypeCode = 111, .Name = "Контроллер Vitotronic-100GC1", .Rows = 27,
       .SpeedCode = 6, .PollTimeout = 10, .PollAttempts = 10, .LineFormat = 1, .FrameFormat = 2,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TVitotronic333>, .TypeCode = 112, .Name = "Контроллер Vitotronic-333MW1", .Rows = 39,
       .SpeedCode = 6, .PollTimeout = 10, .PollAttempts = 10, .LineFormat = 1, .FrameFormat = 2,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TVitotronic100KC4>, .TypeCode = 136, .Name = "Контроллер Vitotronic-100KC4", .Rows = 16,
       .SpeedCode = 6, .PollTimeout = 10, .PollAttempts = 10, .LineFormat = 1, .FrameFormat = 2,
       .Settings = kZeroSettings, .Address = 1},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TVitotronic100>, .Row = 0, .Caption = "Температура котла (датчик 3)", .Code = "",
       .Kind = 3, .Format = 2, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TVitotronic100>, .Row = 9, .Caption = "Актуальная ступень (статус горелки)", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 36, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 10},
      {.Class = &AdapterFactory<TVitotronic100>, .Row = 14, .Caption = "Расход жидкого топлива", .Code = "",
       .Kind = 3, .Format = 2, .Offset = 43, .Size = 7, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 15},
      {.Class = &AdapterFactory<TVitotronic100>, .Row = 21, .Caption = "Флаг производительности установки", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 69, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 21},
      {.Class = &AdapterFactory<TVitotronic100>, .Row = 26, .Caption = "Флаги запросов", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 76, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 39},
      {.Class = &AdapterFactory<TVitotronic333>, .Row = 11, .Caption = "Температура в подающем трубопроводе A1M1",
       .Code = "",
       .Kind = 3, .Format = 2, .Offset = 44, .Size = 4, .Setting = 1,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 8},
      {.Class = &AdapterFactory<TVitotronic333>, .Row = 28, .Caption = "Флаг производительности установки", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 105, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 24},
      {.Class = &AdapterFactory<TVitotronic333>, .Row = 29, .Caption = "Режим работы/экономии/вечеринки A1M1",
       .Code = "",
       .Kind = 3, .Format = 1, .Offset = 106, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 25},
      {.Class = &AdapterFactory<TVitotronic333>, .Row = 37, .Caption = "Состояние насосов", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 120, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 33},
      {.Class = &AdapterFactory<TVitotronic333>, .Row = 38, .Caption = "Флаги передаваемых запросов", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 121, .Size = 5, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 20, .Scale = 1, .RequestGroup = 39},
      {.Class = &AdapterFactory<TVitotronic100KC4>, .Row = 4, .Caption = "Максимальная температура котла", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 16, .Size = 1, .Setting = 1,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 5},
      {.Class = &AdapterFactory<TVitotronic100KC4>, .Row = 15, .Caption = "Флаги запросов", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 36, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
  };
  // clang-format on
  ExpectSpots(rows);

  // Masks are hex with one byte per eight request groups: bit k of byte n stands for group 8n + k.
  // Bit 0 of the first byte stays clear because these groups start at 1, so row 21's group 21 is
  // byte 2 bit 5, giving 20 in the third byte. For the 100 and the KC4, poll time is 200 plus 5000
  // per set bit: 25 bits give 125200 and 16 give 80200. For the 333, the pump groups 33 to 37
  // count once, so row 37 alone costs 5200.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TVitotronic100>, AllRows(27), "FEFFFF0180", 125200},
      // A capacity value and its flag are one request.
      {&AdapterFactory<TVitotronic100>, Row(20) | Row(21), "0000200000", 5200},
      {&AdapterFactory<TVitotronic100KC4>, AllRows(16), "FEFF000020", 80200},
      {&AdapterFactory<TVitotronic100KC4>, 0, "0000000000", 200},
      // The pump state brings groups 33 to 37, and 32 with the frost danger;
      // the added groups cost no poll time.
      {&AdapterFactory<TVitotronic333>, AllRows(39), "FEFFFFFF3F", 170200},
      {&AdapterFactory<TVitotronic333>, Row(37), "000000003E", 5200},
      {&AdapterFactory<TVitotronic333>, Row(36) | Row(37), "000000003F", 10200},
      {&AdapterFactory<TVitotronic333>, Row(37) | Row(38), "000000003E", 10200},
      {&AdapterFactory<TVitotronic333>, Row(36), "0000000001", 5200},
      {&AdapterFactory<TVitotronic333>, Row(38), "0000000080", 5200},
      {&AdapterFactory<TVitotronic333>, Row(0) | Row(37), "020000003E", 10200},
      {&AdapterFactory<TVitotronic333>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

// Built with no owner, the base has no name, rows or groups. It still carries the same line
// settings listed for every Vitotronic class, so those settings come from the base.
TEST(VitotronicAdapters, FamilyBaseHoldsOnlyTheLineDefaults) {
  TVitotronicBase a(nullptr);
  EXPECT_EQ(a.Attributes.Name, kUnknownAdapterName);
  EXPECT_EQ(a.ParameterCount, 0);
  EXPECT_EQ(a.RequestGroups(), "");
  EXPECT_EQ(a.SpeedCode, 6);
  EXPECT_EQ(static_cast<int>(a.PollTimeout), 10);
  EXPECT_EQ(a.LineFormat, 1);
  EXPECT_EQ(a.FrameFormat, 2);
  EXPECT_EQ(a.PollAttempts, 10);
  EXPECT_EQ(a.SettingsText, kZeroSettings);
}

// BuildRequestMask only computes a mask from the selection it is given. StoreRequestMask writes
// the mask of the rows currently marked Selected into SettingsText, so the flag has to be set
// before the call.
TEST(VitotronicAdapters, PumpStateMaskLeavesTheAdapterAlone) {
  TVitotronic333 a(nullptr);
  const std::string before = a.SettingsText;
  EXPECT_EQ(a.BuildRequestMask(Row(37)), "000000003E");
  EXPECT_EQ(a.SettingsText, before);
  // The stored mask takes the widened byte too (groups above 23 exist).
  a.Parameters[37].Selected = true;
  // The stored mask fills the last ten hex digits of the settings text, from position 32 (settings
  // byte 16) to the end, and keeps the fifth byte that carries groups 32 to 39.
  a.StoreRequestMask();
  EXPECT_EQ(a.SettingsText.substr(32), "000000003E");
  // Setting the address appends the number sign and the address to the controller's name.
  a.SetAddress(4);
  EXPECT_EQ(a.Attributes.Name, "Контроллер Vitotronic-333MW1 №4");
}

}  // namespace
}  // namespace zem
