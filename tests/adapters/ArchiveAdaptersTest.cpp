#include "adapters/ArchiveAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(ArchiveAdapters, EveryClassHasItsLayoutCaptionAndTypeCode) {
  struct Case {
    uint8_t Code;
    const std::type_info& Class;
    const char* Caption;
    int Count, ReplyBytes;
    std::set<int> Skips;  // rows after which the record does not run on
    int SelectedBytes;
    int SpeedCode;
  };
  const char* day = kConfiguratorBuild ? "Эл. сч. ПСЧ-4ТМ сутки" : "Эл. сч. СЭТ-4ТМ сутки";
  const char* month = kConfiguratorBuild ? "Эл. сч. ПСЧ-4ТМ месяцы" : "Эл. сч. СЭТ-4ТМ месяцы";
  const Case cases[] = {
      {52, typeid(TPSC3_4Arch30mAdapter), "Эл. сч. ПСЧ-3/4ТА архив 30 мин", 7, 10, {}, 0, 7},
      {54, typeid(TPSC3_4ArchMonthAdapter), "Эл. сч. ПСЧ-3/4ТА мес. архив", 10, 30, {}, 0, 7},
      {64, typeid(TPSC3_4ArchMonthPAdapter), "Эл. сч. ПСЧ-3/4ТА/СЭБ мес. архив +", 11, 36, {}, 0, 7},
      {66, typeid(TSEB2A100AMonthAdapter), "Эл. сч. ПСЧ-3ТА.07 5/100A мес. архив", 11, 31, {}, 0, 7},
      {55, typeid(TSET4TMArch30mAdapter), "Эл. сч. СЭТ-4ТМ срезы", 11, 16, {}, 2, 5},
      {56, typeid(TSET4TMJournalArchAdapter), "Эл. сч. СЭТ-4ТМ журналы", 13, 13, {}, 0, 5},
      {62, typeid(TPSC4TMArchDayAdapter), day, 26, 86, {}, 0, 5},
      {63, typeid(TPSC4TMArchMonthAdapter), month, 26, 86, {}, 0, 5},
      {57, typeid(TMercury230ARTArch30m), "Эл. сч. Меркурий 230ART срезы", 12, 17, {}, 2, 5},
      {58, typeid(TMercury230ARTJournalArch), "Эл. сч. Меркурий 230ART журналы", 12, 12, {}, 0, 5},
      {60, typeid(TMercury230ARTDayArch), "Эл. сч. Меркурий 230ART сут.", 26, 86, {}, 0, 5},
      {65, typeid(TMercury230M220DayArch), "Эл. сч. Меркурий 230 M220 сут.", 9, 12, {}, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Code));
    auto a = ExpectTable({RCAdapterClassByType(c.Code), c.ReplyBytes, -1, c.Skips});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(DynamicType(*a), c.Class);
    EXPECT_EQ(a->Attributes.Name, c.Caption);
    EXPECT_EQ(a->ParameterCount, c.Count);
    EXPECT_TRUE(a->IsArchive());
    EXPECT_EQ(a->TotalSize(true), c.SelectedBytes);
    EXPECT_EQ(a->SpeedCode, c.SpeedCode);
    // Every record stamp is fetched as group 37, which takes the whole mask.
    EXPECT_EQ(static_cast<uint8_t>(a->RequestGroups().back()), kStampGroup);
    a->StoreRequestMask();
    EXPECT_EQ(SettingsBytes(*a, 16, 5), c.SelectedBytes > 0 ? "0000000020" : "0000000000");
  }
}

TEST(ArchiveAdapters, TheUpdatersNamesOfCodes62And63) {
  // The updater's build calls its classes of codes 62 and 63 after the
  // СЭТ-4ТМ; they are the same classes as the configurator's.
  using UpdaterDay = std::conditional_t<kConfiguratorBuild, TPSC4TMArchDayAdapter, TSET4TMArchDayAdapter>;
  using UpdaterMonth = std::conditional_t<kConfiguratorBuild, TPSC4TMArchMonthAdapter, TSET4TMArchMonthAdapter>;
  EXPECT_EQ(RCAdapterClassByType(62), &AdapterFactory<UpdaterDay>);
  EXPECT_EQ(RCAdapterClassByType(63), &AdapterFactory<UpdaterMonth>);
  auto day = Make(RCAdapterClassByType(62));
  auto month = Make(RCAdapterClassByType(63));
  EXPECT_EQ(day->Attributes.Name, kConfiguratorBuild ? "Эл. сч. ПСЧ-4ТМ сутки" : "Эл. сч. СЭТ-4ТМ сутки");
  EXPECT_EQ(month->Attributes.Name, kConfiguratorBuild ? "Эл. сч. ПСЧ-4ТМ месяцы" : "Эл. сч. СЭТ-4ТМ месяцы");
  // The updater's table ends at code 98.
  if constexpr (!kConfiguratorBuild) {
    EXPECT_EQ(RCAdapterClassByType(127), nullptr);
  }
}

TEST(ArchiveAdapters, SettingsBytesOfTheFamilies) {
  struct Case {
    TAdapterClassRef Class;
    const char* Settings;
    uint8_t Attempts;
    int Timeout, LineFormat;
  };
  // ПСЧ-3/4: address "001" and the text "83571"; СЭТ: variant flag and
  // password "736184"; Меркурий 230: access level and password.
  const std::string psc = "3030313833353731" + std::string(26, '0');
  const std::string set = "01000000373336313834" + std::string(22, '0');
  const std::string setJournal = "0100000037333631383401" + std::string(20, '0');
  const std::string m230 = "0000000001472638950427" + std::string(20, '0');
  const std::string m230Arch = "000000000147263895042701" + std::string(18, '0');
  const std::string m230Day = "00000000014726389504271106A6" + std::string(14, '0');
  const std::string zero(42, '0');
  const Case cases[] = {
      {&AdapterFactory<TPSC3_4Arch30mAdapter>, psc.c_str(), kBaseAttempts, 40, 2},
      {&AdapterFactory<TSEB2A100AMonthAdapter>, psc.c_str(), kBaseAttempts, 40, 2},
      {&AdapterFactory<TSET4TMArch30mAdapter>, set.c_str(), kBaseAttempts, 4, 2},
      {&AdapterFactory<TSET4TMJournalArchAdapter>, setJournal.c_str(), kBaseAttempts, 4, 2},
      {&AdapterFactory<TPSC4TMArchMonthAdapter>, set.c_str(), kBaseAttempts, 4, 2},
      {&AdapterFactory<TMercury230ARTArch30m>, m230Arch.c_str(), kBaseAttempts, 6, 2},
      {&AdapterFactory<TMercury230ARTJournalArch>, m230Arch.c_str(), kBaseAttempts, 6, 2},
      {&AdapterFactory<TMercury230ARTDayArch>, m230Day.c_str(), kBaseAttempts, 6, 2},
      {&AdapterFactory<TMercury230M220DayArch>, zero.c_str(), 3, 160, 2},
  };
  for (const Case& c : cases) {
    auto a = Make(c.Class);
    SCOPED_TRACE(a->Attributes.Name);
    EXPECT_EQ(a->SettingsText.substr(0, std::string(c.Settings).size()), c.Settings);
    EXPECT_EQ(a->PollAttempts, c.Attempts);
    EXPECT_EQ(static_cast<int>(a->PollTimeout), c.Timeout);
    EXPECT_EQ(a->LineFormat, c.LineFormat);
  }
  auto journal = TSET4TMJournalArchAdapter::Create(nullptr);
  journal->SetSettingsByte10(0xAB);
  EXPECT_EQ(SettingsBytes(*journal, 9, 3), "34AB00");
  auto slices = TMercury230ARTArch30m::Create(nullptr);
  slices->SetSettingsByte11(7);
  EXPECT_EQ(SettingsBytes(*slices, 10, 3), "270700");
}

TEST(ArchiveAdapters, SpotValuesOfTheRowTables) {
  const TRowSpot cases[] = {
      {&AdapterFactory<TPSC3_4Arch30mAdapter>, 0, "30мин срез", "", 1, 2, 0, 4, 1, 2, 9, 9, 5, 1, 0},
      {&AdapterFactory<TPSC3_4Arch30mAdapter>, 6, "Секунда", "", 3, 0, 9, 1, 1, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TPSC3_4ArchMonthAdapter>, 3, "Тариф 4", "", 1, 2, 18, 6, 1, 2, 9, 9, 5, 1, 3},
      {&AdapterFactory<TPSC3_4ArchMonthAdapter>, 4, "Год", "", 3, 0, 24, 1, 1, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TPSC3_4ArchMonthPAdapter>, 3, "Тариф 4", "", 1, 2, 18, 6, 1, 2, 9, 9, 5, 1, 3},
      {&AdapterFactory<TPSC3_4ArchMonthPAdapter>, 4, "Сумма по тарифам", "", 1, 2, 24, 6, 1, 2, 9, 9, 5, 1, 0},
      {&AdapterFactory<TPSC3_4ArchMonthPAdapter>, 5, "Год", "", 3, 0, 30, 1, 1, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TPSC3_4ArchMonthPAdapter>, 10, "Секунда", "", 3, 0, 35, 1, 1, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TSEB2A100AMonthAdapter>, 4, "Сумма по тарифам", "", 1, 0, 20, 5, 1, 0, 0, 0, 5, 1, 0},
      {&AdapterFactory<TSEB2A100AMonthAdapter>, 5, "Год", "", 3, 0, 25, 1, 1, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TSET4TMArch30mAdapter>, 3, "Реактивная -", "", 2, 1, 6, 2, 1, 2, 13, 13, 5, 1, 1},
      {&AdapterFactory<TSET4TMArch30mAdapter>, 10, "Адрес памяти", "", 3, 1, 14, 2, 1, 0, 0, 0, 3, 1, 37, true},
      {&AdapterFactory<TMercury230ARTArch30m>, 4, "Статус", "", 3, 1, 8, 1, 1, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TMercury230ARTArch30m>, 11, "Адрес памяти", "", 3, 1, 15, 2, 1, 0, 0, 0, 3, 1, 37, true},
      {&AdapterFactory<TSET4TMJournalArchAdapter>, 6, "Байт 7", "", 0, 0, 6, 1, 1, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TSET4TMJournalArchAdapter>, 7, "Год", "", 3, 0, 7, 1, 1, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TMercury230ARTJournalArch>, 6, "Год", "", 3, 0, 6, 1, 1, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TPSC4TMArchDayAdapter>, 4, "Активная 1 +", "", 1, 1, 16, 4, 1, 2, 9, 9, 5, 1, 2},
      {&AdapterFactory<TPSC4TMArchDayAdapter>, 7, "Реактивная 1 -", "", 1, 1, 28, 4, 1, 2, 13, 13, 5, 1, 2},
      {&AdapterFactory<TPSC4TMArchMonthAdapter>, 8, "Активная 2 +", "", 1, 1, 32, 4, 1, 2, 9, 9, 5, 1, 3},
      {&AdapterFactory<TMercury230ARTDayArch>, 19, "Реактивная 4 -", "", 1, 1, 76, 4, 1, 2, 13, 13, 5, 1, 4},
      {&AdapterFactory<TMercury230ARTDayArch>, 20, "Год", "", 3, 0, 80, 1, 1, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TMercury230M220DayArch>, 0, "Активная +", "", 1, 1, 0, 4, 1, 2, 9, 9, 5, 0.001, 1},
      {&AdapterFactory<TMercury230M220DayArch>, 2, "Флаг приёма", "", 3, 1, 5, 1, 1, 0, 0, 0, 3, 1, 1},
  };
  ExpectSpots(cases);
}

TEST(ArchiveAdapters, RequestMasks) {
  const TMaskSpot masks[] = {
      // A chosen sum of tariffs also fetches the four tariffs.
      {&AdapterFactory<TPSC3_4ArchMonthPAdapter>, 1u << 4, "0F00000000"},
      {&AdapterFactory<TPSC3_4ArchMonthPAdapter>, 0b11u << 4, "0F00000020"},
      {&AdapterFactory<TPSC3_4ArchMonthPAdapter>, 1u << 0, "0100000000"},
      {&AdapterFactory<TSEB2A100AMonthAdapter>, 1u << 4, "0F00000000"},
      // The 30-minute and month archives have no sum: the plain rule.
      {&AdapterFactory<TPSC3_4Arch30mAdapter>, 1u << 6, "0000000020"},
      {&AdapterFactory<TPSC3_4ArchMonthAdapter>, 1u << 6, "0000000020"},
      {&AdapterFactory<TPSC3_4ArchMonthAdapter>, 1u << 2, "0400000000"},
      {&AdapterFactory<TPSC3_4ArchMonthAdapter>, 0x3FF, "0F00000020"},
      {&AdapterFactory<TMercury230ARTArch30m>, 1u << 11, "0000000020"},
      {&AdapterFactory<TSET4TMArch30mAdapter>, 0x7FF, "0200000020"},
      {&AdapterFactory<TMercury230M220DayArch>, 0x1FF, "0200000020"},
  };
  ExpectSpots(masks);
}

TEST(ArchiveAdapters, PollEstimates) {
  auto slices = TSET4TMArch30mAdapter::Create(nullptr);
  EXPECT_EQ(slices->PollTimeEstimate(0x7FF), 2 * 4 * kBaseAttempts * 50u + 200);
  // No allowance of the Меркурий 230 line, and three attempts in both builds.
  auto m220 = TMercury230M220DayArch::Create(nullptr);
  EXPECT_EQ(m220->PollTimeEstimate(0x1FF), 48200u);
  // The Меркурий 230 archives keep the line's two extra exchanges.
  auto day = TMercury230ARTDayArch::Create(nullptr);
  EXPECT_EQ(day->PollTimeEstimate(1), 3 * 6 * kBaseAttempts * 50u + 200);
}

}  // namespace
}  // namespace zem
