/*
 * Checks the Mercury PLC adapters: single meters, meter groups, the switch and the timer. It
 * covers reply record sizes, default line settings and settings blocks, row layouts, decoding of a
 * reading block, and how addresses and other fields are read from and written to the settings
 * block. The caption number comes from the settings block, not from the Address field, so the
 * tests write bytes or words and then read back both the hex text and the caption. The last test
 * ties request masks to poll-time estimates, with one request for each selected meter.
 */
#include "adapters/MercuryPLCAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"

namespace zem {
namespace {

using namespace adapter_spots;

// The updater's build keeps older line defaults for the single meters.
constexpr int kSingleTimeout = kConfiguratorBuild ? 6 : 20;
// These two constants feed both the single-meter rows of the class table and the poll-time cases
// below, so each build has to match its own branch.
constexpr int kSingleLineFormat = kConfiguratorBuild ? 2 : 1;

// A single meter: the settings word 2001 (hex) and the meter address 1.
constexpr std::string_view kSingleSettings = "012001000000000000000000000000000000000000";
// The timer: address 0, then a 48-bit field of all ones.
constexpr std::string_view kTimerSettings = "0000FFFFFFFFFFFF00000000000000000000000000";

// Group, switch and timer classes share fixed defaults: timeout 20, line format 1 and Address 0.
// The single meters take the build-dependent constants and address 1.
TEST(MercuryPLCAdapters, EveryClassHasItsLayoutDefaultsAndTypeCode) {
  // The 201+PLC figure of 11 matches the 11-byte block decoded below. The single 200 and 230
  // figures are four times that, and their groups twice that again.
  ExpectSpots<TReplyTable>({{&AdapterFactory<TMercury201PLC>, 11},
                            {&AdapterFactory<TMercury200PLC>, 44},
                            {&AdapterFactory<TMercury230PLC>, 44},
                            {&AdapterFactory<TMercury201PLCGroup>, 44},
                            {&AdapterFactory<TMercury200PLCGroup>, 88},
                            {&AdapterFactory<TMercury230PLCGroup>, 88},
                            {&AdapterFactory<TPLCComutatorAdapter>, 1},
                            {&AdapterFactory<TPLCTimerAdapter>, 1}});
  // A new adapter carries the bare caption; GetAddress reads the settings,
  // while the Address field keeps the base's 1.
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TMercury201PLC>, .TypeCode = 27, .Name = "Эл. сч. Меркурий 201+PLC", .Rows = 6,
       .SpeedCode = 2, .PollTimeout = kSingleTimeout, .PollAttempts = kBaseAttempts, .LineFormat = kSingleLineFormat,
       .FrameFormat = 0,
       .Settings = kSingleSettings, .Address = 1},
      {.Class = &AdapterFactory<TMercury200PLC>, .TypeCode = 29, .Name = "Эл. сч. Меркурий 200+PLC", .Rows = 24,
       .SpeedCode = 2, .PollTimeout = kSingleTimeout, .PollAttempts = kBaseAttempts, .LineFormat = kSingleLineFormat,
       .FrameFormat = 0,
       .Settings = kSingleSettings, .Address = 1},
      {.Class = &AdapterFactory<TMercury230PLC>, .TypeCode = 30, .Name = "Эл. сч. Меркурий 230+PLC", .Rows = 24,
       .SpeedCode = 2, .PollTimeout = kSingleTimeout, .PollAttempts = kBaseAttempts, .LineFormat = kSingleLineFormat,
       .FrameFormat = 0,
       .Settings = kSingleSettings, .Address = 1},
      {.Class = &AdapterFactory<TMercury201PLCGroup>, .TypeCode = 43, .Name = "Группа Меркурий 201+PLC", .Rows = 20,
       .SpeedCode = 2, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 1, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
      {.Class = &AdapterFactory<TMercury200PLCGroup>, .TypeCode = 44, .Name = "Группа Меркурий 200+PLC", .Rows = 40,
       .SpeedCode = 2, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 1, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
      {.Class = &AdapterFactory<TMercury230PLCGroup>, .TypeCode = 45, .Name = "Группа Меркурий 230+PLC", .Rows = 40,
       .SpeedCode = 2, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 1, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
      {.Class = &AdapterFactory<TPLCComutatorAdapter>, .TypeCode = 46, .Name = "Коммутатор PLC", .Rows = 1,
       .SpeedCode = 2, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 1, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
      {.Class = &AdapterFactory<TPLCTimerAdapter>, .TypeCode = 47, .Name = "Таймер PLC", .Rows = 1,
       .SpeedCode = 2, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 1, .FrameFormat = 0,
       .Settings = kTimerSettings, .Address = 0},
  };
  // clang-format on
  ExpectSpots(classes);
}

// Offsets run on from row to row. Group tables repeat a meter's rows under a numbered caption,
// with one request group per meter. For example, the 201+PLC group puts five 11-byte meters in
// turn, so row 12, the third meter, is at 22 + 3 = 25 in group 2. The 200+PLC group's meters take
// 22 bytes each, so its row 10 is at 22 in group 1.
TEST(MercuryPLCAdapters, SpotValuesOfTheRowTables) {
  // clang-format off
  const TRowSpot cases[] = {
      {.Class = &AdapterFactory<TMercury201PLC>, .Row = 0, .Caption = "Срез", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 0, .Size = 2, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMercury201PLC>, .Row = 1, .Caption = "Приращение", .Code = "",
       .Kind = 2, .Format = 1, .Offset = 2, .Size = 1, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMercury201PLC>, .Row = 3, .Caption = "Уровень", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 5, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMercury201PLC>, .Row = 5, .Caption = "Дата", .Code = "Dt",
       .Kind = 3, .Format = 0, .Offset = 8, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMercury200PLC>, .Row = 6, .Caption = "Срез 2", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 11, .Size = 2, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMercury230PLC>, .Row = 22, .Caption = "Время 4", .Code = "Tm",
       .Kind = 3, .Format = 0, .Offset = 39, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMercury230PLC>, .Row = 23, .Caption = "Дата 4", .Code = "Dt",
       .Kind = 3, .Format = 0, .Offset = 41, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMercury201PLCGroup>, .Row = 4, .Caption = "Дата/время", .Code = "Tm",
       .Kind = 3, .Format = 0, .Offset = 6, .Size = 5, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMercury201PLCGroup>, .Row = 12, .Caption = "Показания", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 25, .Size = 2, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TMercury200PLCGroup>, .Row = 5, .Caption = "1 Срез 2", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 11, .Size = 2, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMercury200PLCGroup>, .Row = 10, .Caption = "2 Срез 1", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 22, .Size = 2, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMercury230PLCGroup>, .Row = 39, .Caption = "4 Дата/время 2", .Code = "Tm",
       .Kind = 3, .Format = 0, .Offset = 83, .Size = 5, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TPLCTimerAdapter>, .Row = 0, .Caption = "Регистр", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 0, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
  };
  // clang-format on
  ExpectSpots(cases);
}

TEST(MercuryPLCAdapters, AReadingBlockDecodes) {
  // The fields are cut in row order. 1027 gives 0x2710 = 10000 at offset 0, 05 gives 5 at offset
  // 2, and 204E gives 0x4E20 = 20000 at offset 3. 64 gives 100 at offset 5. The bytes 30 12 at
  // offset 6 read as decimal digit pairs low byte first, giving 1230. The date bytes 15 06 24 come
  // out reversed as 240615.
  Expect(TDecodeSpot{.Class = &AdapterFactory<TMercury201PLC>,
                     .Bytes = 11,
                     .Fields = {{0, "102705204E643012150624"}},
                     .Values = {{0, 10000}, {1, 5}, {2, 20000}, {3, 100}, {4, 1230}, {5, 240615}}});
}

TEST(MercuryPLCAdapters, TheCaptionShowsTheMeterAddressOfTheSettingsNotTheAddressByte) {
  // SetMeterAddress writes settings bytes 2-3 low byte first: 25 is 0x19, hence 1900. Both
  // GetAddress and the caption number read it from there.
  auto a = TMercury201PLC::Create(nullptr);
  a->SetMeterAddress(25);
  EXPECT_EQ(SettingsBytes(*a, 2, 2), "1900");
  EXPECT_EQ(a->GetAddress(), 25);
  EXPECT_EQ(a->Attributes.Name, "Эл. сч. Меркурий 201+PLC №25");

  auto b = TMercury201PLC::Create(nullptr);
  // SetAddress changes only the Address field, so the caption keeps the settings' number 1 and the
  // first four settings bytes stay as built.
  b->SetAddress(7);
  EXPECT_EQ(b->Address, 7);
  EXPECT_EQ(b->Attributes.Name, "Эл. сч. Меркурий 201+PLC №1");
  EXPECT_EQ(SettingsBytes(*b, 0, 4), "01200100");

  // SetLeadingWord writes bytes 0-1 low byte first, so 0x1234 becomes 3412. The meter address at
  // bytes 2-3 is left alone, and so is the caption.
  b->SetLeadingWord(0x1234);
  EXPECT_EQ(SettingsBytes(*b, 0, 4), "34120100");
  EXPECT_EQ(b->Attributes.Name, "Эл. сч. Меркурий 201+PLC №1");
}

TEST(MercuryPLCAdapters, AddressWordsOfTheOtherClasses) {
  auto group = TMercury200PLCGroup::Create(nullptr);
  // A group's address is the word at bytes 4-5, low byte first: 0x2C and 0x01 give 0x012C = 300.
  // GroupWord(1) reads the next word, with low byte 5 and a zero high byte.
  group->SetSettingsByte(4, 0x2C);
  group->SetSettingsByte(5, 0x01);
  group->SetSettingsByte(6, 0x05);
  EXPECT_EQ(group->GetAddress(), 300);
  EXPECT_EQ(group->GroupWord(1), 5);
  EXPECT_EQ(group->GroupWord(8), 0) << "past the block";
  // Setting the Address field leaves the caption on the settings address 300.
  group->SetAddress(9);
  EXPECT_EQ(group->Attributes.Name, "Группа Меркурий 200+PLC №300");

  auto comutator = TPLCComutatorAdapter::Create(nullptr);
  // The switch's address is the word at bytes 0-1: 0x10 and 0x27 give 0x2710 = 10000.
  comutator->SetSettingsByte(0, 0x10);
  comutator->SetSettingsByte(1, 0x27);
  EXPECT_EQ(comutator->GetAddress(), 10000);
  EXPECT_EQ(comutator->Word(10), 0) << "past the block";

  auto timer = TPLCTimerAdapter::Create(nullptr);
  // With byte 0 set to 7 and the default byte 1 still zero, the timer reports address 7.
  timer->SetSettingsByte(0, 0x07);
  EXPECT_EQ(timer->GetAddress(), 7);
}

TEST(MercuryPLCAdapters, TheTimerFieldKeepsFortyEightBitsMostSignificantFirst) {
  auto a = TPLCTimerAdapter::Create(nullptr);
  // Bytes 2-5 get 05060708 and bytes 6-7 get 0304, each part high byte first. Byte 8 stays zero
  // and the top 0102 is lost.
  a->SetField2(0x0102030405060708);
  // Bits 0-31 at bytes 2-5, bits 32-47 at bytes 6-7; bits 48-63 are dropped.
  EXPECT_EQ(SettingsBytes(*a, 0, 9), "000005060708030400");
  // Writing the field leaves the caption without a number.
  EXPECT_EQ(a->Attributes.Name, "Таймер PLC");
}

TEST(MercuryPLCAdapters, PollEstimatesCountOneGroupPerMeter) {
  struct Case {
    TAdapterClassRef Class;
    uint64_t Selection;
    const char* Mask;
    uint32_t Ms;
  };
  // One group request costs timeout × attempts × 50 ms, and each estimate adds a fixed 200 ms on
  // top.
  const uint32_t group = 20 * kBaseAttempts * 50;
  // 0xFFFFF selects rows 0-19, all four meters, giving mask 0F. 0x1F << 10 selects rows 10-14,
  // only the third meter, so bit 2 gives 04. Bit 39 is the last meter of a 200 group, giving 08. A
  // single meter sets one flag whatever rows are chosen, even all 24.
  const Case cases[] = {
      {&AdapterFactory<TMercury201PLCGroup>, 0xFFFFF, "0F00000000", 4 * group + 200},
      {&AdapterFactory<TMercury201PLCGroup>, 0x1F << 10, "0400000000", group + 200},
      {&AdapterFactory<TMercury200PLCGroup>, uint64_t{1} << 39, "0800000000", group + 200},
      {&AdapterFactory<TMercury201PLC>, 1, "0100000000", kSingleTimeout * kBaseAttempts * 50u + 200},
      {&AdapterFactory<TMercury230PLC>, 0xFFFFFF, "0100000000", kSingleTimeout * kBaseAttempts * 50u + 200},
  };
  for (const Case& c : cases) {
    auto a = Make(c.Class);
    SCOPED_TRACE(a->Attributes.Name);
    EXPECT_EQ(a->BuildRequestMask(c.Selection), c.Mask);
    EXPECT_EQ(a->PollTimeEstimate(c.Selection), c.Ms);
  }
  // The exact totals fix the attempt count per build. 4 × (20 × 3 × 50) + 200 = 12200 needs 3
  // attempts in the configurator build. 20 × 4 × 50 + 200 = 4200 needs 4 attempts in the other
  // build.
  if constexpr (kConfiguratorBuild) {
    EXPECT_EQ(TMercury201PLCGroup::Create(nullptr)->PollTimeEstimate(0xFFFFF), 12200u);
  } else {
    EXPECT_EQ(TMercury201PLC::Create(nullptr)->PollTimeEstimate(1), 4200u);
  }
}

}  // namespace
}  // namespace zem
