/*
 * Checks the TSAE1 meter adapter and its two archive classes, TSAE1Month and TSAE1Jour: reply
 * sizes, defaults, chosen row cells, the request masks and poll estimates for some selections, the
 * archive flag and the defaults the archives share with the meter, and how the meter's address
 * fills four settings bytes. The archives put some rows in request group 37, far above the groups
 * 0 to 5 the meter uses, and the month archive starts with only its record index row selected.
 */
#include "adapters/SAE1Adapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(SAE1Adapters, TablesRunOnWithOneGroupPerRow) {
  // TSAE1's last row, at offset 60 with size 4, ends at byte 64, its reply size.
  ExpectSpots<TReplyTable>({
      {&AdapterFactory<TSAE1>, 64}, {&AdapterFactory<TSAE1Month>, 27}, {&AdapterFactory<TSAE1Jour>, 10}});
}

TEST(SAE1Adapters, DefaultsRowsAndChoicesAreTheMeters) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TSAE1>, .TypeCode = 74, .Name = "Эл. сч. САЭ1", .Rows = 20,
       .SpeedCode = 5, .PollTimeout = 30, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TSAE1>, .Row = 0, .Caption = "Серийный номер", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSAE1>, .Row = 3, .Caption = "Время", .Code = "Tm",
       .Kind = 3, .Format = 0, .Offset = 10, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TSAE1>, .Row = 7, .Caption = "Мощность", .Code = "",
       .Kind = 0, .Format = 0, .Offset = 18, .Size = 4, .Setting = 1,
       .Group = 8, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TSAE1>, .Row = 8, .Caption = "T", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 22, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 0, .Display = 5, .Scale = 0.001, .RequestGroup = 4},
      {.Class = &AdapterFactory<TSAE1>, .Row = 14, .Caption = "Год", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 43, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 5},
      {.Class = &AdapterFactory<TSAE1>, .Row = 19, .Caption = "T4мес", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 60, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 0, .Display = 5, .Scale = 0.001, .RequestGroup = 5},
      {.Class = &AdapterFactory<TSAE1Month>, .Row = 0, .Caption = "T", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 0, .Display = 5, .Scale = 0.001, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSAE1Month>, .Row = 4, .Caption = "T4", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 16, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 0, .Display = 5, .Scale = 0.001, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSAE1Month>, .Row = 5, .Caption = "Год", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 20, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TSAE1Jour>, .Row = 0, .Caption = "Код", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSAE1Jour>, .Row = 6, .Caption = "Секунды", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 9, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
  };
  // clang-format on
  ExpectSpots(rows);

  // TSAE1's 20 rows fall in groups 0 to 5 (3F), each costing 30 × 150 = 4500, so 6 × 4500 + 200 =
  // 27200. The month archive's row 11 sits alone in group 37, bit 5 of byte 4 (0x20); the
  // journal's seven rows fall in groups 0 and 37, hence twice the single-group cost.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TSAE1>, AllRows(20), "3F00000000", 27200},
      {&AdapterFactory<TSAE1>, 0, "0000000000", 200},
      {&AdapterFactory<TSAE1Month>, Row(11), "0000000020", 1 * 30 * 3 * 50 + 200},
      {&AdapterFactory<TSAE1Jour>, AllRows(7), "0100000020", 2 * 30 * 3 * 50 + 200},
  };
  ExpectSpots(choices);
}

TEST(SAE1Adapters, ArchivesKeepTheMetersDefaults) {
  TSAE1 meter(nullptr);
  EXPECT_FALSE(meter.IsArchive());
  struct Case {
    TAdapterClassRef Class;
    const char* Name;
    int Rows;
  } cases[] = {{&AdapterFactory<TSAE1Month>, "Эл. сч. САЭ1 мес. арх.", 12},
               {&AdapterFactory<TSAE1Jour>, "Эл. сч. САЭ1 журналы", 7}};
  for (const Case& c : cases) {
    // Each archive class is built through its factory and must report the meter's speed code,
    // timeout, zero settings and address 0 while keeping its own caption and row count.
    auto a = Make(c.Class);
    EXPECT_TRUE(a->IsArchive());
    EXPECT_EQ(a->Attributes.Name, c.Name);
    EXPECT_EQ(a->ParameterCount, c.Rows);
    EXPECT_EQ(a->SpeedCode, 5);
    // The cast lets the timeout be compared with the plain int 30.
    EXPECT_EQ(static_cast<int>(a->PollTimeout), 30);
    EXPECT_EQ(a->SettingsText, kZeroSettings);
    EXPECT_EQ(a->GetAddress(), 0);
  }
  // Only the record index is selected at construction.
  TSAE1Month month(nullptr);
  for (int r = 0; r < month.ParameterCount; ++r) EXPECT_EQ(month.Parameters[r].Selected, r == 11) << r;
  // Row 11 is the row the Row(11) choice above maps to group 37.
  EXPECT_EQ(month.Parameters[11].Caption, "Индекс");
}

TEST(SAE1Adapters, AddressIsFourBinaryBytes) {
  TSAE1 a(nullptr);
  // 1000 is 0x3E8, stored in four binary bytes least significant first as E8 03 00 00.
  a.SetAddress(1000);
  EXPECT_EQ(a.SettingsText.substr(0, 8), "E8030000");
  EXPECT_EQ(a.GetAddress(), 1000);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. САЭ1 №1000");
  // Address keeps its default 1; GetAddress returns the number held in the settings bytes.
  EXPECT_EQ(a.Address, 1);
  // The largest int32, 0x7FFFFFFF, sets the top byte to 7F, and the 34 characters after the four
  // bytes stay zero.
  a.SetAddress(2147483647);
  EXPECT_EQ(a.SettingsText.substr(0, 8), "FFFFFF7F");
  EXPECT_EQ(a.GetAddress(), 2147483647);
  EXPECT_EQ(a.SettingsText.substr(8), std::string(34, '0'));
}

}  // namespace
}  // namespace zem
