/*
 * Checks the CE meter adapters: CE102, CE301, CE303, the three CE304 classes, and the CE303 and
 * CE301 archive classes for days, months and slices. It covers reply tables, class defaults, spot
 * rows, and request masks with their poll-time estimates. It also covers rows that share a code,
 * units that depend on the build, address fields and the archive password field. Tables of spots
 * go through ExpectSpots, one entry per class or row. Single behaviours are tested on an adapter
 * built with a null argument, reading SettingsText as two hex characters per byte, so byte n
 * starts at character 2n.
 */
#include "adapters/CEAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(CEAdapters, TablesRunOnWithOneGroupPerRow) {
  // Each class is paired with the byte length its reply table must reach when its rows run on
  // without gaps.
  ExpectSpots<TReplyTable>({{&AdapterFactory<TCE102>, 64},
                            {&AdapterFactory<TCE303>, 239},
                            {&AdapterFactory<TCE301>, 182},
                            {&AdapterFactory<TCE304_1>, 174},
                            {&AdapterFactory<TCE304_2>, 208},
                            {&AdapterFactory<TCE304_3>, 160}});
}

// The CE102 alone starts with zero settings and has no Address byte in its spot. The CE30x classes
// start with the password settings and the line's Address byte.
TEST(CEAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TCE102>, .TypeCode = 92, .Name = "Эл. сч. CE102", .Rows = 18,
       .SpeedCode = 7, .PollTimeout = 12, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
      {.Class = &AdapterFactory<TCE303>, .TypeCode = 93, .Name = "Эл. сч. CE303", .Rows = 36,
       .SpeedCode = 5, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kCEPasswordSettings, .Address = 0, .AddressByte = kC6823AddressByte},
      {.Class = &AdapterFactory<TCE304_1>, .TypeCode = 94, .Name = "Эл. сч. CE304 1", .Rows = 35,
       .SpeedCode = 5, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kCEPasswordSettings, .Address = 0, .AddressByte = kC6823AddressByte},
      {.Class = &AdapterFactory<TCE304_2>, .TypeCode = 95, .Name = "Эл. сч. CE304 2", .Rows = 30,
       .SpeedCode = 5, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kCEPasswordSettings, .Address = 0, .AddressByte = kC6823AddressByte},
      {.Class = &AdapterFactory<TCE304_3>, .TypeCode = 96, .Name = "Эл. сч. CE304 3", .Rows = 24,
       .SpeedCode = 5, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kCEPasswordSettings, .Address = 0, .AddressByte = kC6823AddressByte},
      {.Class = &AdapterFactory<TCE301>, .TypeCode = 97, .Name = "Эл. сч. CE301", .Rows = 34,
       .SpeedCode = 5, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kCEPasswordSettings, .Address = 0, .AddressByte = kC6823AddressByte},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TCE102>, .Row = 2, .Caption = "Версия", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 9, .Size = 6, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 20, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TCE102>, .Row = 5, .Caption = "Дата", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 19, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TCE102>, .Row = 17, .Caption = "Ресурс батареи", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 62, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 15},
      // The code "КС" is two Cyrillic characters; "AE1" is kept as "AE".
      {.Class = &AdapterFactory<TCE303>, .Row = 2, .Caption = "Код состояния", .Code = "КС",
       .Kind = 3, .Format = 1, .Offset = 7, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 19, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TCE303>, .Row = 6, .Caption = "Активная потребленная 1", .Code = "AE",
       .Kind = 1, .Format = 2, .Offset = 21, .Size = 8, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 5},
      {.Class = &AdapterFactory<TCE303>, .Row = 29, .Caption = "Напряжение фазы А", .Code = "Ua",
       .Kind = 0, .Format = 2, .Offset = 205, .Size = 5, .Setting = 1,
       .Group = 11, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 9},
      {.Class = &AdapterFactory<TCE303>, .Row = 35, .Caption = "Частота", .Code = "f",
       .Kind = 0, .Format = 2, .Offset = 235, .Size = 4, .Setting = 1,
       .Group = 13, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 11},
      {.Class = &AdapterFactory<TCE301>, .Row = 6, .Caption = "Режим", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 14, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 6},
      {.Class = &AdapterFactory<TCE301>, .Row = 27, .Caption = "Активная мощность по фазе A", .Code = "Pa",
       .Kind = 0, .Format = 2, .Offset = 151, .Size = 5, .Setting = 1,
       .Group = 8, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 12},
      {.Class = &AdapterFactory<TCE301>, .Row = 33, .Caption = "Частота", .Code = "f",
       .Kind = 0, .Format = 2, .Offset = 178, .Size = 4, .Setting = 1,
       .Group = 13, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 11},
      {.Class = &AdapterFactory<TCE304_1>, .Row = 2, .Caption = "Код состояния", .Code = "КС",
       .Kind = 3, .Format = 1, .Offset = 7, .Size = 4, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 19, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TCE304_1>, .Row = 11, .Caption = "Суммарная энергия по каналу 6", .Code = "E6",
       .Kind = 1, .Format = 2, .Offset = 56, .Size = 8, .Setting = 0,
       .Group = 17, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 11},
      {.Class = &AdapterFactory<TCE304_1>, .Row = 25, .Caption = "Реактивная мощность", .Code = "Q",
       .Kind = 0, .Format = 2, .Offset = 129, .Size = 5, .Setting = 1,
       .Group = 8, .Unit = 4, .Unit2 = 4, .Display = 5, .Scale = 1, .RequestGroup = 15},
      {.Class = &AdapterFactory<TCE304_1>, .Row = 30, .Caption = "Cos A", .Code = "",
       .Kind = 0, .Format = 2, .Offset = 154, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 17},
      {.Class = &AdapterFactory<TCE304_2>, .Row = 9, .Caption = "Энергия по каналу 1 тариф 4", .Code = "E1",
       .Kind = 1, .Format = 2, .Offset = 40, .Size = 8, .Setting = 0,
       .Group = 17, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 6},
      {.Class = &AdapterFactory<TCE304_2>, .Row = 29, .Caption = "Энергия по каналу 6 тариф 4", .Code = "E6",
       .Kind = 1, .Format = 2, .Offset = 200, .Size = 8, .Setting = 0,
       .Group = 17, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 11},
      {.Class = &AdapterFactory<TCE304_3>, .Row = 5, .Caption = "Модель", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 15, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 5},
      {.Class = &AdapterFactory<TCE304_3>, .Row = 23, .Caption = "Энергия по каналу 6 тариф 7", .Code = "E6",
       .Kind = 1, .Format = 2, .Offset = 152, .Size = 8, .Setting = 0,
       .Group = 17, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 11},
  };
  // clang-format on
  ExpectSpots(rows);

  // For the classes with timeout 20, every poll time is 200 plus a multiple of 4650: 4850 is one
  // request, 14150 three, 56000 twelve. So CE301 rows 25 and 26 together cost one request, like
  // row 33, and share its mask. The CE102, with timeout 12, follows other figures.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TCE102>, AllRows(18), "FFFF000000", 29000},
      {&AdapterFactory<TCE303>, AllRows(36), "FF0F000000", 56000},
      {&AdapterFactory<TCE303>, RowRange(29, 35), "000E000000", 14150},
      // An energy brings no factor request with it, unlike the ЦЭ6823.
      {&AdapterFactory<TCE303>, Row(5), "2000000000", 4850},
      {&AdapterFactory<TCE301>, AllRows(34), "FF3F000000", 65300},
      {&AdapterFactory<TCE301>, Row(33), "0008000000", 4850},
      {&AdapterFactory<TCE301>, Row(25) | Row(26), "0008000000", 4850},
      {&AdapterFactory<TCE304_1>, AllRows(35), "FFFF070000", 88550},
      {&AdapterFactory<TCE304_1>, Row(34), "0000040000", 4850},
      {&AdapterFactory<TCE304_2>, AllRows(30), "FF0F000000", 56000},
      {&AdapterFactory<TCE304_2>, Row(9), "4000000000", 4850},
      {&AdapterFactory<TCE304_2>, RowRange(14, 17), "0001000000", 4850},
      {&AdapterFactory<TCE304_3>, AllRows(24), "FF0F000000", 56000},
  };
  ExpectSpots(choices);
  // An empty selection asks for nothing in every one of the six classes.
  for (TAdapterClassRef c : {&AdapterFactory<TCE102>, &AdapterFactory<TCE303>, &AdapterFactory<TCE301>,
                             &AdapterFactory<TCE304_1>, &AdapterFactory<TCE304_2>, &AdapterFactory<TCE304_3>}) {
    EXPECT_EQ(Make(c)->BuildRequestMask(0), "0000000000");
  }
}

TEST(CEAdapters, CE303TariffRowsShareTheirCodeAndAreFoundByOffset) {
  TCE303 a(nullptr);
  // Rows 5 to 10 all carry code AE, so a lookup by code cannot tell them apart. FindParameter by
  // offset and size 8 returns each row's own index.
  for (int r = 5; r <= 10; ++r) {
    EXPECT_EQ(a.Parameters[r].Code, "AE") << r;
    // The offset is narrowed to the uint16_t that FindParameter takes.
    EXPECT_EQ(a.FindParameter(static_cast<uint16_t>(a.Parameters[r].Offset), 8), r);
  }
}

TEST(CEAdapters, CE303ReactiveEnergiesAreInTheActiveUnitInTheUpdatersBuild) {
  TCE303 a(nullptr);
  // Reactive rows 11, 16, 23 and 28 have unit 13 in the configurator's build and 9 in the
  // updater's. The active rows 5, 10, 17 and 22 have 9 in both builds.
  const uint8_t reactive = kConfiguratorBuild ? 13 : 9;
  for (int r : {11, 16, 23, 28}) {
    EXPECT_EQ(a.Parameters[r].MeasureUnit, reactive) << r;
    EXPECT_EQ(a.Parameters[r].MeasureUnit2, reactive) << r;
  }
  for (int r : {5, 10, 17, 22}) EXPECT_EQ(a.Parameters[r].MeasureUnit, 9) << r;
}

TEST(CEAdapters, CE102AddressIsTwoBinaryBytesAndRefusesWhatDoesNotFit) {
  TCE102 a(nullptr);
  a.SetAddress(300);
  // 300 is 0x012C, stored low byte first as 2C 01 in the first two settings bytes.
  EXPECT_EQ(a.SettingsText.substr(0, 4), "2C01");
  EXPECT_EQ(a.GetAddress(), 300);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. CE102 №300");
  EXPECT_EQ(a.Address, 1);  // the Address byte is not the meter address

  // 65535 is the largest value two bytes hold, and it is accepted.
  a.SetAddress(65535);
  EXPECT_EQ(a.GetAddress(), 65535);
  const std::string before = a.SettingsText;
  // Anything outside 0 to 65535 is dropped: the settings and the caption keep their last accepted
  // value. The minimum is written as -2147483647 - 1 because 2147483648 alone does not fit an int.
  for (int32_t bad : {-1, 65536, -2147483647 - 1, 2147483647}) {
    a.SetAddress(bad);
    EXPECT_EQ(a.SettingsText, before) << bad;
    EXPECT_EQ(a.Attributes.Name, "Эл. сч. CE102 №65535") << bad;
  }
}

TEST(CEAdapters, CE30xAddressTextStaysOutOfThePassword) {
  TCE303 a(nullptr);
  a.SetAddress(123);
  // The CE30x field is eight bytes of decimal text, as on the ЦЭ6823 line. The password part from
  // byte 8 on stays unchanged.
  EXPECT_EQ(a.SettingsText.substr(0, 16), "3132330000000000");
  EXPECT_EQ(a.GetAddress(), 123);
  EXPECT_EQ(a.SettingsText.substr(16), kCEPasswordSettings.substr(16));
  // Nine characters would reach the password: refused.
  for (int32_t bad : {-12345678, 123456789, 2147483647, -2147483647 - 1}) {
    // Each class is set to 123 first, so an unchanged settings string, caption and address show
    // the refusal. The archive class TCE301Day is refused the same way.
    for (TAdapterClassRef c : {&AdapterFactory<TCE303>, &AdapterFactory<TCE304_2>, &AdapterFactory<TCE301Day>}) {
      auto meter = Make(c);
      meter->SetAddress(123);
      const std::string before = meter->SettingsText;
      const std::string name = meter->Attributes.Name;
      meter->SetAddress(bad);
      EXPECT_EQ(meter->SettingsText, before) << bad;
      EXPECT_EQ(meter->Attributes.Name, name) << bad;
      EXPECT_EQ(meter->GetAddress(), 123) << bad;
    }
  }
  // Eight nines fill the field exactly and are accepted.
  a.SetAddress(99999999);
  EXPECT_EQ(a.SettingsText.substr(0, 16), "3939393939393939");
  EXPECT_EQ(a.SettingsText.substr(16), kCEPasswordSettings.substr(16));
}

TEST(CEAdapters, ArchiveTablesRunOnWithOneGroupPerRow) {
  // The archive classes are paired with their reply lengths. Day and month tables of the same
  // meter have the same length.
  ExpectSpots<TReplyTable>({{&AdapterFactory<TCE303Day>, 198},
                            {&AdapterFactory<TCE303Month>, 198},
                            {&AdapterFactory<TCE303HH>, 39},
                            {&AdapterFactory<TCE301Day>, 102},
                            {&AdapterFactory<TCE301Month>, 102},
                            {&AdapterFactory<TCE301HH>, 23}});
}

// The archive classes keep the CE30x defaults and password settings and are marked kArchive in
// their spots.
TEST(CEAdapters, ArchiveDefaultsRowsAndChoices) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TCE303Day>, .TypeCode = 142, .Name = "Эл. сч. CE303 сут.", .Rows = 30,
       .SpeedCode = 5, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kCEPasswordSettings, .Address = 0, .AddressByte = kC6823AddressByte, .Archive = kArchive},
      {.Class = &AdapterFactory<TCE303HH>, .TypeCode = 143, .Name = "Эл. сч. CE303 срезы", .Rows = 11,
       .SpeedCode = 5, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kCEPasswordSettings, .Address = 0, .AddressByte = kC6823AddressByte, .Archive = kArchive},
      {.Class = &AdapterFactory<TCE303Month>, .TypeCode = 144, .Name = "Эл. сч. CE303 месяц", .Rows = 30,
       .SpeedCode = 5, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kCEPasswordSettings, .Address = 0, .AddressByte = kC6823AddressByte, .Archive = kArchive},
      {.Class = &AdapterFactory<TCE301Day>, .TypeCode = 145, .Name = "Эл. сч. CE301 сут.", .Rows = 18,
       .SpeedCode = 5, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kCEPasswordSettings, .Address = 0, .AddressByte = kC6823AddressByte, .Archive = kArchive},
      {.Class = &AdapterFactory<TCE301HH>, .TypeCode = 146, .Name = "Эл. сч. CE301 срезы", .Rows = 9,
       .SpeedCode = 5, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kCEPasswordSettings, .Address = 0, .AddressByte = kC6823AddressByte, .Archive = kArchive},
      {.Class = &AdapterFactory<TCE301Month>, .TypeCode = 147, .Name = "Эл. сч. CE301 месяц", .Rows = 18,
       .SpeedCode = 5, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kCEPasswordSettings, .Address = 0, .AddressByte = kC6823AddressByte, .Archive = kArchive},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TCE303Day>, .Row = 11, .Caption = "Реактивная потребленная 5", .Code = "RE",
       .Kind = 1, .Format = 2, .Offset = 88, .Size = 8, .Setting = 0,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TCE303Day>, .Row = 23, .Caption = "Реактивная отпущенная 5", .Code = "RI",
       .Kind = 1, .Format = 2, .Offset = 184, .Size = 8, .Setting = 0,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TCE303Day>, .Row = 28, .Caption = "Минуты", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 196, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TCE303Month>, .Row = 12, .Caption = "Активная отпущенная", .Code = "AI",
       .Kind = 1, .Format = 2, .Offset = 96, .Size = 8, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TCE303HH>, .Row = 4, .Caption = "Реактивная отпущенная", .Code = "RI",
       .Kind = 1, .Format = 2, .Offset = 25, .Size = 8, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TCE301Day>, .Row = 11, .Caption = "Активная отпущенная 5", .Code = "AI",
       .Kind = 1, .Format = 2, .Offset = 88, .Size = 8, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TCE301Month>, .Row = 17, .Caption = "Секунды", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 101, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TCE301HH>, .Row = 2, .Caption = "Активная отпущенная", .Code = "AI",
       .Kind = 1, .Format = 2, .Offset = 9, .Size = 8, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 2},
  };
  // clang-format on
  ExpectSpots(rows);
  // The status byte of a slice comes chosen; only the CE303's is a setting.
  TCE303HH hh303(nullptr);
  TCE301HH hh301(nullptr);
  EXPECT_TRUE(hh303.Parameters[0].Selected);
  EXPECT_TRUE(hh301.Parameters[0].Selected);
  EXPECT_EQ(hh303.Parameters[0].SettingFlag, 1);
  EXPECT_EQ(hh301.Parameters[0].SettingFlag, 0);

  // The same 4650 rule holds here: 23450 is five requests, 14150 three, and the slice rows 0 and
  // 10 together one.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TCE303Day>, Row(23), "1000000000", 4850},
      {&AdapterFactory<TCE303Day>, AllRows(30), "1E00000020", 23450},
      {&AdapterFactory<TCE303HH>, Row(0) | Row(10), "0000000020", 4850},
      {&AdapterFactory<TCE301Month>, AllRows(18), "0600000020", 14150},
      {&AdapterFactory<TCE301HH>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

TEST(CEAdapters, ArchivePasswordKeepsToSettingsBytes8To13) {
  // The read back is six bytes with the zero padding kept, so the expected views carry an explicit
  // length. Longer text is cut to six Windows-1251 characters.
  struct Case {
    std::string_view Text;
    std::string_view Bytes;  // settings bytes 8-13 afterwards
    std::string_view ReadBack;
  };
  const Case cases[] = {
      {"abc", "616263000000", std::string_view("abc\0\0\0", 6)},
      {"12345678", "313233343536", "123456"},
      {"", "000000000000", std::string_view("\0\0\0\0\0\0", 6)},
      // Measured in Windows-1251 characters, not UTF-8 bytes.
      {"Пароль", "CFE0F0EEEBFC", "Пароль"},
      {"Пароль123", "CFE0F0EEEBFC", "Пароль"},
  };
  // A fresh archive adapter reads back the default password 318264.
  EXPECT_EQ(TCE303Day(nullptr).GetPassword(), "318264");
  for (const Case& c : cases) {
    TCE303Day a(nullptr);
    // The address is set first so that bytes 0-7 are not zero, and any spill of the password into
    // them would show.
    a.SetAddress(123);
    const std::string before = a.SettingsText;
    a.SetPassword(c.Text);
    // Characters 16-27 are settings bytes 8-13. Everything from byte 14 on must stay as before.
    EXPECT_EQ(a.SettingsText.substr(16, 12), c.Bytes) << c.Text;
    EXPECT_EQ(a.SettingsText.substr(0, 16), before.substr(0, 16)) << c.Text;
    EXPECT_EQ(a.SettingsText.substr(28), before.substr(28)) << c.Text;
    EXPECT_EQ(a.GetPassword(), c.ReadBack) << c.Text;
  }
  // The line's own field stays eight bytes long.
  TCE303 line(nullptr);
  // The live CE303 keeps an eight-byte password field in bytes 8-15, so the same text is not cut
  // there.
  line.SetPassword("12345678");
  EXPECT_EQ(line.SettingsText.substr(16, 16), "3132333435363738");
}

}  // namespace
}  // namespace zem
