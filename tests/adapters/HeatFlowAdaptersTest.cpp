#include "adapters/HeatFlowAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "core/Mathem.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(HeatFlowAdapters, TablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>({{&AdapterFactory<TTERM02Adapter>, 108},
                            {&AdapterFactory<TMultical3_66RAdapter>, 58},
                            {&AdapterFactory<TUS800>, 38},
                            {&AdapterFactory<TPulsar24M>, 131}});
}

TEST(HeatFlowAdapters, DefaultsRowsAndChoicesAreTheDevices) {
  const std::string us800 = Make(&AdapterFactory<TUS800>)->SettingsText;  // the factor: own case below
  const TClassSpot classes[] = {
      {&AdapterFactory<TTERM02Adapter>, 71, "ТЭРМ-02.3/4/5", 23, 5, 24, kBaseAttempts, 1, 0, kZeroSettings, 0},
      {&AdapterFactory<TMultical3_66RAdapter>, 81, "Multical-III 66R", 17, 0, 120, 5, 3, 0, kZeroSettings, 1},
      {&AdapterFactory<TUS800>, 117, "Расходомер US800", 8, 5, 6, kBaseAttempts, 2, 0, us800, 1},
      {&AdapterFactory<TPulsar24M>, 120, "Радиомодуль Пульсар-24М", 28, 4, 8, 3, 2, 0, kZeroSettings, 0},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<TTERM02Adapter>, 0, "Код ошибки", "", 3, 1, 0, 2, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TTERM02Adapter>, 1, "FM1", "", 1, 2, 2, 5, 1, 6, 5, 0, 5, 1, 0},
      {&AdapterFactory<TTERM02Adapter>, 5, "P1", "", 1, 2, 22, 5, 1, 8, 3, 0, 5, 1, 0},
      {&AdapterFactory<TTERM02Adapter>, 11, "p1", "", 1, 2, 52, 5, 1, 7, 2, 0, 5, 1, 0},
      {&AdapterFactory<TTERM02Adapter>, 22, "Тош", "", 1, 1, 105, 3, 1, 14, 1, 0, 5, 1, 0},
      {&AdapterFactory<TMultical3_66RAdapter>, 2, "Код конфигурации FF-GG", "C ", 3, 0, 6, 2, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TMultical3_66RAdapter>, 4, "Наработка", "H ", 3, 0, 11, 3, 0, 0, 0, 0, 5, 1, 1},
      {&AdapterFactory<TMultical3_66RAdapter>, 5, "Энергия", "E ", 1, 0, 14, 4, 0, 2, 0, 3, 5, 1, 1},
      {&AdapterFactory<TMultical3_66RAdapter>, 9, "Масса обр.", "M2", 1, 0, 30, 4, 0, 4, 0, 1, 5, 1, 0},
      {&AdapterFactory<TMultical3_66RAdapter>, 14, "Темп. под.", "t1", 0, 0, 50, 3, 0, 5, 0, 0, 5, 0.01, 1},
      {&AdapterFactory<TMultical3_66RAdapter>, 16, "Код ошибки", "Er", 3, 1, 56, 2, 0, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TUS800>, 0, "Расход по каналу 1", "", 1, 2, 0, 6, 0, 0, 0, 0, 5, 1, 0},
      {&AdapterFactory<TUS800>, 3, "Накопленный объем по каналу 2", "", 1, 2, 18, 6, 0, 1, 0, 0, 5, 1, 3},
      {&AdapterFactory<TUS800>, 7, "Статус канала 2", "", 3, 1, 37, 1, 0, 1, 0, 0, 3, 1, 7},
      {&AdapterFactory<TPulsar24M>, 2, "Код ошибки", "", 3, 0, 6, 1, 1, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TPulsar24M>, 3, "Объем 1", "", 2, 2, 7, 5, 1, 3, 0, 0, 5, 1, 2},
      {&AdapterFactory<TPulsar24M>, 26, "Объем 24", "", 2, 2, 122, 5, 1, 3, 0, 0, 5, 1, 2},
      {&AdapterFactory<TPulsar24M>, 27, "Качество линий связи", "", 3, 1, 127, 4, 1, 0, 0, 0, 3, 1, 3},
  };
  ExpectSpots(rows);

  const TChoiceSpot choices[] = {
      {&AdapterFactory<TTERM02Adapter>, AllRows(23), "0100000000", 3800},
      {&AdapterFactory<TTERM02Adapter>, Row(7), "0100000000", 3800},
      {&AdapterFactory<TTERM02Adapter>, 0, "0000000000", 200},
      {&AdapterFactory<TMultical3_66RAdapter>, AllRows(17), "0300000000", 60200},
      {&AdapterFactory<TMultical3_66RAdapter>, RowRange(0, 3), "0100000000", 30200},
      {&AdapterFactory<TMultical3_66RAdapter>, RowRange(0, 4), "0300000000", 60200},
      {&AdapterFactory<TUS800>, AllRows(8), "FF00000000", 7400},
      {&AdapterFactory<TPulsar24M>, AllRows(28), "0F00000000", 5000},
      {&AdapterFactory<TPulsar24M>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

TEST(HeatFlowAdapters, CaptionsKeepTheirLatinLetters) {
  TTERM02Adapter term(nullptr);
  EXPECT_EQ(term.Parameters[21].Caption, "T" "общ");  // Latin T
  EXPECT_EQ(term.Parameters[9].Caption, "t" "хв");   // Latin t, Cyrillic х
  EXPECT_EQ(term.Parameters[16].Caption, "М" "1");   // Cyrillic М
  EXPECT_EQ(term.Parameters[18].Caption, "E1");      // Latin E
  TMultical3_66RAdapter multical(nullptr);
  EXPECT_EQ(multical.Parameters[12].Caption, "C" "четчик А");  // Latin C, Cyrillic А
  EXPECT_EQ(multical.Parameters[13].Caption, "Счетчик Б");
}

TEST(HeatFlowAdapters, AddressesInTheSettingsBlockReplaceTheCaptionNumber) {
  TTERM02Adapter term(nullptr);
  EXPECT_EQ(term.Attributes.Name, "ТЭРМ-02.3/4/5");
  term.SetAddress(300);
  EXPECT_EQ(term.SettingsText, "2C01" + std::string(38, '0'));
  EXPECT_EQ(term.GetAddress(), 300);
  EXPECT_EQ(term.Attributes.Name, "ТЭРМ-02.3/4/5 №300");
  term.SetAddress(7);
  EXPECT_EQ(term.SettingsText, "0700" + std::string(38, '0'));
  EXPECT_EQ(term.Attributes.Name, "ТЭРМ-02.3/4/5 №7");
  EXPECT_EQ(term.Address, 1);

  TPulsar24M pulsar(nullptr);
  EXPECT_EQ(pulsar.Attributes.Name.find("№"), std::string::npos);
  pulsar.SetAddress(12345678);
  EXPECT_EQ(pulsar.SettingsText, "78563412" + std::string(34, '0'));
  EXPECT_EQ(pulsar.GetAddress(), 12345678);
  EXPECT_EQ(pulsar.Attributes.Name, "Радиомодуль Пульсар-24М №12345678");
  EXPECT_EQ(pulsar.Address, 1);
}

TEST(HeatFlowAdapters, FlowMeterFactorIsAFloatInSettingsBytes0To5) {
  TUS800 a(nullptr);
  EXPECT_NEAR(static_cast<double>(ReadValueAt(a.SettingsText, 0, 2, 6)), 0.001, 1e-12);
  EXPECT_EQ(a.SettingsText.substr(12), std::string(30, '0'));
  a.SetFactor(2.5L);
  EXPECT_NEAR(static_cast<double>(ReadValueAt(a.SettingsText, 0, 2, 6)), 2.5, 1e-12);
  EXPECT_EQ(a.SettingsText.substr(12), std::string(30, '0'));
  EXPECT_EQ(a.GetAddress(), 1);
}

}  // namespace
}  // namespace zem
