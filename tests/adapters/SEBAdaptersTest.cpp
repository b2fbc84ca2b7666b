/*
 * Checks the TSEB2BAdapter meter adapter: its seven-row table laid out over 36 reply bytes, its
 * defaults, its address stored as sixteen packed decimal digits in settings bytes 0 to 7, and the
 * decoding of a poll reply. Date and time rows travel in request group 1 and the readings in group
 * 0, so a poll mixing them asks for two groups; a negative address has no digit form and is
 * refused without changing anything.
 */
#include "adapters/SEBAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(SEBAdapters, TableGroupsAndDefaults) {
  auto a = TSEB2BAdapter::Create(nullptr);
  ExpectSound(*a);
  // Row offsets run on without gaps to 36: two three-byte cells, then five six-byte readings, 6 +
  // 5 × 6.
  ExpectOffsetsRunOn(*a, {}, 36);
  ExpectGroupCount(*a);
  EXPECT_EQ(a->Attributes.Name, "Эл. сч. СЭБ-2Б");
  EXPECT_EQ(a->ParameterCount, 7);
  // The default settings begin with byte 01, which GetAddress reads back as 1 while Address stays
  // 0.
  EXPECT_EQ(a->SettingsText, "01" + std::string(40, '0'));
  EXPECT_EQ(a->GetAddress(), 1);
  EXPECT_EQ(a->Address, 0);
  EXPECT_EQ(a->SpeedCode, 5);
  EXPECT_EQ(a->PollTimeout, 10);
  EXPECT_EQ(a->PollAttempts, kConfiguratorBuild ? 3 : 4);

  // Cells read by hand off the meter's record table (row indexes count from
  // 0; the table numbers from 1).
  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TSEB2BAdapter>, .Row = 0, .Caption = "Дата", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TSEB2BAdapter>, .Row = 1, .Caption = "Время", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 3, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TSEB2BAdapter>, .Row = 2, .Caption = "Тариф №1", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 6, .Size = 6, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSEB2BAdapter>, .Row = 5, .Caption = "Тариф №4", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 24, .Size = 6, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSEB2BAdapter>, .Row = 6, .Caption = "Суммарный", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 30, .Size = 6, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 0},
  };
  // clang-format on
  ExpectSpots(rows);
}

TEST(SEBAdapters, AddressIsSixteenBCDDigitsInTheSettings) {
  struct Case {
    int32_t Address;
    const char* Bytes;  // settings bytes 0-7
    int32_t Read;
    const char* Caption;
  } cases[] = {
      {12345678, "7856341200000000", 12345678, "Эл. сч. СЭБ-2Б №12345678"},
      {2147483647, "4736484721000000", 2147483647, "Эл. сч. СЭБ-2Б №2147483647"},
      {0, "0000000000000000", 0, "Эл. сч. СЭБ-2Б №0"},
      // No BCD form: refused, nothing changes (no "-" reaches the block).
      {-1, "0100000000000000", 1, "Эл. сч. СЭБ-2Б"},
      {-12345678, "0100000000000000", 1, "Эл. сч. СЭБ-2Б"},
  };
  // Digits go least significant pair first and are zero padded to eight bytes: 12345678 becomes 78
  // 56 34 12 and 2147483647 becomes 47 36 48 47 21.
  for (const Case& c : cases) {
    auto a = TSEB2BAdapter::Create(nullptr);
    // Bytes 8 to 20 are filled with F first, so the comparison shows SetAddress writes bytes 0 to
    // 7 and nothing after them.
    a->SettingsText.replace(16, 26, std::string(26, 'F'));
    a->SetAddress(c.Address);
    EXPECT_EQ(a->SettingsText, c.Bytes + std::string(26, 'F')) << c.Address;
    EXPECT_EQ(a->GetAddress(), c.Read) << c.Address;
    EXPECT_EQ(a->Attributes.Name, c.Caption);
    EXPECT_EQ(a->Address, 0);
  }
}

TEST(SEBAdapters, PollReplyDecodesAtTheMetersOffsets) {
  auto a = TSEB2BAdapter::Create(nullptr);
  // Packed bytes 24 06 15 read as 150624 and 30 20 10 as 102030; the six bytes at offset 12 (row
  // 3) must give 123.45 and those at 30 (row 6) 2.5, with the readings left zero decoding to 0.
  const std::string reply = ReplyWith(36, {{0, "240615"}, {3, "302010"}, {12, "452301000087"}, {30, "250000000088"}});
  TResultCode r = rcOK;
  auto b = a->DecodeReply(reply, r);
  ASSERT_TRUE(b);
  const double expected[] = {150624, 102030, 0, 123.45, 0, 0, 2.5};
  for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(b->Values[i].Value.AsDouble(), expected[i]) << i;
  // Times and date travel in group 1, the readings in group 0.
  EXPECT_EQ(a->BuildRequestMask(0b1000001), "0300000000");
}

}  // namespace
}  // namespace zem
