/*
 * Checks the two MIR C-03 adapters, energy and power: reply record sizes, default line settings,
 * the shared settings block with its default password, row layouts, request masks with poll
 * estimates, Latin letters in captions, and password entry. Password text is stored as hex digits
 * in settings bytes 1-8, and the bytes on either side must stay unchanged.
 */
#include "adapters/MirAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Settings byte 0, the default password at bytes 1-8, bytes 9-20.
constexpr std::string_view kMirSettings = "00" "8152649370815264" "000000000000000000000000";

TEST(MirAdapters, TablesRunOnWithOneGroupPerRow) {
  // The energy record's 153 bytes end exactly where its last row, R- at offset 149 with size 4,
  // ends.
  ExpectSpots<TReplyTable>({{&AdapterFactory<TMirC03_1>, 153}, {&AdapterFactory<TMirC03_2>, 134}});
}

TEST(MirAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TMirC03_1>, .TypeCode = 140, .Name = "Эл. сч. МИР С-03 энергия", .Rows = 38,
       .SpeedCode = 5, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kMirSettings, .Address = 1},
      {.Class = &AdapterFactory<TMirC03_2>, .TypeCode = 141, .Name = "Эл. сч. МИР С-03 мощность", .Rows = 28,
       .SpeedCode = 5, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kMirSettings, .Address = 1},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TMirC03_1>, .Row = 0, .Caption = "Заводской номер", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 0, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMirC03_1>, .Row = 1, .Caption = "Время/Дата", .Code = "Tm",
       .Kind = 3, .Format = 0, .Offset = 3, .Size = 6, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TMirC03_1>, .Row = 5, .Caption = "R1-", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 21, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TMirC03_1>, .Row = 30, .Caption = "A8+", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 121, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 10},
      {.Class = &AdapterFactory<TMirC03_1>, .Row = 37, .Caption = "R-", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 149, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 1, .RequestGroup = 11},
      {.Class = &AdapterFactory<TMirC03_2>, .Row = 2, .Caption = "Активная мощность ф.A", .Code = "Pa",
       .Kind = 0, .Format = 2, .Offset = 9, .Size = 5, .Setting = 1,
       .Group = 8, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TMirC03_2>, .Row = 13, .Caption = "Полная мощность", .Code = "S",
       .Kind = 0, .Format = 2, .Offset = 64, .Size = 5, .Setting = 1,
       .Group = 8, .Unit = 8, .Unit2 = 8, .Display = 5, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TMirC03_2>, .Row = 14, .Caption = "Частота сети", .Code = "f",
       .Kind = 0, .Format = 2, .Offset = 69, .Size = 5, .Setting = 1,
       .Group = 13, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TMirC03_2>, .Row = 21, .Caption = "Температура внутри счетчика", .Code = "",
       .Kind = 0, .Format = 2, .Offset = 104, .Size = 5, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TMirC03_2>, .Row = 25, .Caption = "Kоэффициент мощности", .Code = "K",
       .Kind = 0, .Format = 2, .Offset = 124, .Size = 5, .Setting = 1,
       .Group = 1, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TMirC03_2>, .Row = 26, .Caption = "Текущий тариф", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 129, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 3},
  };
  // clang-format on
  ExpectSpots(rows);

  // Masks follow request groups. Row 1 is in group 2, so 04. Rows in RowRange(2, 5) all fall in
  // group 3, so 08. All 38 rows set groups 1-11, so FE0F. Each set group adds 900 ms to a 200 ms
  // base: 200 + 11 × 900 = 10100, and the power meter's groups 1-3 give 200 + 3 × 900 = 2900. An
  // empty selection costs only the 200 ms base.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TMirC03_1>, AllRows(38), "FE0F000000", 10100},
      {&AdapterFactory<TMirC03_1>, RowRange(2, 5), "0800000000", 1100},
      {&AdapterFactory<TMirC03_1>, Row(1), "0400000000", 1100},
      {&AdapterFactory<TMirC03_1>, 0, "0000000000", 200},
      {&AdapterFactory<TMirC03_2>, AllRows(28), "0E00000000", 2900},
      {&AdapterFactory<TMirC03_2>, Row(1), "0400000000", 1100},
      {&AdapterFactory<TMirC03_2>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

TEST(MirAdapters, PerPhaseCaptionsEndInLatinLettersAndPowerFactorsBeginWithLatinK) {
  TMirC03_2 a(nullptr);
  // Captions are UTF-8, so comparing the last byte with 'A' passes only for a Latin letter; a
  // Cyrillic А ends in a different byte.
  for (int row : {2, 6, 10, 15, 18, 22}) EXPECT_EQ(a.Parameters[row].Caption.back(), 'A') << row;
  for (int row : {4, 8, 12, 17, 20, 24}) EXPECT_EQ(a.Parameters[row].Caption.back(), 'C') << row;
  // Rows 22-25 must begin with Latin K, including row 25 whose following letters are Cyrillic; row
  // 22 must also end in A.
  for (int row = 22; row <= 25; ++row) EXPECT_EQ(a.Parameters[row].Caption.front(), 'K') << row;
}

TEST(MirAdapters, PasswordTakesSixteenHexDigitsAndRefusesOtherText) {
  struct Case {
    std::string Text;
    bool Stored;
    std::string_view Digits;  // settings bytes 1-8 afterwards
  };
  // Shorter text is padded with leading zeros, longer text keeps its first 16 digits, lowercase is
  // stored in uppercase, and empty text stores all zeros. Any non-hex character, even past the
  // 16th, refuses the whole text and leaves the default digits in place.
  const Case cases[] = {
      {"1234", true, "0000000000001234"},
      {"12345678901234567890", true, "1234567890123456"},
      {"FEDCBA9876543210", true, "FEDCBA9876543210"},
      {"abcdef", true, "0000000000ABCDEF"},
      {"", true, "0000000000000000"},
      {"12G4", false, "8152649370815264"},
      {"1234 5678", false, "8152649370815264"},
      {"пароль", false, "8152649370815264"},
      {"12345678901234567X", false, "8152649370815264"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TMirC03_1 a(nullptr);
    // Bytes 0 and 9 are set first so the checks below show that only bytes 1-8 change and the text
    // keeps its full length.
    a.SetSettingsByte(0, 0x5A);
    a.SetSettingsByte(9, 0xA5);
    EXPECT_EQ(a.SetPassword(c.Text), c.Stored);
    EXPECT_EQ(a.SettingsText.size(), kSettingsTextLength);
    EXPECT_EQ(a.SettingsText.substr(2, 16), c.Digits);
    EXPECT_EQ(a.SettingsText.substr(0, 2), "5A");
    EXPECT_EQ(a.SettingsText.substr(18), "A5" + std::string(22, '0'));
  }
}

}  // namespace
}  // namespace zem
