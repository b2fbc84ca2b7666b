#include "adapters/EE8005Adapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Address 0; bytes 3-5 = 1 and bytes 6-8 = 273948 in packed BCD.
constexpr std::string_view kFresh = "000000010000483927000000000000000000000000";
constexpr double kPScale = kConfiguratorBuild ? 0.01 : 1.0;

TEST(EE8005Adapters, TablesRunOnWithOneGroupPerRow) {
  for (TAdapterClassRef c : {&AdapterFactory<TEE8005>, &AdapterFactory<TEE8005Month>}) {
    auto a = Make(c);
    ExpectSound(*a);
    ExpectGroupCount(*a);
  }
  ExpectOffsetsRunOn(*Make(&AdapterFactory<TEE8005>), {}, 100);
  ExpectOffsetsRunOn(*Make(&AdapterFactory<TEE8005Month>), {}, 26);
}

TEST(EE8005Adapters, DefaultsRowsAndChoicesAreTheMeters) {
  Expect(TClassSpot{&AdapterFactory<TEE8005>, 73, "Эл. сч. ЭЭ-8005", 30, 4, 4, 3, 2, 0, kFresh, 0});

  const TRowSpot rows[] = {
      {&AdapterFactory<TEE8005>, 0, "Время", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TEE8005>, 5, "Коэффициент трансформации", "", 0, 1, 10, 2, 0, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TEE8005>, 6, "P", "", 0, 0, 12, 2, 1, 8, 1, 0, 5, kPScale, 2},
      {&AdapterFactory<TEE8005>, 9, "Pmax пр.м", "", 0, 0, 18, 2, 1, 8, 1, 0, 5, 0.01, 2},
      {&AdapterFactory<TEE8005>, 13, "T4 мес", "", 1, 0, 32, 4, 1, 2, 9, 0, 5, 0.01, 4},
      {&AdapterFactory<TEE8005>, 25, "T4 отп", "", 1, 0, 80, 4, 1, 2, 9, 0, 5, 0.01, 10},
      {&AdapterFactory<TEE8005>, 28, "T", "", 1, 0, 92, 4, 1, 2, 9, 0, 5, 0.01, 7},
      {&AdapterFactory<TEE8005>, 29, "T отп", "", 1, 0, 96, 4, 1, 2, 9, 0, 5, 0.01, 9},
      {&AdapterFactory<TEE8005Month>, 2, "T3", "", 1, 0, 8, 4, 1, 2, 9, 0, 5, 0.01, 2},
      {&AdapterFactory<TEE8005Month>, 4, "Tсум", "", 1, 0, 16, 4, 1, 2, 9, 0, 5, 0.01, 0},
      {&AdapterFactory<TEE8005Month>, 10, "Секунды", "", 3, 0, 25, 1, 0, 0, 0, 0, 3, 1, 37},
  };
  ExpectSpots(rows);

  // A chosen total also asks for its four tariffs; the poll time counts
  // the chosen rows' own groups only.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TEE8005>, Row(26), "1800000000", 800},
      {&AdapterFactory<TEE8005>, Row(29), "0006000000", 800},
      {&AdapterFactory<TEE8005>, Row(26) | Row(29), "1806000000", 2 * 4 * 3 * 50 + 200},
      {&AdapterFactory<TEE8005>, Row(27) | Row(28), "E001000000", 2 * 4 * 3 * 50 + 200},
      {&AdapterFactory<TEE8005>, AllRows(30), "FF07000000", 6800},
      {&AdapterFactory<TEE8005>, 0, "0000000000", 200},
      {&AdapterFactory<TEE8005Month>, Row(4), "0F00000000", 800},
      {&AdapterFactory<TEE8005Month>, Row(2), "0400000000", 800},
      {&AdapterFactory<TEE8005Month>, Row(7), "0000000020", 800},
  };
  ExpectSpots(choices);
}

TEST(EE8005Adapters, MonthArchiveIsAnArchiveOnTheMetersDefaults) {
  TEE8005Month a(nullptr);
  TEE8005 meter(nullptr);
  EXPECT_TRUE(a.IsArchive());
  EXPECT_FALSE(meter.IsArchive());
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. ЭЭ-8005 мес.архив");
  EXPECT_EQ(a.ParameterCount, 11);
  EXPECT_EQ(a.SettingsText, kFresh);
  EXPECT_EQ(a.SpeedCode, 4);
  EXPECT_EQ(static_cast<int>(a.PollTimeout), 4);
}

// The meter's totals lie at rows 26 to 29; the month record has 11 rows and
// a string of 11 groups, so a choice past row 10 asks for nothing.
TEST(EE8005Adapters, ChoicesPastTheMonthRecordSetNoGroup) {
  TEE8005Month a(nullptr);
  struct Case {
    uint64_t Selection;
    const char* Mask;
  } cases[] = {
      {Row(26), "0000000000"},
      {RowRange(11, 29), "0000000000"},
      {~uint64_t{0} << 11, "0000000000"},
      {Row(26) | Row(4), "0F00000000"},
      {~uint64_t{0}, "0F00000020"},
  };
  for (const Case& c : cases) EXPECT_EQ(a.BuildRequestMask(c.Selection), c.Mask) << c.Selection;
}

TEST(EE8005Adapters, AddressIsSixBcdDigitsInBytesZeroToTwo) {
  TEE8005 a(nullptr);
  a.SetAddress(123456);
  EXPECT_EQ(a.SettingsText.substr(0, 6), "563412");
  EXPECT_EQ(a.GetAddress(), 123456);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. ЭЭ-8005 №123456");
  EXPECT_EQ(a.Address, 1);
  a.SetAddress(7);
  EXPECT_EQ(a.SettingsText.substr(0, 6), "070000");
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. ЭЭ-8005 №7");
  // No six-digit form: refused, nothing changes.
  for (int32_t refused : {-1, 1000000, 2147483647}) {
    a.SetAddress(refused);
    EXPECT_EQ(a.GetAddress(), 7) << refused;
    EXPECT_EQ(a.Attributes.Name, "Эл. сч. ЭЭ-8005 №7");
  }
  EXPECT_EQ(a.SettingsText.substr(6), std::string(kFresh.substr(6)));
  a.SetAddress(999999);
  EXPECT_EQ(a.SettingsText.substr(0, 6), "999999");
}

TEST(EE8005Adapters, BcdSettersWriteTheirOwnBytes) {
  TEE8005 a(nullptr);
  a.SettingsText = std::string(42, 'F');
  a.SetBcdField3(654321);
  a.SetBcdField6(12);
  a.SetBcdField6(-5);  // refused
  EXPECT_EQ(a.SettingsText, "FFFFFF" "214365" "120000" + std::string(24, 'F'));
}

TEST(EE8005Adapters, PollReplyDecodesPackedBcdEnergies) {
  TEE8005 a(nullptr);
  const std::string reply = ReplyWith(100, {{0, "563412"}, {12, "5012"}, {92, "78563412"}});
  TResultCode r = rcOK;
  auto b = a.DecodeReply(reply, r);
  ASSERT_NE(b, nullptr);
  EXPECT_DOUBLE_EQ(b->Values[0].Value.AsDouble(), 123456);
  // The scale is descriptive: both builds decode the same value.
  EXPECT_DOUBLE_EQ(b->Values[6].Value.AsDouble(), 1250);
  EXPECT_DOUBLE_EQ(b->Values[28].Value.AsDouble(), 12345678);
}

// Setting rows are read from the settings block; a row that does not lie
// within its 21 bytes, and an index outside the table, read nothing there.
TEST(EE8005Adapters, SettingsOfRowsOutsideTheBlockOrTableReadNothing) {
  TEE8005 a(nullptr);
  a.SettingsText.replace(24, 4, "5012");  // settings bytes 12-13
  EXPECT_DOUBLE_EQ(static_cast<double>(a.GetSetting(6)), 1250);  // "P", packed BCD
  EXPECT_DOUBLE_EQ(static_cast<double>(a.GetSetting(0)), -1);    // not a setting
  EXPECT_DOUBLE_EQ(static_cast<double>(a.GetSetting(10)), kValueMarker);  // bytes 20-23
  for (int index : {-1, 30, 99, 100, 1000}) EXPECT_DOUBLE_EQ(static_cast<double>(a.GetSetting(index)), -1) << index;
  const std::string before = a.SettingsText;
  for (int index : {-1, 10, 29, 30, 100}) a.SetSetting(index, 1);
  EXPECT_EQ(a.SettingsText, before);
  a.SetSetting(6, 4321);
  EXPECT_EQ(a.SettingsText.substr(24, 4), "2143");
}

}  // namespace
}  // namespace zem
