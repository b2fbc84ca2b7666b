#include "adapters/GranElectroAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Flag byte 01, the default password's 16 digits, then zeros.
constexpr std::string_view kSettings = "01" "8152649370815264" "000000000000000000000000";

TEST(GranElectroAdapters, TablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>({{&AdapterFactory<TGranElectro>, 159},
                            {&AdapterFactory<TGranElectro2>, 155},
                            {&AdapterFactory<TGranElectroMonth>, 150},
                            {&AdapterFactory<TGranElectroHH>, 14}});
}

TEST(GranElectroAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  Expect(TClassSpot{&AdapterFactory<TGranElectro>, 89, "Эл. сч. Гран-Электро СС301", 40, 4, 4, kBaseAttempts, 2, 0,
                    kSettings, 1});
  Expect(TClassSpot{&AdapterFactory<TGranElectro2>, 90, "Эл. сч. Гран-Электро СС301 II", 39, 4, 4, kBaseAttempts, 2, 0,
                    kSettings, 1});
  Expect(TClassSpot{&AdapterFactory<TGranElectroMonth>, 91, "Эл. сч. Гран-Электро СС301 мес.", 38, 4, 4, kBaseAttempts,
                    2, 0, kSettings, 1, kArchive});
  Expect(TClassSpot{&AdapterFactory<TGranElectroHH>, 118, "Эл. сч. Гран-Электро СС301 срезы", 10, 4, 4, kBaseAttempts,
                    2, 0, kSettings, 1, kArchive});

  const TRowSpot rows[] = {
      {&AdapterFactory<TGranElectro>, 0, "Серийный номер", "", 3, 0, 0, 5, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TGranElectro>, 4, "E+", "", 1, 1, 15, 4, 1, 0, 0, 0, 3, 1, 4},
      {&AdapterFactory<TGranElectro>, 21, "ED-", "", 1, 1, 83, 4, 1, 0, 0, 0, 3, 1, 8},
      {&AdapterFactory<TGranElectro>, 39, "RH-", "", 1, 1, 155, 4, 1, 0, 0, 0, 3, 1, 12},
      {&AdapterFactory<TGranElectro2>, 2, "Дата", "", 3, 0, 8, 3, 1, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TGranElectro2>, 13, "q-", "", 4, 2, 52, 5, 1, 0, 0, 0, 5, 1, 6},
      {&AdapterFactory<TGranElectro2>, 31, "Частота", "", 0, 2, 142, 5, 1, 13, 0, 0, 5, 1, 12},
      {&AdapterFactory<TGranElectro2>, 38, "Доп.направ.", "", 0, 1, 154, 1, 1, 0, 0, 0, 3, 1, 14},
      {&AdapterFactory<TGranElectroMonth>, 13, "EC-", "", 1, 1, 52, 4, 1, 0, 0, 0, 3, 1, 3},
      {&AdapterFactory<TGranElectroMonth>, 35, "RH-", "", 1, 1, 140, 4, 1, 0, 0, 0, 3, 1, 8},
      {&AdapterFactory<TGranElectroMonth>, 37, "Дата", "", 3, 0, 147, 3, 1, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TGranElectroHH>, 3, "R-", "", 2, 1, 6, 2, 1, 0, 0, 0, 5, 1, 0},
      {&AdapterFactory<TGranElectroHH>, 9, "Секунды", "", 3, 0, 13, 1, 1, 0, 0, 0, 3, 1, 37},
  };
  ExpectSpots(rows);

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

TEST(GranElectroAdapters, AddressIsTheAddressByteAndLeavesTheSettingsAlone) {
  TGranElectro a(nullptr);
  a.SetAddress(12);
  EXPECT_EQ(a.Address, 12);
  EXPECT_EQ(a.GetAddress(), 12);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. Гран-Электро СС301 №12");
  EXPECT_EQ(a.SettingsText, kSettings);
}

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
    EXPECT_EQ(a.SettingsText.size(), kSettingsTextLength);
    EXPECT_EQ(a.SettingsText.substr(0, 2), "01") << c.Text;
    EXPECT_EQ(a.GetPassword(), c.Digits) << c.Text;
    EXPECT_EQ(a.SettingsText.substr(18), kSettings.substr(18)) << c.Text;
  }
  // A settings text cut short by its owner is not written past its end.
  TGranElectro a(nullptr);
  a.SettingsText.resize(6);
  EXPECT_TRUE(a.SetPassword("0123456789ABCDEF"));
  EXPECT_EQ(a.SettingsText, "010123");
}

TEST(GranElectroAdapters, FlagByteLeavesThePasswordAlone) {
  TGranElectroHH a(nullptr);
  a.SetByte0Flag(false);
  EXPECT_EQ(a.SettingsText.substr(0, 2), "00");
  EXPECT_EQ(a.SettingsText.substr(2), kSettings.substr(2));
  a.SetByte0Flag(true);
  EXPECT_EQ(a.SettingsText, kSettings);
}

}  // namespace
}  // namespace zem
