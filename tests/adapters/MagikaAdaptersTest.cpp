#include "adapters/MagikaAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

constexpr std::string_view kDeviceOne = "010000000000000000000000000000000000000000";

TEST(MagikaAdapters, TablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>({{&AdapterFactory<TMagikaD2>, 149}, {&AdapterFactory<TMagika232>, 208}});
}

TEST(MagikaAdapters, DefaultsRowsAndChoicesAreTheComputers) {
  const TClassSpot classes[] = {
      {&AdapterFactory<TMagikaD2>, 153, "Тепловычислитель Магика D2", 24, 4, 20, kBaseAttempts, 1, 0, kZeroSettings, 1},
      {&AdapterFactory<TMagika232>, 154, "Тепловычислитель Магика (шлюз)", 38, 4, 20, kBaseAttempts, 1, 0, kDeviceOne,
       1},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<TMagikaD2>, 0, "Наработка 1", "", 3, 1, 0, 3, 0, 14, 1, 1, 3, 1, 1},
      {&AdapterFactory<TMagikaD2>, 8, "Масса 3", "", 1, 2, 49, 8, 0, 4, 1, 1, 5, 1, 1},
      {&AdapterFactory<TMagikaD2>, 9, "Масса 4", "", 1, 2, 57, 8, 0, 4, 1, 1, 5, 1, 2},
      {&AdapterFactory<TMagikaD2>, 14, "Давление 1", "", 3, 2, 89, 6, 0, 7, 3, 3, 5, 1, 2},
      {&AdapterFactory<TMagikaD2>, 23, "Массовый расход 4", "", 3, 2, 143, 6, 0, 6, 3, 3, 5, 1, 2},
      {&AdapterFactory<TMagika232>, 0, "Номер прибора", "SN", 3, 0, 0, 4, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TMagika232>, 7, "Тип системы", "", 3, 1, 22, 2, 1, 0, 0, 0, 3, 1, 3},
      {&AdapterFactory<TMagika232>, 10, "Тепловая мощность", "", 1, 2, 38, 6, 0, 6, 7, 7, 5, 1, 6},
      {&AdapterFactory<TMagika232>, 12, "Время нормальной работы системы", "", 3, 2, 50, 6, 0, 14, 2, 2, 5, 1, 7},
      {&AdapterFactory<TMagika232>, 36, "Давление 5", "", 3, 2, 194, 6, 0, 7, 3, 3, 5, 1, 31},
      {&AdapterFactory<TMagika232>, 37, "Масса 5", "", 1, 2, 200, 8, 0, 4, 1, 1, 5, 1, 32},
  };
  ExpectSpots(rows);

  const TChoiceSpot choices[] = {
      {&AdapterFactory<TMagikaD2>, RowRange(0, 22), "0600000000", 6200},
      {&AdapterFactory<TMagikaD2>, RowRange(0, 8), "0200000000", 3200},
      {&AdapterFactory<TMagikaD2>, RowRange(0, 9), "0600000000", 6200},
      // The last mass flow is polled with the other flows.
      {&AdapterFactory<TMagikaD2>, Row(23), "0400000000", 3200},
      {&AdapterFactory<TMagikaD2>, AllRows(24), "0600000000", 6200},
      {&AdapterFactory<TMagika232>, AllRows(38), "FFFFFFFF01", 99200},
      {&AdapterFactory<TMagika232>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

TEST(MagikaAdapters, DeviceNumberIsTheSettingOfRow0) {
  TMagika232 a(nullptr);
  EXPECT_EQ(a.GetSetting(0), 1);
  a.SetDeviceNumber(0x42);
  EXPECT_EQ(a.SettingsText, "42" + std::string(40, '0'));
  EXPECT_EQ(a.GetSetting(0), 42);  // packed BCD
  a.SetSetting(0, 12345678);
  EXPECT_EQ(a.SettingsText, "78563412" + std::string(34, '0'));
  EXPECT_EQ(a.GetAddress(), 1);
}

}  // namespace
}  // namespace zem
