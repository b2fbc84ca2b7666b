#include "adapters/SETAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Settings of a new adapter of the family: the default password "736184" in
// bytes 4-9, and the variant flag in byte 0 where the class has one.
std::string FreshSettings(bool AVariantFlag) {
  return std::string(AVariantFlag ? "01" : "00") + "000000" + "373336313834" + std::string(22, '0');
}

TEST(SETAdapters, EveryClassHasItsTableGroupsAndDefaults) {
  const bool q36 = kConfiguratorBuild;
  struct Case {
    TAdapterClassRef Class;
    const char* Caption;
    int Count;
    int ReplySize;  // -1: a base without table
    bool VariantFlag;
  } cases[] = {
      {&AdapterFactory<TSETBaseAdapter>, "Неизвестный адаптер", 0, -1, false},
      {&AdapterFactory<TSET2BaseAdapter>, "Неизвестный адаптер", 0, -1, kConfiguratorBuild},
      {&AdapterFactory<TSETAdapter>, "Эл. сч. СЭT-4ТМ-I", 40, 159, false},
      {&AdapterFactory<TSETAdapter1>, "Эл. сч. СЭT-4ТМ-II", 24, 71, false},
      {&AdapterFactory<TSET2Adapter>, "Эл. сч. СЭТ-4ТМ2-I", 40, 160, kConfiguratorBuild},
      {&AdapterFactory<TSET2Adapter1>, "Эл. сч. СЭТ-4ТМ2-II", 24, 72, kConfiguratorBuild},
      {&AdapterFactory<TSet2AdapterQ>, "Эл. сч. СЭТ-4ТМ2-Q", q36 ? 36 : 35, q36 ? 122 : 117, kConfiguratorBuild},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    auto a = ExpectTable({c.Class, c.ReplySize});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Attributes.Name, c.Caption);
    EXPECT_EQ(a->ParameterCount, c.Count);
    EXPECT_EQ(a->SpeedCode, kConfiguratorBuild ? 5 : 6);
    EXPECT_EQ(a->PollTimeout, 4);
    EXPECT_EQ(a->FrameFormat, 1);
    EXPECT_EQ(a->PollAttempts, kConfiguratorBuild ? 3 : 4);
    EXPECT_EQ(a->Address, 1);
    EXPECT_EQ(a->LineFormat, 2);
    EXPECT_EQ(a->SettingsText, FreshSettings(c.VariantFlag));
  }
}

// Cells read by hand off the meters' record tables.
TEST(SETAdapters, SpotValuesOfTheTables) {
  // Row indexes count from 0 (the record tables number from 1); every row is
  // a setting shown in its own unit.
  const TRowSpot rows[] = {
      {&AdapterFactory<TSETAdapter>, 0, "Серийный номер", "", 3, 1, 0, 4, 1, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TSETAdapter>, 2, "Дата", "", 3, 0, 7, 4, 1, 0, 0, 0, 3, 1, 2},
      {&AdapterFactory<TSETAdapter>, 3, "Код состояния", "", 3, 1, 11, 4, 1, 0, 0, 0, 19, 1, 3},
      {&AdapterFactory<TSETAdapter>, 4, "A+", "", 1, 1, 15, 4, 1, 2, 9, 9, 3, 1, 4},
      {&AdapterFactory<TSETAdapter>, 10, "R1+", "", 1, 1, 39, 4, 1, 2, 13, 13, 3, 1, 5},
      {&AdapterFactory<TSETAdapter>, 39, "R8-", "", 1, 1, 155, 4, 1, 2, 13, 13, 3, 1, 12},
      {&AdapterFactory<TSET2Adapter>, 3, "Код состояния", "", 3, 1, 11, 5, 1, 0, 0, 0, 20, 1, 3},
      {&AdapterFactory<TSET2Adapter>, 4, "A+", "", 1, 1, 16, 4, 1, 2, 9, 9, 3, 1, 4},
      {&AdapterFactory<TSET2Adapter>, 37, "A8-", "", 1, 1, 148, 4, 1, 2, 9, 9, 3, 1, 12},
      {&AdapterFactory<TSET2Adapter>, 39, "R8-", "", 1, 1, 156, 4, 1, 2, 13, 13, 3, 1, 12},
      {&AdapterFactory<TSETAdapter1>, 5, "Длит. среза", "", 3, 1, 17, 1, 1, 0, 0, 0, 3, 1, 5},
      {&AdapterFactory<TSETAdapter1>, 10, "Pr+", "", 1, 1, 26, 2, 1, 8, 5, 5, 5, 1, 7},
      {&AdapterFactory<TSETAdapter1>, 16, "Тек. тариф", "", 3, 1, 46, 1, 1, 0, 0, 0, 3, 1, 9},
      {&AdapterFactory<TSETAdapter1>, 17, "Частота (Гц)", "", 0, 1, 47, 2, 1, 13, 0, 0, 5, 0.01, 10},
      {&AdapterFactory<TSETAdapter1>, 18, "P", "", 0, 3, 49, 3, 1, 8, 1, 1, 5, 1, 11},
      {&AdapterFactory<TSETAdapter1>, 23, "R-", "", 1, 1, 67, 4, 1, 2, 13, 13, 5, 1, 12},
      {&AdapterFactory<TSET2Adapter1>, 3, "Код состояния", "", 3, 1, 11, 5, 1, 0, 0, 0, 20, 1, 3},
      {&AdapterFactory<TSET2Adapter1>, 4, "Прогр. флаги", "", 3, 1, 16, 2, 1, 0, 0, 0, 3, 1, 4},
      {&AdapterFactory<TSET2Adapter1>, 23, "R-", "", 1, 1, 68, 4, 1, 2, 13, 13, 5, 1, 12},
      {&AdapterFactory<TSet2AdapterQ>, 3, "Код состояния", "K", 3, 1, 11, 5, 1, 0, 0, 0, 20, 1, 3},
      {&AdapterFactory<TSet2AdapterQ>, 4, "P", "", 0, 3, 16, 3, 1, 8, 1, 1, 5, 1, 5},
      {&AdapterFactory<TSet2AdapterQ>, 15, "S3", "", 0, 1, 52, 4, 1, 8, 9, 9, 5, 1, 16},
      {&AdapterFactory<TSet2AdapterQ>, 21, "I3", "", 0, 1, 71, 3, 1, 10, 0, 0, 5, 0.01, 22},
      {&AdapterFactory<TSet2AdapterQ>, 26, "Частота (Гц/100)", "f", 0, 1, 86, 3, 1, 13, 0, 0, 5, 0.01, 27},
      {&AdapterFactory<TSet2AdapterQ>, 27, "Ku1", "", 0, 1, 89, 3, 1, 0, 0, 0, 3, 0.01, 28},
      {&AdapterFactory<TSet2AdapterQ>, 30, "Время фикс.", "", 3, 0, 98, 3, 1, 0, 0, 0, 3, 1, 31},
      {&AdapterFactory<TSet2AdapterQ>, 34, "R-", "", 1, 1, 113, 4, 1, 2, 13, 13, 5, 1, 32},
  };
  ExpectSpots(rows);
}

TEST(SETAdapters, TheConfiguratorsQTableAddsTheValidityFlagsInAGroupOfTheirOwn) {
  auto a = TSet2AdapterQ::Create(nullptr);
  const std::string groups = a->RequestGroups();
  if constexpr (kConfiguratorBuild) {
    ASSERT_EQ(a->ParameterCount, 36);
    const TAdapterParameter& p = a->Parameters[35];
    EXPECT_EQ(p.Caption, "Флаги корректности принятых данных");
    EXPECT_EQ(p.Offset, 117u);
    EXPECT_EQ(p.Size, 5);
    EXPECT_EQ(p.DisplayFormat, 20u);
    EXPECT_EQ(groups.back(), 37);
  } else {
    EXPECT_EQ(a->ParameterCount, 35);
    EXPECT_EQ(groups.back(), 32);
  }
  // Neither group 0 nor group 4 is used by this table: asking for all of
  // it needs groups 1-3, 5-32 (and 37).
  EXPECT_EQ(groups.find('\x04'), std::string::npos);
  EXPECT_EQ(a->MakeRequestMask(~0ull), kConfiguratorBuild ? "EEFFFFFF21" : "EEFFFFFF01");
}

TEST(SETAdapters, SetPasswordFillsExactlyBytesFourToNine) {
  struct Case {
    const char* Password;
    const char* Bytes;  // settings bytes 4-9
  } cases[] = {
      {"736184", "373336313834"},
      {"123456789", "313233343536"},      // cut to six
      {"12", "313200000000"},             // no byte of the older password stays
      {"", "000000000000"},
      {"пароль", "EFE0F0EEEBFC"},         // Windows-1251, six characters of two UTF-8 bytes
      {"парольный", "EFE0F0EEEBFC"},
  };
  for (const Case& c : cases) {
    auto a = TSETAdapter::Create(nullptr);
    a->SettingsText = std::string(42, 'F');
    a->SetPassword(c.Password);
    EXPECT_EQ(a->SettingsText, std::string(8, 'F') + c.Bytes + std::string(22, 'F')) << c.Password;
  }
}

TEST(SETAdapters, VariantFlagIsBitZeroInTheConfiguratorsBuildAndTheWholeByteInTheUpdaters) {
  struct Case {
    uint8_t Before;
    bool Value;
    uint8_t After;
  } cases[] = {
      {0x83, false, kConfiguratorBuild ? 0x82 : 0x00},
      {0x82, true, kConfiguratorBuild ? 0x83 : 0x01},
      {0x00, true, 0x01},
      {0x01, false, 0x00},
  };
  for (const Case& c : cases) {
    auto a = TSET2Adapter1::Create(nullptr);
    a->SettingsText = std::string(42, 'F');
    a->SetSettingsByte(0, c.Before);
    a->SetVariantFlag(c.Value);
    EXPECT_EQ(a->SettingsByte(0), c.After) << int(c.Before) << " " << c.Value;
    EXPECT_EQ(a->SettingsText.substr(2), std::string(40, 'F'));
  }
}

TEST(SETAdapters, SecondTablePollReplyDecodesAtTheMetersOffsets) {
  auto a = TSETAdapter1::Create(nullptr);
  const std::string reply = ReplyWith(71, {
                                              {0, "78563412"},  // serial number
                                              {4, "563412"},    // time, BCD
                                              {11, "04030201"}, // status code
                                              {17, "1E"},       // slice length
                                              {47, "8813"},     // 50.00 Hz
                                              {49, "FEFFFF"},   // P = -2
                                              {67, "10270000"}, // R- = 10000
                                          });
  TResultCode r = rcOK;
  auto b = a->DecodeReply(reply, r);
  ASSERT_TRUE(b);
  EXPECT_EQ(r, rcOK);
  ASSERT_EQ(b->Values.size(), 24u);
  struct Expected {
    int Row;
    double Value;
  } expected[] = {{1, 305419896}, {2, 123456}, {4, 16909060}, {6, 30}, {18, 5000}, {19, -2}, {24, 10000}, {23, 0}};
  for (const Expected& e : expected) {
    EXPECT_DOUBLE_EQ(b->Values[e.Row - 1].Value.AsDouble(), e.Value) << "row " << e.Row;
    EXPECT_EQ(b->Values[e.Row - 1].Caption, a->Parameters[e.Row - 1].Caption);
  }
}

// The apparent powers travel in 4-byte fields of which the low three bytes
// hold the value.
TEST(SETAdapters, QReplyReadsApparentPowersFromThreeOfTheirFourBytes) {
  auto a = TSet2AdapterQ::Create(nullptr);
  const int bytes = kConfiguratorBuild ? 122 : 117;
  const std::string reply = ReplyWith(bytes, {
                                                 {0, "78563412"},
                                                 {16, "FEFFFF"},    // P = -2
                                                 {40, "0102037F"},  // S
                                                 {44, "010000FF"},  // S1
                                                 {52, "FFFFFFFF"},  // S3
                                                 {56, "102700"},    // U1
                                                 {113, "04030201"}, // R-
                                                 {117, "0100000000"},
                                             });
  TResultCode r = rcOK;
  auto b = a->DecodeReply(reply, r);
  ASSERT_TRUE(b);
  struct Expected {
    int Row;
    double Value;
  } expected[] = {{1, 305419896}, {5, -2}, {13, 3 * 65536 + 2 * 256 + 1}, {14, 1}, {15, 0}, {16, 16777215},
                  {17, 10000}, {35, 16909060}};
  for (const Expected& e : expected) {
    EXPECT_DOUBLE_EQ(b->Values[e.Row - 1].Value.AsDouble(), e.Value) << "row " << e.Row;
    EXPECT_DOUBLE_EQ(a->Parameters[e.Row - 1].Value.AsDouble(), e.Value) << "row " << e.Row;
  }
  if constexpr (kConfiguratorBuild) {
    EXPECT_DOUBLE_EQ(b->Values[35].Value.AsDouble(), 1);
  }

  // An unanswered poll or an earlier error gives no block, as for any adapter.
  TResultCode failed = rcOK;
  EXPECT_FALSE(a->DecodeReply(RecordWith(bytes, {}, "01"), failed));
  EXPECT_EQ(failed, rcCtlNoAdapterAnswer);
  TResultCode earlier = rcNoAnswer;
  EXPECT_FALSE(a->DecodeReply(reply, earlier));
  EXPECT_EQ(earlier, rcNoAnswer);
}

TEST(SETAdapters, QRecordReadsApparentPowersFromThreeBytesAndStillSkipsFour) {
  struct Case {
    const char* Name;
    std::vector<int> Selected;  // rows
    std::string Data;
    std::vector<std::pair<int, double>> Values;  // rows; all others empty
  } cases[] = {
      {"serial and S1", {1, 14}, "78563412" "0102037F", {{1, 305419896}, {14, 197121}}},
      {"S, S1 and A+", {13, 14, 32}, "010000FF" "020000FF" "03000000", {{13, 1}, {14, 2}, {32, 3}}},
      {"S3 alone", {16}, "FFFFFF01", {{16, 16777215}}},
  };
  for (const Case& c : cases) {
    auto a = TSet2AdapterQ::Create(nullptr);
    for (int row : c.Selected) a->Parameters[row - 1].Selected = true;
    TResultCode r = rcOK;
    auto b = a->DecodeRecordData(c.Data, r);
    ASSERT_TRUE(b) << c.Name;
    ASSERT_EQ(static_cast<int>(b->Values.size()), a->ParameterCount);
    for (int i = 0; i < a->ParameterCount; ++i) {
      const TDataValue& v = b->Values[i];
      bool expected = false;
      for (const auto& [row, value] : c.Values) {
        if (row - 1 != i) continue;
        expected = true;
        EXPECT_DOUBLE_EQ(v.Value.AsDouble(), value) << c.Name << " row " << row;
      }
      if (!expected) {
        EXPECT_TRUE(v.Value.IsEmpty()) << c.Name << " row " << i + 1;
      }
    }
  }
}

TEST(SETAdapters, RequestMasksAndPollEstimatesFollowTheGroups) {
  auto set = TSETAdapter::Create(nullptr);
  // Time and date travel together; the four totals share one group.
  EXPECT_EQ(set->MakeRequestMask(0b0110), "0400000000");
  EXPECT_EQ(set->MakeRequestMask(0b1111ull << 4), "1000000000");
  EXPECT_EQ(set->MakeRequestMask(1ull << 39), "0010000000");
  EXPECT_EQ(set->PollTimeEstimate(0b0110), 1u * 4 * set->PollAttempts * 50 + 200);
  EXPECT_EQ(set->PollTimeEstimate(0b1111ull << 4 | 1), 2u * 4 * set->PollAttempts * 50 + 200);
}

}  // namespace
}  // namespace zem
