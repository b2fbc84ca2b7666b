#include "adapters/CEAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

// The line's default password "318264" at settings bytes 8-15.
constexpr std::string_view kPasswordOnly = "0000000000000000" "3331383236340000" "0000000000";

TEST(CEAdapters, TablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>({{&AdapterFactory<TCE102>, 64},
                            {&AdapterFactory<TCE303>, 239},
                            {&AdapterFactory<TCE301>, 182},
                            {&AdapterFactory<TCE304_1>, 174},
                            {&AdapterFactory<TCE304_2>, 208},
                            {&AdapterFactory<TCE304_3>, 160}});
}

TEST(CEAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  const TClassSpot classes[] = {
      {&AdapterFactory<TCE102>, 92, "Эл. сч. CE102", 18, 7, 12, kBaseAttempts, 2, 0, kZeroSettings, 0},
      {&AdapterFactory<TCE303>, 93, "Эл. сч. CE303", 36, 5, 20, kBaseAttempts, 2, 0, kPasswordOnly, 0},
      {&AdapterFactory<TCE304_1>, 94, "Эл. сч. CE304 1", 35, 5, 20, kBaseAttempts, 2, 0, kPasswordOnly, 0},
      {&AdapterFactory<TCE304_2>, 95, "Эл. сч. CE304 2", 30, 5, 20, kBaseAttempts, 2, 0, kPasswordOnly, 0},
      {&AdapterFactory<TCE304_3>, 96, "Эл. сч. CE304 3", 24, 5, 20, kBaseAttempts, 2, 0, kPasswordOnly, 0},
      {&AdapterFactory<TCE301>, 97, "Эл. сч. CE301", 34, 5, 20, kBaseAttempts, 2, 0, kPasswordOnly, 0},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<TCE102>, 2, "Версия", "", 3, 1, 9, 6, 1, 0, 0, 0, 20, 1, 2},
      {&AdapterFactory<TCE102>, 5, "Дата", "", 3, 0, 19, 3, 1, 0, 0, 0, 3, 1, 3},
      {&AdapterFactory<TCE102>, 17, "Ресурс батареи", "", 3, 1, 62, 2, 1, 0, 0, 0, 3, 1, 15},
      // The code "КС" is two Cyrillic characters; "AE1" is kept as "AE".
      {&AdapterFactory<TCE303>, 2, "Код состояния", "КС", 3, 1, 7, 2, 0, 0, 0, 0, 19, 1, 2},
      {&AdapterFactory<TCE303>, 6, "Активная потребленная 1", "AE", 1, 2, 21, 8, 0, 2, 9, 9, 5, 1, 5},
      {&AdapterFactory<TCE303>, 29, "Напряжение фазы А", "Ua", 0, 2, 205, 5, 1, 11, 0, 0, 5, 1, 9},
      {&AdapterFactory<TCE303>, 35, "Частота", "f", 0, 2, 235, 4, 1, 13, 0, 0, 5, 1, 11},
      {&AdapterFactory<TCE301>, 6, "Режим", "", 3, 1, 14, 1, 0, 0, 0, 0, 3, 1, 6},
      {&AdapterFactory<TCE301>, 27, "Активная мощность по фазе A", "Pa", 0, 2, 151, 5, 1, 8, 0, 0, 5, 1, 12},
      {&AdapterFactory<TCE301>, 33, "Частота", "f", 0, 2, 178, 4, 1, 13, 0, 0, 5, 1, 11},
      {&AdapterFactory<TCE304_1>, 2, "Код состояния", "КС", 3, 1, 7, 4, 0, 0, 0, 0, 19, 1, 2},
      {&AdapterFactory<TCE304_1>, 11, "Суммарная энергия по каналу 6", "E6", 1, 2, 56, 8, 0, 17, 0, 0, 5, 1, 11},
      {&AdapterFactory<TCE304_1>, 25, "Реактивная мощность", "Q", 0, 2, 129, 5, 1, 8, 4, 4, 5, 1, 15},
      {&AdapterFactory<TCE304_1>, 30, "Cos A", "", 0, 2, 154, 4, 1, 0, 0, 0, 5, 1, 17},
      {&AdapterFactory<TCE304_2>, 9, "Энергия по каналу 1 тариф 4", "E1", 1, 2, 40, 8, 0, 17, 0, 0, 5, 1, 6},
      {&AdapterFactory<TCE304_2>, 29, "Энергия по каналу 6 тариф 4", "E6", 1, 2, 200, 8, 0, 17, 0, 0, 5, 1, 11},
      {&AdapterFactory<TCE304_3>, 5, "Модель", "", 3, 1, 15, 1, 0, 0, 0, 0, 3, 1, 5},
      {&AdapterFactory<TCE304_3>, 23, "Энергия по каналу 6 тариф 7", "E6", 1, 2, 152, 8, 0, 17, 0, 0, 5, 1, 11},
  };
  ExpectSpots(rows);

  const TChoiceSpot choices[] = {
      {&AdapterFactory<TCE102>, AllRows(18), "FFFF000000", 29000},
      {&AdapterFactory<TCE303>, AllRows(36), "FF0F000000", 56000},
      {&AdapterFactory<TCE303>, RowRange(29, 35), "000E000000", 14150},
      // An energy brings no factor request with it, unlike the ЦЭ6823.
      {&AdapterFactory<TCE303>, Row(5), "2000000000", 4850},
      {&AdapterFactory<TCE301>, AllRows(34), "FF3F000000", 65300},
      {&AdapterFactory<TCE301>, Row(33), "0008000000", 4850},
      {&AdapterFactory<TCE301>, Row(25) | Row(26), "0008000000", 4850},
      {&AdapterFactory<TCE304_1>, AllRows(35), "FFFF070000", 88550},
      {&AdapterFactory<TCE304_1>, Row(34), "0000040000", 4850},
      {&AdapterFactory<TCE304_2>, AllRows(30), "FF0F000000", 56000},
      {&AdapterFactory<TCE304_2>, Row(9), "4000000000", 4850},
      {&AdapterFactory<TCE304_2>, RowRange(14, 17), "0001000000", 4850},
      {&AdapterFactory<TCE304_3>, AllRows(24), "FF0F000000", 56000},
  };
  ExpectSpots(choices);
  for (TAdapterClassRef c : {&AdapterFactory<TCE102>, &AdapterFactory<TCE303>, &AdapterFactory<TCE301>,
                             &AdapterFactory<TCE304_1>, &AdapterFactory<TCE304_2>, &AdapterFactory<TCE304_3>}) {
    EXPECT_EQ(Make(c)->BuildRequestMask(0), "0000000000");
  }
}

TEST(CEAdapters, CE303TariffRowsShareTheirCodeAndAreFoundByOffset) {
  TCE303 a(nullptr);
  for (int r = 5; r <= 10; ++r) {
    EXPECT_EQ(a.Parameters[r].Code, "AE") << r;
    EXPECT_EQ(a.FindParameter(static_cast<uint16_t>(a.Parameters[r].Offset), 8), r);
  }
}

TEST(CEAdapters, CE303ReactiveEnergiesAreInTheActiveUnitInTheUpdatersBuild) {
  TCE303 a(nullptr);
  const uint8_t reactive = kConfiguratorBuild ? 13 : 9;
  for (int r : {11, 16, 23, 28}) {
    EXPECT_EQ(a.Parameters[r].MeasureUnit, reactive) << r;
    EXPECT_EQ(a.Parameters[r].MeasureUnit2, reactive) << r;
  }
  for (int r : {5, 10, 17, 22}) EXPECT_EQ(a.Parameters[r].MeasureUnit, 9) << r;
}

TEST(CEAdapters, CE102AddressIsTwoBinaryBytesAndRefusesWhatDoesNotFit) {
  TCE102 a(nullptr);
  a.SetAddress(300);
  EXPECT_EQ(a.SettingsText.substr(0, 4), "2C01");
  EXPECT_EQ(a.GetAddress(), 300);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. CE102 №300");
  EXPECT_EQ(a.Address, 1);  // the Address byte is not the meter address

  a.SetAddress(65535);
  EXPECT_EQ(a.GetAddress(), 65535);
  const std::string before = a.SettingsText;
  for (int32_t bad : {-1, 65536, -2147483647 - 1, 2147483647}) {
    a.SetAddress(bad);
    EXPECT_EQ(a.SettingsText, before) << bad;
    EXPECT_EQ(a.Attributes.Name, "Эл. сч. CE102 №65535") << bad;
  }
}

TEST(CEAdapters, CE30xAddressTextStaysOutOfThePassword) {
  TCE303 a(nullptr);
  a.SetAddress(123);
  EXPECT_EQ(a.SettingsText.substr(0, 16), "3132330000000000");
  EXPECT_EQ(a.GetAddress(), 123);
  EXPECT_EQ(a.SettingsText.substr(16), kPasswordOnly.substr(16));
  // Nine characters would reach the password: refused.
  for (int32_t bad : {-12345678, 123456789, 2147483647, -2147483647 - 1}) {
    for (TAdapterClassRef c : {&AdapterFactory<TCE303>, &AdapterFactory<TCE304_2>, &AdapterFactory<TCE301Day>}) {
      auto meter = Make(c);
      meter->SetAddress(123);
      const std::string before = meter->SettingsText;
      const std::string name = meter->Attributes.Name;
      meter->SetAddress(bad);
      EXPECT_EQ(meter->SettingsText, before) << bad;
      EXPECT_EQ(meter->Attributes.Name, name) << bad;
      EXPECT_EQ(meter->GetAddress(), 123) << bad;
    }
  }
  a.SetAddress(99999999);
  EXPECT_EQ(a.SettingsText.substr(0, 16), "3939393939393939");
  EXPECT_EQ(a.SettingsText.substr(16), kPasswordOnly.substr(16));
}

TEST(CEAdapters, ArchiveTablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>({{&AdapterFactory<TCE303Day>, 198},
                            {&AdapterFactory<TCE303Month>, 198},
                            {&AdapterFactory<TCE303HH>, 39},
                            {&AdapterFactory<TCE301Day>, 102},
                            {&AdapterFactory<TCE301Month>, 102},
                            {&AdapterFactory<TCE301HH>, 23}});
}

TEST(CEAdapters, ArchiveDefaultsRowsAndChoices) {
  const TClassSpot classes[] = {
      {&AdapterFactory<TCE303Day>, 142, "Эл. сч. CE303 сут.", 30, 5, 20, kBaseAttempts, 2, 0, kPasswordOnly, 0,
       kArchive},
      {&AdapterFactory<TCE303HH>, 143, "Эл. сч. CE303 срезы", 11, 5, 20, kBaseAttempts, 2, 0, kPasswordOnly, 0,
       kArchive},
      {&AdapterFactory<TCE303Month>, 144, "Эл. сч. CE303 месяц", 30, 5, 20, kBaseAttempts, 2, 0, kPasswordOnly, 0,
       kArchive},
      {&AdapterFactory<TCE301Day>, 145, "Эл. сч. CE301 сут.", 18, 5, 20, kBaseAttempts, 2, 0, kPasswordOnly, 0,
       kArchive},
      {&AdapterFactory<TCE301HH>, 146, "Эл. сч. CE301 срезы", 9, 5, 20, kBaseAttempts, 2, 0, kPasswordOnly, 0,
       kArchive},
      {&AdapterFactory<TCE301Month>, 147, "Эл. сч. CE301 месяц", 18, 5, 20, kBaseAttempts, 2, 0, kPasswordOnly, 0,
       kArchive},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<TCE303Day>, 11, "Реактивная потребленная 5", "RE", 1, 2, 88, 8, 0, 2, 13, 13, 5, 1, 2},
      {&AdapterFactory<TCE303Day>, 23, "Реактивная отпущенная 5", "RI", 1, 2, 184, 8, 0, 2, 13, 13, 5, 1, 4},
      {&AdapterFactory<TCE303Day>, 28, "Минуты", "", 3, 0, 196, 1, 1, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TCE303Month>, 12, "Активная отпущенная", "AI", 1, 2, 96, 8, 0, 2, 9, 9, 5, 1, 3},
      {&AdapterFactory<TCE303HH>, 4, "Реактивная отпущенная", "RI", 1, 2, 25, 8, 1, 2, 13, 13, 5, 1, 4},
      {&AdapterFactory<TCE301Day>, 11, "Активная отпущенная 5", "AI", 1, 2, 88, 8, 0, 2, 9, 9, 5, 1, 2},
      {&AdapterFactory<TCE301Month>, 17, "Секунды", "", 3, 0, 101, 1, 1, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TCE301HH>, 2, "Активная отпущенная", "AI", 1, 2, 9, 8, 0, 2, 9, 9, 5, 1, 2},
  };
  ExpectSpots(rows);
  // The status byte of a slice comes chosen; only the CE303's is a setting.
  TCE303HH hh303(nullptr);
  TCE301HH hh301(nullptr);
  EXPECT_TRUE(hh303.Parameters[0].Selected);
  EXPECT_TRUE(hh301.Parameters[0].Selected);
  EXPECT_EQ(hh303.Parameters[0].SettingFlag, 1);
  EXPECT_EQ(hh301.Parameters[0].SettingFlag, 0);

  const TChoiceSpot choices[] = {
      {&AdapterFactory<TCE303Day>, Row(23), "1000000000", 4850},
      {&AdapterFactory<TCE303Day>, AllRows(30), "1E00000020", 23450},
      {&AdapterFactory<TCE303HH>, Row(0) | Row(10), "0000000020", 4850},
      {&AdapterFactory<TCE301Month>, AllRows(18), "0600000020", 14150},
      {&AdapterFactory<TCE301HH>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

TEST(CEAdapters, ArchivePasswordKeepsToSettingsBytes8To13) {
  struct Case {
    std::string_view Text;
    std::string_view Bytes;  // settings bytes 8-13 afterwards
    std::string_view ReadBack;
  };
  const Case cases[] = {
      {"abc", "616263000000", std::string_view("abc\0\0\0", 6)},
      {"12345678", "313233343536", "123456"},
      {"", "000000000000", std::string_view("\0\0\0\0\0\0", 6)},
      // Measured in Windows-1251 characters, not UTF-8 bytes.
      {"Пароль", "CFE0F0EEEBFC", "Пароль"},
      {"Пароль123", "CFE0F0EEEBFC", "Пароль"},
  };
  EXPECT_EQ(TCE303Day(nullptr).GetPassword(), "318264");
  for (const Case& c : cases) {
    TCE303Day a(nullptr);
    a.SetAddress(123);
    const std::string before = a.SettingsText;
    a.SetPassword(c.Text);
    EXPECT_EQ(a.SettingsText.substr(16, 12), c.Bytes) << c.Text;
    EXPECT_EQ(a.SettingsText.substr(0, 16), before.substr(0, 16)) << c.Text;
    EXPECT_EQ(a.SettingsText.substr(28), before.substr(28)) << c.Text;
    EXPECT_EQ(a.GetPassword(), c.ReadBack) << c.Text;
  }
  // The line's own field stays eight bytes long.
  TCE303 line(nullptr);
  line.SetPassword("12345678");
  EXPECT_EQ(line.SettingsText.substr(16, 16), "3132333435363738");
}

}  // namespace
}  // namespace zem
