#include "adapters/SETRCAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

// The variant flag in byte 0 and the codes of "736184" at bytes 4-9.
constexpr std::string_view kSETLine = "01000000" "373336313834" "0000000000000000000000";
// The updater's build of the СЭТ-4ТМ2 line leaves the flag clear and its
// speed code is 6; only the configurator's table reaches these classes.
constexpr std::string_view kSETLineHere =
    kConfiguratorBuild ? kSETLine : "00000000" "373336313834" "0000000000000000000000";
constexpr int kSETLineSpeed = kConfiguratorBuild ? 5 : 6;

TEST(SETRCAdapters, TablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>({{&AdapterFactory<TSET1_4A>, 20},
                            {&AdapterFactory<TSET3>, 45},
                            {&AdapterFactory<TSOE04>, 45},
                            {&AdapterFactory<TSEB_1TM>, 94},
                            {&AdapterFactory<TSET4TMQ2>, 130}});
}

TEST(SETRCAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  const TClassSpot classes[] = {
      {&AdapterFactory<TSET1_4A>, 103, "Эл. сч. СЭТ1-4А", 8, 7, 40, kBaseAttempts, 2, 0, kZeroSettings, 0},
      {&AdapterFactory<TSET3>, 104, "Эл. сч. СЭТ3", 14, 7, 6, kBaseAttempts, 2, 0, kZeroSettings, 0},
      {&AdapterFactory<TSOE04>, 161, "Эл. сч. СОЭ-04-К", 14, 7, 6, kBaseAttempts, 2, 0, kZeroSettings, 0},
      {&AdapterFactory<TSEB_1TM>, 122, "Эл. сч. СЭБ-1ТМ", 25, 5, 4, 3, 2, 1, kSETLineHere, 1},
      {&AdapterFactory<TSET4TMQ2>, 132, "Эл. сч. СЭТ-4ТМ2-Q2", 40, kSETLineSpeed, 4, kBaseAttempts, 2, 1, kSETLineHere,
       1},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<TSET1_4A>, 6, "Тарифный регистр 3", "", 1, 1, 16, 3, 0, 2, 9, 9, 5, 0.01, 2},
      {&AdapterFactory<TSET1_4A>, 7, "Регистр неисправностей", "", 0, 1, 19, 1, 0, 0, 0, 0, 3, 1, 3},
      {&AdapterFactory<TSET3>, 13, "Реактивная энергия 4", "", 1, 1, 41, 4, 0, 2, 13, 13, 5, 0.01, 3},
      {&AdapterFactory<TSOE04>, 3, "Модель", "", 3, 1, 7, 2, 0, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TSEB_1TM>, 3, "Код состояния", "", 3, 1, 11, 5, 1, 0, 0, 0, 20, 1, 3},
      {&AdapterFactory<TSEB_1TM>, 18, "Энергия на начало суток 4", "", 1, 1, 72, 4, 1, 0, 0, 0, 3, 1, 18},
      {&AdapterFactory<TSEB_1TM>, 19, "Активная мощность", "", 0, 3, 76, 3, 1, 8, 0, 0, 5, 1, 20},
      {&AdapterFactory<TSEB_1TM>, 24, "Частота сети", "f", 0, 1, 91, 3, 1, 13, 0, 0, 5, 0.01, 25},
      {&AdapterFactory<TSET4TMQ2>, 0, "Серийный номер", "SN", 3, 1, 0, 4, 1, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TSET4TMQ2>, 4, "Uмф12", "", 0, 1, 16, 3, 1, 11, 0, 0, 5, 0.01, 5},
      {&AdapterFactory<TSET4TMQ2>, 34, "Время фиксации", "", 3, 0, 106, 3, 1, 0, 0, 0, 3, 1, 35},
      {&AdapterFactory<TSET4TMQ2>, 38, "R-", "", 1, 1, 121, 4, 1, 2, 13, 13, 5, 1, 36},
      {&AdapterFactory<TSET4TMQ2>, 39, "Флаги корректности принятых данных", "", 0, 1, 125, 5, 1, 0, 0, 0, 20, 1,
       37},
  };
  ExpectSpots(rows);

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
  ExpectSpots(choices);
  for (TAdapterClassRef c : {&AdapterFactory<TSET1_4A>, &AdapterFactory<TSET3>, &AdapterFactory<TSOE04>,
                             &AdapterFactory<TSEB_1TM>, &AdapterFactory<TSET4TMQ2>}) {
    EXPECT_EQ(Make(c)->BuildRequestMask(0), "0000000000");
  }
}

TEST(SETRCAdapters, BinaryAddressesReplaceTheNumberInTheCaption) {
  TSET1_4A a(nullptr);
  a.SetAddress(1000);
  EXPECT_EQ(a.SettingsText.substr(0, 8), "E8030000");
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. СЭТ1-4А №1000");
  a.SetAddress(5);
  EXPECT_EQ(a.SettingsText, "05000000" + std::string(34, '0'));
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. СЭТ1-4А №5");
  EXPECT_EQ(a.Address, 1);
  // The field is unsigned; the getter answers a signed number.
  a.SettingsText.replace(0, 8, "00000080");
  EXPECT_EQ(a.GetAddress(), -2147483647 - 1);

  TSOE04 s(nullptr);
  s.SetAddress(70000);
  EXPECT_EQ(s.SettingsText, "701101" + std::string(36, '0'));
  EXPECT_EQ(s.GetAddress(), 70000);
  EXPECT_EQ(s.Attributes.Name, "Эл. сч. СОЭ-04-К №70000");
}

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
  EXPECT_EQ(a.GetSetting(1000), -1);
  EXPECT_EQ(a.GetSetting(-1), -1);
}

TEST(SETRCAdapters, SET4TMArchivesExtendTheirParentsToEightTariffs) {
  TSET4TMArchDay127Adapter day(nullptr);
  TSET4TMArchMonth128Adapter month(nullptr);
  TPSC4TMArchDayAdapter parent(nullptr);
  for (TZem73002SeriesAdapter* a : {static_cast<TZem73002SeriesAdapter*>(&day),
                                    static_cast<TZem73002SeriesAdapter*>(&month)}) {
    ExpectSound(*a);
    ExpectOffsetsRunOn(*a, {}, 150);
    ExpectGroupCount(*a);
    EXPECT_EQ(a->SettingsText, parent.SettingsText);
    EXPECT_EQ(a->SpeedCode, parent.SpeedCode);
    for (int r = 0; r < 20; ++r) EXPECT_EQ(a->Parameters[r], parent.Parameters[r]) << r;
  }
  for (int r = 0; r < 38; ++r) EXPECT_EQ(day.Parameters[r], month.Parameters[r]) << r;

  const TRowSpot rows[] = {
      {&AdapterFactory<TSET4TMArchDay127Adapter>, 20, "Активная 5 +", "", 1, 1, 80, 4, 1, 2, 9, 9, 5, 1, 6},
      {&AdapterFactory<TSET4TMArchDay127Adapter>, 35, "Реактивная 8 -", "", 1, 1, 140, 4, 1, 2, 13, 13, 5, 1, 9},
      {&AdapterFactory<TSET4TMArchDay127Adapter>, 37, "Дата", "Dt", 3, 0, 147, 3, 0, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TSET4TMArchMonth128Adapter>, 36, "Время", "Tm", 3, 0, 144, 3, 0, 0, 0, 0, 3, 1, 37},
  };
  ExpectSpots(rows);
  EXPECT_EQ(day.BuildRequestMask(Row(35)), "0002000000");
  EXPECT_EQ(day.BuildRequestMask(AllRows(38)), "FE03000020");

  // The configurator's table gives codes 127 and 128 to these classes under
  // the СЭТ-4ТМ names; the updater's table ends before them.
  EXPECT_EQ((std::is_same_v<TSET4TMArchDayAdapter, TSET4TMArchDay127Adapter>), kConfiguratorBuild);
  EXPECT_EQ((std::is_same_v<TSET4TMArchMonthAdapter, TSET4TMArchMonth128Adapter>), kConfiguratorBuild);
  const TClassSpot archives[] = {
      {&AdapterFactory<TSET4TMArchDay127Adapter>, 127, "Эл. сч. СЭТ-4ТМ сутки", 38, parent.SpeedCode,
       parent.PollTimeout, parent.PollAttempts, parent.LineFormat, parent.FrameFormat, parent.SettingsText,
       parent.GetAddress(), kArchive},
      {&AdapterFactory<TSET4TMArchMonth128Adapter>, 128, "Эл. сч. СЭТ-4ТМ месяцы", 38, parent.SpeedCode,
       parent.PollTimeout, parent.PollAttempts, parent.LineFormat, parent.FrameFormat, parent.SettingsText,
       parent.GetAddress(), kArchive},
  };
  ExpectSpots(archives);
}

}  // namespace
}  // namespace zem
