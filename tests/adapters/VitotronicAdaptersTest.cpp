#include "adapters/VitotronicAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(VitotronicAdapters, TablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>({{&AdapterFactory<TVitotronic100>, 80},
                            {&AdapterFactory<TVitotronic333>, 126},
                            {&AdapterFactory<TVitotronic100KC4>, 38}});
  // Every row of these controllers is of kind 3 and set by the settings flag.
  for (TAdapterClassRef cls : {&AdapterFactory<TVitotronic100>, &AdapterFactory<TVitotronic333>,
                               &AdapterFactory<TVitotronic100KC4>}) {
    auto a = Make(cls);
    ASSERT_NE(a, nullptr);
    SCOPED_TRACE(a->Attributes.Name);
    for (int r = 0; r < a->ParameterCount; ++r) {
      EXPECT_EQ(a->Parameters[r].Kind, 3) << r;
      EXPECT_EQ(a->Parameters[r].SettingFlag, 1) << r;
    }
  }
}

TEST(VitotronicAdapters, DefaultsRowsAndChoicesAreTheControllers) {
  const TClassSpot classes[] = {
      {&AdapterFactory<TVitotronic100>, 111, "Контроллер Vitotronic-100GC1", 27, 6, 10, 10, 1, 2, kZeroSettings, 1},
      {&AdapterFactory<TVitotronic333>, 112, "Контроллер Vitotronic-333MW1", 39, 6, 10, 10, 1, 2, kZeroSettings, 1},
      {&AdapterFactory<TVitotronic100KC4>, 136, "Контроллер Vitotronic-100KC4", 16, 6, 10, 10, 1, 2, kZeroSettings, 1},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<TVitotronic100>, 0, "Температура котла (датчик 3)", "", 3, 2, 0, 4, 1, 5, 0, 0, 5, 1, 1},
      {&AdapterFactory<TVitotronic100>, 9, "Актуальная ступень (статус горелки)", "", 3, 1, 36, 1, 1, 0, 0, 0, 3, 1,
       10},
      {&AdapterFactory<TVitotronic100>, 14, "Расход жидкого топлива", "", 3, 2, 43, 7, 1, 0, 0, 0, 5, 1, 15},
      {&AdapterFactory<TVitotronic100>, 21, "Флаг производительности установки", "", 3, 1, 69, 1, 1, 0, 0, 0, 3, 1,
       21},
      {&AdapterFactory<TVitotronic100>, 26, "Флаги запросов", "", 3, 1, 76, 4, 1, 0, 0, 0, 3, 1, 39},
      {&AdapterFactory<TVitotronic333>, 11, "Температура в подающем трубопроводе A1M1", "", 3, 2, 44, 4, 1, 5, 0, 0,
       5, 1, 8},
      {&AdapterFactory<TVitotronic333>, 28, "Флаг производительности установки", "", 3, 1, 105, 1, 1, 0, 0, 0, 3, 1,
       24},
      {&AdapterFactory<TVitotronic333>, 29, "Режим работы/экономии/вечеринки A1M1", "", 3, 1, 106, 3, 1, 0, 0, 0, 3,
       1, 25},
      {&AdapterFactory<TVitotronic333>, 37, "Состояние насосов", "", 3, 1, 120, 1, 1, 0, 0, 0, 3, 1, 33},
      {&AdapterFactory<TVitotronic333>, 38, "Флаги передаваемых запросов", "", 3, 1, 121, 5, 1, 0, 0, 0, 20, 1, 39},
      {&AdapterFactory<TVitotronic100KC4>, 4, "Максимальная температура котла", "", 3, 1, 16, 1, 1, 5, 0, 0, 5, 1, 5},
      {&AdapterFactory<TVitotronic100KC4>, 15, "Флаги запросов", "", 3, 1, 36, 2, 1, 0, 0, 0, 3, 1, 37},
  };
  ExpectSpots(rows);

  const TChoiceSpot choices[] = {
      {&AdapterFactory<TVitotronic100>, AllRows(27), "FEFFFF0180", 125200},
      // A capacity value and its flag are one request.
      {&AdapterFactory<TVitotronic100>, Row(20) | Row(21), "0000200000", 5200},
      {&AdapterFactory<TVitotronic100KC4>, AllRows(16), "FEFF000020", 80200},
      {&AdapterFactory<TVitotronic100KC4>, 0, "0000000000", 200},
      // The pump state brings groups 33 to 37, and 32 with the frost danger;
      // the added groups cost no poll time.
      {&AdapterFactory<TVitotronic333>, AllRows(39), "FEFFFFFF3F", 170200},
      {&AdapterFactory<TVitotronic333>, Row(37), "000000003E", 5200},
      {&AdapterFactory<TVitotronic333>, Row(36) | Row(37), "000000003F", 10200},
      {&AdapterFactory<TVitotronic333>, Row(37) | Row(38), "000000003E", 10200},
      {&AdapterFactory<TVitotronic333>, Row(36), "0000000001", 5200},
      {&AdapterFactory<TVitotronic333>, Row(38), "0000000080", 5200},
      {&AdapterFactory<TVitotronic333>, Row(0) | Row(37), "020000003E", 10200},
      {&AdapterFactory<TVitotronic333>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

TEST(VitotronicAdapters, FamilyBaseHoldsOnlyTheLineDefaults) {
  TVitotronicBase a(nullptr);
  EXPECT_EQ(a.Attributes.Name, kUnknownAdapterName);
  EXPECT_EQ(a.ParameterCount, 0);
  EXPECT_EQ(a.RequestGroups(), "");
  EXPECT_EQ(a.SpeedCode, 6);
  EXPECT_EQ(static_cast<int>(a.PollTimeout), 10);
  EXPECT_EQ(a.LineFormat, 1);
  EXPECT_EQ(a.FrameFormat, 2);
  EXPECT_EQ(a.PollAttempts, 10);
  EXPECT_EQ(a.SettingsText, kZeroSettings);
}

TEST(VitotronicAdapters, PumpStateMaskLeavesTheAdapterAlone) {
  TVitotronic333 a(nullptr);
  const std::string before = a.SettingsText;
  EXPECT_EQ(a.BuildRequestMask(Row(37)), "000000003E");
  EXPECT_EQ(a.SettingsText, before);
  // The stored mask takes the widened byte too (groups above 23 exist).
  a.Parameters[37].Selected = true;
  a.StoreRequestMask();
  EXPECT_EQ(a.SettingsText.substr(32), "000000003E");
  a.SetAddress(4);
  EXPECT_EQ(a.Attributes.Name, "Контроллер Vitotronic-333MW1 №4");
}

}  // namespace
}  // namespace zem
