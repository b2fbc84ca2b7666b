#pragma once

// Tables of values taken by hand from a device's description, checked
// against what an adapter class builds: its defaults, a few rows, and the
// request masks and poll times of chosen parameters.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

#include "AdapterChecks.h"
#include "adapters/AdapterTypes.h"
#include "adapters/SeriesAdapter.h"
#include "platform/BuildConfig.h"

namespace zem::class_spots {

using adapter_checks::Make;

// Attempts of a class that keeps the series base's: the configurator's
// build makes 3, the updater's 4.
inline constexpr int kBaseAttempts = kConfiguratorBuild ? 3 : 4;

// Bits 0 .. n-1: every row of an n-row class chosen.
constexpr uint64_t AllRows(int n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }
// Rows first .. last chosen.
constexpr uint64_t RowRange(int first, int last) { return AllRows(last + 1) & ~AllRows(first); }
constexpr uint64_t Row(int r) { return uint64_t{1} << r; }

// What a new adapter of a class holds.
struct TClassSpot {
  TAdapterClassRef Class;
  uint8_t TypeCode;         // its row in the RC type table
  std::string_view Name;
  int Rows;
  int SpeedCode;
  int PollTimeout;
  int PollAttempts;
  int LineFormat;
  int FrameFormat;
  std::string_view Settings;  // all 42 digits
  int32_t Address;            // GetAddress
};

inline void ExpectClass(const TClassSpot& s) {
  auto a = Make(s.Class);
  ASSERT_NE(a, nullptr);
  SCOPED_TRACE(std::string(s.Name));
  EXPECT_EQ(a->Attributes.Name, s.Name);
  EXPECT_EQ(a->ParameterCount, s.Rows);
  EXPECT_EQ(a->SpeedCode, s.SpeedCode);
  EXPECT_EQ(static_cast<int>(a->PollTimeout), s.PollTimeout);
  EXPECT_EQ(a->PollAttempts, s.PollAttempts);
  EXPECT_EQ(a->LineFormat, s.LineFormat);
  EXPECT_EQ(a->FrameFormat, s.FrameFormat);
  EXPECT_EQ(a->SettingsText, s.Settings);
  EXPECT_EQ(a->GetAddress(), s.Address);
  EXPECT_FALSE(a->IsArchive());
  // The type table's row of the code makes this class, in the build whose
  // table reaches the code; past the table the code makes no class.
  const TAdapterClassRef byCode = RCAdapterClassByType(s.TypeCode);
  if (s.TypeCode <= AdapterTypeTable().size()) {
    ASSERT_NE(byCode, nullptr);
    std::unique_ptr<TCustomAdapter> fromTable = byCode(nullptr);
    EXPECT_EQ(typeid(*fromTable), typeid(*a));
    EXPECT_EQ(fromTable->Attributes.Name, s.Name);
  } else {
    EXPECT_EQ(byCode, nullptr);
  }
}

// One row as the description gives it.
struct TRowSpot {
  TAdapterClassRef Class;
  int Row;
  std::string_view Caption;
  std::string_view Code;
  uint8_t Kind;
  uint8_t Format;
  uint32_t Offset;
  uint8_t Size;
  uint8_t Setting;
  uint8_t Group;
  uint8_t Unit;
  uint8_t Unit2;
  uint32_t Display;
  double Scale;
  int RequestGroup;  // -1: the row has no group
};

inline void ExpectRow(const TRowSpot& s) {
  auto a = Make(s.Class);
  ASSERT_NE(a, nullptr);
  SCOPED_TRACE(a->Attributes.Name + " row " + std::to_string(s.Row));
  ASSERT_LT(s.Row, a->ParameterCount);
  const TAdapterParameter& p = a->Parameters[s.Row];
  EXPECT_EQ(p.Caption, s.Caption);
  EXPECT_EQ(p.Code, s.Code);
  EXPECT_EQ(p.Kind, s.Kind);
  EXPECT_EQ(p.Format, s.Format);
  EXPECT_EQ(p.Offset, s.Offset);
  EXPECT_EQ(p.Size, s.Size);
  EXPECT_EQ(p.SettingFlag, s.Setting);
  EXPECT_FALSE(p.Selected);
  EXPECT_EQ(p.MeasureGroup, s.Group);
  EXPECT_EQ(p.MeasureUnit, s.Unit);
  EXPECT_EQ(p.MeasureUnit2, s.Unit2);
  EXPECT_EQ(p.DisplayFormat, s.Display);
  EXPECT_DOUBLE_EQ(p.Scale, s.Scale);
  EXPECT_EQ(p.Range, 0);
  const std::string groups = a->RequestGroups();
  if (s.RequestGroup < 0) {
    EXPECT_GE(static_cast<size_t>(s.Row), groups.size());
  } else {
    ASSERT_LT(static_cast<size_t>(s.Row), groups.size());
    EXPECT_EQ(static_cast<uint8_t>(groups[s.Row]), s.RequestGroup);
  }
}

// The request mask and poll time of a choice, with the class's defaults.
struct TChoiceSpot {
  TAdapterClassRef Class;
  uint64_t Selection;
  std::string_view Mask;
  uint32_t PollMs;
};

inline void ExpectChoice(const TChoiceSpot& s) {
  auto a = Make(s.Class);
  ASSERT_NE(a, nullptr);
  SCOPED_TRACE(a->Attributes.Name + " selection " + std::to_string(s.Selection));
  // The poll times count 3 attempts where a class keeps the base's.
  if (a->PollAttempts == kBaseAttempts) a->PollAttempts = 3;
  EXPECT_EQ(a->BuildRequestMask(s.Selection), s.Mask);
  EXPECT_EQ(a->PollTimeEstimate(s.Selection), s.PollMs);
}

}  // namespace zem::class_spots
