#include "adapters/IskraAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

constexpr std::string_view kSerialOne = "010000000000000000000000000000000000000000";

TEST(IskraAdapters, TablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>({{&AdapterFactory<TISKRAEMECO_ME163>, 64},
                            {&AdapterFactory<TCEEO>, 73},
                            {&AdapterFactory<TCEA_102>, 58},
                            {&AdapterFactory<TCEA_32>, 58}});
}

TEST(IskraAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  const TClassSpot classes[] = {
      {&AdapterFactory<TISKRAEMECO_ME163>, 135, "Эл. сч. ISKRAEMECO ME163", 11, 5, 100, kBaseAttempts, 2, 0, kZeroSettings, 0},
      {&AdapterFactory<TCEEO>, 137, "Эл. сч. СЭЭО1/СЭЭТx", 17, 10, 200, kBaseAttempts, 2, 0, kZeroSettings, 0},
      {&AdapterFactory<TCEA_102>, 138, "Эл. сч. СЭА-102", 16, 10, 40, kBaseAttempts, 2, 0, kSerialOne, 1},
      {&AdapterFactory<TCEA_32>, 139, "Эл. сч. СЭА-32", 16, 10, 40, kBaseAttempts, 2, 0, kSerialOne, 1},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<TISKRAEMECO_ME163>, 2, "Активная +", "", 1, 2, 6, 8, 1, 0, 0, 0, 5, 1, 0},
      {&AdapterFactory<TISKRAEMECO_ME163>, 7, "Ток", "", 0, 2, 46, 6, 1, 10, 0, 0, 5, 1, 0},
      {&AdapterFactory<TISKRAEMECO_ME163>, 9, "Код ошибки", "", 3, 0, 58, 4, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TISKRAEMECO_ME163>, 10, "Флаги непринятых параметров", "", 3, 1, 62, 2, 1, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TCEEO>, 0, "Фабричный номер счетчика", "", 3, 0, 0, 4, 1, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TCEEO>, 7, "Энергия - Тариф A", "", 1, 2, 22, 6, 1, 2, 9, 9, 5, 1, 8},
      {&AdapterFactory<TCEEO>, 8, "Энергия – Тариф B", "", 1, 2, 28, 6, 1, 2, 9, 9, 5, 1, 9},
      {&AdapterFactory<TCEEO>, 14, "Кол-во превышений мощности", "", 3, 0, 62, 3, 1, 0, 0, 0, 5, 1, 15},
      {&AdapterFactory<TCEEO>, 15, "Суммарная мощность", "", 3, 2, 65, 6, 1, 8, 1, 1, 5, 1, 37},
      {&AdapterFactory<TCEA_102>, 0, "Серийный номер", "", 3, 1, 0, 3, 1, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TCEA_102>, 3, "День недели", "", 3, 0, 7, 1, 1, 0, 0, 0, 3, 1, 2},
      {&AdapterFactory<TCEA_32>, 14, "Энергия тариф 8", "", 1, 2, 49, 5, 1, 2, 9, 9, 5, 1, 4},
      {&AdapterFactory<TCEA_32>, 15, "Текущая мощность", "", 3, 2, 54, 4, 1, 8, 0, 0, 5, 1, 5},
  };
  ExpectSpots(rows);

  const TChoiceSpot choices[] = {
      {&AdapterFactory<TISKRAEMECO_ME163>, AllRows(11), "0100000020", 30200},
      {&AdapterFactory<TISKRAEMECO_ME163>, Row(10), "0000000020", 15200},
      {&AdapterFactory<TISKRAEMECO_ME163>, 0, "0000000000", 200},
      {&AdapterFactory<TCEEO>, AllRows(17), "FEFF000020", 480200},
      {&AdapterFactory<TCEEO>, Row(15), "0000000020", 30200},
      {&AdapterFactory<TCEEO>, Row(16), "0000000020", 30200},
      {&AdapterFactory<TCEEO>, 0, "0000000000", 200},
      {&AdapterFactory<TCEA_102>, AllRows(16), "3E00000000", 30200},
      {&AdapterFactory<TCEA_32>, AllRows(16), "3E00000000", 30200},
      {&AdapterFactory<TCEA_32>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

TEST(IskraAdapters, AddressIsTheDecimalDigitsCountedInSettingsByte0) {
  struct Case {
    std::string Settings;  // leading digits; the rest of the block is 0
    std::string Text;
    int32_t Address;
  };
  const Case cases[] = {
      {"05123450", "12345", 12345},  // the digit after the fifth is not read
      {"50", "", 0},                 // L = 0, the high digit ignored
      {"031A20", "1A2", 0},          // a hex letter among the digits
      {"0A0000000042", "0000000042", 42},
      {"0F000002147483647", "000002147483647", 2147483647},
      {"0F000002147483648", "000002147483648", 0},  // beyond the signed 32-bit range
      {"0F9999999999999990", "999999999999999", 0},
      {"0Z12", "", 0},  // a count that is not a hex digit counts 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Settings);
    TCEEO a(nullptr);
    a.SettingsText.replace(0, c.Settings.size(), c.Settings);
    EXPECT_EQ(a.GetAddressText(), c.Text);
    EXPECT_EQ(a.GetAddress(), c.Address);
  }
  // A settings text cut short gives the digits it still has.
  TISKRAEMECO_ME163 cut(nullptr);
  cut.SettingsText = "05123";
  EXPECT_EQ(cut.GetAddressText(), "123");
  EXPECT_EQ(cut.GetAddress(), 123);
}

TEST(IskraAdapters, SetAddressStoresTheByteButTheCaptionShowsTheSettingsDigits) {
  TCEEO a(nullptr);
  a.SetAddress(7);
  EXPECT_EQ(a.Address, 7);
  EXPECT_EQ(a.GetAddress(), 0);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. СЭЭО1/СЭЭТx №0");
  EXPECT_EQ(a.SettingsText, kZeroSettings);
}

TEST(IskraAdapters, SerialNumberIsTheSettingOfRow0) {
  TCEA_32 a(nullptr);
  EXPECT_EQ(a.GetSetting(0), 1);
  a.SetSerialNumber(0x123456);
  EXPECT_EQ(a.SettingsText.substr(0, 6), "563412");
  EXPECT_EQ(a.SettingsText.substr(6), kZeroSettings.substr(6));
  EXPECT_EQ(a.GetSetting(0), 0x123456);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. СЭА-32");
  a.SetSetting(0, 77);
  EXPECT_EQ(a.SettingsText.substr(0, 6), "4D0000");
}

TEST(IskraAdapters, SettingsOfRowsOutsideTheBlockOrTheTableAreNeverReachedOrWritten) {
  TCEA_102 a(nullptr);
  const std::string before = a.SettingsText;
  // Row 7 (bytes 14-18) lies in the block, row 8 (bytes 19-23) does not.
  EXPECT_EQ(a.GetSetting(7), 0);
  EXPECT_EQ(a.GetSetting(8), kValueMarker);
  a.SetSetting(8, 12.5);
  // Rows 2 and 4 are no settings; -1 and 16 are outside the table.
  EXPECT_EQ(a.GetSetting(2), -1);
  a.SetSetting(2, 1);
  for (int index : {-1, 16, 99, 100, 1000}) {
    EXPECT_EQ(a.GetSetting(index), -1) << index;
    a.SetSetting(index, 1);
  }
  EXPECT_EQ(a.SettingsText, before);
}

}  // namespace
}  // namespace zem
