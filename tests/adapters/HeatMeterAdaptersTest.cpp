/*
 * Checks the heat-meter and flow-meter adapters against fixed expectations. It covers each class's
 * caption, parameter count, reply size and default link settings, hand-picked rows of its
 * parameter table, the request masks and poll-time estimates built from row selections, and the
 * values decoded from sample replies. The table-driven cases go through the shared helpers
 * ExpectTable and ExpectSpots, while the mask and estimate checks call the adapters directly
 * through Create(nullptr). Each test builds its own adapters, so the tests share no state and can
 * run in any order.
 */
#include "adapters/HeatMeterAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(HeatMeterAdapters, EveryClassHasItsTableGroupsAndDefaults) {
  // Only the ERSV flow meter takes its default attempt count from the build: 3 when
  // kConfiguratorBuild is set and 4 otherwise. The three Multical classes expect 5 in either
  // build.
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
    // The loop body is shared by all four classes, so each failure is tagged with the caption of
    // the class that produced it.
    SCOPED_TRACE(c.Caption);
    // Each reply size is where the class's last table row ends, as the row spots in the next test
    // show. Multical-III 66B ends with a 2-byte field at offset 52, giving 54. Multical-III 66R
    // ends at 67 + 2 = 69, and ERSV ends with a 1-byte field at offset 34, giving 35.
    auto a = ExpectTable({c.Class, c.ReplySize});
    // ASSERT returns from the whole test on a null adapter, so the classes after it in the array
    // go unchecked once this fails.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Attributes.Name, c.Caption);
    EXPECT_EQ(a->ParameterCount, c.Count);
    EXPECT_EQ(a->SpeedCode, c.SpeedCode);
    EXPECT_EQ(a->PollTimeout, c.PollTimeout);
    EXPECT_EQ(a->PollAttempts, c.PollAttempts);
    EXPECT_EQ(a->Address, c.Address);
    EXPECT_EQ(a->LineFormat, c.LineFormat);
    // The settings block is 42 hex characters, which is 21 bytes, and it is all zero by default
    // for each of these four classes.
    EXPECT_EQ(a->SettingsText, std::string(42, '0'));
  }
}

// Cells read by hand off the meters' record tables.
TEST(HeatMeterAdapters, SpotValuesOfTheTables) {
  // Row indexes count from 0 (the record tables number from 1).
  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TMultical3B>, .Row = 0, .Caption = "Серийный номер", .Code = "SN",
       .Kind = 1, .Format = 0, .Offset = 0, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMultical3B>, .Row = 2, .Caption = "Код конфигурации FF-GG", .Code = "C ",
       .Kind = 1, .Format = 0, .Offset = 6, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMultical3B>, .Row = 3, .Caption = "Дата", .Code = "Dt",
       .Kind = 1, .Format = 0, .Offset = 8, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 7, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMultical3B>, .Row = 5, .Caption = "Энергия", .Code = "E ",
       .Kind = 1, .Format = 2, .Offset = 14, .Size = 5, .Setting = 0,
       .Group = 2, .Unit = 0, .Unit2 = 3, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical3B>, .Row = 8, .Caption = "Расход", .Code = "F ",
       .Kind = 0, .Format = 2, .Offset = 29, .Size = 5, .Setting = 0,
       .Group = 6, .Unit = 0, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical3B>, .Row = 9, .Caption = "Эл. сч. А", .Code = "Va",
       .Kind = 1, .Format = 2, .Offset = 34, .Size = 5, .Setting = 0,
       .Group = 3, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMultical3B>, .Row = 13, .Caption = "Код ошибки MC-3", .Code = "Er",
       .Kind = 3, .Format = 1, .Offset = 52, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical3R>, .Row = 5, .Caption = "Энергия", .Code = "E ",
       .Kind = 1, .Format = 2, .Offset = 14, .Size = 5, .Setting = 0,
       .Group = 2, .Unit = 0, .Unit2 = 3, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical3R>, .Row = 6, .Caption = "Объем под.", .Code = "V1",
       .Kind = 1, .Format = 2, .Offset = 19, .Size = 5, .Setting = 0,
       .Group = 3, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMultical3R>, .Row = 9, .Caption = "Масса обр.", .Code = "M2",
       .Kind = 1, .Format = 2, .Offset = 34, .Size = 5, .Setting = 0,
       .Group = 4, .Unit = 0, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMultical3R>, .Row = 10, .Caption = "Мощность", .Code = "P ",
       .Kind = 0, .Format = 2, .Offset = 39, .Size = 5, .Setting = 0,
       .Group = 8, .Unit = 0, .Unit2 = 2, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical3R>, .Row = 15, .Caption = "Температура обратной", .Code = "t2",
       .Kind = 0, .Format = 2, .Offset = 63, .Size = 4, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical3R>, .Row = 16, .Caption = "Код ошибки MC-3", .Code = "Er",
       .Kind = 3, .Format = 1, .Offset = 67, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical3CDEAdapter>, .Row = 0, .Caption = "Серийный номер", .Code = "SN",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TMultical3CDEAdapter>, .Row = 4, .Caption = "Время", .Code = "Tm",
       .Kind = 3, .Format = 0, .Offset = 11, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TMultical3CDEAdapter>, .Row = 8, .Caption = "Энергия охл.", .Code = "Ec",
       .Kind = 1, .Format = 2, .Offset = 25, .Size = 5, .Setting = 0,
       .Group = 2, .Unit = 0, .Unit2 = 3, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMultical3CDEAdapter>, .Row = 14, .Caption = "Расход обр.", .Code = "F2",
       .Kind = 1, .Format = 2, .Offset = 55, .Size = 5, .Setting = 0,
       .Group = 6, .Unit = 0, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMultical3CDEAdapter>, .Row = 15, .Caption = "Давление под.", .Code = "p1",
       .Kind = 1, .Format = 2, .Offset = 60, .Size = 4, .Setting = 0,
       .Group = 7, .Unit = 0, .Unit2 = 2, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical3CDEAdapter>, .Row = 20, .Caption = "Т3", .Code = "t3",
       .Kind = 0, .Format = 2, .Offset = 82, .Size = 4, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical3CDEAdapter>, .Row = 21, .Caption = "Т2", .Code = "t2",
       .Kind = 0, .Format = 2, .Offset = 86, .Size = 4, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical3CDEAdapter>, .Row = 22, .Caption = "Код ошибки MC-3", .Code = "Er",
       .Kind = 3, .Format = 1, .Offset = 90, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TERSV>, .Row = 0, .Caption = "Серийный номер", .Code = "SN",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TERSV>, .Row = 1, .Caption = "Объем", .Code = "V",
       .Kind = 1, .Format = 2, .Offset = 4, .Size = 6, .Setting = 0,
       .Group = 3, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TERSV>, .Row = 4, .Caption = "Расход", .Code = "",
       .Kind = 0, .Format = 2, .Offset = 22, .Size = 6, .Setting = 0,
       .Group = 6, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TERSV>, .Row = 5, .Caption = "Наработка", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 28, .Size = 4, .Setting = 0,
       .Group = 14, .Unit = 1, .Unit2 = 1, .Display = 19, .Scale = 1, .RequestGroup = 5},
      {.Class = &AdapterFactory<TERSV>, .Row = 6, .Caption = "Статус", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 32, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 19, .Scale = 1, .RequestGroup = 6},
      {.Class = &AdapterFactory<TERSV>, .Row = 7, .Caption = "Напр.потока", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 34, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 7},
  };
  // clang-format on
  ExpectSpots(rows);
}

// Request groups decide both the hex mask and the poll time. Each distinct group costs one request
// of PollTimeout × PollAttempts × 50, plus a fixed 200 per estimate. One Multical request
// therefore costs 120 × 5 × 50 + 200 = 30200.
TEST(HeatMeterAdapters, MasksAndPollEstimatesFollowTheGroups) {
  auto r = TMultical3R::Create(nullptr);
  // Rows 5 and 6 share group 1: one request of 120 steps, 5 attempts.
  EXPECT_EQ(r->PollTimeEstimate(0b110000), 1u * 120 * 5 * 50 + 200);
  // Adding bit 0 brings in a second request group, so the variable part doubles: 2 × 30000 + 200 =
  // 60200.
  EXPECT_EQ(r->PollTimeEstimate(0b110001), 2u * 120 * 5 * 50 + 200);
  auto cde = TMultical3CDEAdapter::Create(nullptr);
  // The mask text is five bytes of hex, least significant first, and group g sets bit g % 8 of
  // byte g / 8. Row 22 is in group 3, so byte 0 is 0x08.
  EXPECT_EQ(cde->BuildRequestMask(1ull << 22), "0800000000");
  // Rows 0 to 6 all map to group 2, so only bit 2 is set. A group reached by several rows sets its
  // bit once.
  EXPECT_EQ(cde->BuildRequestMask(0b1111111), "0400000000");
  auto ersv = TERSV::Create(nullptr);
  // The eight ERSV rows together cover groups 0 to 7, filling byte 0 with FF and leaving the other
  // four bytes zero.
  EXPECT_EQ(ersv->BuildRequestMask(0xFF), "FF00000000");
}

// Each reply spot gives the reply length, hex placed at byte offsets, and the value expected for
// each row index. The ERSV offsets 0, 4, 22, 28, 32 and 34 are those of rows 0, 1, 4, 5, 6 and 7
// in the table above.
TEST(HeatMeterAdapters, PollRepliesDecodeAtTheMetersOffsets) {
  // Format-0 fields are read least significant byte first, with each byte's two hex digits taken
  // as decimal digits, so "78563412" gives 12345678. Format-1 fields are little-endian binary, so
  // "10270000" gives 0x2710 = 10000 and "0180" gives 0x8001 = 32769.
  const TDecodeSpot replies[] = {
      {.Class = &AdapterFactory<TERSV>,
       .Bytes = 35,
       .Fields =
           {{0, "78563412"}, {4, "452301000087"}, {22, "250000000088"}, {28, "10270000"}, {32, "0180"}, {34, "01"}},
       .Values = {{0, 12345678}, {1, 123.45}, {2, 0}, {4, 2.5}, {5, 10000}, {6, 32769}, {7, 1}}},
      {.Class = &AdapterFactory<TMultical3B>,
       .Bytes = 54,
       .Fields = {{0, "563412"}, {14, "4523010085"}, {44, "25000084"}, {52, "0301"}},
       .Values = {{0, 123456}, {5, 123.45}, {11, 2.5}, {12, 0}, {13, 259}}},
  };
  // The Multical-III 66B reply is checked at its own 54-byte length. Its Format-1 error field at
  // offset 52, "0301", decodes as 0x0103 = 259, the same little-endian reading used for the ERSV
  // status.
  ExpectSpots(replies);
}

}  // namespace
}  // namespace zem
