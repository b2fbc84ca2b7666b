/*
 * Checks the four Gran-Electro CC301 adapters: their defaults, row tables and request masks, and
 * how each keeps its address, password and flag byte. Unlike meters that pack an address into the
 * settings text, these keep it in the Address field. Their settings text holds a flag byte
 * followed by sixteen hex password digits. The password and flag tests run each setter on a fresh
 * adapter. They then check that only that setter's slice of the settings text changes.
 */
#include "adapters/GranElectroAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Flag byte 01, the default password's 16 digits, then zeros.
constexpr std::string_view kGranSettings = "01" "8152649370815264" "000000000000000000000000";

TEST(GranElectroAdapters, TablesRunOnWithOneGroupPerRow) {
  // Each figure equals the last row's Offset plus Size. CC301 row 39 ends at 155 + 4 = 159, CC301
  // II row 38 at 154 + 1 = 155, the monthly class row 37 at 147 + 3 = 150, and the slice class row
  // 9 at 13 + 1 = 14.
  ExpectSpots<TReplyTable>({{&AdapterFactory<TGranElectro>, 159},
                            {&AdapterFactory<TGranElectro2>, 155},
                            {&AdapterFactory<TGranElectroMonth>, 150},
                            {&AdapterFactory<TGranElectroHH>, 14}});
}

// All four share the password settings and Address 1. Only the monthly and slice classes carry
// .Archive = kArchive.
TEST(GranElectroAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TGranElectro>, .TypeCode = 89, .Name = "Эл. сч. Гран-Электро СС301", .Rows = 40,
       .SpeedCode = 4, .PollTimeout = 4, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kGranSettings, .Address = 1},
      {.Class = &AdapterFactory<TGranElectro2>, .TypeCode = 90, .Name = "Эл. сч. Гран-Электро СС301 II", .Rows = 39,
       .SpeedCode = 4, .PollTimeout = 4, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kGranSettings, .Address = 1},
      {.Class = &AdapterFactory<TGranElectroMonth>, .TypeCode = 91, .Name = "Эл. сч. Гран-Электро СС301 мес.",
       .Rows = 38,
       .SpeedCode = 4, .PollTimeout = 4, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kGranSettings, .Address = 1, .Archive = kArchive},
      {.Class = &AdapterFactory<TGranElectroHH>, .TypeCode = 118, .Name = "Эл. сч. Гран-Электро СС301 срезы",
       .Rows = 10,
       .SpeedCode = 4, .PollTimeout = 4, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kGranSettings, .Address = 1, .Archive = kArchive},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TGranElectro>, .Row = 0, .Caption = "Серийный номер", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 5, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TGranElectro>, .Row = 4, .Caption = "E+", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 15, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TGranElectro>, .Row = 21, .Caption = "ED-", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 83, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 8},
      {.Class = &AdapterFactory<TGranElectro>, .Row = 39, .Caption = "RH-", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 155, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 12},
      {.Class = &AdapterFactory<TGranElectro2>, .Row = 2, .Caption = "Дата", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 8, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TGranElectro2>, .Row = 13, .Caption = "q-", .Code = "",
       .Kind = 4, .Format = 2, .Offset = 52, .Size = 5, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 6},
      {.Class = &AdapterFactory<TGranElectro2>, .Row = 31, .Caption = "Частота", .Code = "",
       .Kind = 0, .Format = 2, .Offset = 142, .Size = 5, .Setting = 1,
       .Group = 13, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 12},
      {.Class = &AdapterFactory<TGranElectro2>, .Row = 38, .Caption = "Доп.направ.", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 154, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 14},
      {.Class = &AdapterFactory<TGranElectroMonth>, .Row = 13, .Caption = "EC-", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 52, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TGranElectroMonth>, .Row = 35, .Caption = "RH-", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 140, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 8},
      {.Class = &AdapterFactory<TGranElectroMonth>, .Row = 37, .Caption = "Дата", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 147, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TGranElectroHH>, .Row = 3, .Caption = "R-", .Code = "",
       .Kind = 2, .Format = 1, .Offset = 6, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TGranElectroHH>, .Row = 9, .Caption = "Секунды", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 13, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
  };
  // clang-format on
  ExpectSpots(rows);

  // Mask bits follow RequestGroup, group 0 lowest. CC301 row 4 is group 4, giving 10 in the first
  // byte, and group 37 sets bit 5 of the fifth byte, giving 20 there. The last figure is 200 plus
  // 600 per set bit on every line. For example, FF1F sets 13 bits and 200 + 13 × 600 = 8000, and
  // the slice class sets groups 0 and 37 for 200 + 2 × 600 = 1400.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TGranElectro>, AllRows(40), "FF1F000000", 8000},
      {&AdapterFactory<TGranElectro>, Row(4), "1000000000", 800},
      {&AdapterFactory<TGranElectro>, 0, "0000000000", 200},
      {&AdapterFactory<TGranElectro2>, AllRows(39), "FF7F000000", 9200},
      {&AdapterFactory<TGranElectro2>, RowRange(10, 13), "4000000000", 800},
      {&AdapterFactory<TGranElectro2>, 0, "0000000000", 200},
      // Any energy of tariff C asks for that tariff alone; the stamp is group 37.
      {&AdapterFactory<TGranElectroMonth>, Row(14), "0800000000", 800},
      {&AdapterFactory<TGranElectroMonth>, Row(36) | Row(37), "0000000020", 800},
      {&AdapterFactory<TGranElectroHH>, AllRows(10), "0100000020", 1400},
  };
  ExpectSpots(choices);
}

// SetAddress puts the number straight into Address and the name suffix, and GetAddress returns it
// from there.
TEST(GranElectroAdapters, AddressIsTheAddressByteAndLeavesTheSettingsAlone) {
  TGranElectro a(nullptr);
  a.SetAddress(12);
  EXPECT_EQ(a.Address, 12);
  EXPECT_EQ(a.GetAddress(), 12);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. Гран-Электро СС301 №12");
  // The flag and password bytes keep their defaults after an address change.
  EXPECT_EQ(a.SettingsText, kGranSettings);
}

// SetPassword accepts text only when its first sixteen characters are all hex digits. It writes
// them upper-cased into settings digits 2 to 17 and returns true. Otherwise it returns false and
// the default digits stay.
TEST(GranElectroAdapters, PasswordTakesSixteenHexDigitsAndRefusesAnythingElse) {
  struct Case {
    std::string_view Text;
    bool Stored;
    std::string_view Digits;  // settings bytes 1-8 afterwards
  };
  const Case cases[] = {
      {"0123456789ABCDEF", true, "0123456789ABCDEF"},
      {"0123456789abcdef", true, "0123456789ABCDEF"},
      // Digits after the sixteenth are ignored, never written past byte 8.
      {"FFFFFFFFFFFFFFFF1234", true, "FFFFFFFFFFFFFFFF"},
      {"", false, "8152649370815264"},
      {"12345", false, "8152649370815264"},
      {"012345678ZABCDEF", false, "8152649370815264"},
      {"Пароль-пароль-па", false, "8152649370815264"},
  };
  for (const Case& c : cases) {
    TGranElectro a(nullptr);
    EXPECT_EQ(a.SetPassword(c.Text), c.Stored) << c.Text;
    // Accepted or refused, the text keeps its length, its flag byte and everything after digit 17.
    EXPECT_EQ(a.SettingsText.size(), kSettingsTextLength);
    EXPECT_EQ(a.SettingsText.substr(0, 2), "01") << c.Text;
    EXPECT_EQ(a.GetPassword(), c.Digits) << c.Text;
    EXPECT_EQ(a.SettingsText.substr(18), kGranSettings.substr(18)) << c.Text;
  }
  // A settings text cut short by its owner is not written past its end.
  TGranElectro a(nullptr);
  // Cut to six digits: the flag byte plus one password byte.
  a.SettingsText.resize(6);
  // The password is still accepted, even though most of it has no room.
  EXPECT_TRUE(a.SetPassword("0123456789ABCDEF"));
  // Only the first two password digits are written, and the text is not lengthened.
  EXPECT_EQ(a.SettingsText, "010123");
}

// SetByte0Flag writes 00 or 01 into the first two digits only. Setting it back to true restores
// the exact defaults.
TEST(GranElectroAdapters, FlagByteLeavesThePasswordAlone) {
  TGranElectroHH a(nullptr);
  a.SetByte0Flag(false);
  EXPECT_EQ(a.SettingsText.substr(0, 2), "00");
  EXPECT_EQ(a.SettingsText.substr(2), kGranSettings.substr(2));
  a.SetByte0Flag(true);
  EXPECT_EQ(a.SettingsText, kGranSettings);
}

}  // namespace
}  // namespace zem
