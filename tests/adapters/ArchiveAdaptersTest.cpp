/*
 * Checks the archive adapter classes of several meter families against fixed expected values.
 * Class defaults and the reply tables go through the shared ExpectSpots and ExpectTable helpers.
 * Loops and direct calls add what those lists leave out: the bytes picked by default, the request
 * mask that StoreRequestMask writes into the settings, the build-dependent classes behind codes 62
 * and 63, single-byte settings setters, group strings for row masks and poll-time estimates. The
 * expected group strings and estimates agree with one another: a mask's groups fix both the string
 * and the number of exchanges the estimate counts.
 */
#include "adapters/ArchiveAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"

namespace zem {
namespace {

using namespace adapter_spots;

// The settings blocks of new archive adapters besides the meters' own: the
// СЭТ journal sets byte 10 of kSETSettings, the Меркурий 230 archives the
// bytes from 11 on of kMercury230Settings.
constexpr std::string_view kSETJournalSettings = "010000003733363138340100000000000000000000";
// Shared by the TMercury230ARTArch30m and TMercury230ARTJournalArch classes. The day archive's
// kM230DaySettings matches it up to byte 10 and differs from byte 11 on.
constexpr std::string_view kM230ArchSettings = "000000000147263895042701000000000000000000";
constexpr std::string_view kM230DaySettings = "00000000014726389504271106A600000000000000";

// Fixes each archive class's code, caption, row count and line defaults. The TPSC3_4 family and
// TSEB2A100AMonthAdapter poll at speed code 7 with a timeout of 40 and frame format 0. The TSET4TM
// and TPSC4TM classes use speed 5, timeout 4 and frame format 1. The TMercury230ART archives use
// speed 5, timeout 6 and frame format 0.
TEST(ArchiveAdapters, EveryClassHasItsLayoutCaptionAndTypeCode) {
  // Codes 62 and 63 carry a different caption in each build; TheUpdatersNamesOfCodes62And63 checks
  // the same names through the lookup.
  const char* day = kConfiguratorBuild ? "Эл. сч. ПСЧ-4ТМ сутки" : "Эл. сч. СЭТ-4ТМ сутки";
  const char* month = kConfiguratorBuild ? "Эл. сч. ПСЧ-4ТМ месяцы" : "Эл. сч. СЭТ-4ТМ месяцы";
  // clang-format off
  const TClassSpot classes[] = {
      // The ПСЧ-3/4's keep the meter address in the settings, the Address
      // field 0.
      {.Class = &AdapterFactory<TPSC3_4Arch30mAdapter>, .TypeCode = 52, .Name = "Эл. сч. ПСЧ-3/4ТА архив 30 мин",
       .Rows = 7,
       .SpeedCode = 7, .PollTimeout = 40, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kPSCSettings, .Address = 1, .AddressByte = 0, .Archive = kArchive},
      {.Class = &AdapterFactory<TPSC3_4ArchMonthAdapter>, .TypeCode = 54, .Name = "Эл. сч. ПСЧ-3/4ТА мес. архив",
       .Rows = 10,
       .SpeedCode = 7, .PollTimeout = 40, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kPSCSettings, .Address = 1, .AddressByte = 0, .Archive = kArchive},
      {.Class = &AdapterFactory<TPSC3_4ArchMonthPAdapter>, .TypeCode = 64,
       .Name = "Эл. сч. ПСЧ-3/4ТА/СЭБ мес. архив +", .Rows = 11,
       .SpeedCode = 7, .PollTimeout = 40, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kPSCSettings, .Address = 1, .AddressByte = 0, .Archive = kArchive},
      {.Class = &AdapterFactory<TSEB2A100AMonthAdapter>, .TypeCode = 66,
       .Name = "Эл. сч. ПСЧ-3ТА.07 5/100A мес. архив", .Rows = 11,
       .SpeedCode = 7, .PollTimeout = 40, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kPSCSettings, .Address = 1, .AddressByte = 0, .Archive = kArchive},
      {.Class = &AdapterFactory<TSET4TMArch30mAdapter>, .TypeCode = 55, .Name = "Эл. сч. СЭТ-4ТМ срезы", .Rows = 11,
       .SpeedCode = 5, .PollTimeout = 4, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 1,
       .Settings = kSETSettings, .Address = 1, .Archive = kArchive},
      {.Class = &AdapterFactory<TSET4TMJournalArchAdapter>, .TypeCode = 56, .Name = "Эл. сч. СЭТ-4ТМ журналы",
       .Rows = 13,
       .SpeedCode = 5, .PollTimeout = 4, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 1,
       .Settings = kSETJournalSettings, .Address = 1, .Archive = kArchive},
      {.Class = &AdapterFactory<TPSC4TMArchDayAdapter>, .TypeCode = 62, .Name = day, .Rows = 26,
       .SpeedCode = 5, .PollTimeout = 4, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 1,
       .Settings = kSETSettings, .Address = 1, .Archive = kArchive},
      {.Class = &AdapterFactory<TPSC4TMArchMonthAdapter>, .TypeCode = 63, .Name = month, .Rows = 26,
       .SpeedCode = 5, .PollTimeout = 4, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 1,
       .Settings = kSETSettings, .Address = 1, .Archive = kArchive},
      {.Class = &AdapterFactory<TMercury230ARTArch30m>, .TypeCode = 57, .Name = "Эл. сч. Меркурий 230ART срезы",
       .Rows = 12,
       .SpeedCode = 5, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kM230ArchSettings, .Address = 1, .Archive = kArchive},
      {.Class = &AdapterFactory<TMercury230ARTJournalArch>, .TypeCode = 58, .Name = "Эл. сч. Меркурий 230ART журналы",
       .Rows = 12,
       .SpeedCode = 5, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kM230ArchSettings, .Address = 1, .Archive = kArchive},
      {.Class = &AdapterFactory<TMercury230ARTDayArch>, .TypeCode = 60, .Name = "Эл. сч. Меркурий 230ART сут.",
       .Rows = 26,
       .SpeedCode = 5, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kM230DaySettings, .Address = 1, .Archive = kArchive},
      // No password and no access level; three attempts in both builds.
      {.Class = &AdapterFactory<TMercury230M220DayArch>, .TypeCode = 65, .Name = "Эл. сч. Меркурий 230 M220 сут.",
       .Rows = 9,
       .SpeedCode = 5, .PollTimeout = 160, .PollAttempts = 3, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1, .Archive = kArchive},
  };
  // clang-format on
  ExpectSpots(classes);

  // The size of each record, and the bytes that a record of the rows chosen
  // by default takes (the 30-minute slices choose their memory address).
  struct Record {
    TAdapterClassRef Class;
    // Length of one record in the reply table. For the slice classes it equals where the
    // memory-address row ends: offset 14 plus 2 bytes for TSET4TMArch30mAdapter, and 15 plus 2 for
    // TMercury230ARTArch30m.
    int ReplyBytes;
    // Bytes counted by TotalSize(true) on a fresh adapter. It is 2 for the two slice classes,
    // whose 2-byte memory-address row is Selected by default, and 0 for every other class.
    int SelectedBytes;
  };
  // clang-format off
  const Record records[] = {
      {&AdapterFactory<TPSC3_4Arch30mAdapter>, 10, 0},
      {&AdapterFactory<TPSC3_4ArchMonthAdapter>, 30, 0},
      {&AdapterFactory<TPSC3_4ArchMonthPAdapter>, 36, 0},
      {&AdapterFactory<TSEB2A100AMonthAdapter>, 31, 0},
      {&AdapterFactory<TSET4TMArch30mAdapter>, 16, 2},
      {&AdapterFactory<TSET4TMJournalArchAdapter>, 13, 0},
      {&AdapterFactory<TPSC4TMArchDayAdapter>, 86, 0},
      {&AdapterFactory<TPSC4TMArchMonthAdapter>, 86, 0},
      {&AdapterFactory<TMercury230ARTArch30m>, 17, 2},
      {&AdapterFactory<TMercury230ARTJournalArch>, 12, 0},
      {&AdapterFactory<TMercury230ARTDayArch>, 86, 0},
      {&AdapterFactory<TMercury230M220DayArch>, 12, 0},
  };
  // clang-format on
  for (const Record& r : records) {
    // A null result ends the whole test through ASSERT_NE, before any member of it is read.
    auto a = ExpectTable({r.Class, r.ReplyBytes});
    ASSERT_NE(a, nullptr);
    SCOPED_TRACE(a->Attributes.Name);
    EXPECT_EQ(a->TotalSize(true), r.SelectedBytes);
    // Every record stamp is fetched as group 37, which takes the whole mask.
    EXPECT_EQ(static_cast<uint8_t>(a->RequestGroups().back()), kStampGroup);
    // StoreRequestMask writes the selected rows' request groups into settings bytes 16 to 20, read
    // back as ten hex digits. Stamp group 37 lands in byte 37 / 8 = 4 as bit 37 % 8 = 5, value
    // 0x20. With nothing selected, all five bytes stay zero.
    a->StoreRequestMask();
    EXPECT_EQ(SettingsBytes(*a, 16, 5), r.SelectedBytes > 0 ? "0000000020" : "0000000000");
  }
}

TEST(ArchiveAdapters, TheUpdatersNamesOfCodes62And63) {
  // The updater's build calls its classes of codes 62 and 63 after the
  // СЭТ-4ТМ; they are the same classes as the configurator's.
  using UpdaterDay = std::conditional_t<kConfiguratorBuild, TPSC4TMArchDayAdapter, TSET4TMArchDayAdapter>;
  using UpdaterMonth = std::conditional_t<kConfiguratorBuild, TPSC4TMArchMonthAdapter, TSET4TMArchMonthAdapter>;
  // std::conditional_t picks the expected class at compile time from kConfiguratorBuild, so each
  // build checks only its own pair.
  EXPECT_EQ(RCAdapterClassByType(62), &AdapterFactory<UpdaterDay>);
  EXPECT_EQ(RCAdapterClassByType(63), &AdapterFactory<UpdaterMonth>);
  // These adapters are used with no null check, so both lookups above must find a class.
  auto day = Make(RCAdapterClassByType(62));
  auto month = Make(RCAdapterClassByType(63));
  EXPECT_EQ(day->Attributes.Name, kConfiguratorBuild ? "Эл. сч. ПСЧ-4ТМ сутки" : "Эл. сч. СЭТ-4ТМ сутки");
  EXPECT_EQ(month->Attributes.Name, kConfiguratorBuild ? "Эл. сч. ПСЧ-4ТМ месяцы" : "Эл. сч. СЭТ-4ТМ месяцы");
  // The updater's table ends at code 98.
  if constexpr (!kConfiguratorBuild) {
    // Code 127 lies past the updater's last code, 98, so the lookup answers null. In the
    // configurator build 127 falls within its 161 codes and is not checked here.
    EXPECT_EQ(RCAdapterClassByType(127), nullptr);
  }
}

// Checks the settings text, attempts, timeout and line format each family starts with. It then
// checks that the single-byte setters change only their own byte.
TEST(ArchiveAdapters, SettingsBytesOfTheFamilies) {
  struct Case {
    TAdapterClassRef Class;
    std::string_view Settings;
    uint8_t Attempts;
    int Timeout, LineFormat;
  };
  // Only TMercury230M220DayArch departs from kBaseAttempts: it has 3 attempts and a timeout of 160
  // on zero settings.
  const Case cases[] = {
      {&AdapterFactory<TPSC3_4Arch30mAdapter>, kPSCSettings, kBaseAttempts, 40, 2},
      {&AdapterFactory<TSEB2A100AMonthAdapter>, kPSCSettings, kBaseAttempts, 40, 2},
      {&AdapterFactory<TSET4TMArch30mAdapter>, kSETSettings, kBaseAttempts, 4, 2},
      {&AdapterFactory<TSET4TMJournalArchAdapter>, kSETJournalSettings, kBaseAttempts, 4, 2},
      {&AdapterFactory<TPSC4TMArchMonthAdapter>, kSETSettings, kBaseAttempts, 4, 2},
      {&AdapterFactory<TMercury230ARTArch30m>, kM230ArchSettings, kBaseAttempts, 6, 2},
      {&AdapterFactory<TMercury230ARTJournalArch>, kM230ArchSettings, kBaseAttempts, 6, 2},
      {&AdapterFactory<TMercury230ARTDayArch>, kM230DaySettings, kBaseAttempts, 6, 2},
      {&AdapterFactory<TMercury230M220DayArch>, kZeroSettings, 3, 160, 2},
  };
  for (const Case& c : cases) {
    auto a = Make(c.Class);
    SCOPED_TRACE(a->Attributes.Name);
    EXPECT_EQ(a->SettingsText, c.Settings);
    EXPECT_EQ(a->PollAttempts, c.Attempts);
    EXPECT_EQ(static_cast<int>(a->PollTimeout), c.Timeout);
    EXPECT_EQ(a->LineFormat, c.LineFormat);
  }
  auto journal = TSET4TMJournalArchAdapter::Create(nullptr);
  // Reading bytes 9 to 11 gives 34, AB, 00. Bytes 9 and 11 keep their kSETJournalSettings
  // defaults, and only byte 10 takes the new value.
  journal->SetSettingsByte10(0xAB);
  EXPECT_EQ(SettingsBytes(*journal, 9, 3), "34AB00");
  auto slices = TMercury230ARTArch30m::Create(nullptr);
  // Byte 11 defaults to 01 in kM230ArchSettings. After the call bytes 10 to 12 read 27, 07, 00,
  // with the neighbours unchanged.
  slices->SetSettingsByte11(7);
  EXPECT_EQ(SettingsBytes(*slices, 10, 3), "270700");
}

// Samples rows from each archive's layout. The sampled year and second rows of the record stamps
// (captions Год and Секунда) have kind 3 and request group 37. Energy rows have kind 1 or 2 with
// unit 9 or 13 in low numbered groups. The memory-address rows of the two slice classes are the
// only sampled rows marked Selected. In TPSC3_4ArchMonthPAdapter the tariff 4 row at 18 and the
// sum at 24 take 6 bytes each, so Год starts at 30 and Секунда at 35 is the last byte of the
// 36-byte record.
TEST(ArchiveAdapters, SpotValuesOfTheRowTables) {
  // clang-format off
  const TRowSpot cases[] = {
      {.Class = &AdapterFactory<TPSC3_4Arch30mAdapter>, .Row = 0, .Caption = "30мин срез", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPSC3_4Arch30mAdapter>, .Row = 6, .Caption = "Секунда", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 9, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TPSC3_4ArchMonthAdapter>, .Row = 3, .Caption = "Тариф 4", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 18, .Size = 6, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TPSC3_4ArchMonthAdapter>, .Row = 4, .Caption = "Год", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 24, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TPSC3_4ArchMonthPAdapter>, .Row = 3, .Caption = "Тариф 4", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 18, .Size = 6, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TPSC3_4ArchMonthPAdapter>, .Row = 4, .Caption = "Сумма по тарифам", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 24, .Size = 6, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPSC3_4ArchMonthPAdapter>, .Row = 5, .Caption = "Год", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 30, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TPSC3_4ArchMonthPAdapter>, .Row = 10, .Caption = "Секунда", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 35, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TSEB2A100AMonthAdapter>, .Row = 4, .Caption = "Сумма по тарифам", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 20, .Size = 5, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSEB2A100AMonthAdapter>, .Row = 5, .Caption = "Год", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 25, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TSET4TMArch30mAdapter>, .Row = 3, .Caption = "Реактивная -", .Code = "",
       .Kind = 2, .Format = 1, .Offset = 6, .Size = 2, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TSET4TMArch30mAdapter>, .Row = 10, .Caption = "Адрес памяти", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 14, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37, .Selected = true},
      {.Class = &AdapterFactory<TMercury230ARTArch30m>, .Row = 4, .Caption = "Статус", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 8, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TMercury230ARTArch30m>, .Row = 11, .Caption = "Адрес памяти", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 15, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37, .Selected = true},
      {.Class = &AdapterFactory<TSET4TMJournalArchAdapter>, .Row = 6, .Caption = "Байт 7", .Code = "",
       .Kind = 0, .Format = 0, .Offset = 6, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TSET4TMJournalArchAdapter>, .Row = 7, .Caption = "Год", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 7, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TMercury230ARTJournalArch>, .Row = 6, .Caption = "Год", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 6, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TPSC4TMArchDayAdapter>, .Row = 4, .Caption = "Активная 1 +", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 16, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TPSC4TMArchDayAdapter>, .Row = 7, .Caption = "Реактивная 1 -", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 28, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TPSC4TMArchMonthAdapter>, .Row = 8, .Caption = "Активная 2 +", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 32, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TMercury230ARTDayArch>, .Row = 19, .Caption = "Реактивная 4 -", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 76, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TMercury230ARTDayArch>, .Row = 20, .Caption = "Год", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 80, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TMercury230M220DayArch>, .Row = 0, .Caption = "Активная +", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.001, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMercury230M220DayArch>, .Row = 2, .Caption = "Флаг приёма", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 5, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
  };
  // clang-format on
  ExpectSpots(cases);
}

// Each entry gives a row mask and the request-group string it should produce. The sum of tariffs,
// row 4 of TPSC3_4ArchMonthPAdapter in group 0, pulls in groups 0 to 3, which reads 0F in byte 0.
// Adding row 5, a stamp field, adds 20 in byte 4 for group 37. Row 2 of TPSC3_4ArchMonthAdapter
// alone gives 04 for group 2. All ten of its rows give 0F plus the stamp bit.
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
  // The all-row masks of TSET4TMArch30mAdapter (0x7FF) and TMercury230M220DayArch (0x1FF) each
  // reduce to group 1 and the stamp group, which read 02 and 20.
  ExpectSpots(masks);
}

// Each expected value equals the number of groups asked for, times PollTimeout, times attempts,
// times 50, plus 200. For TSET4TMArch30mAdapter, mask 0x7FF asks for groups 1 and 37 at timeout 4,
// giving 2 * 4 * kBaseAttempts * 50 + 200.
TEST(ArchiveAdapters, PollEstimates) {
  auto slices = TSET4TMArch30mAdapter::Create(nullptr);
  EXPECT_EQ(slices->PollTimeEstimate(0x7FF), 2 * 4 * kBaseAttempts * 50u + 200);
  // No allowance of the Меркурий 230 line, and three attempts in both builds.
  auto m220 = TMercury230M220DayArch::Create(nullptr);
  // Mask 0x1FF asks for two groups at PollTimeout 160 with 3 attempts: 2 * 160 * 3 * 50 + 200 =
  // 48200.
  EXPECT_EQ(m220->PollTimeEstimate(0x1FF), 48200u);
  // The Меркурий 230 archives keep the line's two extra exchanges.
  auto day = TMercury230ARTDayArch::Create(nullptr);
  // The one chosen row plus the two extra exchanges makes the factor 3, at PollTimeout 6.
  EXPECT_EQ(day->PollTimeEstimate(1), 3 * 6 * kBaseAttempts * 50u + 200);
}

}  // namespace
}  // namespace zem
