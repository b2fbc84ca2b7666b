/*
 * Checks the TRimRC and TRIM_MKS meter adapters: their reply sizes, defaults, chosen row cells,
 * the request masks and poll estimates for several row selections, where each keeps its address,
 * and how a TRIM_MKS reply decodes. TRimRC keeps its address in the Address field and leaves the
 * settings text zero, while TRIM_MKS packs the address into settings bytes 0 to 2 and leaves
 * Address at 1. Both append the number to the caption once an address is set.
 */
#include "adapters/RimAdapters.h"

#include <gtest/gtest.h>

#include "AdapterSpots.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(RimAdapters, TablesRunOnWithOneGroupPerRow) {
  // Each reply size is where the last row ends: TRimRC row 29 sits at offset 130 with size 5,
  // ending at 135; TRIM_MKS row 16 sits at 58 with size 3, ending at 61.
  ExpectSpots<TReplyTable>({{&AdapterFactory<TRimRC>, 135}, {&AdapterFactory<TRIM_MKS>, 61}});
}

TEST(RimAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TRimRC>, .TypeCode = 108, .Name = "Эл. сч. РиМ (PLC)", .Rows = 30,
       .SpeedCode = 6, .PollTimeout = 60, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TRIM_MKS>, .TypeCode = 159, .Name = "Эл. сч. РиМ + РиМ 099.02", .Rows = 17,
       .SpeedCode = 5, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 1, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TRimRC>, .Row = 0, .Caption = "Серийный номер", .Code = "SN",
       .Kind = 3, .Format = 1, .Offset = 0, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TRimRC>, .Row = 2, .Caption = "Время", .Code = "Tm",
       .Kind = 3, .Format = 0, .Offset = 6, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TRimRC>, .Row = 5, .Caption = "Расчетный день", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 14, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TRimRC>, .Row = 13, .Caption = "Активная энергия тариф 8", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 50, .Size = 5, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 11},
      {.Class = &AdapterFactory<TRimRC>, .Row = 14, .Caption = "Реактивная энергия тариф 1", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 55, .Size = 5, .Setting = 0,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 1, .RequestGroup = 12},
      {.Class = &AdapterFactory<TRimRC>, .Row = 29, .Caption = "Полная энергия тариф 8", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 130, .Size = 5, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 27},
      {.Class = &AdapterFactory<TRIM_MKS>, .Row = 0, .Caption = "Время МКС", .Code = "Tm",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TRIM_MKS>, .Row = 2, .Caption = "Текущие показания", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 6, .Size = 5, .Setting = 0,
       .Group = 2, .Unit = 7, .Unit2 = 7, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TRIM_MKS>, .Row = 11, .Caption = "Текущие реактивные показания", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 39, .Size = 5, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TRIM_MKS>, .Row = 16, .Caption = "Дата реактивных показаний на расчетный день/час",
       .Code = "Dt",
       .Kind = 3, .Format = 0, .Offset = 58, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 5},
  };
  // clang-format on
  ExpectSpots(rows);

  // Each choice pairs a row mask with the expected request mask and poll estimate. TRimRC's rows
  // span groups 0 to 27, so all rows set 28 bits (FF FF FF 0F) and cost 28 × 9000 + 200 = 252200,
  // one group at timeout 60 costing 60 × 150; row 29 alone sets bit 27, and rows 1 and 2 share
  // group 1. TRIM_MKS uses groups 0 to 5 (3F), each 20 × 150 = 3000, so 6 × 3000 + 200 = 18200;
  // rows 2 to 4 touch only group 1.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TRimRC>, AllRows(30), "FFFFFF0F00", 252200},
      {&AdapterFactory<TRimRC>, Row(29), "0000000800", 9200},
      {&AdapterFactory<TRimRC>, Row(1) | Row(2), "0200000000", 9200},
      {&AdapterFactory<TRimRC>, 0, "0000000000", 200},
      {&AdapterFactory<TRIM_MKS>, AllRows(17), "3F00000000", 18200},
      {&AdapterFactory<TRIM_MKS>, RowRange(2, 4), "0200000000", 3200},
      {&AdapterFactory<TRIM_MKS>, Row(2), "0200000000", 3200},
      {&AdapterFactory<TRIM_MKS>, 0, "0000000000", 200},
  };
  // An empty selection yields an empty mask and only the fixed 200 for both classes.
  ExpectSpots(choices);
}

TEST(RimAdapters, PowerLineMeterKeepsItsAddressInTheAddressByte) {
  // Built directly with a null argument rather than through the factory; the name, Address and
  // GetAddress all follow the single SetAddress call.
  TRimRC a(nullptr);
  a.SetAddress(5);
  EXPECT_EQ(a.Address, 5);
  EXPECT_EQ(a.GetAddress(), 5);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. РиМ (PLC) №5");
  // The address never reaches the settings text on this class.
  EXPECT_EQ(a.SettingsText, kZeroSettings);
}

TEST(RimAdapters, UnitMeterKeepsItsAddressInSettingsBytes0To2) {
  TRIM_MKS a(nullptr);
  // The default caption carries no number until an address is set.
  EXPECT_EQ(a.Attributes.Name.find("№"), std::string::npos);
  a.SetAddress(300);
  // 300 is 0x00012C, written least significant byte first into three bytes as 2C 01 00; everything
  // after them keeps the default zeros.
  EXPECT_EQ(a.SettingsText.substr(0, 6), "2C0100");
  EXPECT_EQ(a.SettingsText.substr(6), kZeroSettings.substr(6));
  EXPECT_EQ(a.GetAddress(), 300);
  // Address keeps its default 1 because GetAddress takes the value from the settings bytes
  // instead.
  EXPECT_EQ(a.Address, 1);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. РиМ + РиМ 099.02 №300");
  // 16777215 is 0xFFFFFF, the largest value three bytes hold, and byte 3 after it stays 00.
  a.SetAddress(16777215);
  EXPECT_EQ(a.SettingsText.substr(0, 8), "FFFFFF00");
  EXPECT_EQ(a.GetAddress(), 16777215);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. РиМ + РиМ 099.02 №16777215");
}

TEST(RimAdapters, UnitMeterReplyDecodesAtItsOffsets) {
  TRIM_MKS a(nullptr);
  // Clock 12:34:56 and date 31.12.24 (packed BCD, least significant byte
  // first), then the present reading 1234.5 (decimal float: sign digit and
  // seven digits, least significant byte first, exponent byte 0x84).
  std::string reply = "563412" "241231" "0045230184";
  // Zero fill to the 61-byte table: the 11 bytes above (3 + 3 + 5) plus 50 more, two hex
  // characters per byte.
  reply += std::string(2 * (61 - 11), '0');
  reply += "00";  // status
  TResultCode result{0, "OK"};
  auto block = a.DecodeReply(reply, result);
  ASSERT_NE(block, nullptr);
  // The block holds one value per row, 17 in all.
  ASSERT_EQ(block->Values.size(), 17u);
  // The packed digits 56 34 12 come back as the plain number 123456, and the date bytes 24 12 31
  // likewise as 311224.
  EXPECT_EQ(block->Values[0].Value.AsExtended(), 123456);
  EXPECT_EQ(block->Values[1].Value.AsExtended(), 311224);
  EXPECT_DOUBLE_EQ(block->Values[2].Value.AsDouble(), 1234.5);
  EXPECT_EQ(block->Values[2].Caption, "Текущие показания");
}

}  // namespace
}  // namespace zem
