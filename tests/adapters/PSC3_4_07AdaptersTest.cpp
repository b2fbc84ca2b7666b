/*
 * Checks TPSC3_4_07Arch30mAdapter against its parent TPSC3_4Arch30mAdapter. It takes the parent's
 * speed code and poll timeout and differs in settings only at byte 9. Type code 87 resolves to a
 * factory that builds it. Row spots fix the caption and layout of sample rows, and choice spots
 * fix the request mask and poll-time estimate for several row selections. The second test fixes
 * how SetByte9 clamps its argument.
 */
#include "adapters/PSC3_4_07Adapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(PSC3_4_07Adapters, ArchiveTableDefaultsAndGroups) {
  TPSC3_4_07Arch30mAdapter a(nullptr);
  TPSC3_4Arch30mAdapter parent(nullptr);
  ExpectSound(a);
  ExpectOffsetsRunOn(a, {}, 11);
  ExpectGroupCount(a, 7);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. ПСЧ-3/4ТА.07 архив");
  EXPECT_EQ(a.ParameterCount, 8);
  EXPECT_TRUE(a.IsArchive());
  EXPECT_EQ(a.SpeedCode, parent.SpeedCode);
  EXPECT_EQ(a.PollTimeout, parent.PollTimeout);
  // The parent's address and text, then settings byte 9 = 2.
  EXPECT_EQ(a.SettingsText, parent.SettingsText.substr(0, 18) + "02" + parent.SettingsText.substr(20));
  EXPECT_EQ(a.SettingsByte(9), 2);
  // Type code 87 must map to a factory for this class, checked by comparing the caption of what it
  // builds.
  const TAdapterClassRef c = RCAdapterClassByType(87);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c(nullptr)->Attributes.Name, a.Attributes.Name);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TPSC3_4_07Arch30mAdapter>, .Row = 0, .Caption = "Срез", .Code = "",
       .Kind = 2, .Format = 1, .Offset = 0, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPSC3_4_07Arch30mAdapter>, .Row = 1, .Caption = "Мощность", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 3, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TPSC3_4_07Arch30mAdapter>, .Row = 2, .Caption = "Год", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 5, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TPSC3_4_07Arch30mAdapter>, .Row = 7, .Caption = "Секунда", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 10, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = -1},
  };
  // clang-format on
  ExpectSpots(rows);

  // The series rule over the seven groups; the last stamp value asks for
  // nothing, and no sum of tariffs is added.
  const int t = static_cast<int>(a.PollTimeout), n = 3;  // a choice spot polls with 3 attempts
  // Each selection costs 200 plus timeout × 3 × 50 for each request group it touches. Row 7 has
  // group -1, so choosing it alone gives an empty mask and just 200. Rows 0 and 1 each touch one
  // group: group 0, or group 37, which shows as byte 4 = 20. All eight rows touch both groups, so
  // the group term doubles.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TPSC3_4_07Arch30mAdapter>, Row(7), "0000000000", 200},
      {&AdapterFactory<TPSC3_4_07Arch30mAdapter>, Row(0), "0100000000", static_cast<uint32_t>(t * n * 50 + 200)},
      {&AdapterFactory<TPSC3_4_07Arch30mAdapter>, Row(1), "0000000020", static_cast<uint32_t>(t * n * 50 + 200)},
      {&AdapterFactory<TPSC3_4_07Arch30mAdapter>, AllRows(8), "0100000020",
       static_cast<uint32_t>(2 * t * n * 50 + 200)},
  };
  ExpectSpots(choices);
}

TEST(PSC3_4_07Adapters, Byte9TakesOneToFourElseTwo) {
  struct Case {
    int32_t Value;
    uint8_t Byte;
  } cases[] = {{3, 3}, {1, 1}, {4, 4}, {0, 2}, {5, 2}, {-1, 2}};
  for (const Case& c : cases) {
    TPSC3_4_07Arch30mAdapter a(nullptr);
    const std::string before = a.SettingsText;
    // Values 1 to 4 are stored as given, and anything else (0, 5, -1) falls back to 2. The two
    // checks after it make sure only hex characters 18-19 of the text changed.
    a.SetByte9(c.Value);
    EXPECT_EQ(a.SettingsByte(9), c.Byte) << c.Value;
    EXPECT_EQ(a.SettingsText.substr(0, 18), before.substr(0, 18));
    EXPECT_EQ(a.SettingsText.substr(20), before.substr(20));
  }
}

}  // namespace
}  // namespace zem
