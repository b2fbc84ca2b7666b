#include "adapters/RCHeatMeterAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(RCHeatMeterAdapters, EveryClassHasItsLayoutDefaultsAndTypeCode) {
  struct Case {
    uint8_t Code;
    const std::type_info& Class;
    const char* Caption;
    int Count, ReplyBytes, Timeout, Attempts, SpeedCode, LineFormat;
  };
  const Case cases[] = {
      {7, typeid(TMultical3CAdapter), "Multical-III C", 23, 75, 120, 5, 0, 3},
      {8, typeid(TMultical3DAdapter), "Multical-III D", 23, 75, 120, 5, 0, 3},
      {9, typeid(TMultical3EAdapter), "Multical-III E", 23, 75, 120, 5, 0, 3},
      {28, typeid(TECLComfort300), "ECL Comfort 300", 16, 30, 4, kBaseAttempts, 8, 1},
      {31, typeid(TVzljotTSRV), "Взлет ТСРВ-010М", 38, 189, 12, kBaseAttempts, 4, 1},
      {33, typeid(TMultical401DAdapter), "Multical-401", 14, 46, 120, 5, 0, 3},
      {34, typeid(TDymetic4412DAdapter), "Dymetic 4412", 17, 77, 44, 3, 8, 1},
      {53, typeid(TMalahitTC8Adapter), "Малахит ТС8", 39, 169, 12, 3, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Code));
    auto a = ExpectTable({RCAdapterClassByType(c.Code), c.ReplyBytes});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(DynamicType(*a), c.Class);
    EXPECT_EQ(a->Attributes.Name, c.Caption);
    EXPECT_EQ(a->ParameterCount, c.Count);
    EXPECT_EQ(static_cast<int>(a->PollTimeout), c.Timeout);
    EXPECT_EQ(a->PollAttempts, c.Attempts);
    EXPECT_EQ(a->SpeedCode, c.SpeedCode);
    EXPECT_EQ(a->LineFormat, c.LineFormat);
    EXPECT_EQ(a->SettingsText, std::string(42, '0'));
    EXPECT_EQ(a->Address, 1);
  }
}

TEST(RCHeatMeterAdapters, SpotValuesOfTheRowTables) {
  const TRowSpot cases[] = {
      {&AdapterFactory<TMultical3CAdapter>, 2, "Код конфигурации FF-GG", "C ", 3, 0, 6, 2, 1, 0, 0, 0, 3, 1, 2},
      {&AdapterFactory<TMultical3CAdapter>, 5, "Наработка", "H ", 3, 0, 14, 3, 0, 0, 0, 0, 5, 1, 2},
      {&AdapterFactory<TMultical3CAdapter>, 13, "Расход под.", "F1", 1, 0, 44, 4, 0, 6, 0, 1, 5, 1, 0},
      {&AdapterFactory<TMultical3EAdapter>, 15, "Давление под.", "p1", 1, 0, 52, 2, 0, 7, 0, 2, 5, 0.01, 1},
      {&AdapterFactory<TMultical3DAdapter>, 18, "Эл. сч. Б", "Vb", 1, 0, 60, 4, 0, 3, 0, 0, 5, 1, 0},
      {&AdapterFactory<TMultical3CAdapter>, 20, "Т3", "t3", 0, 0, 67, 3, 0, 5, 0, 0, 5, 0.01, 1},
      {&AdapterFactory<TMultical3CAdapter>, 22, "Код ошибки MC-3", "Er", 3, 1, 73, 2, 0, 0, 0, 0, 3, 1, 3},
      {&AdapterFactory<TECLComfort300>, 3, "Датчик 1", "", 0, 3, 4, 2, 0, 0, 0, 0, 5, 0.0078125, 3},
      {&AdapterFactory<TECLComfort300>, 8, "Датчик 6", "", 0, 3, 14, 2, 0, 0, 0, 0, 5, 0.0078125, 8},
      {&AdapterFactory<TECLComfort300>, 15, "Тн", "", 0, 3, 28, 2, 0, 5, 0, 0, 5, 0.0078125, 15},
      {&AdapterFactory<TVzljotTSRV>, 4, "НС", "", 3, 1, 11, 4, 0, 0, 0, 0, 19, 1, 4},
      {&AdapterFactory<TVzljotTSRV>, 9, "Давление 1", "", 0, 2, 33, 4, 0, 7, 2, 0, 5, 1, 9},
      {&AdapterFactory<TVzljotTSRV>, 10, "Объем 2", "", 1, 2, 37, 6, 0, 3, 0, 0, 5, 1, 10},
      {&AdapterFactory<TVzljotTSRV>, 12, "Температура 2", "", 0, 2, 49, 4, 0, 5, 0, 0, 5, 1, 12},
      {&AdapterFactory<TVzljotTSRV>, 25, "Давление 5", "", 0, 2, 113, 4, 0, 7, 2, 0, 5, 1, 25},
      {&AdapterFactory<TVzljotTSRV>, 29, "Энергия 4", "", 1, 2, 135, 6, 0, 0, 0, 0, 5, 1, 29},
      {&AdapterFactory<TVzljotTSRV>, 34, "Работа 1", "", 1, 2, 165, 6, 0, 14, 1, 0, 5, 1, 34},
      {&AdapterFactory<TVzljotTSRV>, 37, "Простой 2", "", 1, 2, 183, 6, 0, 14, 1, 0, 5, 1, 37},
      {&AdapterFactory<TMultical401DAdapter>, 4, "Наработка", "H ", 3, 0, 11, 3, 0, 14, 2, 0, 5, 1, 1},
      {&AdapterFactory<TMultical401DAdapter>, 7, "Мощность", "M1", 0, 0, 22, 4, 0, 8, 0, 1, 5, 1, 1},
      {&AdapterFactory<TMultical401DAdapter>, 2, "Код конфигурации FF-GG", "C ", 3, 0, 6, 2, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TDymetic4412DAdapter>, 0, "Серийный номер", "SN", 3, 0, 0, 4, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TDymetic4412DAdapter>, 13, "Время наработки в норм. режиме", "Hn", 3, 1, 59, 4, 0, 14, 0, 0, 5,
       10, 2},
      {&AdapterFactory<TDymetic4412DAdapter>, 16, "Статус", "St", 3, 1, 73, 4, 0, 0, 0, 0, 3, 1, 2},
      {&AdapterFactory<TMalahitTC8Adapter>, 3, "Тип 1", "", 3, 1, 7, 1, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TMalahitTC8Adapter>, 11, "Расход 11", "", 0, 2, 43, 5, 0, 6, 3, 3, 5, 1, 1},
      {&AdapterFactory<TMalahitTC8Adapter>, 15, "Тип 2", "", 3, 1, 61, 1, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TMalahitTC8Adapter>, 17, "Масса 21", "", 1, 2, 67, 5, 0, 4, 0, 1, 5, 1, 0},
      {&AdapterFactory<TMalahitTC8Adapter>, 27, "Тип 3", "", 3, 1, 115, 1, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TMalahitTC8Adapter>, 38, "Статус 3", "", 3, 1, 165, 4, 0, 0, 0, 0, 3, 1, 1},
  };
  ExpectSpots(cases);
}

TEST(RCHeatMeterAdapters, RepliesDecode) {
  // The D and E variants read a reply exactly as the C does.
  for (TAdapterClassRef cls : {&AdapterFactory<TMultical3CAdapter>, &AdapterFactory<TMultical3DAdapter>,
                               &AdapterFactory<TMultical3EAdapter>}) {
    Expect(TDecodeSpot{cls, 75, {{0, "563412"}, {52, "0003"}, {64, "452301"}, {73, "3412"}},
                   {{1, 123456}, {16, 300}, {20, 12345}, {23, 0x1234}}});
  }
  Expect(TDecodeSpot{&AdapterFactory<TECLComfort300>, 30, {{4, "800C"}, {6, "00FF"}}, {{4, 3200}, {5, -256}}});
  Expect(TDecodeSpot{&AdapterFactory<TDymetic4412DAdapter>, 77, {{0, "78563412"}, {55, "10270000"}},
                 {{1, 12345678}, {13, 10000}}});
}

TEST(RCHeatMeterAdapters, DymeticAddressLivesInTheSettingsBytesItSharesWithTheSerialNumber) {
  auto a = TDymetic4412DAdapter::Create(nullptr);
  EXPECT_EQ(a->GetAddress(), 0);
  EXPECT_EQ(a->Address, 1);
  a->SetAddress(300);
  EXPECT_EQ(SettingsBytes(*a, 0, 2), "2C01");
  EXPECT_EQ(a->Attributes.Name, "Dymetic 4412 №300");
  a->SetAddress(7);
  EXPECT_EQ(a->Attributes.Name, "Dymetic 4412 №7");
  EXPECT_EQ(a->Address, 1);

  auto b = TDymetic4412DAdapter::Create(nullptr);
  b->SetSetting(0, 12345678);
  EXPECT_EQ(SettingsBytes(*b, 0, 4), "78563412");
  EXPECT_EQ(b->GetAddress(), 22136);
  b->SetAddress(1);
  EXPECT_EQ(SettingsBytes(*b, 0, 4), "01003412");
}

TEST(RCHeatMeterAdapters, MalahitSettingsOutsideTheBlockAreNeitherReadNorWritten) {
  auto a = TMalahitTC8Adapter::Create(nullptr);
  a->SetSettingsByte(7, 0x2A);
  a->SetSetting(0, 0x1234);
  EXPECT_EQ(a->GetSetting(3), 0x2A);
  EXPECT_EQ(a->GetSetting(0), 0x1234);
  const std::string before = a->SettingsText;
  for (int row : {15, 27}) {
    EXPECT_EQ(a->GetSetting(row), kValueMarker) << row;
    a->SetSetting(row, 5);
    EXPECT_EQ(a->SettingsText, before) << row;
  }
  // Not a setting, and indexes past the table: nothing read, nothing written.
  for (int row : {1, 39, 100, -1}) {
    EXPECT_EQ(a->GetSetting(row), -1) << row;
    a->SetSetting(row, 5);
    EXPECT_EQ(a->SettingsText, before) << row;
  }
}

TEST(RCHeatMeterAdapters, MasksAndPollEstimates) {
  auto vz = TVzljotTSRV::Create(nullptr);
  const uint64_t all38 = (uint64_t{1} << 38) - 1;
  EXPECT_EQ(vz->BuildRequestMask(all38), "FFFFFFFF3F");
  EXPECT_EQ(vz->PollTimeEstimate(all38), 38 * 12 * kBaseAttempts * 50u + 200);
  // Growing the stored mask takes all five bytes for groups from 24 on.
  vz->Parameters[37].Selected = true;
  vz->StoreRequestMask();
  EXPECT_EQ(SettingsBytes(*vz, 16, 5), "0000000020");

  auto m3 = TMultical3CAdapter::Create(nullptr);
  EXPECT_EQ(m3->PollTimeEstimate((uint64_t{1} << 23) - 1), 120200u);
  EXPECT_EQ(m3->BuildRequestMask((uint64_t{1} << 23) - 1), "0F00000000");
  auto ecl = TECLComfort300::Create(nullptr);
  EXPECT_EQ(ecl->BuildRequestMask(0xFFFF), "FFFF000000");
}

}  // namespace
}  // namespace zem
