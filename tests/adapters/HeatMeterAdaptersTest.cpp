#include "adapters/HeatMeterAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(HeatMeterAdapters, EveryClassHasItsTableGroupsAndDefaults) {
  const uint8_t attempts = kConfiguratorBuild ? 3 : 4;
  struct Case {
    TAdapterClassRef Class;
    const char* Caption;
    int Count;
    int ReplySize;
    uint8_t SpeedCode;
    int PollTimeout;
    uint8_t PollAttempts;
    uint8_t Address;
    int32_t LineFormat;
  } cases[] = {
      {&AdapterFactory<TMultical3B>, "Multical-III 66B", 14, 54, 0, 120, 5, 0, 2},
      {&AdapterFactory<TMultical3R>, "Multical-III 66R", 17, 69, 0, 120, 5, 0, 2},
      {&AdapterFactory<TMultical3CDEAdapter>, "Multical-III(C/D/E)", 23, 92, 0, 120, 5, 0, 2},
      {&AdapterFactory<TERSV>, "Расходомер ЭРСВ", 8, 35, 2, 12, attempts, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    auto a = ExpectTable({c.Class, c.ReplySize});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Attributes.Name, c.Caption);
    EXPECT_EQ(a->ParameterCount, c.Count);
    EXPECT_EQ(a->SpeedCode, c.SpeedCode);
    EXPECT_EQ(a->PollTimeout, c.PollTimeout);
    EXPECT_EQ(a->PollAttempts, c.PollAttempts);
    EXPECT_EQ(a->Address, c.Address);
    EXPECT_EQ(a->LineFormat, c.LineFormat);
    EXPECT_EQ(a->SettingsText, std::string(42, '0'));
  }
}

// Cells read by hand off the meters' record tables.
TEST(HeatMeterAdapters, SpotValuesOfTheTables) {
  // Row indexes count from 0 (the record tables number from 1).
  const TRowSpot rows[] = {
      {&AdapterFactory<TMultical3B>, 0, "Серийный номер", "SN", 1, 0, 0, 3, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TMultical3B>, 2, "Код конфигурации FF-GG", "C ", 1, 0, 6, 2, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TMultical3B>, 3, "Дата", "Dt", 1, 0, 8, 3, 0, 0, 0, 0, 7, 1, 0},
      {&AdapterFactory<TMultical3B>, 5, "Энергия", "E ", 1, 2, 14, 5, 0, 2, 0, 3, 5, 1, 1},
      {&AdapterFactory<TMultical3B>, 8, "Расход", "F ", 0, 2, 29, 5, 0, 6, 0, 1, 5, 1, 1},
      {&AdapterFactory<TMultical3B>, 9, "Эл. сч. А", "Va", 1, 2, 34, 5, 0, 3, 0, 0, 5, 1, 0},
      {&AdapterFactory<TMultical3B>, 13, "Код ошибки MC-3", "Er", 3, 1, 52, 2, 0, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TMultical3R>, 5, "Энергия", "E ", 1, 2, 14, 5, 0, 2, 0, 3, 5, 1, 1},
      {&AdapterFactory<TMultical3R>, 6, "Объем под.", "V1", 1, 2, 19, 5, 0, 3, 0, 0, 5, 1, 0},
      {&AdapterFactory<TMultical3R>, 9, "Масса обр.", "M2", 1, 2, 34, 5, 0, 4, 0, 1, 5, 1, 0},
      {&AdapterFactory<TMultical3R>, 10, "Мощность", "P ", 0, 2, 39, 5, 0, 8, 0, 2, 5, 1, 1},
      {&AdapterFactory<TMultical3R>, 15, "Температура обратной", "t2", 0, 2, 63, 4, 0, 5, 0, 0, 5, 1, 1},
      {&AdapterFactory<TMultical3R>, 16, "Код ошибки MC-3", "Er", 3, 1, 67, 2, 0, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TMultical3CDEAdapter>, 0, "Серийный номер", "SN", 3, 0, 0, 3, 1, 0, 0, 0, 3, 1, 2},
      {&AdapterFactory<TMultical3CDEAdapter>, 4, "Время", "Tm", 3, 0, 11, 3, 0, 0, 0, 0, 3, 1, 2},
      {&AdapterFactory<TMultical3CDEAdapter>, 8, "Энергия охл.", "Ec", 1, 2, 25, 5, 0, 2, 0, 3, 5, 1, 0},
      {&AdapterFactory<TMultical3CDEAdapter>, 14, "Расход обр.", "F2", 1, 2, 55, 5, 0, 6, 0, 1, 5, 1, 0},
      {&AdapterFactory<TMultical3CDEAdapter>, 15, "Давление под.", "p1", 1, 2, 60, 4, 0, 7, 0, 2, 5, 1, 1},
      {&AdapterFactory<TMultical3CDEAdapter>, 20, "Т3", "t3", 0, 2, 82, 4, 0, 5, 0, 0, 5, 1, 1},
      {&AdapterFactory<TMultical3CDEAdapter>, 21, "Т2", "t2", 0, 2, 86, 4, 0, 5, 0, 0, 5, 1, 1},
      {&AdapterFactory<TMultical3CDEAdapter>, 22, "Код ошибки MC-3", "Er", 3, 1, 90, 2, 0, 0, 0, 0, 3, 1, 3},
      {&AdapterFactory<TERSV>, 0, "Серийный номер", "SN", 3, 0, 0, 4, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TERSV>, 1, "Объем", "V", 1, 2, 4, 6, 0, 3, 0, 0, 5, 1, 1},
      {&AdapterFactory<TERSV>, 4, "Расход", "", 0, 2, 22, 6, 0, 6, 1, 1, 5, 1, 4},
      {&AdapterFactory<TERSV>, 5, "Наработка", "", 1, 1, 28, 4, 0, 14, 1, 1, 19, 1, 5},
      {&AdapterFactory<TERSV>, 6, "Статус", "", 3, 1, 32, 2, 0, 0, 0, 0, 19, 1, 6},
      {&AdapterFactory<TERSV>, 7, "Напр.потока", "", 0, 1, 34, 1, 0, 0, 0, 0, 3, 1, 7},
  };
  ExpectSpots(rows);
}

TEST(HeatMeterAdapters, MasksAndPollEstimatesFollowTheGroups) {
  auto r = TMultical3R::Create(nullptr);
  // Rows 5 and 6 share group 1: one request of 120 steps, 5 attempts.
  EXPECT_EQ(r->PollTimeEstimate(0b110000), 1u * 120 * 5 * 50 + 200);
  EXPECT_EQ(r->PollTimeEstimate(0b110001), 2u * 120 * 5 * 50 + 200);
  auto cde = TMultical3CDEAdapter::Create(nullptr);
  EXPECT_EQ(cde->BuildRequestMask(1ull << 22), "0800000000");
  EXPECT_EQ(cde->BuildRequestMask(0b1111111), "0400000000");
  auto ersv = TERSV::Create(nullptr);
  EXPECT_EQ(ersv->BuildRequestMask(0xFF), "FF00000000");
}

TEST(HeatMeterAdapters, PollRepliesDecodeAtTheMetersOffsets) {
  // Values: rows counted from 1.
  const TDecodeSpot replies[] = {
      {&AdapterFactory<TERSV>, 35,
       {{0, "78563412"}, {4, "452301000087"}, {22, "250000000088"}, {28, "10270000"}, {32, "0180"}, {34, "01"}},
       {{1, 12345678}, {2, 123.45}, {3, 0}, {5, 2.5}, {6, 10000}, {7, 32769}, {8, 1}}},
      {&AdapterFactory<TMultical3B>, 54,
       {{0, "563412"}, {14, "4523010085"}, {44, "25000084"}, {52, "0301"}},
       {{1, 123456}, {6, 123.45}, {12, 2.5}, {13, 0}, {14, 259}}},
  };
  ExpectSpots(replies);
}

}  // namespace
}  // namespace zem
