#include "adapters/RCModuleAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(RCModuleAdapters, EveryClassHasItsLayoutDefaultsAndTypeCode) {
  struct Case {
    uint8_t Code;
    const std::type_info& Class;
    const char* CaptionStart;
    int Count, ReplyBytes, Timeout, SpeedCode;
    const char* Settings;  // the first bytes; the rest are 0
  };
  const Case cases[] = {
      {19, typeid(TInputOutput8ModuleAdapter), "ЗЕМ 7300.5 ", 1, 1, 10, 5, ""},
      {20, typeid(TRelayOutputModuleAdapter), "Релейный выход ", 1, 1, 10, 5, "80080000"},
      {26, typeid(TDiscreteInput8ModuleAdapter), "ЗЕМ 7300.5 ", 4, 7, 10, 7, ""},
      {35, typeid(TTemperatureRCModuleAdapter), "ЗЕМ 7300.2RC ", 2, 2, 16, 5, ""},
      {36, typeid(TDiscreteInputRCModuleAdapter), "ЗЕМ 7300.2RC ", 4, 4, 10, 5, "03"},
      {39, typeid(TDiscreteOutputRCModuleAdapter), "ЗЕМ 7300.2RC ", 1, 1, 10, 5, "FC8008"},
      {61, typeid(TRegisterIdRCModuleAdapter), "ЗЕМ 7300.2RC ", 2, 2, 10, 5, ""},
  };
  std::set<std::string> captions;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Code));
    auto a = ExpectTable({RCAdapterClassByType(c.Code), c.ReplyBytes});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(DynamicType(*a), c.Class);
    EXPECT_EQ(a->RequestGroups(), std::string(static_cast<size_t>(c.Count), '\0'));
    // The literal, a blank and a short designation; no number yet.
    const std::string& name = a->Attributes.Name;
    EXPECT_EQ(name.rfind(c.CaptionStart, 0), 0u) << name;
    EXPECT_GT(name.size(), std::string(c.CaptionStart).size());
    EXPECT_EQ(name.find("№"), std::string::npos);
    captions.insert(name);
    EXPECT_EQ(a->ParameterCount, c.Count);
    EXPECT_EQ(static_cast<int>(a->PollTimeout), c.Timeout);
    EXPECT_EQ(a->SpeedCode, c.SpeedCode);
    EXPECT_EQ(a->LineFormat, 2);
    EXPECT_EQ(a->PollAttempts, kBaseAttempts);
    const std::string settings = c.Settings;
    EXPECT_EQ(a->SettingsText, settings + std::string(42 - settings.size(), '0'));
  }
  EXPECT_EQ(captions.size(), std::size(cases)) << "every module has its own designation";
}

TEST(RCModuleAdapters, SpotValuesOfTheRowTables) {
  const TRowSpot cases[] = {
      {&AdapterFactory<TInputOutput8ModuleAdapter>, 0, "Регистр", "", 0, 1, 0, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TDiscreteInput8ModuleAdapter>, 2, "Триггер 2", "", 0, 1, 4, 2, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TDiscreteInput8ModuleAdapter>, 3, "Транзакция", "", 0, 1, 6, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TTemperatureRCModuleAdapter>, 0, "Температура", "", 0, 3, 0, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TTemperatureRCModuleAdapter>, 1, "Вых.регистр", "", 0, 1, 1, 1, 0, 0, 0, 0, 19, 1, 0},
      {&AdapterFactory<TDiscreteInputRCModuleAdapter>, 3, "Транзакция", "", 0, 1, 3, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TRegisterIdRCModuleAdapter>, 1, "Код ID", "", 0, 1, 1, 1, 0, 0, 0, 0, 3, 1, 0},
  };
  ExpectSpots(cases);
}

TEST(RCModuleAdapters, RepliesDecode) {
  Expect(TDecodeSpot{&AdapterFactory<TTemperatureRCModuleAdapter>, 2, {{0, "FFFF"}}, {{1, -1}, {2, 255}}});
  Expect(TDecodeSpot{&AdapterFactory<TTemperatureRCModuleAdapter>, 2, {{0, "7F00"}}, {{1, 127}, {2, 0}}});
  Expect(TDecodeSpot{&AdapterFactory<TDiscreteInput8ModuleAdapter>, 7, {{0, "3412"}, {6, "05"}}, {{1, 4660}, {4, 5}}});
}

TEST(RCModuleAdapters, SettersWriteTheirBytesOnly) {
  auto relay = TRelayOutputModuleAdapter::Create(nullptr);
  relay->SetSettingsByte(4, 0x5A);
  relay->SetDword0(0x01020304);
  EXPECT_EQ(SettingsBytes(*relay, 0, 5), "040302015A");

  auto out = TDiscreteOutputRCModuleAdapter::Create(nullptr);
  const std::string name = out->Attributes.Name;
  out->SetByte0(1);
  out->SetWord1(0x1234);
  EXPECT_EQ(SettingsBytes(*out, 0, 4), "01341200");
  EXPECT_EQ(out->Attributes.Name, name) << "setters leave the caption";

  auto in = TDiscreteInputRCModuleAdapter::Create(nullptr);
  in->SetByte0(0xAB);
  EXPECT_EQ(SettingsBytes(*in, 0, 2), "AB00");
}

TEST(RCModuleAdapters, TooWideValuesGoToTheValueWriterAndStayInTheirField) {
  auto out = TDiscreteOutputRCModuleAdapter::Create(nullptr);
  out->SetByte0(0x1AB);
  out->SetWord1(0x123456);
  EXPECT_EQ(SettingsBytes(*out, 0, 1), ValueToHex(1, 1, 0x1AB));
  EXPECT_EQ(SettingsBytes(*out, 1, 2), ValueToHex(1, 2, 0x123456));
  EXPECT_EQ(out->SettingsText.substr(6), std::string(36, '0'));
  auto relay = TRelayOutputModuleAdapter::Create(nullptr);
  relay->SetDword0(-1);
  EXPECT_EQ(SettingsBytes(*relay, 0, 4), ValueToHex(1, 4, -1));
  EXPECT_EQ(relay->SettingsText.substr(8), std::string(34, '0'));
}

TEST(RCModuleAdapters, PollEstimateIsOneRequest) {
  auto a = TTemperatureRCModuleAdapter::Create(nullptr);
  EXPECT_EQ(a->PollTimeEstimate(0b11), 16 * kBaseAttempts * 50u + 200);
  EXPECT_EQ(a->PollTimeEstimate(0b01), kConfiguratorBuild ? 2600u : 3400u);
  EXPECT_EQ(a->PollTimeEstimate(0), 200u);
  EXPECT_EQ(a->BuildRequestMask(0b11), "0100000000");
  a->SetAddress(12);
  EXPECT_EQ(a->Attributes.Name, "ЗЕМ 7300.2RC МТ №12");
}

}  // namespace
}  // namespace zem
