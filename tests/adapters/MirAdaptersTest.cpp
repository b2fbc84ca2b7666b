#include "adapters/MirAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Settings byte 0, the default password at bytes 1-8, bytes 9-20.
constexpr std::string_view kDefaultSettings = "00" "8152649370815264" "000000000000000000000000";

TEST(MirAdapters, TablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>({{&AdapterFactory<TMirC03_1>, 153}, {&AdapterFactory<TMirC03_2>, 134}});
}

TEST(MirAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  const TClassSpot classes[] = {
      {&AdapterFactory<TMirC03_1>, 140, "Эл. сч. МИР С-03 энергия", 38, 5, 6, kBaseAttempts, 2, 0, kDefaultSettings, 1},
      {&AdapterFactory<TMirC03_2>, 141, "Эл. сч. МИР С-03 мощность", 28, 5, 6, kBaseAttempts, 2, 0, kDefaultSettings, 1},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<TMirC03_1>, 0, "Заводской номер", "", 3, 1, 0, 3, 1, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TMirC03_1>, 1, "Время/Дата", "Tm", 3, 0, 3, 6, 0, 0, 0, 0, 5, 1, 2},
      {&AdapterFactory<TMirC03_1>, 5, "R1-", "", 1, 1, 21, 4, 1, 2, 13, 13, 5, 1, 3},
      {&AdapterFactory<TMirC03_1>, 30, "A8+", "", 1, 1, 121, 4, 1, 2, 9, 9, 5, 1, 10},
      {&AdapterFactory<TMirC03_1>, 37, "R-", "", 1, 1, 149, 4, 1, 2, 13, 13, 5, 1, 11},
      {&AdapterFactory<TMirC03_2>, 2, "Активная мощность ф.A", "Pa", 0, 2, 9, 5, 1, 8, 0, 0, 5, 1, 3},
      {&AdapterFactory<TMirC03_2>, 13, "Полная мощность", "S", 0, 2, 64, 5, 1, 8, 8, 8, 5, 1, 3},
      {&AdapterFactory<TMirC03_2>, 14, "Частота сети", "f", 0, 2, 69, 5, 1, 13, 0, 0, 5, 1, 3},
      {&AdapterFactory<TMirC03_2>, 21, "Температура внутри счетчика", "", 0, 2, 104, 5, 0, 5, 0, 0, 5, 1, 3},
      {&AdapterFactory<TMirC03_2>, 25, "Kоэффициент мощности", "K", 0, 2, 124, 5, 1, 1, 1, 1, 5, 1, 3},
      {&AdapterFactory<TMirC03_2>, 26, "Текущий тариф", "", 3, 1, 129, 1, 1, 0, 0, 0, 3, 1, 3},
  };
  ExpectSpots(rows);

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
  for (int row : {2, 6, 10, 15, 18, 22}) EXPECT_EQ(a.Parameters[row].Caption.back(), 'A') << row;
  for (int row : {4, 8, 12, 17, 20, 24}) EXPECT_EQ(a.Parameters[row].Caption.back(), 'C') << row;
  for (int row = 22; row <= 25; ++row) EXPECT_EQ(a.Parameters[row].Caption.front(), 'K') << row;
}

TEST(MirAdapters, PasswordTakesSixteenHexDigitsAndRefusesOtherText) {
  struct Case {
    std::string Text;
    bool Stored;
    std::string_view Digits;  // settings bytes 1-8 afterwards
  };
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
