#include "adapters/VzljotAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(VzljotAdapters, TablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>(
      {{&AdapterFactory<TTSRV024>, 226}, {&AdapterFactory<TVzljotEMProfi>, 46}, {&AdapterFactory<TVzljotERSV410>, 39}});
}

TEST(VzljotAdapters, DefaultsRowsAndChoicesAreTheDevices) {
  const TClassSpot classes[] = {
      {&AdapterFactory<TTSRV024>, 124, "Взлет ТСРВ-024", 39, 4, 10, 3, 2, 0, kZeroSettings, 1},
      {&AdapterFactory<TVzljotEMProfi>, 130, "Расходомер Взлет ЭМ Профи", 12, 4, 4, 3, 2, 0, kZeroSettings, 1},
      {&AdapterFactory<TVzljotERSV410>, 131, "Расходомер Взлет ЭРСВ-410", 7, 4, 4, 3, 2, 0, kZeroSettings, 1},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<TTSRV024>, 1, "Температура наружнего воздуха", "", 0, 2, 4, 5, 0, 5, 0, 0, 5, 1, 1},
      {&AdapterFactory<TTSRV024>, 6, "Общее время простоя", "", 1, 2, 17, 5, 1, 14, 2, 2, 5, 1, 4},
      {&AdapterFactory<TTSRV024>, 9, "Отобранная масса в рабочем режиме", "", 1, 2, 38, 8, 0, 4, 1, 1, 5, 1, 5},
      {&AdapterFactory<TTSRV024>, 13, "Температура, усредненная за минуту 1", "", 4, 2, 70, 5, 0, 5, 0, 0, 5, 1, 7},
      {&AdapterFactory<TTSRV024>, 31, "Тепло в рабочем режиме 4", "", 1, 2, 178, 8, 0, 2, 7, 7, 5, 1, 12},
      {&AdapterFactory<TTSRV024>, 37, "Массовый расход, усредненный за минуту 4", "", 4, 2, 217, 5, 0, 6, 3, 3, 5, 1,
       13},
      {&AdapterFactory<TTSRV024>, 38, "Флаги нештатных ситуаций", "", 3, 1, 222, 4, 1, 0, 0, 0, 3, 1, 14},
      {&AdapterFactory<TVzljotEMProfi>, 0, "Время работы", "", 1, 2, 0, 6, 0, 14, 2, 2, 5, 1, 0},
      {&AdapterFactory<TVzljotEMProfi>, 5, "Измеренное значение дозы", "", 2, 2, 34, 6, 0, 3, 0, 0, 5, 1, 5},
      {&AdapterFactory<TVzljotEMProfi>, 8, "Направление потока", "", 3, 1, 42, 1, 0, 0, 0, 0, 3, 1, 6},
      {&AdapterFactory<TVzljotEMProfi>, 9, "Слово состояния", "", 3, 1, 43, 1, 0, 0, 0, 0, 3, 1, 7},
      {&AdapterFactory<TVzljotERSV410>, 1, "Ошибки", "", 3, 1, 4, 1, 0, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TVzljotERSV410>, 6, "Объем обратного направления", "", 1, 2, 31, 8, 0, 3, 0, 0, 5, 1, 6},
  };
  ExpectSpots(rows);

  const TChoiceSpot choices[] = {
      {&AdapterFactory<TTSRV024>, AllRows(39), "FF7F000000", 22700},
      {&AdapterFactory<TTSRV024>, Row(13), "8000000000", 1700},
      {&AdapterFactory<TTSRV024>, RowRange(10, 16), "C000000000", 3200},
      {&AdapterFactory<TVzljotEMProfi>, AllRows(12), "FF00000000", 5000},
      {&AdapterFactory<TVzljotEMProfi>, RowRange(6, 8), "4000000000", 800},
      {&AdapterFactory<TVzljotERSV410>, AllRows(7), "7F00000000", 4400},
      {&AdapterFactory<TVzljotERSV410>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

TEST(VzljotAdapters, AddressIsTheAddressByte) {
  TVzljotERSV410 a(nullptr);
  a.SetAddress(5);
  EXPECT_EQ(a.Address, 5);
  EXPECT_EQ(a.GetAddress(), 5);
  EXPECT_EQ(a.Attributes.Name, "Расходомер Взлет ЭРСВ-410 №5");
  EXPECT_EQ(a.SettingsText, kZeroSettings);
}

}  // namespace
}  // namespace zem
