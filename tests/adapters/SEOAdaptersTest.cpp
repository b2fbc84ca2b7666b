#include "adapters/SEOAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterChecks.h"
#include "HandBuiltReply.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using adapter_checks::ReplyWith;

TEST(SEOAdapters, TableGroupsAndDefaults) {
  auto a = TSEOAdapter::Create(nullptr);
  adapter_checks::ExpectSound(*a);
  // The current tariff and the status follow the four readings.
  adapter_checks::ExpectOffsetsRunOn(*a, {}, 18);
  adapter_checks::ExpectGroupCount(*a, 8);
  EXPECT_EQ(a->Attributes.Name, "Эл. сч. СЭО-1");
  EXPECT_EQ(a->ParameterCount, 6);
  EXPECT_EQ(a->SpeedCode, 3);
  EXPECT_EQ(a->PollTimeout, 20);
  EXPECT_EQ(a->PollAttempts, kConfiguratorBuild ? 3 : 4);
  EXPECT_EQ(a->Address, 1);
  EXPECT_EQ(a->SettingsText, std::string(42, '0'));

  // Cells read by hand off the meter's record table; rows count from 1.
  struct Spot {
    int Row;
    const char* Caption;
    uint8_t Kind, Format, Size, Group, Unit, Unit2;
    uint32_t DisplayFormat;
  } spots[] = {
      {1, "Тариф №1", 1, 0, 4, 2, 8, 9, 5},
      {4, "Тариф №4", 1, 0, 4, 2, 8, 9, 5},
      {5, "Текущий тариф", 3, 1, 1, 0, 0, 0, 3},
      {6, "Код состояния", 3, 1, 1, 0, 0, 0, 3},
  };
  for (const Spot& s : spots) {
    SCOPED_TRACE("row " + std::to_string(s.Row));
    const TAdapterParameter& p = a->Parameters[s.Row - 1];
    EXPECT_EQ(p.Caption, s.Caption);
    EXPECT_EQ(p.Kind, s.Kind);
    EXPECT_EQ(p.Format, s.Format);
    EXPECT_EQ(p.Size, s.Size);
    EXPECT_EQ(p.SettingFlag, 1);
    EXPECT_EQ(p.MeasureGroup, s.Group);
    EXPECT_EQ(p.MeasureUnit, s.Unit);
    EXPECT_EQ(p.MeasureUnit2, s.Unit2);
    EXPECT_EQ(p.DisplayFormat, s.DisplayFormat);
  }
}

// The reply packs the fields as the archive record does, so a poll reply and
// a record of all six fields read alike.
TEST(SEOAdapters, ReplyAndFullRecordPlaceTariffAndStatusAfterTheReadings) {
  auto a = TSEOAdapter::Create(nullptr);
  const std::string record = "78563412" "00000000" "00000000" "01000000" "02" "80";
  TResultCode r = rcOK;
  auto reply = a->DecodeReply(record + "00", r);
  ASSERT_TRUE(reply);
  for (int i = 0; i < 6; ++i) a->Parameters[i].Selected = true;
  auto stored = a->DecodeRecordData(record, r);
  const double expected[] = {12345678, 0, 0, 1, 2, 128};
  for (int i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(reply->Values[i].Value.AsDouble(), expected[i]) << i;
    EXPECT_DOUBLE_EQ(stored->Values[i].Value.AsDouble(), expected[i]) << i;
  }
  EXPECT_EQ(a->BuildRequestMask(0b111111), "0100000000");
}

}  // namespace
}  // namespace zem
