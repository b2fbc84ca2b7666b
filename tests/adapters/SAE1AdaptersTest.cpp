#include "adapters/SAE1Adapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(SAE1Adapters, TablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>({
      {&AdapterFactory<TSAE1>, 64}, {&AdapterFactory<TSAE1Month>, 27}, {&AdapterFactory<TSAE1Jour>, 10}});
}

TEST(SAE1Adapters, DefaultsRowsAndChoicesAreTheMeters) {
  Expect(TClassSpot{&AdapterFactory<TSAE1>, 74, "Эл. сч. САЭ1", 20, 5, 30, kBaseAttempts, 2, 0, kZeroSettings, 0});

  const TRowSpot rows[] = {
      {&AdapterFactory<TSAE1>, 0, "Серийный номер", "", 3, 1, 0, 4, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TSAE1>, 3, "Время", "Tm", 3, 0, 10, 3, 0, 0, 0, 0, 3, 1, 2},
      {&AdapterFactory<TSAE1>, 7, "Мощность", "", 0, 0, 18, 4, 1, 8, 0, 0, 5, 1, 3},
      {&AdapterFactory<TSAE1>, 8, "T", "", 1, 1, 22, 4, 1, 2, 9, 0, 5, 0.001, 4},
      {&AdapterFactory<TSAE1>, 14, "Год", "", 3, 1, 43, 1, 0, 0, 0, 0, 3, 1, 5},
      {&AdapterFactory<TSAE1>, 19, "T4мес", "", 1, 1, 60, 4, 1, 2, 9, 0, 5, 0.001, 5},
      {&AdapterFactory<TSAE1Month>, 0, "T", "", 1, 1, 0, 4, 1, 2, 9, 0, 5, 0.001, 0},
      {&AdapterFactory<TSAE1Month>, 4, "T4", "", 1, 1, 16, 4, 1, 2, 9, 0, 5, 0.001, 0},
      {&AdapterFactory<TSAE1Month>, 5, "Год", "", 3, 0, 20, 1, 0, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TSAE1Jour>, 0, "Код", "", 3, 1, 0, 4, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TSAE1Jour>, 6, "Секунды", "", 3, 0, 9, 1, 0, 0, 0, 0, 3, 1, 37},
  };
  ExpectSpots(rows);

  const TChoiceSpot choices[] = {
      {&AdapterFactory<TSAE1>, AllRows(20), "3F00000000", 27200},
      {&AdapterFactory<TSAE1>, 0, "0000000000", 200},
      {&AdapterFactory<TSAE1Month>, Row(11), "0000000020", 1 * 30 * 3 * 50 + 200},
      {&AdapterFactory<TSAE1Jour>, AllRows(7), "0100000020", 2 * 30 * 3 * 50 + 200},
  };
  ExpectSpots(choices);
}

TEST(SAE1Adapters, ArchivesKeepTheMetersDefaults) {
  TSAE1 meter(nullptr);
  EXPECT_FALSE(meter.IsArchive());
  struct Case {
    TAdapterClassRef Class;
    const char* Name;
    int Rows;
  } cases[] = {{&AdapterFactory<TSAE1Month>, "Эл. сч. САЭ1 мес. арх.", 12},
               {&AdapterFactory<TSAE1Jour>, "Эл. сч. САЭ1 журналы", 7}};
  for (const Case& c : cases) {
    auto a = Make(c.Class);
    EXPECT_TRUE(a->IsArchive());
    EXPECT_EQ(a->Attributes.Name, c.Name);
    EXPECT_EQ(a->ParameterCount, c.Rows);
    EXPECT_EQ(a->SpeedCode, 5);
    EXPECT_EQ(static_cast<int>(a->PollTimeout), 30);
    EXPECT_EQ(a->SettingsText, kZeroSettings);
    EXPECT_EQ(a->GetAddress(), 0);
  }
  // Only the record index is selected at construction.
  TSAE1Month month(nullptr);
  for (int r = 0; r < month.ParameterCount; ++r) EXPECT_EQ(month.Parameters[r].Selected, r == 11) << r;
  EXPECT_EQ(month.Parameters[11].Caption, "Индекс");
}

TEST(SAE1Adapters, AddressIsFourBinaryBytes) {
  TSAE1 a(nullptr);
  a.SetAddress(1000);
  EXPECT_EQ(a.SettingsText.substr(0, 8), "E8030000");
  EXPECT_EQ(a.GetAddress(), 1000);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. САЭ1 №1000");
  EXPECT_EQ(a.Address, 1);
  a.SetAddress(2147483647);
  EXPECT_EQ(a.SettingsText.substr(0, 8), "FFFFFF7F");
  EXPECT_EQ(a.GetAddress(), 2147483647);
  EXPECT_EQ(a.SettingsText.substr(8), std::string(34, '0'));
}

}  // namespace
}  // namespace zem
