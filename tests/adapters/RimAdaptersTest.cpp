#include "adapters/RimAdapters.h"

#include <gtest/gtest.h>

#include "AdapterSpots.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(RimAdapters, TablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>({{&AdapterFactory<TRimRC>, 135}, {&AdapterFactory<TRIM_MKS>, 61}});
}

TEST(RimAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  const TClassSpot classes[] = {
      {&AdapterFactory<TRimRC>, 108, "Эл. сч. РиМ (PLC)", 30, 6, 60, kBaseAttempts, 2, 0, kZeroSettings, 1},
      {&AdapterFactory<TRIM_MKS>, 159, "Эл. сч. РиМ + РиМ 099.02", 17, 5, 20, kBaseAttempts, 1, 0, kZeroSettings, 0},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<TRimRC>, 0, "Серийный номер", "SN", 3, 1, 0, 3, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TRimRC>, 2, "Время", "Tm", 3, 0, 6, 3, 0, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TRimRC>, 5, "Расчетный день", "", 3, 1, 14, 1, 0, 0, 0, 0, 3, 1, 3},
      {&AdapterFactory<TRimRC>, 13, "Активная энергия тариф 8", "", 1, 2, 50, 5, 0, 2, 9, 9, 5, 1, 11},
      {&AdapterFactory<TRimRC>, 14, "Реактивная энергия тариф 1", "", 1, 2, 55, 5, 0, 2, 13, 13, 5, 1, 12},
      {&AdapterFactory<TRimRC>, 29, "Полная энергия тариф 8", "", 1, 2, 130, 5, 0, 0, 0, 0, 5, 1, 27},
      {&AdapterFactory<TRIM_MKS>, 0, "Время МКС", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TRIM_MKS>, 2, "Текущие показания", "", 1, 2, 6, 5, 0, 2, 7, 7, 5, 1, 1},
      {&AdapterFactory<TRIM_MKS>, 11, "Текущие реактивные показания", "", 1, 0, 39, 5, 1, 2, 13, 13, 5, 1, 4},
      {&AdapterFactory<TRIM_MKS>, 16, "Дата реактивных показаний на расчетный день/час", "Dt", 3, 0, 58, 3, 0, 0, 0,
       0, 3, 1, 5},
  };
  ExpectSpots(rows);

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
  ExpectSpots(choices);
}

TEST(RimAdapters, PowerLineMeterKeepsItsAddressInTheAddressByte) {
  TRimRC a(nullptr);
  a.SetAddress(5);
  EXPECT_EQ(a.Address, 5);
  EXPECT_EQ(a.GetAddress(), 5);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. РиМ (PLC) №5");
  EXPECT_EQ(a.SettingsText, kZeroSettings);
}

TEST(RimAdapters, UnitMeterKeepsItsAddressInSettingsBytes0To2) {
  TRIM_MKS a(nullptr);
  EXPECT_EQ(a.Attributes.Name.find("№"), std::string::npos);
  a.SetAddress(300);
  EXPECT_EQ(a.SettingsText.substr(0, 6), "2C0100");
  EXPECT_EQ(a.SettingsText.substr(6), kZeroSettings.substr(6));
  EXPECT_EQ(a.GetAddress(), 300);
  EXPECT_EQ(a.Address, 1);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. РиМ + РиМ 099.02 №300");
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
  reply += std::string(2 * (61 - 11), '0');
  reply += "00";  // status
  TResultCode result{0, "OK"};
  auto block = a.DecodeReply(reply, result);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->Values.size(), 17u);
  EXPECT_EQ(block->Values[0].Value.AsExtended(), 123456);
  EXPECT_EQ(block->Values[1].Value.AsExtended(), 311224);
  EXPECT_DOUBLE_EQ(block->Values[2].Value.AsDouble(), 1234.5);
  EXPECT_EQ(block->Values[2].Caption, "Текущие показания");
}

}  // namespace
}  // namespace zem
