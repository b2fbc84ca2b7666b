/*
 * Checks the Gamma-3, Gamma-1, MS1000, Bars and Bars 3 adapters against literal expectations
 * through the adapter_spots helpers. Each test builds an adapter, either with Make on a factory
 * pointer or directly from a null argument. It then compares the adapter's defaults, row table,
 * request masks or settings text with fixed values. The address tests call SetAddress and read
 * back SettingsText, GetAddress, Attributes.Name and the Address field. That pins down how each
 * meter packs its address into the settings hex.
 */
#include "adapters/GammaMS1000BarsAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(GammaMS1000BarsAdapters, TablesRunOnWithOneGroupPerRow) {
  // Where a class's last row is listed below, the figure equals that row's Offset plus Size.
  // Gamma-1 row 39 ends at 132 + 3 = 135, MS1000 row 22 at 115 + 4 = 119, and Bars row 16 at 55 +
  // 8 = 63.
  ExpectSpots<TReplyTable>({{&AdapterFactory<TGamma3>, 135},
                            {&AdapterFactory<TGamma1>, 135},
                            {&AdapterFactory<TMS1000>, 119},
                            {&AdapterFactory<TBars>, 63},
                            {&AdapterFactory<TBars3>, 113}});
}

// Rows are spot-checked rather than listed in full. Each TRowSpot names one row index of one class
// and fixes every field of it.
TEST(GammaMS1000BarsAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TGamma3>, .TypeCode = 105, .Name = "Эл. сч. Гамма-3", .Rows = 40,
       .SpeedCode = 5, .PollTimeout = 2, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 2,
       .Settings = kZeroSettings, .Address = 0},
      {.Class = &AdapterFactory<TMS1000>, .TypeCode = 106, .Name = "Эл. сч. МС1000", .Rows = 23,
       .SpeedCode = 5, .PollTimeout = 2, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
      {.Class = &AdapterFactory<TBars>, .TypeCode = 107, .Name = "Эл. сч. Барс", .Rows = 17,
       .SpeedCode = 5, .PollTimeout = 5, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 1,
       .Settings = kZeroSettings, .Address = 0},
      {.Class = &AdapterFactory<TGamma1>, .TypeCode = 119, .Name = "Эл. сч. Гамма-1", .Rows = 40,
       .SpeedCode = 5, .PollTimeout = 2, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 2,
       .Settings = kZeroSettings, .Address = 0},
      {.Class = &AdapterFactory<TBars3>, .TypeCode = 126, .Name = "Эл. сч. Барс 3", .Rows = 36,
       .SpeedCode = 8, .PollTimeout = 10, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TGamma3>, .Row = 5, .Caption = "Версия платы", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 11, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TGamma3>, .Row = 21, .Caption = "Реактивная энергия 4 квд 2", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 73, .Size = 4, .Setting = 0,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 0.01, .RequestGroup = 5},
      {.Class = &AdapterFactory<TGamma3>, .Row = 34, .Caption = "Ток фазы A", .Code = "Ia",
       .Kind = 0, .Format = 1, .Offset = 117, .Size = 3, .Setting = 1,
       .Group = 10, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.001, .RequestGroup = 8},
      {.Class = &AdapterFactory<TGamma1>, .Row = 39, .Caption = "Полная мощность по фазе C", .Code = "Sc",
       .Kind = 0, .Format = 1, .Offset = 132, .Size = 3, .Setting = 1,
       .Group = 8, .Unit = 8, .Unit2 = 8, .Display = 5, .Scale = 0.01, .RequestGroup = 8},
      {.Class = &AdapterFactory<TMS1000>, .Row = 0, .Caption = "Серийный номер", .Code = "SN",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMS1000>, .Row = 20, .Caption = "Обратная энергия", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 105, .Size = 6, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 21},
      {.Class = &AdapterFactory<TMS1000>, .Row = 22, .Caption = "Текущая мощность", .Code = "",
       .Kind = 0, .Format = 2, .Offset = 115, .Size = 4, .Setting = 1,
       .Group = 8, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 23},
      {.Class = &AdapterFactory<TBars>, .Row = 11, .Caption = "Адрес счетчика", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 21, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TBars>, .Row = 16, .Caption = "Энергия тариф 4", .Code = "",
       .Kind = 0, .Format = 2, .Offset = 55, .Size = 8, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TBars3>, .Row = 11, .Caption = "R+", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 32, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 12, .Unit2 = 12, .Display = 5, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TBars3>, .Row = 27, .Caption = "Q", .Code = "",
       .Kind = 4, .Format = 1, .Offset = 96, .Size = 4, .Setting = 1,
       .Group = 8, .Unit = 4, .Unit2 = 4, .Display = 5, .Scale = 1, .RequestGroup = 8},
      {.Class = &AdapterFactory<TBars3>, .Row = 34, .Caption = "Интервал записи графика", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 109, .Size = 1, .Setting = 0,
       .Group = 14, .Unit = 1, .Unit2 = 1, .Display = 3, .Scale = 1, .RequestGroup = 9},
  };
  // clang-format on
  ExpectSpots(rows);

  // Mask bits follow RequestGroup, with group 0 in the low bit of the first byte. MS1000 row 22 is
  // group 23, so byte 2 gets bit 7 and the mask reads 0000800000. In every line here the last
  // figure is 200 plus a fixed per-class step for each set bit. For example, Gamma-3's FF01 sets
  // nine bits and 200 + 9 × 300 = 2900, and Bars 3's FF03 sets ten and 200 + 10 × 1500 = 15200.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TGamma3>, AllRows(40), "FF01000000", 2900},
      {&AdapterFactory<TMS1000>, AllRows(23), "FEFFFF0000", 7100},
      {&AdapterFactory<TMS1000>, Row(0), "0200000000", 500},
      {&AdapterFactory<TMS1000>, Row(22), "0000800000", 500},
      {&AdapterFactory<TBars>, AllRows(17), "0300000000", 1700},
      {&AdapterFactory<TBars3>, AllRows(36), "FF03000000", 15200},
      // The totals A+ and R+ come with one request.
      {&AdapterFactory<TBars3>, Row(6) | Row(11), "0400000000", 1700},
  };
  ExpectSpots(choices);
  // An empty row set gives an all-zero mask for each of the five classes.
  for (TAdapterClassRef c : {&AdapterFactory<TGamma3>, &AdapterFactory<TGamma1>, &AdapterFactory<TMS1000>,
                             &AdapterFactory<TBars>, &AdapterFactory<TBars3>}) {
    EXPECT_EQ(Make(c)->BuildRequestMask(0), "0000000000");
  }
}

// Each meter writes its address into the first three settings bytes in its own encoding and leaves
// the rest zero. Bars stores decimal digits two per byte, low pair first, so 123456 becomes 56 34
// 12. Bars 3 and both Gammas store binary low byte first: 123456 = 0x01E240 becomes 40 E2 01, and
// 70000 = 0x011170 becomes 70 11 01.
TEST(GammaMS1000BarsAdapters, AddressFieldsOfEachMeter) {
  struct Case {
    TAdapterClassRef Class;
    int32_t Address;
    std::string_view Bytes;  // settings bytes 0-2 afterwards
    std::string_view Name;
  };
  const Case cases[] = {
      {&AdapterFactory<TBars>, 123456, "563412", "Эл. сч. Барс №123456"},
      {&AdapterFactory<TBars3>, 123456, "40E201", "Эл. сч. Барс 3 №123456"},
      {&AdapterFactory<TGamma3>, 70000, "701101", "Эл. сч. Гамма-3 №70000"},
      {&AdapterFactory<TGamma1>, 16777215, "FFFFFF", "Эл. сч. Гамма-1 №16777215"},
  };
  for (const Case& c : cases) {
    auto a = Make(c.Class);
    a->SetAddress(c.Address);
    // Six digits plus 36 zeros make the whole 42-digit settings text, so nothing past byte 2 may
    // change.
    EXPECT_EQ(a->SettingsText, std::string(c.Bytes) + std::string(36, '0')) << c.Name;
    EXPECT_EQ(a->GetAddress(), c.Address) << c.Name;
    EXPECT_EQ(a->Attributes.Name, c.Name);
    // The Address field is set to 1 here; the number itself lives only in the settings bytes and
    // the name suffix.
    EXPECT_EQ(a->Address, 1) << c.Name;
  }
}

// An address without six decimal digits is written as the value encoder
// writes it: the leading six digits (of its magnitude, for a negative one).
TEST(GammaMS1000BarsAdapters, BarsWritesAddressesWithoutSixDecimalDigitsAsTheEncoderDoes) {
  struct Case {
    int32_t Address;
    std::string_view Bytes;  // settings bytes 0-2 afterwards
    int32_t ReadBack;
  };
  // 1000000 keeps its leading six digits 100000, written low pair first as 00 00 10. -1 is taken
  // as 1. The magnitude of INT_MIN, 2147483648, shares its leading six digits with INT_MAX, so
  // both give 214748, written as 48 47 21.
  const Case cases[] = {
      {999999, "999999", 999999},
      {1000000, "000010", 100000},
      {-1, "010000", 1},
      {2147483647, "484721", 214748},
      {-2147483647 - 1, "484721", 214748},
  };
  for (const Case& c : cases) {
    // Built directly from a null argument, since only the settings text, GetAddress and the name
    // are read.
    TBars a(nullptr);
    a.SetAddress(c.Address);
    EXPECT_EQ(a.SettingsText, std::string(c.Bytes) + std::string(36, '0')) << c.Address;
    // GetAddress decodes the stored digits, so it returns the truncated value, not the one passed
    // in.
    EXPECT_EQ(a.GetAddress(), c.ReadBack) << c.Address;
    // The name suffix follows the read-back value as well.
    EXPECT_EQ(a.Attributes.Name, "Эл. сч. Барс №" + std::to_string(c.ReadBack)) << c.Address;
  }
}

// MS1000 ignores SetAddress entirely. GetAddress reads the first six settings bytes as twelve
// decimal digits, low pair first.
TEST(GammaMS1000BarsAdapters, MS1000ReadsTwelveBcdDigitsAndChangesOnlyWithItsSettings) {
  TMS1000 a(nullptr);
  // SetAddress(5) leaves the name, the all-zero settings and Address = 1 unchanged.
  a.SetAddress(5);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. МС1000");
  EXPECT_EQ(a.SettingsText, kZeroSettings);
  EXPECT_EQ(a.Address, 1);
  // The first 12 hex digits are bytes 21 43 65 87 09 00, which read high pair last as
  // 000987654321.
  a.SettingsText.replace(0, 12, "214365870900");
  EXPECT_EQ(a.GetAddress(), 987654321);
  // Ten to the power ten: its low 32 bits.
  a.SettingsText.replace(0, 12, "000000000001");
  // 10000000000 − 2 × 4294967296 = 1410065408, the value left after keeping 32 bits.
  EXPECT_EQ(a.GetAddress(), 1410065408);
}

}  // namespace
}  // namespace zem
