#include "adapters/Mercury225Adapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

// The settings word 8193 in bytes 0-1 and the meter address 1 in bytes 2-3.
constexpr std::string_view kPLCSettings = "01200100" "0000000000000000000000000000000000";

TEST(Mercury225Adapters, TablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>({{&AdapterFactory<TMercury225Day>, 31},
                            {&AdapterFactory<TMercury225Day2>, 41},
                            {&AdapterFactory<TMercury225>, 8}});
}

TEST(Mercury225Adapters, DefaultsRowsAndChoices) {
  // The PLC line's time-out and line format differ in the updater's build.
  const int plcTimeout = kConfiguratorBuild ? 6 : 20;
  const int plcLine = kConfiguratorBuild ? 2 : 1;
  for (TAdapterClassRef c : {&AdapterFactory<TMercury225Day>, &AdapterFactory<TMercury225Day2>}) {
    auto a = Make(c);
    EXPECT_EQ(a->ParameterCount, 21);
    EXPECT_EQ(a->SpeedCode, 2);
    EXPECT_EQ(static_cast<int>(a->PollTimeout), plcTimeout);
    EXPECT_EQ(a->LineFormat, plcLine);
    EXPECT_EQ(a->SettingsText, kPLCSettings);
    EXPECT_EQ(a->GetAddress(), 1);
    // Only the configurator's build reads the day records as an archive.
    EXPECT_EQ(a->IsArchive(), kConfiguratorBuild);
  }
  EXPECT_EQ(Make(&AdapterFactory<TMercury225Day>)->Attributes.Name, "Эл. сч. Меркурий PLC сут.");
  EXPECT_EQ(Make(&AdapterFactory<TMercury225Day2>)->Attributes.Name, "Эл. сч. Меркурий PLC сут. 2");
  for (uint8_t code : {75, 114}) {
    if (code > AdapterTypeTable().size()) continue;
    ASSERT_NE(RCAdapterClassByType(code), nullptr);
    EXPECT_EQ(RCAdapterClassByType(code)(nullptr)->Attributes.Name.rfind("Эл. сч. Меркурий PLC сут.", 0), 0u);
  }
  Expect(TClassSpot{&AdapterFactory<TMercury225>, 149, "Концентратор Меркурий-225", 4, 2, 4, kBaseAttempts, 2, 0,
                    kZeroSettings, 1});

  const TRowSpot rows[] = {
      {&AdapterFactory<TMercury225Day>, 3, "Срез (тариф 1)", "", 1, 1, 5, 2, 0, 2, 9, 9, 3, 1, 1},
      {&AdapterFactory<TMercury225Day>, 13, "Уровень (тариф 4)", "", 0, 1, 22, 1, 0, 0, 0, 0, 3, 1, 4},
      {&AdapterFactory<TMercury225Day>, 20, "Секунда", "", 3, 0, 30, 1, 1, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TMercury225Day2>, 3, "Энергия (тариф 1)", "", 1, 0, 7, 4, 0, 2, 9, 9, 5, 0.01, 1},
      {&AdapterFactory<TMercury225Day2>, 6, "Энергия (тариф 2)", "", 1, 1, 14, 4, 0, 2, 9, 9, 5, 0.01, 2},
      {&AdapterFactory<TMercury225Day2>, 14, "Время (тариф 4)", "Tm", 3, 0, 33, 2, 0, 0, 0, 0, 3, 1, 4},
      {&AdapterFactory<TMercury225Day2>, 19, "Минуты", "", 3, 0, 39, 1, 1, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TMercury225>, 3, "Флаг перехода на сезонное время", "", 3, 1, 7, 1, 0, 0, 0, 0, 3, 1, 1},
  };
  ExpectSpots(rows);

  const TChoiceSpot choices[] = {
      {&AdapterFactory<TMercury225>, Row(3), "0200000000", 800},
      {&AdapterFactory<TMercury225>, AllRows(4), "0300000000", 1400},
      {&AdapterFactory<TMercury225>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
  TMercury225Day day(nullptr);
  EXPECT_EQ(day.BuildRequestMask(AllRows(21)), "1F00000020");
}

TEST(Mercury225Adapters, Day2FlagIsBit0OfTheAddressByte) {
  TMercury225Day2 a(nullptr);
  EXPECT_EQ(a.Address, 1);
  a.Address = 0x86;
  a.SetFlag(true);
  EXPECT_EQ(a.Address, 0x87);
  a.SetFlag(false);
  EXPECT_EQ(a.Address, 0x86);
  EXPECT_EQ(a.SettingsText, kPLCSettings);
}

TEST(Mercury225Adapters, Day2DecodesBcdAndBinaryEnergiesInOneRecord) {
  TMercury225Day2 a(nullptr);
  // Block 0 and 1 energies in packed BCD, block 2 in binary; the rest zero.
  std::string reply = "78563412" "00" "0000" "00000000" "00" "0000" "64000000" "00" "0000";
  reply += std::string(2 * (41 - 21), '0');
  reply += "00";  // status
  TResultCode result{0, "OK"};
  auto block = a.DecodeReply(reply, result);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->Values.size(), 21u);
  EXPECT_EQ(block->Values[0].Value.AsDouble(), 12345678);
  EXPECT_EQ(block->Values[6].Value.AsDouble(), 100);
}

}  // namespace
}  // namespace zem
