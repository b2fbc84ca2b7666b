/*
 * Checks the table of measure groups and their units for each build, and the ClampValue helper.
 * The group at each position of MeasureGroupTable carries that position as its Index. Each unit
 * has a Factor that relates it to the group's unit 0, and a Factor of -1 marks an empty slot. The
 * configurator's build has 20 groups and fills some slots that the updater's build leaves at -1,
 * so tests branch on kConfiguratorBuild.
 */
#include "core/Measures.h"

#include <gtest/gtest.h>

#include "platform/BuildConfig.h"
#include "platform/CodePage.h"

namespace zem {
namespace {

TEST(Measures, TableShapeOfEachBuild) {
  ASSERT_EQ(MeasureGroupTable.size(), kConfiguratorBuild ? 20u : 18u);
  for (size_t g = 0; g < MeasureGroupTable.size(); ++g) {
    const TMeasureGroup& group = MeasureGroupTable[g];
    SCOPED_TRACE(g);
    EXPECT_EQ(group.Index, g);
    EXPECT_FALSE(group.Name.empty());
    // Counted with Utf8Length rather than size(), since each Cyrillic letter takes two bytes in
    // UTF-8.
    EXPECT_LE(Utf8Length(group.Name), 22u);
    EXPECT_EQ(group.Units[0].Factor, 1) << "unit 0 is the reference of every group";
    for (const TMeasure& u : group.Units) {
      if (u.Factor == -1) {
        EXPECT_TRUE(u.Name.empty() && u.ShortName.empty());  // an unused slot
      } else {
        EXPECT_GT(u.Factor, 0);
      }
    }
  }
}

TEST(Measures, UnitsAndFactors) {
  struct Case {
    size_t group, unit;
    const char* name;
    const char* shortName;
    long double factor;
  };
  const Case cases[] = {
      {0, 0, "Нет", "!   ", 1},
      {1, 0, "", "", 1},  // a plain count
      {2, 0, "Дж", "  Дж", 1},
      {2, 9, "КВтч", "КВтч", 3.6e6L},
      {2, 13, "КВарч", "КВрч", 3.6e6L},
      {3, 1, "л", "   л", 0.001L},
      {6, 1, "куб.м/ч", "м3/ч", 0.00027778L},
      {6, 6, "кг/с", "", 0.001L},
      {6, 8, "ГДж/ч", "ГДж/ч", 1.0L / 4.1868L},
      {6, 9, "кг/мин", "кг/мин", 1.0L / 60000},
      {7, 4, "кг/см2", "к/с2", 98066.5L},
      {12, 0, "A^2*ч", "A2ч", 1},
      {14, 3, "сут", "сут", 86400},
      {17, 0, "кВт/кВар", "кВт/кВар", 1},
  };
  for (const auto& c : cases) {
    const TMeasure& u = MeasureGroupTable[c.group].Units[c.unit];
    SCOPED_TRACE(::testing::Message() << c.group << "/" << c.unit);
    EXPECT_EQ(u.Name, c.name);
    EXPECT_EQ(u.ShortName, c.shortName);
    // An exact comparison: the table must hold the same long double these literals give, such as
    // 1.0L / 4.1868L.
    EXPECT_EQ(u.Factor, c.factor);
  }
  EXPECT_EQ(MeasureGroupTable[2].Name, "Энергия");
  EXPECT_EQ(MeasureGroupTable[15].Name, "Уд.об.тепл.сгорания");
}

TEST(Measures, ConfiguratorAdditions) {
  const auto& flow = MeasureGroupTable[6].Units[10];
  const auto& power = MeasureGroupTable[8].Units[12];
  const auto& time = MeasureGroupTable[14].Units[10];
  // Only the branch for the build being compiled is checked.
  if constexpr (kConfiguratorBuild) {
    EXPECT_EQ(flow.Name, "л/мин");
    EXPECT_EQ(flow.Factor, 4.6296666666666667e-9L);
    EXPECT_EQ(power.Name, "ГДж/ч");
    EXPECT_EQ(power.Factor, 1);
    EXPECT_TRUE(time.Name.empty());
    EXPECT_EQ(time.Factor, 1);
    EXPECT_EQ(MeasureGroupTable[18].Name, "Энтальпия");
    EXPECT_EQ(MeasureGroupTable[18].Units[1].Name, "Дж/кг");
    EXPECT_EQ(MeasureGroupTable[18].Units[1].Factor, 0.001L);
    EXPECT_EQ(MeasureGroupTable[19].Name, "Скорость");
    EXPECT_EQ(MeasureGroupTable[19].Units[0].Name, "м/с");
    EXPECT_TRUE(MeasureGroupTable[19].Units[1].Name.empty());
    EXPECT_EQ(MeasureGroupTable[19].Units[2].Factor, -1);
  } else {
    // The updater's build leaves these three slots unused, so only their -1 Factor is checked.
    EXPECT_EQ(flow.Factor, -1);
    EXPECT_EQ(power.Factor, -1);
    EXPECT_EQ(time.Factor, -1);
  }
}

TEST(ClampValue, MinTestedFirst) {
  struct Case {
    int32_t lo, v, hi, expected;
  };
  const Case cases[] = {
      {1, 0, 10, 1}, {1, 11, 10, 10}, {1, 5, 10, 5}, {1, 1, 10, 1}, {1, 10, 10, 10},
      {10, 5, 1, 10}, {10, 10, 1, 1}, {10, 20, 1, 1},  // AMin > AMax
  };
  for (const auto& c : cases) EXPECT_EQ(ClampValue(c.lo, c.v, c.hi), c.expected) << c.lo << " " << c.v << " " << c.hi;
}

}  // namespace
}  // namespace zem
