/*
 * Checks the Mercury archive adapters: their captions, row counts and type codes, that each keeps
 * its parent's line settings and settings block, and that their request masks follow the parent's
 * row tables. Each adapter is built with a null argument and compared field by field, either with
 * a freshly built parent or with expected rows and masks.
 */
#include "adapters/MercuryArchiveAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Each archive keeps its parent's series fields and settings block.
void ExpectParentsDefaults(const TZem73002SeriesAdapter& a, const TZem73002SeriesAdapter& parent) {
  // The caption labels any failure below, so a mismatch names the archive class and not only the
  // field.
  SCOPED_TRACE(a.Attributes.Name);
  EXPECT_EQ(a.SpeedCode, parent.SpeedCode);
  EXPECT_EQ(a.PollTimeout, parent.PollTimeout);
  EXPECT_EQ(a.PollAttempts, parent.PollAttempts);
  EXPECT_EQ(a.LineFormat, parent.LineFormat);
  EXPECT_EQ(a.FrameFormat, parent.FrameFormat);
  EXPECT_EQ(a.Address, parent.Address);
  EXPECT_EQ(a.SettingsText, parent.SettingsText);
  EXPECT_TRUE(a.IsArchive());
}

TEST(MercuryArchiveAdapters, ClassesCaptionsAndParents) {
  TMercury20x_Month m20x(nullptr);
  TMercury230ARTArchMonth m230(nullptr);
  TMercury233ARTArch30m m233(nullptr);
  ExpectSound(m20x);
  ExpectSound(m230);
  ExpectSound(m233);
  ExpectOffsetsRunOn(m20x, {}, 26);
  ExpectGroupCount(m20x);
  ExpectGroupCount(m230);
  // Each parent is built just for the comparison, so the test fails only when an archive's
  // defaults drift from its parent's.
  ExpectParentsDefaults(m20x, TMercury200M_RC(nullptr));
  ExpectParentsDefaults(m230, TMercury230ARTDayArch(nullptr));
  ExpectParentsDefaults(m233, TMercury230ARTArch30m(nullptr));

  struct Case {
    uint8_t Code;
    std::string_view Name;
    int Rows;
  };
  const Case cases[] = {{123, "Эл. сч. Меркурий 20x мес. архив", 11},
                        {129, "Эл. сч. Меркурий 230ART месяцы", 26},
                        {150, "Эл. сч. Меркурий 233ART срезы v.7.1", 12}};
  for (const Case& c : cases) {
    const TAdapterClassRef byCode = RCAdapterClassByType(c.Code);
    // When the type table has fewer entries than the code, the lookup must return null, and that
    // case's caption and row count are not checked.
    if (c.Code > AdapterTypeTable().size()) {
      EXPECT_EQ(byCode, nullptr);
      continue;
    }
    ASSERT_NE(byCode, nullptr);
    auto a = Make(byCode);
    EXPECT_EQ(a->Attributes.Name, c.Name);
    EXPECT_EQ(a->ParameterCount, c.Rows);
  }
}

TEST(MercuryArchiveAdapters, RowsAndChoices) {
  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TMercury20x_Month>, .Row = 3, .Caption = "Тариф №4", .Code = "T4",
       .Kind = 1, .Format = 0, .Offset = 12, .Size = 4, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.01, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMercury20x_Month>, .Row = 4, .Caption = "Тариф суммарный", .Code = "TS",
       .Kind = 1, .Format = 0, .Offset = 16, .Size = 4, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.01, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMercury20x_Month>, .Row = 10, .Caption = "Секунды", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 25, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
  };
  // clang-format on
  ExpectSpots(rows);

  // The month archive of the 230ART has the day archive's rows, each value
  // group one higher.
  TMercury230ARTArchMonth month(nullptr);
  TMercury230ARTDayArch day(nullptr);
  for (int r = 0; r < day.ParameterCount; ++r) EXPECT_EQ(month.Parameters[r], day.Parameters[r]) << r;
  // Row 0 of the day archive gives 01 in the first mask byte, while the same row of the month
  // archive gives 02: the value group is one step higher.
  EXPECT_EQ(month.BuildRequestMask(Row(0)), "0200000000");
  EXPECT_EQ(day.BuildRequestMask(Row(0)), "0100000000");
  // Rows 19 and 25 together set flags in both the first and the last mask byte.
  EXPECT_EQ(month.BuildRequestMask(Row(19) | Row(25)), "2000000020");

  TMercury233ARTArch30m slices(nullptr);
  TMercury230ARTArch30m parent(nullptr);
  // The 233ART slices add nothing to the 230ART half-hour archive: they have the same request
  // groups and the same rows, compared over the parent's row count.
  EXPECT_EQ(slices.RequestGroups(), parent.RequestGroups());
  for (int r = 0; r < parent.ParameterCount; ++r) EXPECT_EQ(slices.Parameters[r], parent.Parameters[r]) << r;

  TMercury20x_Month m20x(nullptr);
  // Selecting all 11 rows of the 20x month archive sets flags in the first and last mask bytes,
  // and an empty selection gives ten zero digits.
  EXPECT_EQ(m20x.BuildRequestMask(AllRows(11)), "0100000020");
  EXPECT_EQ(m20x.BuildRequestMask(0), "0000000000");
}

}  // namespace
}  // namespace zem
