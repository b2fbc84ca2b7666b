#pragma once

// Checks that catch a wrong cell in an adapter class's constant tables, and
// tables of values taken by hand from a device's description. A family's
// test writes its values as tables of spots and hands each table to
// ExpectSpots:
//   TReplyTable  the class is sound, its rows run on to the reply's end, and
//                it has its request groups;
//   TTypeCodes   the type tables' codes make the class;
//   TClassSpot   what a new adapter of the class holds;
//   TRowSpot     one row of its table, cell by cell, with its request group;
//   TChoiceSpot  the request mask and poll time of a choice of rows;
//   TMaskSpot    the request mask of a choice of rows;
//   TPasswordSpot  a password setter writes its field and nothing else;
//   TDecodeSpot  a hand-built poll reply decodes to these values.
// Rows count from 0 everywhere: a row's index in the table, its bit in a
// choice of rows and its place in the request-group string.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "adapters/AdapterTypes.h"
#include "common/DynamicType.h"
#include "adapters/SeriesAdapter.h"
#include "core/Measures.h"
#include "core/Zem32.h"
#include "platform/BuildConfig.h"

namespace zem::adapter_spots {

inline constexpr uint8_t kNoQuantityGroup = 0;  // "Нет"
inline constexpr uint8_t kCountingGroup = 1;    // "Счетный"

// Attempts of a class that keeps the series base's: the configurator's
// build makes 3, the updater's 4.
inline constexpr int kBaseAttempts = kConfiguratorBuild ? 3 : 4;

// The Address field of the ЦЭ6823 line and the meters built on it: the
// configurator's build sets it to 0, the updater's keeps the base's 1.
inline constexpr int kC6823AddressByte = kConfiguratorBuild ? 0 : 1;

// The settings block of a class that leaves all 21 bytes at 0.
inline constexpr std::string_view kZeroSettings = "000000000000000000000000000000000000000000";
// The settings blocks new adapters of a family start with, RC meters and
// archives alike, as character codes and numbers.
// ПСЧ-3/4: meter address "001" at bytes 0-2 and the text "83571" at 3-7.
inline constexpr std::string_view kPSCSettings = "303031383335373100000000000000000000000000";
// СЭТ: the variant flag in byte 0 and the password "736184" at bytes 4-9;
// the classes without the flag keep the password alone.
inline constexpr std::string_view kSETSettings = "010000003733363138340000000000000000000000";
inline constexpr std::string_view kSETSettingsNoFlag = "000000003733363138340000000000000000000000";
// ЦЭ6823 line and the CE30x meters: the password "318264" at bytes 8-15.
inline constexpr std::string_view kCEPasswordSettings = "000000000000000033313832363400000000000000";
// Меркурий 230: access level 1 at byte 4, the password at bytes 5-10.
inline constexpr std::string_view kMercury230Settings = "000000000147263895042700000000000000000000";

// Bits 0 .. n-1: every row of an n-row class chosen.
constexpr uint64_t AllRows(int n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }
// Rows first .. last chosen.
constexpr uint64_t RowRange(int first, int last) { return AllRows(last + 1) & ~AllRows(first); }
constexpr uint64_t Row(int r) { return uint64_t{1} << r; }

using testing::DynamicType;

inline std::unique_ptr<TZem73002SeriesAdapter> Make(TAdapterClassRef AClass) {
  std::unique_ptr<TCustomAdapter> a = AClass(nullptr);
  auto* series = dynamic_cast<TZem73002SeriesAdapter*>(a.get());
  if (!series) return nullptr;
  a.release();
  return std::unique_ptr<TZem73002SeriesAdapter>(series);
}

// The settings block's bytes first .. first+count-1 as hex digits.
inline std::string SettingsBytes(const TZem73002SeriesAdapter& a, size_t first, size_t count) {
  return a.SettingsText.substr(2 * first, 2 * count);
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
      EXPECT_FALSE(MeasureGroupTable[p.MeasureGroup].Units[p.MeasureUnit2].Name.empty())
          << "display unit not in the table";
    }
  }
  std::unique_ptr<TCustomAdapter> clone = a.NewInstance(nullptr);
  EXPECT_EQ(DynamicType(*clone), typeid(a));
}

// A class and the size of the reply its table fills (-1: no end to check);
// Groups: its request groups where they are not one per row; Skips: rows
// after which the reply does not run on. The class is sound, its rows run
// on to the reply's end, and it has its request groups.
struct TReplyTable {
  TAdapterClassRef Class;
  int ReplySize;
  int Groups = -1;
  std::set<int> Skips = {};
};

// The adapter the checks were run on (null where none was made), for a
// family's checks of its own.
inline std::unique_ptr<TZem73002SeriesAdapter> ExpectTable(const TReplyTable& t) {
  if (!t.Class) {
    ADD_FAILURE() << "no class";
    return nullptr;
  }
  auto a = Make(t.Class);
  if (!a) {
    ADD_FAILURE() << "not a series adapter";
    return nullptr;
  }
  ExpectSound(*a);
  ExpectOffsetsRunOn(*a, t.Skips, t.ReplySize);
  ExpectGroupCount(*a, t.Groups);
  return a;
}

inline void Expect(const TReplyTable& t) { ExpectTable(t); }

// A class's code in the type table and in the RC type table (0: no row
// there): each makes an adapter of that class.
struct TTypeCodes {
  int Code;
  int RCCode;
  const std::type_info& Class;
};

inline void Expect(const TTypeCodes& c) {
  SCOPED_TRACE(c.Class.name());
  auto a = CreateAdapter(AdapterClassByType(static_cast<uint8_t>(c.Code)), nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(DynamicType(*a), c.Class);
  if (c.RCCode == 0) return;
  auto rc = CreateAdapter(RCAdapterClassByType(static_cast<uint8_t>(c.RCCode)), nullptr);
  ASSERT_NE(rc, nullptr);
  EXPECT_EQ(DynamicType(*rc), c.Class);
}

// What a new adapter of a class holds.
struct TClassSpot {
  TAdapterClassRef Class;
  uint8_t TypeCode;  // its row in the RC type table
  std::string_view Name;
  int Rows;
  int SpeedCode;
  int PollTimeout;
  int PollAttempts;
  int LineFormat;
  int FrameFormat;
  std::string_view Settings;  // all 42 digits
  int32_t Address;            // GetAddress
  int AddressByte = 1;        // the Address field, which the RC image carries
  bool Archive = false;       // its records come from the controller's archive
};

inline constexpr bool kArchive = true;  // TClassSpot::Archive

inline void Expect(const TClassSpot& s) {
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
  EXPECT_EQ(static_cast<int>(a->Address), s.AddressByte);
  EXPECT_EQ(a->IsArchive(), s.Archive);
  // The type table's row of the code makes this class, in the build whose
  // table reaches the code; past the table the code makes no class.
  const TAdapterClassRef byCode = RCAdapterClassByType(s.TypeCode);
  if (s.TypeCode <= AdapterTypeTable().size()) {
    ASSERT_NE(byCode, nullptr);
    std::unique_ptr<TCustomAdapter> fromTable = byCode(nullptr);
    EXPECT_EQ(DynamicType(*fromTable), DynamicType(*a));
    EXPECT_EQ(fromTable->Attributes.Name, s.Name);
  } else {
    EXPECT_EQ(byCode, nullptr);
  }
}

// One row as the description gives it, with its request group.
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
  bool Selected = false;
};

inline void Expect(const TRowSpot& s) {
  auto a = Make(s.Class);
  ASSERT_NE(a, nullptr);
  SCOPED_TRACE(a->Attributes.Name + " row " + std::to_string(s.Row));
  ASSERT_GE(s.Row, 0);
  ASSERT_LT(s.Row, a->ParameterCount);
  const TAdapterParameter& p = a->Parameters[static_cast<size_t>(s.Row)];
  EXPECT_EQ(p.Caption, s.Caption);
  EXPECT_EQ(p.Code, s.Code);
  EXPECT_EQ(p.Kind, s.Kind);
  EXPECT_EQ(p.Format, s.Format);
  EXPECT_EQ(p.Offset, s.Offset);
  EXPECT_EQ(p.Size, s.Size);
  EXPECT_EQ(p.SettingFlag, s.Setting);
  EXPECT_EQ(p.Selected, s.Selected);
  EXPECT_EQ(p.MeasureGroup, s.Group);
  EXPECT_EQ(p.MeasureUnit, s.Unit);
  EXPECT_EQ(p.MeasureUnit2, s.Unit2);
  EXPECT_EQ(p.DisplayFormat, s.Display);
  EXPECT_EQ(p.Scale, s.Scale);
  EXPECT_EQ(p.Range, 0);
  const std::string groups = a->RequestGroups();
  if (s.RequestGroup < 0) {
    EXPECT_GE(static_cast<size_t>(s.Row), groups.size());
  } else {
    ASSERT_LT(static_cast<size_t>(s.Row), groups.size());
    EXPECT_EQ(static_cast<uint8_t>(groups[static_cast<size_t>(s.Row)]), s.RequestGroup);
  }
}

// The request mask and poll time of a choice, with the class's defaults.
struct TChoiceSpot {
  TAdapterClassRef Class;
  uint64_t Selection;
  std::string_view Mask;
  uint32_t PollMs;
};

inline void Expect(const TChoiceSpot& s) {
  auto a = Make(s.Class);
  ASSERT_NE(a, nullptr);
  SCOPED_TRACE(a->Attributes.Name + " selection " + std::to_string(s.Selection));
  // The poll times count 3 attempts where a class keeps the base's.
  if (a->PollAttempts == kBaseAttempts) a->PollAttempts = 3;
  EXPECT_EQ(a->BuildRequestMask(s.Selection), s.Mask);
  EXPECT_EQ(a->PollTimeEstimate(s.Selection), s.PollMs);
}

// The request mask a choice of rows builds.
struct TMaskSpot {
  TAdapterClassRef Class;
  uint64_t Selection;
  std::string_view Mask;
};

inline void Expect(const TMaskSpot& c) {
  auto a = Make(c.Class);
  ASSERT_NE(a, nullptr);
  SCOPED_TRACE(a->Attributes.Name + " " + std::to_string(c.Selection));
  EXPECT_EQ(a->BuildRequestMask(c.Selection), c.Mask);
}

// A class's setter of a text kept in the settings block as character
// codes (a meter password), called on a series adapter of the class T.
using TTextWriter = void (*)(TZem73002SeriesAdapter&, std::string_view);
template <class T, void (T::*Setter)(std::string_view)>
void WriteWith(TZem73002SeriesAdapter& AAdapter, std::string_view AText) {
  (dynamic_cast<T&>(AAdapter).*Setter)(AText);
}

// Writing Password through the class's setter leaves Bytes (hex digits, the
// whole field) from settings byte First on, and changes no other byte.
struct TPasswordSpot {
  TAdapterClassRef Class;
  TTextWriter Write;
  size_t First;
  std::string_view Password;
  std::string_view Bytes;
};

inline void Expect(const TPasswordSpot& s) {
  auto a = Make(s.Class);
  ASSERT_NE(a, nullptr);
  SCOPED_TRACE(a->Attributes.Name + " \"" + std::string(s.Password) + "\"");
  ASSERT_LE(2 * s.First + s.Bytes.size(), kSettingsTextLength);
  // Every other byte FF, so that a byte written outside the field shows.
  a->SettingsText = std::string(kSettingsTextLength, 'F');
  s.Write(*a, s.Password);
  EXPECT_EQ(a->SettingsText, std::string(2 * s.First, 'F') + std::string(s.Bytes) +
                                 std::string(kSettingsTextLength - 2 * s.First - s.Bytes.size(), 'F'));
}

// Poll replies and archive record parts written out by hand: a record of
// zero bytes with some fields filled in, then the status byte.
struct Field {
  size_t Offset;      // byte offset in the record
  std::string Bytes;  // hex digits, in record order
};

// ABytes bytes of record, the fields written over them, and (unless
// AStatus is empty) the status byte after them.
inline std::string RecordWith(size_t ABytes, const std::vector<Field>& AFields, const std::string& AStatus = "") {
  std::string hex(2 * ABytes, '0');
  for (const Field& f : AFields) hex.replace(2 * f.Offset, f.Bytes.size(), f.Bytes);
  hex.resize(2 * ABytes, '0');
  return hex + AStatus;
}

inline std::string ReplyWith(size_t ABytes, const std::vector<Field>& AFields) {
  return RecordWith(ABytes, AFields, "00");
}

// A poll reply of Bytes record bytes with the given fields decodes to the
// given values, each given with its row (counted from 0, as in TRowSpot).
struct TDecodeSpot {
  TAdapterClassRef Class;
  size_t Bytes;
  std::vector<Field> Fields;
  std::vector<std::pair<int, double>> Values;  // row, value
};

inline void Expect(const TDecodeSpot& c) {
  auto a = Make(c.Class);
  ASSERT_NE(a, nullptr);
  SCOPED_TRACE(a->Attributes.Name);
  TResultCode r = rcOK;
  auto b = a->DecodeReply(ReplyWith(c.Bytes, c.Fields), r);
  ASSERT_TRUE(b);
  for (const auto& [row, value] : c.Values) {
    ASSERT_GE(row, 0);
    ASSERT_LT(static_cast<size_t>(row), b->Values.size()) << "row " << row;
    EXPECT_DOUBLE_EQ(b->Values[static_cast<size_t>(row)].Value.AsDouble(), value) << "row " << row;
  }
}

// Every spot of a table, in its order.
template <class TSpot>
void ExpectSpots(std::initializer_list<TSpot> ASpots) {
  for (const TSpot& s : ASpots) Expect(s);
}
template <class TSpot, size_t N>
void ExpectSpots(const TSpot (&ASpots)[N]) {
  for (const TSpot& s : ASpots) Expect(s);
}

}  // namespace zem::adapter_spots
