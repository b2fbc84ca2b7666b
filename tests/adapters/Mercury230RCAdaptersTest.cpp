#include "adapters/Mercury230RCAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Access level 1 at byte 4, the default password at bytes 5-10.
const std::string kDefaultSettings = "0000000001472638950427" + std::string(20, '0');

TEST(Mercury230RCAdapters, EveryClassHasItsLayoutDefaultsAndTypeCode) {
  struct Case {
    uint8_t Code;
    const std::type_info& Class;
    const char* Caption;
    int Count, ReplyBytes;
  };
  const Case cases[] = {
      {24, typeid(TMercury230AR), "Эл. сч. Меркурий 230AR", 38, 123},
      {25, typeid(TMercury230ART_RC), "Эл. сч. Меркурий 230ART", 40, 130},
      {40, typeid(TMercury230ART2_RC), "Эл. сч. Меркурий 230ART2", 38, 134},
      {17, typeid(TMercury230M220), "Эл. сч. Меркурий 230 M220", 39, 126},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Code));
    auto a = ExpectTable({RCAdapterClassByType(c.Code), c.ReplyBytes});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(DynamicType(*a), c.Class);
    EXPECT_EQ(a->Attributes.Name, c.Caption);
    EXPECT_EQ(a->ParameterCount, c.Count);
    EXPECT_EQ(a->SpeedCode, 5);
    EXPECT_EQ(static_cast<int>(a->PollTimeout), 6);
    EXPECT_EQ(a->LineFormat, 2);
    EXPECT_EQ(a->PollAttempts, kBaseAttempts);
    EXPECT_EQ(a->SettingsText, kDefaultSettings);
    EXPECT_EQ(a->GetAddress(), a->Address);
  }
  auto base = TMercury230BaseRC::Create(nullptr);
  ExpectSound(*base);
  EXPECT_EQ(base->Attributes.Name, "Неизвестный адаптер");
  EXPECT_EQ(base->ParameterCount, 0);
  EXPECT_EQ(base->SettingsText, kDefaultSettings);
  EXPECT_EQ(base->SpeedCode, 5);
  EXPECT_EQ(static_cast<int>(base->PollTimeout), 6);
}

TEST(Mercury230RCAdapters, SpotValuesOfTheRowTables) {
  const TRowSpot cases[] = {
      {&AdapterFactory<TMercury230AR>, 0, "Серийный номер", "SN", 3, 0, 0, 4, 1, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TMercury230AR>, 2, "Код состояния", "KC", 3, 1, 5, 5, 1, 0, 0, 0, 20, 1, 3},
      {&AdapterFactory<TMercury230AR>, 4, "Реактивная энергия", "R", 1, 1, 14, 4, 1, 2, 13, 13, 5, 0.001, 4},
      {&AdapterFactory<TMercury230AR>, 14, "Код состояния тарификатора", "", 0, 1, 53, 1, 1, 0, 0, 0, 3, 1, 10},
      {&AdapterFactory<TMercury230AR>, 20, "Реактивная мощность по фазе 1", "Q1", 0, 3, 69, 3, 1, 8, 4, 4, 5, 0.01,
       12},
      {&AdapterFactory<TMercury230AR>, 26, "Полная мощность по фазе 3", "S3", 0, 1, 87, 3, 1, 8, 8, 8, 5, 0.01, 13},
      {&AdapterFactory<TMercury230AR>, 32, "Ток фазы 3", "I3", 0, 1, 105, 3, 1, 10, 0, 0, 5, 0.001, 15},
      {&AdapterFactory<TMercury230AR>, 36, "Kоэффициент мощности 3", "K3", 0, 1, 117, 3, 1, 1, 1, 1, 5, 0.001, 16},
      {&AdapterFactory<TMercury230AR>, 37, "Частота сети", "f", 0, 1, 120, 3, 1, 13, 0, 0, 5, 0.01, 17},
      {&AdapterFactory<TMercury230M220>, 38, "Флаги приема", "", 3, 1, 123, 3, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TMercury230ART_RC>, 1, "Дата", "Dt", 3, 0, 3, 4, 1, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TMercury230ART_RC>, 2, "Серийный номер", "SN", 3, 0, 7, 4, 1, 0, 0, 0, 3, 1, 2},
      {&AdapterFactory<TMercury230ART_RC>, 5, "Активная энергия", "A", 1, 1, 17, 4, 1, 2, 9, 9, 5, 0.001, 5},
      {&AdapterFactory<TMercury230ART_RC>, 39, "Частота сети", "f", 0, 1, 127, 3, 1, 13, 0, 0, 5, 0.01, 18},
      {&AdapterFactory<TMercury230ART2_RC>, 9, "Активная энергия +, тариф 1", "A+", 1, 1, 33, 4, 1, 2, 9, 9, 5, 0.001,
       6},
      {&AdapterFactory<TMercury230ART2_RC>, 20, "Реактивная энергия - , тариф 3", "R-", 1, 1, 77, 4, 1, 2, 13, 13, 5,
       0.001, 8},
      {&AdapterFactory<TMercury230ART2_RC>, 21, "Активная энергия +, тариф 4", "A+", 1, 1, 81, 4, 1, 2, 9, 9, 5, 0.001,
       9},
      {&AdapterFactory<TMercury230ART2_RC>, 25, "Вариант исполнения", "V", 0, 1, 97, 3, 1, 0, 0, 0, 3, 1, 10},
      {&AdapterFactory<TMercury230ART2_RC>, 36, "Kоэффициент мощности", "K", 0, 1, 128, 3, 1, 1, 1, 1, 5, 0.001, 17},
  };
  ExpectSpots(cases);
  // The energy rows of one tariff travel in blocks of four, four bytes apart.
  auto art2 = TMercury230ART2_RC::Create(nullptr);
  for (int row : {17, 18, 19, 20}) EXPECT_EQ(art2->Parameters[row].Offset, 65u + 4 * (row - 17));
}

TEST(Mercury230RCAdapters, AccessLevelAndPasswordKeepToTheirBytes) {
  auto a = TMercury230AR::Create(nullptr);
  a->SetAccessLevel(2);
  EXPECT_EQ(a->SettingsText, "0000000002472638950427" + std::string(20, '0'));
  a->SetAccessLevel(258);
  EXPECT_EQ(SettingsBytes(*a, 4, 1), "02");

  EXPECT_TRUE(a->SetPassword("0123456789AB"));
  EXPECT_EQ(a->SettingsText, "00000000020123456789AB" + std::string(20, '0'));
  // Of a longer text only the first 12 characters.
  EXPECT_TRUE(a->SetPassword("111111111111FFFF"));
  EXPECT_EQ(a->SettingsText, "0000000002111111111111" + std::string(20, '0'));
}

TEST(Mercury230RCAdapters, APasswordThatIsNotTwelveHexDigitsChangesNothing) {
  // Whatever its length, no text reaches past settings byte 10, and the
  // block keeps hex digits only.
  const char* texts[] = {"", "12345", "12345678901", "47263895042Ж", "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ",
                         "4726389504 7", "4726389\xD0" "50427"};
  for (const char* t : texts) {
    auto a = TMercury230AR::Create(nullptr);
    EXPECT_FALSE(a->SetPassword(t)) << t;
    EXPECT_EQ(a->SettingsText, kDefaultSettings) << t;
  }
}

TEST(Mercury230RCAdapters, MasksAndPollEstimatesWithTheSessionAllowance) {
  struct Case {
    TAdapterClassRef Class;
    uint64_t Selection;
    const char* Mask;
    uint32_t Groups;
  };
  const Case cases[] = {
      {&AdapterFactory<TMercury230AR>, (uint64_t{1} << 38) - 1, "FEFF030000", 17},
      {&AdapterFactory<TMercury230AR>, 0, "0000000000", 0},
      {&AdapterFactory<TMercury230M220>, uint64_t{1} << 38, "0100000000", 1},
      {&AdapterFactory<TMercury230M220>, (uint64_t{1} << 38) | 1, "0300000000", 2},
      {&AdapterFactory<TMercury230ART_RC>, 0b11, "0200000000", 1},
      {&AdapterFactory<TMercury230ART2_RC>, uint64_t{0xF} << 5, "2000000000", 1},
  };
  for (const Case& c : cases) {
    auto a = Make(c.Class);
    SCOPED_TRACE(a->Attributes.Name + " " + std::to_string(c.Selection));
    EXPECT_EQ(a->BuildRequestMask(c.Selection), c.Mask);
    EXPECT_EQ(a->PollTimeEstimate(c.Selection), (c.Groups + 2) * 6 * kBaseAttempts * 50 + 200);
  }
  auto ar = TMercury230AR::Create(nullptr);
  EXPECT_EQ(ar->PollTimeEstimate((uint64_t{1} << 38) - 1), kConfiguratorBuild ? 17300u : 23000u);
  EXPECT_EQ(ar->PollTimeEstimate(0), kConfiguratorBuild ? 2000u : 2600u);
}

TEST(Mercury230RCAdapters, ARTRecordDecodesSevenBytesOn) {
  Expect(TDecodeSpot{&AdapterFactory<TMercury230ART_RC>, 130,
                 {{0, "563412"}, {7, "78563412"}, {17, "40E20100"}, {127, "881300"}},
                 {{1, 123456}, {3, 12345678}, {6, 123456}, {40, 5000}}});
}

}  // namespace
}  // namespace zem
