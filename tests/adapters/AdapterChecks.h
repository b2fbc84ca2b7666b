#pragma once

// Checks that catch a wrong cell in an adapter class's constant tables. Each
// family's test runs them over its classes, naming the rows where the
// device's layout really overlaps or skips.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <set>
#include <typeinfo>
#include <string>

#include "adapters/AdapterTypes.h"
#include "adapters/SeriesAdapter.h"
#include "core/Measures.h"
#include "core/Zem32.h"

namespace zem::adapter_checks {

inline constexpr uint8_t kNoQuantityGroup = 0;  // "Нет"
inline constexpr uint8_t kCountingGroup = 1;    // "Счетный"

inline std::unique_ptr<TZem73002SeriesAdapter> Make(TAdapterClassRef AClass) {
  std::unique_ptr<TCustomAdapter> a = AClass(nullptr);
  auto* series = dynamic_cast<TZem73002SeriesAdapter*>(a.get());
  if (!series) return nullptr;
  a.release();
  return std::unique_ptr<TZem73002SeriesAdapter>(series);
}

// Row r+1 starts where row r ends, for every row index not in AExceptions
// (an exception r excuses the step from row r to row r+1). When AReplySize
// is given, the last row ends there.
inline void ExpectOffsetsRunOn(const TZem73002SeriesAdapter& a, std::set<int> AExceptions = {},
                               int AReplySize = -1) {
  SCOPED_TRACE(a.Attributes.Name);
  for (int r = 0; r + 1 < a.ParameterCount; ++r) {
    if (AExceptions.count(r)) continue;
    const TAdapterParameter& p = a.Parameters[r];
    EXPECT_EQ(a.Parameters[r + 1].Offset, p.Offset + p.Size) << "row " << r << " (" << p.Caption << ")";
  }
  if (AReplySize >= 0 && a.ParameterCount > 0) {
    const TAdapterParameter& last = a.Parameters[a.ParameterCount - 1];
    EXPECT_EQ(static_cast<int>(last.Offset + last.Size), AReplySize);
  }
}

// One request group per row, unless the class's string is meant to be
// shorter or longer (AGroupCount).
inline void ExpectGroupCount(const TZem73002SeriesAdapter& a, int AGroupCount = -1) {
  SCOPED_TRACE(a.Attributes.Name);
  EXPECT_EQ(static_cast<int>(a.RequestGroups().size()), AGroupCount < 0 ? a.ParameterCount : AGroupCount);
}

// What holds for every adapter class: a caption, a table within 100 rows
// whose units exist in this build's units table, 42 hex digits of settings,
// and a clone of its own class.
inline void ExpectSound(const TZem73002SeriesAdapter& a) {
  SCOPED_TRACE(a.Attributes.Name);
  EXPECT_FALSE(a.Attributes.Name.empty());
  EXPECT_GE(a.ParameterCount, 0);
  EXPECT_LE(a.ParameterCount, kMaxAdapterParameters);
  EXPECT_EQ(a.SettingsText.size(), kSettingsTextLength);
  EXPECT_EQ(a.SettingsText.find_first_not_of("0123456789ABCDEF"), std::string::npos) << a.SettingsText;
  for (int r = 0; r < a.ParameterCount; ++r) {
    const TAdapterParameter& p = a.Parameters[r];
    SCOPED_TRACE("row " + std::to_string(r) + " " + p.Caption);
    EXPECT_FALSE(p.Caption.empty());
    EXPECT_LE(p.Size, 8);
    ASSERT_LT(p.MeasureGroup, kMeasureGroupCount);
    ASSERT_LT(p.MeasureUnit, kMeasureUnitCount);
    ASSERT_LT(p.MeasureUnit2, kMeasureUnitCount);
    // The counting group (1) has no named units: counters and dimensionless
    // values name the group with any unit. A row of "Нет" (0) measures
    // nothing, whatever unit number its device's table gives it.
    if (p.MeasureGroup != kNoQuantityGroup && p.MeasureGroup != kCountingGroup) {
      EXPECT_FALSE(MeasureGroupTable[p.MeasureGroup].Units[p.MeasureUnit].Name.empty()) << "unit not in the table";
      EXPECT_FALSE(MeasureGroupTable[p.MeasureGroup].Units[p.MeasureUnit2].Name.empty()) << "display unit not in the table";
    }
  }
  std::unique_ptr<TCustomAdapter> clone = a.NewInstance(nullptr);
  EXPECT_EQ(typeid(*clone), typeid(a));
}

// A class and the size of the reply its table fills; Groups: its request
// groups where they are not one per row.
struct TReplyTable {
  TAdapterClassRef Class;
  int ReplySize;
  int Groups = -1;
};

// Every class of a family is sound, its rows run on to the reply's end, and
// it has its request groups.
inline void ExpectTablesRunOn(std::initializer_list<TReplyTable> ATables) {
  for (const TReplyTable& t : ATables) {
    auto a = Make(t.Class);
    ASSERT_NE(a, nullptr);
    ExpectSound(*a);
    ExpectOffsetsRunOn(*a, {}, t.ReplySize);
    ExpectGroupCount(*a, t.Groups);
  }
}

// A class's code in the type table and in the RC type table (0: no row
// there): each makes an adapter of that class.
struct TTypeCodes {
  int Code;
  int RCCode;
  const std::type_info& Class;
};

inline void ExpectTypeCodes(std::initializer_list<TTypeCodes> ACodes) {
  for (const TTypeCodes& c : ACodes) {
    SCOPED_TRACE(c.Class.name());
    auto a = CreateAdapter(AdapterClassByType(static_cast<uint8_t>(c.Code)), nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(typeid(*a), c.Class);
    if (c.RCCode == 0) continue;
    auto rc = CreateAdapter(RCAdapterClassByType(static_cast<uint8_t>(c.RCCode)), nullptr);
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(typeid(*rc), c.Class);
  }
}

// The request mask a choice of rows builds.
struct TMaskSpot {
  TAdapterClassRef Class;
  uint64_t Selection;
  const char* Mask;
};

inline void ExpectMasks(std::initializer_list<TMaskSpot> ASpots) {
  for (const TMaskSpot& c : ASpots) {
    auto a = Make(c.Class);
    ASSERT_NE(a, nullptr);
    SCOPED_TRACE(a->Attributes.Name + " " + std::to_string(c.Selection));
    EXPECT_EQ(a->BuildRequestMask(c.Selection), c.Mask);
  }
}

}  // namespace zem::adapter_checks
