/*
 * Checks the TMercury225 concentrator adapter and its two daily-record variants, TMercury225Day
 * and TMercury225Day2. It covers reply lengths, defaults that depend on kConfiguratorBuild,
 * type-code lookups, row spots, request masks, the flag kept in the address byte, and decoding of
 * a daily record that mixes BCD and binary fields. Adapters come from AdapterFactory, Make or a
 * direct constructor with a null argument. DecodeReply takes the hex reply text and a result code.
 */
#include "adapters/Mercury225Adapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

// The settings word 8193 in bytes 0-1 and the meter address 1 in bytes 2-3.
constexpr std::string_view kPLCSettings = "01200100" "0000000000000000000000000000000000";

TEST(Mercury225Adapters, TablesRunOnWithOneGroupPerRow) {
  // The lengths match where the last row ends: TMercury225Day's row 20 at offset 30 with size 1
  // gives 31, and TMercury225's row 3 at offset 7 with size 1 gives 8.
  ExpectSpots<TReplyTable>({{&AdapterFactory<TMercury225Day>, 31},
                            {&AdapterFactory<TMercury225Day2>, 41},
                            {&AdapterFactory<TMercury225>, 8}});
}

TEST(Mercury225Adapters, DefaultsRowsAndChoices) {
  // The PLC line's time-out and line format differ in the updater's build.
  const int plcTimeout = kConfiguratorBuild ? 6 : 20;
  const int plcLine = kConfiguratorBuild ? 2 : 1;
  for (TAdapterClassRef c : {&AdapterFactory<TMercury225Day>, &AdapterFactory<TMercury225Day2>}) {
    auto a = Make(c);
    EXPECT_EQ(a->ParameterCount, 21);
    EXPECT_EQ(a->SpeedCode, 2);
    EXPECT_EQ(static_cast<int>(a->PollTimeout), plcTimeout);
    EXPECT_EQ(a->LineFormat, plcLine);
    EXPECT_EQ(a->SettingsText, kPLCSettings);
    EXPECT_EQ(a->GetAddress(), 1);
    // Only the configurator's build reads the day records as an archive.
    EXPECT_EQ(a->IsArchive(), kConfiguratorBuild);
  }
  EXPECT_EQ(Make(&AdapterFactory<TMercury225Day>)->Attributes.Name, "Эл. сч. Меркурий PLC сут.");
  EXPECT_EQ(Make(&AdapterFactory<TMercury225Day2>)->Attributes.Name, "Эл. сч. Меркурий PLC сут. 2");
  // Codes past the end of AdapterTypeTable are skipped, so the lookup is checked only in builds
  // whose table reaches them. rfind with position 0 is a prefix test, which both daily captions
  // pass.
  for (uint8_t code : {75, 114}) {
    if (code > AdapterTypeTable().size()) continue;
    ASSERT_NE(RCAdapterClassByType(code), nullptr);
    EXPECT_EQ(RCAdapterClassByType(code)(nullptr)->Attributes.Name.rfind("Эл. сч. Меркурий PLC сут.", 0), 0u);
  }
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TMercury225>, .TypeCode = 149, .Name = "Концентратор Меркурий-225", .Rows = 4,
       .SpeedCode = 2, .PollTimeout = 4, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TMercury225Day>, .Row = 3, .Caption = "Срез (тариф 1)", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 5, .Size = 2, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMercury225Day>, .Row = 13, .Caption = "Уровень (тариф 4)", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 22, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TMercury225Day>, .Row = 20, .Caption = "Секунда", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 30, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TMercury225Day2>, .Row = 3, .Caption = "Энергия (тариф 1)", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 7, .Size = 4, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.01, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMercury225Day2>, .Row = 6, .Caption = "Энергия (тариф 2)", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 14, .Size = 4, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.01, .RequestGroup = 2},
      {.Class = &AdapterFactory<TMercury225Day2>, .Row = 14, .Caption = "Время (тариф 4)", .Code = "Tm",
       .Kind = 3, .Format = 0, .Offset = 33, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TMercury225Day2>, .Row = 19, .Caption = "Минуты", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 39, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TMercury225>, .Row = 3, .Caption = "Флаг перехода на сезонное время", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 7, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
  };
  // clang-format on
  ExpectSpots(rows);

  // Row 3 needs request group 1 (mask byte 02), and all four rows need groups 0 and 1 (03). The
  // estimates grow by 600 per group over a base of 200.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TMercury225>, Row(3), "0200000000", 800},
      {&AdapterFactory<TMercury225>, AllRows(4), "0300000000", 1400},
      {&AdapterFactory<TMercury225>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
  TMercury225Day day(nullptr);
  // Groups 0 to 4 give byte 1F, and row 20, in group 37, sets bit 5 of byte 4, hence the trailing
  // 20.
  EXPECT_EQ(day.BuildRequestMask(AllRows(21)), "1F00000020");
}

TEST(Mercury225Adapters, Day2FlagIsBit0OfTheAddressByte) {
  TMercury225Day2 a(nullptr);
  EXPECT_EQ(a.Address, 1);
  a.Address = 0x86;
  // The flag is bit 0 of Address only: 0x86 becomes 0x87 and back again, while the other bits and
  // the settings text are untouched.
  a.SetFlag(true);
  EXPECT_EQ(a.Address, 0x87);
  a.SetFlag(false);
  EXPECT_EQ(a.Address, 0x86);
  EXPECT_EQ(a.SettingsText, kPLCSettings);
}

TEST(Mercury225Adapters, Day2DecodesBcdAndBinaryEnergiesInOneRecord) {
  TMercury225Day2 a(nullptr);
  // Block 0 and 1 energies in packed BCD, block 2 in binary; the rest zero.
  std::string reply = "78563412" "00" "0000" "00000000" "00" "0000" "64000000" "00" "0000";
  // The fields above fill 21 bytes. Zeros pad the record to its 41 bytes, then one status byte
  // follows, 42 bytes in all.
  reply += std::string(2 * (41 - 21), '0');
  reply += "00";  // status
  TResultCode result{0, "OK"};
  auto block = a.DecodeReply(reply, result);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->Values.size(), 21u);
  // 78 56 34 12 at bytes 0-3, read as packed BCD with the least significant pair first, give
  // 12345678. 64 00 00 00 at bytes 14-17, row 6, read as binary, give 100.
  EXPECT_EQ(block->Values[0].Value.AsDouble(), 12345678);
  EXPECT_EQ(block->Values[6].Value.AsDouble(), 100);
}

}  // namespace
}  // namespace zem
