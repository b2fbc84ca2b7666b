/*
 * Checks the SETRCAdapters classes: reply tables whose rows run on with one request group each,
 * type codes, names and defaults, chosen rows, and the masks and poll estimates for given row
 * choices. It also covers binary addresses kept in the settings text and shown in the caption,
 * setting reads and writes held within the 21-byte block, and the day and month archives that
 * extend their parent to eight tariffs. Expectations that differ by build branch on
 * kConfiguratorBuild.
 */
#include "adapters/SETRCAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

// The updater's build of the СЭТ-4ТМ2 line leaves the variant flag clear and
// its speed code is 6; only the configurator's table reaches these classes.
constexpr std::string_view kSETLineHere = kConfiguratorBuild ? kSETSettings : kSETSettingsNoFlag;
// The speed code for TSET4TMQ2 follows the same build split as the SET line.
constexpr int kSETLineSpeed = kConfiguratorBuild ? 5 : 6;

// Each entry pairs a class with the reply size in bytes that its contiguous rows must add up to.
TEST(SETRCAdapters, TablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>({{&AdapterFactory<TSET1_4A>, 20},
                            {&AdapterFactory<TSET3>, 45},
                            {&AdapterFactory<TSOE04>, 45},
                            {&AdapterFactory<TSEB_1TM>, 94},
                            {&AdapterFactory<TSET4TMQ2>, 130}});
}

// Type codes, names, poll defaults, settings and address for each class, then chosen rows, then
// masks and estimates.
TEST(SETRCAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TSET1_4A>, .TypeCode = 103, .Name = "Эл. сч. СЭТ1-4А", .Rows = 8,
       .SpeedCode = 7, .PollTimeout = 40, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
      {.Class = &AdapterFactory<TSET3>, .TypeCode = 104, .Name = "Эл. сч. СЭТ3", .Rows = 14,
       .SpeedCode = 7, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
      {.Class = &AdapterFactory<TSOE04>, .TypeCode = 161, .Name = "Эл. сч. СОЭ-04-К", .Rows = 14,
       .SpeedCode = 7, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
      {.Class = &AdapterFactory<TSEB_1TM>, .TypeCode = 122, .Name = "Эл. сч. СЭБ-1ТМ", .Rows = 25,
       .SpeedCode = 5, .PollTimeout = 4, .PollAttempts = 3, .LineFormat = 2, .FrameFormat = 1,
       .Settings = kSETLineHere, .Address = 1},
      {.Class = &AdapterFactory<TSET4TMQ2>, .TypeCode = 132, .Name = "Эл. сч. СЭТ-4ТМ2-Q2", .Rows = 40,
       .SpeedCode = kSETLineSpeed, .PollTimeout = 4, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 1,
       .Settings = kSETLineHere, .Address = 1},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TSET1_4A>, .Row = 6, .Caption = "Тарифный регистр 3", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 16, .Size = 3, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.01, .RequestGroup = 2},
      {.Class = &AdapterFactory<TSET1_4A>, .Row = 7, .Caption = "Регистр неисправностей", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 19, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TSET3>, .Row = 13, .Caption = "Реактивная энергия 4", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 41, .Size = 4, .Setting = 0,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 0.01, .RequestGroup = 3},
      {.Class = &AdapterFactory<TSOE04>, .Row = 3, .Caption = "Модель", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 7, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TSEB_1TM>, .Row = 3, .Caption = "Код состояния", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 11, .Size = 5, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 20, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TSEB_1TM>, .Row = 18, .Caption = "Энергия на начало суток 4", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 72, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 18},
      {.Class = &AdapterFactory<TSEB_1TM>, .Row = 19, .Caption = "Активная мощность", .Code = "",
       .Kind = 0, .Format = 3, .Offset = 76, .Size = 3, .Setting = 1,
       .Group = 8, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 20},
      {.Class = &AdapterFactory<TSEB_1TM>, .Row = 24, .Caption = "Частота сети", .Code = "f",
       .Kind = 0, .Format = 1, .Offset = 91, .Size = 3, .Setting = 1,
       .Group = 13, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 25},
      {.Class = &AdapterFactory<TSET4TMQ2>, .Row = 0, .Caption = "Серийный номер", .Code = "SN",
       .Kind = 3, .Format = 1, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TSET4TMQ2>, .Row = 4, .Caption = "Uмф12", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 16, .Size = 3, .Setting = 1,
       .Group = 11, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 5},
      {.Class = &AdapterFactory<TSET4TMQ2>, .Row = 34, .Caption = "Время фиксации", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 106, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 35},
      {.Class = &AdapterFactory<TSET4TMQ2>, .Row = 38, .Caption = "R-", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 121, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 1, .RequestGroup = 36},
      {.Class = &AdapterFactory<TSET4TMQ2>, .Row = 39, .Caption = "Флаги корректности принятых данных", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 125, .Size = 5, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 20, .Scale = 1, .RequestGroup = 37},
  };
  // clang-format on
  ExpectSpots(rows);

  // Each choice gives a row selection, the expected mask and the estimate in ms; for TSET1_4A the
  // mask 0x0E (groups 1-3) costs 18200 and group 3 alone costs 6200, so each group adds 6000 and
  // the base is 200.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TSET1_4A>, AllRows(8), "0E00000000", 18200},
      {&AdapterFactory<TSET1_4A>, Row(7), "0800000000", 6200},
      {&AdapterFactory<TSET3>, AllRows(14), "0F00000000", 3800},
      {&AdapterFactory<TSOE04>, AllRows(14), "0F00000000", 3800},
      {&AdapterFactory<TSEB_1TM>, AllRows(25), "FEFFF70300", 14600},
      {&AdapterFactory<TSET4TMQ2>, AllRows(40), "EEFFFFFF3F", 21800},
      {&AdapterFactory<TSET4TMQ2>, Row(39), "0000000020", 800},
      {&AdapterFactory<TSET4TMQ2>, RowRange(35, 38), "0000000010", 800},
  };
  // For TSET4TMQ2, row 39 alone is group 37 (byte 4 0x20), and rows 35-38 all share group 36
  // (0x10), so each choice costs one group: 800.
  ExpectSpots(choices);
  for (TAdapterClassRef c : {&AdapterFactory<TSET1_4A>, &AdapterFactory<TSET3>, &AdapterFactory<TSOE04>,
                             &AdapterFactory<TSEB_1TM>, &AdapterFactory<TSET4TMQ2>}) {
    // An empty selection still yields a full five-byte mask of zeros for every class.
    EXPECT_EQ(Make(c)->BuildRequestMask(0), "0000000000");
  }
}

// These classes keep the address as a binary number at the start of the settings text, and the
// caption shows it after "№".
TEST(SETRCAdapters, BinaryAddressesReplaceTheNumberInTheCaption) {
  TSET1_4A a(nullptr);
  a.SetAddress(1000);
  // 1000 = 0x3E8, written little-endian as four bytes: E8 03 00 00.
  EXPECT_EQ(a.SettingsText.substr(0, 8), "E8030000");
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. СЭТ1-4А №1000");
  a.SetAddress(5);
  // A new address replaces the field entirely; the other 17 bytes stay zero, 42 hex digits in all.
  EXPECT_EQ(a.SettingsText, "05000000" + std::string(34, '0'));
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. СЭТ1-4А №5");
  // The Address field is untouched: the address lives only in the settings text.
  EXPECT_EQ(a.Address, 1);
  // The field is unsigned; the getter answers a signed number.
  a.SettingsText.replace(0, 8, "00000080");
  // Bytes 00 00 00 80 form 0x80000000, which the getter returns as the smallest 32-bit signed
  // value.
  EXPECT_EQ(a.GetAddress(), -2147483647 - 1);

  // TSOE04 keeps a three-byte field: 70000 = 0x011170 is written as 70 11 01.
  TSOE04 s(nullptr);
  s.SetAddress(70000);
  EXPECT_EQ(s.SettingsText, "701101" + std::string(36, '0'));
  EXPECT_EQ(s.GetAddress(), 70000);
  EXPECT_EQ(s.Attributes.Name, "Эл. сч. СОЭ-04-К №70000");
}

// Setting access is bounded by the 21-byte settings block and by the row table.
TEST(SETRCAdapters, SettingsOutsideTheBlockAreNeitherReadNorWritten) {
  TSET4TMQ2 a(nullptr);
  // Row 0 lies within the block: the flag byte and the zeros after it.
  EXPECT_EQ(a.GetSetting(0), kConfiguratorBuild ? 1 : 0);
  // Row 5 lies at offset 19, its 3 bytes past the 21 of the block.
  EXPECT_EQ(a.GetSetting(5), kValueMarker);
  a.SetSetting(5, 12345);
  EXPECT_EQ(a.SettingsText, kSETLineHere);
  // Past the table.
  a.SetSetting(40, 1);
  a.SetSetting(1000, 1);
  a.SetSetting(-1, 1);
  EXPECT_EQ(a.SettingsText, kSETLineHere);
  // A row outside the table reads -1, unlike a row inside it that falls outside the block, which
  // reads the marker.
  EXPECT_EQ(a.GetSetting(1000), -1);
  EXPECT_EQ(a.GetSetting(-1), -1);
}

// The day and month archives copy the parent's first 20 rows and its settings, then add rows up to
// 38.
TEST(SETRCAdapters, SET4TMArchivesExtendTheirParentsToEightTariffs) {
  TSET4TMArchDay127Adapter day(nullptr);
  TSET4TMArchMonth128Adapter month(nullptr);
  TPSC4TMArchDayAdapter parent(nullptr);
  // Both archive classes are checked through the series base pointer.
  for (TZem73002SeriesAdapter* a : {static_cast<TZem73002SeriesAdapter*>(&day),
                                    static_cast<TZem73002SeriesAdapter*>(&month)}) {
    ExpectSound(*a);
    // Row offsets must run on without gaps up to 150 bytes; the last row, the date at 147, is 3
    // bytes long.
    ExpectOffsetsRunOn(*a, {}, 150);
    ExpectGroupCount(*a);
    EXPECT_EQ(a->SettingsText, parent.SettingsText);
    EXPECT_EQ(a->SpeedCode, parent.SpeedCode);
    // Rows 0-19 must equal the parent's rows field for field.
    for (int r = 0; r < 20; ++r) EXPECT_EQ(a->Parameters[r], parent.Parameters[r]) << r;
  }
  // Day and month tables agree on all 38 rows.
  for (int r = 0; r < 38; ++r) EXPECT_EQ(day.Parameters[r], month.Parameters[r]) << r;

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TSET4TMArchDay127Adapter>, .Row = 20, .Caption = "Активная 5 +", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 80, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 6},
      {.Class = &AdapterFactory<TSET4TMArchDay127Adapter>, .Row = 35, .Caption = "Реактивная 8 -", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 140, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 1, .RequestGroup = 9},
      {.Class = &AdapterFactory<TSET4TMArchDay127Adapter>, .Row = 37, .Caption = "Дата", .Code = "Dt",
       .Kind = 3, .Format = 0, .Offset = 147, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TSET4TMArchMonth128Adapter>, .Row = 36, .Caption = "Время", .Code = "Tm",
       .Kind = 3, .Format = 0, .Offset = 144, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
  };
  // clang-format on
  ExpectSpots(rows);
  // Row 35 is in group 9: byte 1 bit 1, shown as 0x02.
  EXPECT_EQ(day.BuildRequestMask(Row(35)), "0002000000");
  // All rows: byte 0 0xFE covers groups 1-7, byte 1 0x03 covers groups 8-9, and byte 4 0x20 covers
  // group 37 for the date and time rows.
  EXPECT_EQ(day.BuildRequestMask(AllRows(38)), "FE03000020");

  // The configurator's table gives codes 127 and 128 to these classes under
  // the СЭТ-4ТМ names; the updater's table ends before them.
  EXPECT_EQ((std::is_same_v<TSET4TMArchDayAdapter, TSET4TMArchDay127Adapter>), kConfiguratorBuild);
  EXPECT_EQ((std::is_same_v<TSET4TMArchMonthAdapter, TSET4TMArchMonth128Adapter>), kConfiguratorBuild);
  // clang-format off
  const TClassSpot archives[] = {
      {.Class = &AdapterFactory<TSET4TMArchDay127Adapter>, .TypeCode = 127, .Name = "Эл. сч. СЭТ-4ТМ сутки", .Rows = 38,
       .SpeedCode = parent.SpeedCode, .PollTimeout = parent.PollTimeout, .PollAttempts = parent.PollAttempts,
       .LineFormat = parent.LineFormat, .FrameFormat = parent.FrameFormat,
       .Settings = parent.SettingsText, .Address = parent.GetAddress(), .Archive = kArchive},
      {.Class = &AdapterFactory<TSET4TMArchMonth128Adapter>, .TypeCode = 128, .Name = "Эл. сч. СЭТ-4ТМ месяцы",
       .Rows = 38,
       .SpeedCode = parent.SpeedCode, .PollTimeout = parent.PollTimeout, .PollAttempts = parent.PollAttempts,
       .LineFormat = parent.LineFormat, .FrameFormat = parent.FrameFormat,
       .Settings = parent.SettingsText, .Address = parent.GetAddress(), .Archive = kArchive},
  };
  // clang-format on
  ExpectSpots(archives);
}

}  // namespace
}  // namespace zem
