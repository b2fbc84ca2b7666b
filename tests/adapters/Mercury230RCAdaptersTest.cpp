/*
 * Checks the RC classes built on TMercury230BaseRC: reply lengths, class defaults, row spots, how
 * the access level and password are written into the settings text, request masks with their
 * poll-time estimates, and decoding of a TMercury230ART_RC record. The base shows the same speed,
 * time-out and settings as every class here, but it has no rows. Each test reaches an adapter
 * through AdapterFactory, Make or a class's Create with a null argument, then compares it to fixed
 * values through the AdapterSpots helpers.
 */
#include "adapters/Mercury230RCAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(Mercury230RCAdapters, EveryClassHasItsLayoutDefaultsAndTypeCode) {
  // Reply lengths equal the end of the last row. For example, TMercury230AR's row 37 at offset 120
  // with size 3 gives 123, and TMercury230ART_RC's row 39 at offset 127 with size 3 gives 130.
  ExpectSpots<TReplyTable>({{&AdapterFactory<TMercury230AR>, 123},
                            {&AdapterFactory<TMercury230ART_RC>, 130},
                            {&AdapterFactory<TMercury230ART2_RC>, 134},
                            {&AdapterFactory<TMercury230M220>, 126}});
  // The meter address is the Address field.
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TMercury230AR>, .TypeCode = 24, .Name = "Эл. сч. Меркурий 230AR", .Rows = 38,
       .SpeedCode = 5, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kMercury230Settings, .Address = 1},
      {.Class = &AdapterFactory<TMercury230ART_RC>, .TypeCode = 25, .Name = "Эл. сч. Меркурий 230ART", .Rows = 40,
       .SpeedCode = 5, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kMercury230Settings, .Address = 1},
      {.Class = &AdapterFactory<TMercury230ART2_RC>, .TypeCode = 40, .Name = "Эл. сч. Меркурий 230ART2", .Rows = 38,
       .SpeedCode = 5, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kMercury230Settings, .Address = 1},
      {.Class = &AdapterFactory<TMercury230M220>, .TypeCode = 17, .Name = "Эл. сч. Меркурий 230 M220", .Rows = 39,
       .SpeedCode = 5, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kMercury230Settings, .Address = 1},
  };
  // clang-format on
  ExpectSpots(classes);
  // Built on its own, the base has no caption and no rows, yet it has the same speed, time-out and
  // settings as the classes above.
  auto base = TMercury230BaseRC::Create(nullptr);
  ExpectSound(*base);
  EXPECT_EQ(base->Attributes.Name, "Неизвестный адаптер");
  EXPECT_EQ(base->ParameterCount, 0);
  EXPECT_EQ(base->SettingsText, kMercury230Settings);
  EXPECT_EQ(base->SpeedCode, 5);
  EXPECT_EQ(static_cast<int>(base->PollTimeout), 6);
}

// Spot rows pin caption, code, Kind, Format, byte offset and size, group, units, display, scale
// and request group. TMercury230M220's row 38 starts at byte 123, where TMercury230AR's reply
// ends, and it is the only row here in request group 0.
TEST(Mercury230RCAdapters, SpotValuesOfTheRowTables) {
  // clang-format off
  const TRowSpot cases[] = {
      {.Class = &AdapterFactory<TMercury230AR>, .Row = 0, .Caption = "Серийный номер", .Code = "SN",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMercury230AR>, .Row = 2, .Caption = "Код состояния", .Code = "KC",
       .Kind = 3, .Format = 1, .Offset = 5, .Size = 5, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 20, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TMercury230AR>, .Row = 4, .Caption = "Реактивная энергия", .Code = "R",
       .Kind = 1, .Format = 1, .Offset = 14, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 0.001, .RequestGroup = 4},
      {.Class = &AdapterFactory<TMercury230AR>, .Row = 14, .Caption = "Код состояния тарификатора", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 53, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 10},
      {.Class = &AdapterFactory<TMercury230AR>, .Row = 20, .Caption = "Реактивная мощность по фазе 1", .Code = "Q1",
       .Kind = 0, .Format = 3, .Offset = 69, .Size = 3, .Setting = 1,
       .Group = 8, .Unit = 4, .Unit2 = 4, .Display = 5, .Scale = 0.01, .RequestGroup = 12},
      {.Class = &AdapterFactory<TMercury230AR>, .Row = 26, .Caption = "Полная мощность по фазе 3", .Code = "S3",
       .Kind = 0, .Format = 1, .Offset = 87, .Size = 3, .Setting = 1,
       .Group = 8, .Unit = 8, .Unit2 = 8, .Display = 5, .Scale = 0.01, .RequestGroup = 13},
      {.Class = &AdapterFactory<TMercury230AR>, .Row = 32, .Caption = "Ток фазы 3", .Code = "I3",
       .Kind = 0, .Format = 1, .Offset = 105, .Size = 3, .Setting = 1,
       .Group = 10, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.001, .RequestGroup = 15},
      {.Class = &AdapterFactory<TMercury230AR>, .Row = 36, .Caption = "Kоэффициент мощности 3", .Code = "K3",
       .Kind = 0, .Format = 1, .Offset = 117, .Size = 3, .Setting = 1,
       .Group = 1, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 0.001, .RequestGroup = 16},
      {.Class = &AdapterFactory<TMercury230AR>, .Row = 37, .Caption = "Частота сети", .Code = "f",
       .Kind = 0, .Format = 1, .Offset = 120, .Size = 3, .Setting = 1,
       .Group = 13, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 17},
      {.Class = &AdapterFactory<TMercury230M220>, .Row = 38, .Caption = "Флаги приема", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 123, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMercury230ART_RC>, .Row = 1, .Caption = "Дата", .Code = "Dt",
       .Kind = 3, .Format = 0, .Offset = 3, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMercury230ART_RC>, .Row = 2, .Caption = "Серийный номер", .Code = "SN",
       .Kind = 3, .Format = 0, .Offset = 7, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TMercury230ART_RC>, .Row = 5, .Caption = "Активная энергия", .Code = "A",
       .Kind = 1, .Format = 1, .Offset = 17, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.001, .RequestGroup = 5},
      {.Class = &AdapterFactory<TMercury230ART_RC>, .Row = 39, .Caption = "Частота сети", .Code = "f",
       .Kind = 0, .Format = 1, .Offset = 127, .Size = 3, .Setting = 1,
       .Group = 13, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 18},
      {.Class = &AdapterFactory<TMercury230ART2_RC>, .Row = 9, .Caption = "Активная энергия +, тариф 1", .Code = "A+",
       .Kind = 1, .Format = 1, .Offset = 33, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.001, .RequestGroup = 6},
      {.Class = &AdapterFactory<TMercury230ART2_RC>, .Row = 20, .Caption = "Реактивная энергия - , тариф 3",
       .Code = "R-",
       .Kind = 1, .Format = 1, .Offset = 77, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 0.001, .RequestGroup = 8},
      {.Class = &AdapterFactory<TMercury230ART2_RC>, .Row = 21, .Caption = "Активная энергия +, тариф 4", .Code = "A+",
       .Kind = 1, .Format = 1, .Offset = 81, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.001, .RequestGroup = 9},
      {.Class = &AdapterFactory<TMercury230ART2_RC>, .Row = 25, .Caption = "Вариант исполнения", .Code = "V",
       .Kind = 0, .Format = 1, .Offset = 97, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 10},
      {.Class = &AdapterFactory<TMercury230ART2_RC>, .Row = 36, .Caption = "Kоэффициент мощности", .Code = "K",
       .Kind = 0, .Format = 1, .Offset = 128, .Size = 3, .Setting = 1,
       .Group = 1, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 0.001, .RequestGroup = 17},
  };
  // clang-format on
  ExpectSpots(cases);
  // The energy rows of one tariff travel in blocks of four, four bytes apart.
  auto art2 = TMercury230ART2_RC::Create(nullptr);
  // Rows 17-20 of TMercury230ART2_RC sit at 65, 69, 73 and 77, so row 20 is at 65 + 4·3 = 77,
  // which matches its spot above.
  for (int row : {17, 18, 19, 20}) EXPECT_EQ(art2->Parameters[row].Offset, 65u + 4 * (row - 17));
}

TEST(Mercury230RCAdapters, AccessLevelAndPasswordKeepToTheirBytes) {
  auto a = TMercury230AR::Create(nullptr);
  // As the expected text shows, the access level fills settings byte 4 and the password fills
  // bytes 5 to 10, while bytes 0-3 stay zero.
  a->SetAccessLevel(2);
  EXPECT_EQ(a->SettingsText, "0000000002472638950427" + std::string(20, '0'));
  // Only the low byte is kept: 258 is 0x0102, so byte 4 becomes 02.
  a->SetAccessLevel(258);
  EXPECT_EQ(SettingsBytes(*a, 4, 1), "02");

  EXPECT_TRUE(a->SetPassword("0123456789AB"));
  EXPECT_EQ(a->SettingsText, "00000000020123456789AB" + std::string(20, '0'));
  // Of a longer text only the first 12 characters.
  EXPECT_TRUE(a->SetPassword("111111111111FFFF"));
  EXPECT_EQ(a->SettingsText, "0000000002111111111111" + std::string(20, '0'));
}

TEST(Mercury230RCAdapters, APasswordThatIsNotTwelveHexDigitsChangesNothing) {
  // Whatever its length, no text reaches past settings byte 10, and the
  // block keeps hex digits only; the last holds a lone UTF-8 lead byte
  // (octal 320).
  const char* texts[] = {"", "12345", "12345678901", "47263895042Ж", "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ",
                         "4726389504 7", "4726389\32050427"};
  // Each text goes to a fresh adapter, so a refused one is compared against untouched defaults,
  // not against an earlier call's result. The cases cover lengths below 12, a non-hex character at
  // the end or in the middle, and multibyte text.
  for (const char* t : texts) {
    auto a = TMercury230AR::Create(nullptr);
    EXPECT_FALSE(a->SetPassword(t)) << t;
    EXPECT_EQ(a->SettingsText, kMercury230Settings) << t;
  }
}

// Selection has one bit per row. Mask is the hex request-group mask, where bit n of the
// little-endian bytes is group n, and Groups is the number of bits set in it.
TEST(Mercury230RCAdapters, MasksAndPollEstimatesWithTheSessionAllowance) {
  struct Case {
    TAdapterClassRef Class;
    uint64_t Selection;
    const char* Mask;
    uint32_t Groups;
  };
  // (1 << 38) - 1 selects all 38 TMercury230AR rows, which need 17 groups (7 bits in FE, 8 in FF,
  // 2 in 03). 1 << 38 selects only TMercury230M220's row 38, in group 0, and adding row 0 adds
  // group 1. Rows 0-1 of TMercury230ART_RC and rows 5-8 of TMercury230ART2_RC each need a single
  // group.
  const Case cases[] = {
      {&AdapterFactory<TMercury230AR>, (uint64_t{1} << 38) - 1, "FEFF030000", 17},
      {&AdapterFactory<TMercury230AR>, 0, "0000000000", 0},
      {&AdapterFactory<TMercury230M220>, uint64_t{1} << 38, "0100000000", 1},
      {&AdapterFactory<TMercury230M220>, (uint64_t{1} << 38) | 1, "0300000000", 2},
      {&AdapterFactory<TMercury230ART_RC>, 0b11, "0200000000", 1},
      {&AdapterFactory<TMercury230ART2_RC>, uint64_t{0xF} << 5, "2000000000", 1},
  };
  for (const Case& c : cases) {
    auto a = Make(c.Class);
    SCOPED_TRACE(a->Attributes.Name + " " + std::to_string(c.Selection));
    EXPECT_EQ(a->BuildRequestMask(c.Selection), c.Mask);
    // Each estimate counts the groups plus two more exchanges. Each exchange costs the time-out of
    // 6 times the attempts times 50, and 200 is added once, so all AR rows give
    // 19·6·kBaseAttempts·50 + 200.
    EXPECT_EQ(a->PollTimeEstimate(c.Selection), (c.Groups + 2) * 6 * kBaseAttempts * 50 + 200);
  }
  auto ar = TMercury230AR::Create(nullptr);
  // 17300 and 2000 fit kBaseAttempts of 3 (19·900 + 200 and 2·900 + 200), while 23000 and 2600 fit
  // 4 (19·1200 + 200 and 2·1200 + 200). So the attempts count differs between the builds.
  EXPECT_EQ(ar->PollTimeEstimate((uint64_t{1} << 38) - 1), kConfiguratorBuild ? 17300u : 23000u);
  EXPECT_EQ(ar->PollTimeEstimate(0), kConfiguratorBuild ? 2000u : 2600u);
}

TEST(Mercury230RCAdapters, ARTRecordDecodesSevenBytesOn) {
  // Fields place hex at byte offsets, and Values pair row numbers with their decoded results. Rows
  // 0 and 2 read packed BCD, least significant pair first (563412 gives 123456, 78563412 gives
  // 12345678). Rows 5 and 39 read binary little-endian (0x01E240 = 123456, 0x1388 = 5000).
  Expect(TDecodeSpot{.Class = &AdapterFactory<TMercury230ART_RC>,
                     .Bytes = 130,
                     .Fields = {{0, "563412"}, {7, "78563412"}, {17, "40E20100"}, {127, "881300"}},
                     .Values = {{0, 123456}, {2, 12345678}, {5, 123456}, {39, 5000}}});
}

}  // namespace
}  // namespace zem
