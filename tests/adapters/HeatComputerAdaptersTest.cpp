#include "adapters/HeatComputerAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

std::string ModelByte(std::string_view digits) { return std::string(digits) + std::string(40, '0'); }

TEST(HeatComputerAdapters, TablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>({{&AdapterFactory<TVTE>, 42},
                            {&AdapterFactory<TVTE_1P>, 156},
                            {&AdapterFactory<TVTE_1PM>, 153},
                            {&AdapterFactory<TVtd>, 164}});
}

TEST(HeatComputerAdapters, DefaultsRowsAndChoicesAreTheDevices) {
  const std::string e3 = ModelByte("E3"), e5 = ModelByte("E5"), ea = ModelByte("EA"), zeros(42, '0');
  const TClassSpot classes[] = {
      {&AdapterFactory<TVTE>, 99, "Теплосчетчик ВТЭ-1К3", 15, 5, 20, 3, 2, 0, e3, 0},
      {&AdapterFactory<TVTE_1P>, 110, "Тепловычислитель ВТЭ-1П", 40, 5, 20, 3, 2, 0, e5, 0},
      {&AdapterFactory<TVTE_1PM>, 152, "Тепловычислитель ВТЭ-1П1xxM", 33, 5, 20, 3, 2, 0, ea, 0},
      {&AdapterFactory<TVtd>, 109, "Тепловычислитель ВТД-В(Г)", 39, 5, 100, kBaseAttempts, 1, 0, zeros, 1},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<TVTE>, 0, "Вес импульса первого расходомера", "", 3, 1, 0, 2, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TVTE>, 5, "Температура холодной воды", "", 0, 1, 9, 1, 0, 5, 0, 0, 5, 1, 0},
      {&AdapterFactory<TVTE>, 7, "Температура 1", "t1", 0, 1, 15, 2, 0, 5, 0, 0, 5, 0.01, 1},
      {&AdapterFactory<TVTE>, 14, "Код ошибки", "", 3, 1, 41, 1, 0, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TVTE_1P>, 0, "Вес импульса расходомера 11", "", 3, 2, 0, 4, 0, 0, 0, 0, 5, 1, 0},
      {&AdapterFactory<TVTE_1P>, 10, "Дата начала сезона 2", "", 3, 0, 28, 2, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TVTE_1P>, 13, "Тепловая энергия 1", "", 1, 2, 33, 5, 0, 2, 7, 7, 5, 1, 1},
      {&AdapterFactory<TVTE_1P>, 21, "Давление 11", "", 3, 2, 73, 5, 0, 7, 2, 2, 5, 1, 1},
      {&AdapterFactory<TVTE_1P>, 39, "Код ошибки аппаратуры", "", 3, 0, 155, 1, 1, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TVTE_1PM>, 0, "Тепловая энергия 1", "", 1, 2, 0, 5, 0, 2, 7, 7, 5, 1, 0},
      {&AdapterFactory<TVTE_1PM>, 24, "Масса 11", "", 1, 2, 120, 5, 0, 4, 1, 1, 5, 1, 0},
      {&AdapterFactory<TVTE_1PM>, 32, "Код ошибки аппаратуры", "", 3, 0, 152, 1, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TVtd>, 1, "Режим работы", "", 3, 0, 4, 2, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TVtd>, 4, "Температура холодной воды", "", 3, 0, 12, 1, 0, 5, 0, 0, 3, 1, 0},
      {&AdapterFactory<TVtd>, 6, "Тип/состав УУ 1", "", 3, 0, 18, 3, 0, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TVtd>, 9, "Массовый расход утечек п.1", "", 0, 2, 31, 5, 0, 6, 3, 3, 5, 1, 3},
      {&AdapterFactory<TVtd>, 11, "Тип/состав УУ 2", "", 3, 0, 41, 3, 0, 0, 0, 0, 3, 1, 2},
      {&AdapterFactory<TVtd>, 20, "НС1", "", 0, 1, 84, 2, 0, 0, 0, 0, 3, 1, 3},
      {&AdapterFactory<TVtd>, 38, "НС5", "", 0, 1, 162, 2, 0, 0, 0, 0, 3, 1, 3},
  };
  ExpectSpots(rows);

  const TChoiceSpot choices[] = {
      {&AdapterFactory<TVTE>, AllRows(15), "0300000000", 6200},
      {&AdapterFactory<TVTE_1P>, AllRows(40), "0300000000", 6200},
      {&AdapterFactory<TVTE_1P>, RowRange(0, 12), "0100000000", 3200},
      {&AdapterFactory<TVTE_1PM>, AllRows(33), "0100000000", 3200},
      {&AdapterFactory<TVtd>, AllRows(39), "0F00000000", 60200},
      {&AdapterFactory<TVtd>, Row(2), "0800000000", 15200},
      {&AdapterFactory<TVtd>, Row(0) | Row(1) | Row(4), "0100000000", 15200},
      {&AdapterFactory<TVtd>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

TEST(HeatComputerAdapters, HeatComputersReplaceEveryRowOfTheHeatMeter) {
  TVTE meter(nullptr);
  TVTE_1P computer(nullptr);
  for (int r = 0; r < meter.ParameterCount; ++r) {
    EXPECT_NE(computer.Parameters[r].Caption, meter.Parameters[r].Caption) << r;
  }
}

TEST(HeatComputerAdapters, AddressSitsBehindTheModelByte) {
  TVTE a(nullptr);
  EXPECT_EQ(a.Attributes.Name.find("№"), std::string::npos);
  a.SetAddress(300);
  EXPECT_EQ(a.SettingsText, "E32C01" + std::string(36, '0'));
  EXPECT_EQ(a.GetAddress(), 300);
  EXPECT_EQ(a.Address, 1);
  EXPECT_EQ(a.Attributes.Name, "Теплосчетчик ВТЭ-1К3 №300");
  TVTE_1PM b(nullptr);
  b.SetAddress(65535);
  EXPECT_EQ(b.SettingsText, "EAFFFF" + std::string(36, '0'));
  EXPECT_EQ(b.GetAddress(), 65535);
}

}  // namespace
}  // namespace zem
