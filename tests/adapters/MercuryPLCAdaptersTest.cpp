#include "adapters/MercuryPLCAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"

namespace zem {
namespace {

using namespace adapter_spots;

// The updater's build keeps older line defaults for the single meters.
constexpr int kSingleTimeout = kConfiguratorBuild ? 6 : 20;
constexpr int kSingleLineFormat = kConfiguratorBuild ? 2 : 1;

TEST(MercuryPLCAdapters, EveryClassHasItsLayoutDefaultsAndTypeCode) {
  struct Case {
    uint8_t Code;
    const std::type_info& Class;
    const char* Caption;
    int Count, ReplyBytes, Timeout, LineFormat;
    const char* Settings;
    int Address;
  };
  const std::string single = "01200100" + std::string(34, '0');
  const std::string zero(42, '0');
  const std::string timer = "0000FFFFFFFFFFFF" + std::string(26, '0');
  const Case cases[] = {
      {27, typeid(TMercury201PLC), "Эл. сч. Меркурий 201+PLC", 6, 11, kSingleTimeout, kSingleLineFormat,
       single.c_str(), 1},
      {29, typeid(TMercury200PLC), "Эл. сч. Меркурий 200+PLC", 24, 44, kSingleTimeout, kSingleLineFormat,
       single.c_str(), 1},
      {30, typeid(TMercury230PLC), "Эл. сч. Меркурий 230+PLC", 24, 44, kSingleTimeout, kSingleLineFormat,
       single.c_str(), 1},
      {43, typeid(TMercury201PLCGroup), "Группа Меркурий 201+PLC", 20, 44, 20, 1, zero.c_str(), 0},
      {44, typeid(TMercury200PLCGroup), "Группа Меркурий 200+PLC", 40, 88, 20, 1, zero.c_str(), 0},
      {45, typeid(TMercury230PLCGroup), "Группа Меркурий 230+PLC", 40, 88, 20, 1, zero.c_str(), 0},
      {46, typeid(TPLCComutatorAdapter), "Коммутатор PLC", 1, 1, 20, 1, zero.c_str(), 0},
      {47, typeid(TPLCTimerAdapter), "Таймер PLC", 1, 1, 20, 1, timer.c_str(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Code));
    auto a = ExpectTable({RCAdapterClassByType(c.Code), c.ReplyBytes});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(DynamicType(*a), c.Class);
    EXPECT_EQ(a->Attributes.Name, c.Caption) << "a new adapter carries the bare caption";
    EXPECT_EQ(a->ParameterCount, c.Count);
    EXPECT_EQ(a->SpeedCode, 2);
    EXPECT_EQ(static_cast<int>(a->PollTimeout), c.Timeout);
    EXPECT_EQ(a->LineFormat, c.LineFormat);
    EXPECT_EQ(a->PollAttempts, kBaseAttempts);
    EXPECT_EQ(a->SettingsText, c.Settings);
    EXPECT_EQ(a->GetAddress(), c.Address);
    EXPECT_EQ(a->Address, 1);
    EXPECT_FALSE(a->IsArchive());
  }
}

TEST(MercuryPLCAdapters, SpotValuesOfTheRowTables) {
  const TRowSpot cases[] = {
      {&AdapterFactory<TMercury201PLC>, 0, "Срез", "", 1, 1, 0, 2, 0, 2, 9, 9, 3, 1, 0},
      {&AdapterFactory<TMercury201PLC>, 1, "Приращение", "", 2, 1, 2, 1, 0, 2, 9, 9, 3, 1, 0},
      {&AdapterFactory<TMercury201PLC>, 3, "Уровень", "", 0, 1, 5, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TMercury201PLC>, 5, "Дата", "Dt", 3, 0, 8, 3, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TMercury200PLC>, 6, "Срез 2", "", 1, 1, 11, 2, 0, 2, 9, 9, 3, 1, 0},
      {&AdapterFactory<TMercury230PLC>, 22, "Время 4", "Tm", 3, 0, 39, 2, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TMercury230PLC>, 23, "Дата 4", "Dt", 3, 0, 41, 3, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TMercury201PLCGroup>, 4, "Дата/время", "Tm", 3, 0, 6, 5, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TMercury201PLCGroup>, 12, "Показания", "", 1, 1, 25, 2, 0, 2, 9, 9, 3, 1, 2},
      {&AdapterFactory<TMercury200PLCGroup>, 5, "1 Срез 2", "", 1, 1, 11, 2, 0, 2, 9, 9, 3, 1, 0},
      {&AdapterFactory<TMercury200PLCGroup>, 10, "2 Срез 1", "", 1, 1, 22, 2, 0, 2, 9, 9, 3, 1, 1},
      {&AdapterFactory<TMercury230PLCGroup>, 39, "4 Дата/время 2", "Tm", 3, 0, 83, 5, 0, 0, 0, 0, 3, 1, 3},
      {&AdapterFactory<TPLCTimerAdapter>, 0, "Регистр", "", 0, 1, 0, 1, 0, 0, 0, 0, 3, 1, 0},
  };
  ExpectSpots(cases);
}

TEST(MercuryPLCAdapters, AReadingBlockDecodes) {
  Expect(TDecodeSpot{&AdapterFactory<TMercury201PLC>, 11, {{0, "102705204E643012150624"}},
                 {{1, 10000}, {2, 5}, {3, 20000}, {4, 100}, {5, 1230}, {6, 240615}}});
}

TEST(MercuryPLCAdapters, TheCaptionShowsTheMeterAddressOfTheSettingsNotTheAddressByte) {
  auto a = TMercury201PLC::Create(nullptr);
  a->SetMeterAddress(25);
  EXPECT_EQ(SettingsBytes(*a, 2, 2), "1900");
  EXPECT_EQ(a->GetAddress(), 25);
  EXPECT_EQ(a->Attributes.Name, "Эл. сч. Меркурий 201+PLC №25");

  auto b = TMercury201PLC::Create(nullptr);
  b->SetAddress(7);
  EXPECT_EQ(b->Address, 7);
  EXPECT_EQ(b->Attributes.Name, "Эл. сч. Меркурий 201+PLC №1");
  EXPECT_EQ(SettingsBytes(*b, 0, 4), "01200100");

  b->SetLeadingWord(0x1234);
  EXPECT_EQ(SettingsBytes(*b, 0, 4), "34120100");
  EXPECT_EQ(b->Attributes.Name, "Эл. сч. Меркурий 201+PLC №1");
}

TEST(MercuryPLCAdapters, AddressWordsOfTheOtherClasses) {
  auto group = TMercury200PLCGroup::Create(nullptr);
  group->SetSettingsByte(4, 0x2C);
  group->SetSettingsByte(5, 0x01);
  group->SetSettingsByte(6, 0x05);
  EXPECT_EQ(group->GetAddress(), 300);
  EXPECT_EQ(group->GroupWord(1), 5);
  EXPECT_EQ(group->GroupWord(8), 0) << "past the block";
  group->SetAddress(9);
  EXPECT_EQ(group->Attributes.Name, "Группа Меркурий 200+PLC №300");

  auto comutator = TPLCComutatorAdapter::Create(nullptr);
  comutator->SetSettingsByte(0, 0x10);
  comutator->SetSettingsByte(1, 0x27);
  EXPECT_EQ(comutator->GetAddress(), 10000);
  EXPECT_EQ(comutator->Word(10), 0) << "past the block";

  auto timer = TPLCTimerAdapter::Create(nullptr);
  timer->SetSettingsByte(0, 0x07);
  EXPECT_EQ(timer->GetAddress(), 7);
}

TEST(MercuryPLCAdapters, TheTimerFieldKeepsFortyEightBitsMostSignificantFirst) {
  auto a = TPLCTimerAdapter::Create(nullptr);
  a->SetField2(0x0102030405060708);
  // Bits 0-31 at bytes 2-5, bits 32-47 at bytes 6-7; bits 48-63 are dropped.
  EXPECT_EQ(SettingsBytes(*a, 0, 9), "000005060708030400");
  EXPECT_EQ(a->Attributes.Name, "Таймер PLC");
}

TEST(MercuryPLCAdapters, PollEstimatesCountOneGroupPerMeter) {
  struct Case {
    TAdapterClassRef Class;
    uint64_t Selection;
    const char* Mask;
    uint32_t Ms;
  };
  const uint32_t group = 20 * kBaseAttempts * 50;
  const Case cases[] = {
      {&AdapterFactory<TMercury201PLCGroup>, 0xFFFFF, "0F00000000", 4 * group + 200},
      {&AdapterFactory<TMercury201PLCGroup>, 0x1F << 10, "0400000000", group + 200},
      {&AdapterFactory<TMercury200PLCGroup>, uint64_t{1} << 39, "0800000000", group + 200},
      {&AdapterFactory<TMercury201PLC>, 1, "0100000000", kSingleTimeout * kBaseAttempts * 50u + 200},
      {&AdapterFactory<TMercury230PLC>, 0xFFFFFF, "0100000000", kSingleTimeout * kBaseAttempts * 50u + 200},
  };
  for (const Case& c : cases) {
    auto a = Make(c.Class);
    SCOPED_TRACE(a->Attributes.Name);
    EXPECT_EQ(a->BuildRequestMask(c.Selection), c.Mask);
    EXPECT_EQ(a->PollTimeEstimate(c.Selection), c.Ms);
  }
  if constexpr (kConfiguratorBuild) {
    EXPECT_EQ(TMercury201PLCGroup::Create(nullptr)->PollTimeEstimate(0xFFFFF), 12200u);
  } else {
    EXPECT_EQ(TMercury201PLC::Create(nullptr)->PollTimeEstimate(1), 4200u);
  }
}

}  // namespace
}  // namespace zem
