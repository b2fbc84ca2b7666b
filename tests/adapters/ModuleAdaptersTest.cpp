#include "adapters/ModuleAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;


// One line per class: caption prefix, parameters, record bytes, request
// groups, poll defaults and the Address byte. Every record is packed.
TEST(ModuleAdapters, EveryClassHasItsLayoutAndPollDefaults) {
  struct Case {
    TAdapterClassRef Class;
    const char* CaptionPrefix;
    int Count, RecordBytes, Groups;
    uint8_t Speed;
    int Timeout;
    uint8_t Address;
  };
  const Case cases[] = {
      {&AdapterFactory<TPulseCounter24ModuleAdapter>, "ЗЕМ 7300.3 ", 25, 73, 25, 7, 140, 1},
      {&AdapterFactory<TPulseCounter8ModuleAdapter>, "ЗЕМ 7300.5 ", 9, 34, 9, 6, 18, 1},
      {&AdapterFactory<TAnalogInput5ModuleAdapter>, "", 7, 14, 7, 5, 140, 1},
      {&AdapterFactory<TTemperatureSensorModuleAdapter>, "Адаптер ", 2, 4, 2, 5, 20, 1},
      {&AdapterFactory<TPulseCounter8V2ModuleAdapter>, "ЗЕМ 7300.5 ", 10, 36, 10, 6, 18, 1},
      {&AdapterFactory<TPulseInput8ModuleAdapter>, "ЗЕМ 7300.5", 10, 44, 10, 3, 2, 1},
      {&AdapterFactory<TFlowmeterAdapter>, "Расходомер ", 7, 42, 7, 3, 20, 1},
      {&AdapterFactory<TPulseRegister1ModuleAdapter>, "Имп. сч. ", 1, 4, 1, 3, 120, 0},
      {&AdapterFactory<TPulseRegister2ModuleAdapter>, "Имп. сч. ", 2, 8, 1, 3, 120, 0},
      {&AdapterFactory<TPowerSupplyModuleAdapter>, "", 6, 18, 6, 9, 19, 1},
  };
  for (const Case& c : cases) {
    auto a = ExpectTable({c.Class, c.RecordBytes, c.Groups});
    ASSERT_NE(a, nullptr);
    SCOPED_TRACE(a->Attributes.Name);
    EXPECT_EQ(a->ParameterCount, c.Count);
    EXPECT_EQ(a->Attributes.Name.rfind(c.CaptionPrefix, 0), 0u);
    EXPECT_GT(a->Attributes.Name.size(), std::string(c.CaptionPrefix).size()) << "no designation";
    EXPECT_EQ(a->SpeedCode, c.Speed);
    EXPECT_EQ(static_cast<int>(a->PollTimeout), c.Timeout);
    EXPECT_EQ(a->Address, c.Address);
    EXPECT_EQ(a->PollAttempts, kConfiguratorBuild ? 3 : 4);
    EXPECT_EQ(a->LineFormat, 2);
    EXPECT_EQ(a->FrameFormat, 0);
    EXPECT_EQ(a->SettingsText, std::string(42, '0'));
  }
}

TEST(ModuleAdapters, TypeCodesOfBothTablesNameTheseClasses) {
  // RC code 0: no row in that table.
  ExpectSpots<TTypeCodes>({
      {1, 1, typeid(TPulseCounter24ModuleAdapter)},   {6, 0, typeid(TPulseCounter8ModuleAdapter)},
      {7, 5, typeid(TAnalogInput5ModuleAdapter)},     {12, 0, typeid(TTemperatureSensorModuleAdapter)},
      {14, 6, typeid(TPulseCounter8V2ModuleAdapter)}, {19, 0, typeid(TPulseInput8ModuleAdapter)},
      {22, 50, typeid(TFlowmeterAdapter)},            {25, 18, typeid(TPulseRegister1ModuleAdapter)},
      {28, 21, typeid(TPulseRegister2ModuleAdapter)}, {34, 32, typeid(TPowerSupplyModuleAdapter)},
  });
}

TEST(ModuleAdapters, SpotValuesOfTheRowTables) {
  const TRowSpot rows[] = {
      {&AdapterFactory<TPulseCounter24ModuleAdapter>, 0, "Счетчик №1", "C1", 1, 1, 0, 3, 1, 1, 0, 0, 5, 1, 0},
      {&AdapterFactory<TPulseCounter24ModuleAdapter>, 11, "Счетчик №12", "C1", 1, 1, 33, 3, 1, 1, 0, 0, 5, 1, 0},
      {&AdapterFactory<TPulseCounter24ModuleAdapter>, 23, "Счетчик №24", "C2", 1, 1, 69, 3, 1, 1, 0, 0, 5, 1, 0},
      {&AdapterFactory<TPulseCounter24ModuleAdapter>, 24, "Код состояния", "KC", 3, 1, 72, 1, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TPulseCounter8ModuleAdapter>, 0, "Серийный номер", "SN", 1, 0, 0, 2, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TPulseCounter8ModuleAdapter>, 8, "Счетчик №8", "C8", 1, 1, 30, 4, 0, 1, 0, 0, 5, 1, 0},
      {&AdapterFactory<TPulseCounter8V2ModuleAdapter>, 0, "Серийный номер", "SN", 3, 0, 0, 2, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TPulseCounter8V2ModuleAdapter>, 9, "Код состояния", "КС", 3, 1, 34, 2, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TPulseInput8ModuleAdapter>, 0, "Серийный номер", "SN", 3, 1, 0, 2, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TPulseInput8ModuleAdapter>, 2, "Счетчик №1", "C1", 1, 2, 4, 5, 0, 1, 0, 0, 5, 1, 0},
      {&AdapterFactory<TAnalogInput5ModuleAdapter>, 5, "Канал №5", "", 1, 1, 10, 2, 0, 1, 0, 0, 5, 1, 0},
      {&AdapterFactory<TAnalogInput5ModuleAdapter>, 6, "Код состояния", "", 1, 1, 12, 2, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TTemperatureSensorModuleAdapter>, 1, "Температура", "", 1, 3, 2, 2, 1, 5, 0, 0, 3, 1, 0},
      {&AdapterFactory<TFlowmeterAdapter>, 1, "Объем (л.)", "V2", 1, 2, 6, 6, 0, 3, 0, 1, 5, 1, 1},
      {&AdapterFactory<TFlowmeterAdapter>, 5, "Расход (л./мин.)", "F3", 0, 2, 30, 6, 0, 6, 0, 5, 5, 1, 5},
      {&AdapterFactory<TPulseRegister1ModuleAdapter>, 0, "Регистр", "", 1, 1, 0, 4, 0, 0, 0, 0, 19, 1, 0},
      {&AdapterFactory<TPulseRegister2ModuleAdapter>, 1, "Регистр 2", "", 1, 1, 4, 4, 0, 0, 0, 0, 19, 1, -1},
      {&AdapterFactory<TPowerSupplyModuleAdapter>, 4, "Напр.нагр.", "", 3, 2, 13, 4, 0, 11, 0, 0, 5, 1, 1},
      {&AdapterFactory<TPowerSupplyModuleAdapter>, 5, "Стат.нагр.", "", 3, 1, 17, 1, 0, 0, 0, 0, 3, 1, 1},
  };
  ExpectSpots(rows);
}

TEST(ModuleAdapters, RequestMasksFollowTheGroups) {
  ExpectSpots<TMaskSpot>({
      // The power supply's own values and the load's come in two requests.
      {&AdapterFactory<TPowerSupplyModuleAdapter>, (1u << 0) | (1u << 3), "0300000000"},
      {&AdapterFactory<TPowerSupplyModuleAdapter>, (1u << 1) | (1u << 2), "0100000000"},
      // One group character serves both registers: the second alone adds nothing.
      {&AdapterFactory<TPulseRegister2ModuleAdapter>, 1u << 1, "0000000000"},
      {&AdapterFactory<TPulseRegister2ModuleAdapter>, 0b11, "0100000000"},
      // Every flowmeter value is a request of its own.
      {&AdapterFactory<TFlowmeterAdapter>, 0b1111111, "7F00000000"},
      {&AdapterFactory<TFlowmeterAdapter>, 1u << 6, "4000000000"},
      {&AdapterFactory<TPulseCounter24ModuleAdapter>, uint64_t{1} << 24, "0100000000"},
  });
}

TEST(ModuleAdapters, PulseRegistersKeepTheirAddressInTheSettingsBlock) {
  for (TAdapterClassRef cls : {&AdapterFactory<TPulseRegister1ModuleAdapter>,
                               &AdapterFactory<TPulseRegister2ModuleAdapter>}) {
    auto a = Make(cls);
    SCOPED_TRACE(a->Attributes.Name);
    const std::string caption = a->Attributes.Name;
    EXPECT_EQ(a->Address, 0);
    EXPECT_EQ(a->GetAddress(), 0);
    a->SetSettingsByte(4, 0xAB);
    a->SetAddress(258);
    EXPECT_EQ(SettingsBytes(*a, 0, 5), "02010000AB");
    EXPECT_EQ(a->GetAddress(), 258);
    EXPECT_EQ(a->Address, 0);
    EXPECT_EQ(a->Attributes.Name, caption + " №258");
    a->SetAddress(-2);
    EXPECT_EQ(SettingsBytes(*a, 0, 4), "FEFFFFFF");
    EXPECT_EQ(a->GetAddress(), -2);
  }
}

TEST(ModuleAdapters, PollReplyDecodesIntoTheCountersOfTheModule) {
  auto a = TPulseCounter8V2ModuleAdapter::Create(nullptr);
  // Serial number 1234 (BCD), counters 1..8 as 4-byte binary, the status
  // word 0x0102, then the adapter status 00.
  std::string reply = "3412";
  const char* counters[] = {"01000000", "FFFFFFFF", "00010000", "78563412",
                            "00000000", "0A000000", "00000080", "10270000"};
  for (const char* c : counters) reply += c;
  reply += "0201";
  reply += "00";
  TResultCode result = rcOK;
  auto block = a->DecodeReply(reply, result);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(result.Code, 0);
  ASSERT_EQ(block->Values.size(), 10u);
  const double expected[] = {1234, 1, 4294967295.0, 256, 305419896, 0, 10, 2147483648.0, 10000, 258};
  for (size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(block->Values[i].Caption, a->Parameters[i].Caption);
    EXPECT_EQ(block->Values[i].Value.AsDouble(), expected[i]);
  }
}

}  // namespace
}  // namespace zem
