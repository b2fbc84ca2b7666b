#include "adapters/C6827IAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

// The ЦЭ6823's default password "318264" at settings bytes 8-15.
constexpr std::string_view kSettings = "0000000000000000" "3331383236340000" "0000000000";

TEST(C6827IAdapters, TableRunsOnWithOneGroupPerRow) {
  TCE6827I a(nullptr);
  ExpectSound(a);
  ExpectOffsetsRunOn(a, {}, 30);
  ExpectGroupCount(a);
}

TEST(C6827IAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  Expect(TClassSpot{&AdapterFactory<TCE6827I>, 160, "Эл. сч. ЦЭ6827И", 7, 10, 100, kBaseAttempts, 2, 0, kSettings, 0});

  const TRowSpot rows[] = {
      {&AdapterFactory<TCE6827I>, 0, "Дата", "Dt", 3, 0, 0, 4, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TCE6827I>, 2, "Код сост.", "КС", 3, 1, 7, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TCE6827I>, 5, "Энергия 2", "", 1, 2, 20, 6, 0, 2, 9, 9, 5, 1, 0},
      {&AdapterFactory<TCE6827I>, 6, "Мощность", "", 0, 2, 26, 4, 0, 8, 1, 1, 5, 1, 0},
  };
  ExpectSpots(rows);

  // The ЦЭ6823's poll time: every attempt of a request costs 550 ms more.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TCE6827I>, AllRows(7), "0100000000", 16850},
      {&AdapterFactory<TCE6827I>, Row(6), "0100000000", 16850},
      {&AdapterFactory<TCE6827I>, Row(3) | Row(4), "0100000000", 16850},
      {&AdapterFactory<TCE6827I>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

TEST(C6827IAdapters, KeepsTheAddressFieldOfTheLineAndBit7OfTheAddressByteClear) {
  TCE6827I a(nullptr);
  EXPECT_EQ(a.Address & 0x80, 0);
  if constexpr (kConfiguratorBuild) {
    EXPECT_EQ(a.Address, 0);
  }
  a.SetAddress(12345);
  EXPECT_EQ(a.GetAddress(), 12345);
  EXPECT_EQ(a.SettingsText.substr(0, 16), "3132333435000000");
  EXPECT_EQ(a.SettingsText.substr(16), kSettings.substr(16));
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. ЦЭ6827И №12345");
}

TEST(C6827IAdapters, TheLinesLaterRowsStayBehindTheCount) {
  TCE6827I a(nullptr);
  TC6823Adapter line(nullptr);
  ASSERT_EQ(a.ParameterCount, 7);
  for (int r = 7; r < line.ParameterCount; ++r) EXPECT_EQ(a.Parameters[r], line.Parameters[r]) << r;
  EXPECT_EQ(a.TotalSize(false), 30);
}

}  // namespace
}  // namespace zem
