#pragma once

// One row of an adapter's parameter table checked cell by cell against
// values taken by hand from the device's documentation, with the row's
// request group.

#include <gtest/gtest.h>

#include <string>

#include <utility>
#include <vector>

#include "AdapterChecks.h"
#include "HandBuiltReply.h"
#include "core/Zem32.h"

namespace zem::adapter_checks {

struct SpotRow {
  TAdapterClassRef Class;
  int Row;  // parameter index
  const char* Caption;
  const char* Code;
  uint8_t Kind, Format;
  uint32_t Offset;
  uint8_t Size, SettingFlag, Group, Unit, Unit2;
  uint32_t DisplayFormat;
  double Scale;
  int RequestGroup;  // -1: the row has no group
  bool Selected = false;
};

inline void ExpectSpotRow(const SpotRow& c) {
  auto a = Make(c.Class);
  ASSERT_NE(a, nullptr);
  SCOPED_TRACE(a->Attributes.Name + " row " + std::to_string(c.Row));
  ASSERT_LT(c.Row, a->ParameterCount);
  const TAdapterParameter& p = a->Parameters[static_cast<size_t>(c.Row)];
  EXPECT_EQ(p.Caption, c.Caption);
  EXPECT_EQ(p.Code, c.Code);
  EXPECT_EQ(p.Kind, c.Kind);
  EXPECT_EQ(p.Format, c.Format);
  EXPECT_EQ(p.Offset, c.Offset);
  EXPECT_EQ(p.Size, c.Size);
  EXPECT_EQ(p.SettingFlag, c.SettingFlag);
  EXPECT_EQ(p.Selected, c.Selected);
  EXPECT_EQ(p.MeasureGroup, c.Group);
  EXPECT_EQ(p.MeasureUnit, c.Unit);
  EXPECT_EQ(p.MeasureUnit2, c.Unit2);
  EXPECT_EQ(p.DisplayFormat, c.DisplayFormat);
  EXPECT_DOUBLE_EQ(p.Scale, c.Scale);
  EXPECT_EQ(p.Range, 0.0);
  const std::string groups = a->RequestGroups();
  if (c.RequestGroup < 0) {
    EXPECT_LE(groups.size(), static_cast<size_t>(c.Row));
  } else {
    ASSERT_GT(groups.size(), static_cast<size_t>(c.Row));
    EXPECT_EQ(static_cast<uint8_t>(groups[static_cast<size_t>(c.Row)]), c.RequestGroup);
  }
}

// The settings block's bytes first .. first+count-1 as hex digits.
inline std::string SettingsBytes(const TZem73002SeriesAdapter& a, size_t first, size_t count) {
  return a.SettingsText.substr(2 * first, 2 * count);
}

// A poll reply of ABytes record bytes with the given fields decodes to the
// given values (rows counted from 1).
struct DecodeCase {
  TAdapterClassRef Class;
  size_t Bytes;
  std::vector<Field> Fields;
  std::vector<std::pair<int, double>> Values;
};

inline void ExpectDecodes(const DecodeCase& c) {
  auto a = Make(c.Class);
  ASSERT_NE(a, nullptr);
  SCOPED_TRACE(a->Attributes.Name);
  TResultCode r = rcOK;
  auto b = a->DecodeReply(ReplyWith(c.Bytes, c.Fields), r);
  ASSERT_TRUE(b);
  for (const auto& [row, value] : c.Values) {
    EXPECT_DOUBLE_EQ(b->Values[static_cast<size_t>(row - 1)].Value.AsDouble(), value) << "row " << row;
  }
}

}  // namespace zem::adapter_checks
