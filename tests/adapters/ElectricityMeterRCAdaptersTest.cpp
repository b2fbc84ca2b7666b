/*
 * Checks the electricity-meter adapters of the RC controller: type codes, defaults and reply sizes
 * for each class, spot values from their row tables, request masks, poll estimates and reply
 * decoding. Several classes are thin subclasses, and the tests compare their tables, groups,
 * settings and masks with the parent they reuse. Records are built and compared by the
 * adapter_spots helpers through AdapterFactory. Where a class behaves differently in the
 * configurator's build, the test checks each build's result under if constexpr.
 */
#include "adapters/ElectricityMeterRCAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(ElectricityMeterRCAdapters, EveryClassHasItsLayoutDefaultsAndTypeCode) {
  // Reply sizes in bytes for each class. The СЭБ-2А, ПСЧ-3 and ПСЧ-4 are listed with -1 in place
  // of a size.
  ExpectSpots<TReplyTable>({{&AdapterFactory<TSEB2AAdapter>, -1},
                            {&AdapterFactory<TPSC3Adapter>, -1},
                            {&AdapterFactory<TPSC4Adapter>, -1},
                            {&AdapterFactory<TMercury200M_RC>, 43},
                            {&AdapterFactory<TSOET_MAdapter>, 27},
                            {&AdapterFactory<TPSC_4TM>, 135},
                            {&AdapterFactory<TSETAM_MAdapter>, 27},
                            {&AdapterFactory<TEuroAlphaAdapter>, 169},
                            {&AdapterFactory<TC6822Adapter>, 38},
                            {&AdapterFactory<TSEB2A07Adapter>, 31}});
  // clang-format off
  const TClassSpot classes[] = {
      // The ПСЧ-3/4's: the meter address in the settings, the Address field 0.
      {.Class = &AdapterFactory<TSEB2AAdapter>, .TypeCode = 2, .Name = "Эл. сч. СЭБ-2А", .Rows = 7,
       .SpeedCode = 5, .PollTimeout = 40, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kPSCSettings, .Address = 1, .AddressByte = 0},
      {.Class = &AdapterFactory<TPSC3Adapter>, .TypeCode = 3, .Name = "Эл. сч. ПСЧ-3", .Rows = 8,
       .SpeedCode = 5, .PollTimeout = 40, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kPSCSettings, .Address = 1, .AddressByte = 0},
      {.Class = &AdapterFactory<TPSC4Adapter>, .TypeCode = 4, .Name = "Эл. сч. ПСЧ-4", .Rows = 8,
       .SpeedCode = 7, .PollTimeout = 40, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kPSCSettings, .Address = 1, .AddressByte = 0},
      // The Меркурий 200.02's address is settings bytes 0-7, all 0.
      {.Class = &AdapterFactory<TMercury200M_RC>, .TypeCode = 13, .Name = "Эл. сч. Меркурий 200.02", .Rows = 16,
       .SpeedCode = 5, .PollTimeout = 10, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0, .AddressByte = 0},
      {.Class = &AdapterFactory<TSOET_MAdapter>, .TypeCode = 37, .Name = "Эл. сч. СОЭТ.М-3/1", .Rows = 9,
       .SpeedCode = 6, .PollTimeout = 12, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TPSC_4TM>, .TypeCode = 42, .Name = "Эл. сч. ПСЧ-4ТМ", .Rows = 39,
       .SpeedCode = 5, .PollTimeout = 4, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 1,
       .Settings = kSETSettings, .Address = 1},
      {.Class = &AdapterFactory<TSETAM_MAdapter>, .TypeCode = 48, .Name = "Эл. сч. СЭТАМ-М3", .Rows = 9,
       .SpeedCode = 6, .PollTimeout = 12, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TEuroAlphaAdapter>, .TypeCode = 49, .Name = "Эл. сч. ЕвроАльфа", .Rows = 32,
       .SpeedCode = 5, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TC6822Adapter>, .TypeCode = 51, .Name = "Эл. сч. ЦЭ6822", .Rows = 15,
       .SpeedCode = 7, .PollTimeout = 16, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TSEB2A07Adapter>, .TypeCode = 59, .Name = "Эл. сч. ПСЧ-3ТА.07.XXX.1/2", .Rows = 7,
       .SpeedCode = 7, .PollTimeout = 40, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kPSCSettings, .Address = 1, .AddressByte = 0},
  };
  // clang-format on
  ExpectSpots(classes);
}

TEST(ElectricityMeterRCAdapters, ThinSubclassesKeepTheirParentsTablesAndRules) {
  // ПСЧ-3 and ПСЧ-4 are the ПСЧ-3/4 with power profile under another caption.
  for (TAdapterClassRef cls : {&AdapterFactory<TPSC3Adapter>, &AdapterFactory<TPSC4Adapter>}) {
    auto a = Make(cls);
    // A fresh parent is made for each class. Every row's caption and offset, the groups, the
    // settings text and the mask for row 6 must match the parent's.
    auto parent = TPSC3_4Adapter1::Create(nullptr);
    SCOPED_TRACE(a->Attributes.Name);
    EXPECT_EQ(a->RequestGroups(), parent->RequestGroups());
    for (int r = 0; r < parent->ParameterCount; ++r) {
      EXPECT_EQ(a->Parameters[r].Caption, parent->Parameters[r].Caption);
      EXPECT_EQ(a->Parameters[r].Offset, parent->Parameters[r].Offset);
    }
    EXPECT_EQ(a->SettingsText, parent->SettingsText);
    EXPECT_EQ(a->BuildRequestMask(1u << 6), parent->BuildRequestMask(1u << 6));
  }
  auto seb = TSEB2A07Adapter::Create(nullptr);
  EXPECT_EQ(seb->RequestGroups(), TPSC3_4Adapter::Create(nullptr)->RequestGroups());
  // The ПСЧ-3ТА.07 keeps the ПСЧ-3/4 groups, and its address must round-trip through SetAddress
  // and GetAddress.
  seb->SetAddress(42);
  EXPECT_EQ(seb->GetAddress(), 42);
  // The СОЭТ.М and the СЭТАМ-М differ only in their captions.
  auto soet = TSOET_MAdapter::Create(nullptr);
  auto setam = TSETAM_MAdapter::Create(nullptr);
  EXPECT_EQ(soet->RequestGroups(), setam->RequestGroups());
  // Row by row, caption, offset and format must be equal for the СОЭТ.М and the СЭТАМ-М.
  for (int r = 0; r < soet->ParameterCount; ++r) {
    EXPECT_EQ(soet->Parameters[r].Caption, setam->Parameters[r].Caption);
    EXPECT_EQ(soet->Parameters[r].Offset, setam->Parameters[r].Offset);
    EXPECT_EQ(soet->Parameters[r].Format, setam->Parameters[r].Format);
  }
  // The ЦЭ6822 keeps the table and groups of the ЦЭ6827М1.
  auto c6822 = TC6822Adapter::Create(nullptr);
  // The ЦЭ6822 is compared with a fresh ЦЭ6827М1 by request groups. Its serial-number reading
  // differs, as checked in the last test.
  EXPECT_EQ(c6822->RequestGroups(), TC6827M1Adapter::Create(nullptr)->RequestGroups());
}

TEST(ElectricityMeterRCAdapters, SpotValuesOfTheRowTables) {
  // clang-format off
  const TRowSpot cases[] = {
      {.Class = &AdapterFactory<TSEB2A07Adapter>, .Row = 0, .Caption = "Дата", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TSEB2A07Adapter>, .Row = 2, .Caption = "Тариф 1", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 6, .Size = 5, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSEB2A07Adapter>, .Row = 6, .Caption = "Сумма по тарифам", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 26, .Size = 5, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSOET_MAdapter>, .Row = 0, .Caption = "Серийный номер", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 0, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TSOET_MAdapter>, .Row = 3, .Caption = "Дата", .Code = "",
       .Kind = 0, .Format = 0, .Offset = 7, .Size = 3, .Setting = 0,
       .Group = 14, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TSETAM_MAdapter>, .Row = 8, .Caption = "Тариф 4", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 23, .Size = 4, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.01, .RequestGroup = 5},
      {.Class = &AdapterFactory<TEuroAlphaAdapter>, .Row = 0, .Caption = "Серийный номер", .Code = "Sn",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 5, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TEuroAlphaAdapter>, .Row = 3, .Caption = "Положение дес. точки (DPLOCE)", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 8, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TEuroAlphaAdapter>, .Row = 11, .Caption = "Дата/Время", .Code = "DT",
       .Kind = 3, .Format = 0, .Offset = 23, .Size = 6, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 20, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TEuroAlphaAdapter>, .Row = 16, .Caption = "AKWH2", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 57, .Size = 7, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 20, .Scale = 1, .RequestGroup = 5},
      {.Class = &AdapterFactory<TEuroAlphaAdapter>, .Row = 27, .Caption = "DKWH4", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 134, .Size = 7, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 20, .Scale = 1, .RequestGroup = 5},
      {.Class = &AdapterFactory<TEuroAlphaAdapter>, .Row = 31, .Caption = "EKVARH4", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 162, .Size = 7, .Setting = 0,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 20, .Scale = 1, .RequestGroup = 5},
      {.Class = &AdapterFactory<TPSC_4TM>, .Row = 3, .Caption = "Код состояния", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 11, .Size = 5, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 20, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TPSC_4TM>, .Row = 4, .Caption = "A+", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 16, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TPSC_4TM>, .Row = 13, .Caption = "A2-", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 52, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 6},
      {.Class = &AdapterFactory<TPSC_4TM>, .Row = 23, .Caption = "R4-", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 92, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 8},
      {.Class = &AdapterFactory<TPSC_4TM>, .Row = 24, .Caption = "Ki", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 96, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 9},
      {.Class = &AdapterFactory<TPSC_4TM>, .Row = 27, .Caption = "P", .Code = "",
       .Kind = 0, .Format = 3, .Offset = 101, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 12},
      {.Class = &AdapterFactory<TPSC_4TM>, .Row = 30, .Caption = "Квадрант полной энергии", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 110, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 14},
      {.Class = &AdapterFactory<TPSC_4TM>, .Row = 31, .Caption = "U1", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 111, .Size = 3, .Setting = 1,
       .Group = 11, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 15},
      {.Class = &AdapterFactory<TPSC_4TM>, .Row = 34, .Caption = "I1", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 120, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.0001, .RequestGroup = 18},
      {.Class = &AdapterFactory<TPSC_4TM>, .Row = 38, .Caption = "Частота (Гц)", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 132, .Size = 3, .Setting = 1,
       .Group = 13, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 22},
  };
  // clang-format on
  ExpectSpots(cases);
}

TEST(ElectricityMeterRCAdapters, RequestMasksAndPollEstimates) {
  // Each record is a class, a row selection and its hex mask, with one bit per group from the
  // lowest bit of the first byte. For example, rows 27 and 29 of the ПСЧ-4ТМ select groups 12 and
  // 14, which is "0050000000". The RC Меркурий's row 0 sets bit 0, while the non-RC Меркурий sets
  // group 9, which is "02" in the second byte.
  const TMaskSpot masks[] = {
      // Time and date travel together; group 11 is not used.
      {&AdapterFactory<TPSC_4TM>, 0b110, "0400000000"},
      {&AdapterFactory<TPSC_4TM>, (uint64_t{1} << 27) | (uint64_t{1} << 29), "0050000000"},
      {&AdapterFactory<TPSC_4TM>, (uint64_t{1} << 39) - 1, "FEF77F0000"},
      // The serial number of the RC Меркурий 200.02 is group 0, not 9.
      {&AdapterFactory<TMercury200M_RC>, 1, "0100000000"},
      {&AdapterFactory<TMercury200M>, 1, "0002000000"},
      {&AdapterFactory<TSOET_MAdapter>, 0x1FF, "3F00000000"},
      {&AdapterFactory<TEuroAlphaAdapter>, uint64_t{1} << 31, "2000000000"},
  };
  ExpectSpots(masks);
  // All nine СОЭТ.М rows fall in six groups ("3F"), with PollTimeout 12. In the configurator's
  // build this equals 11000, so (11000 − 200) / (6 × 12 × 50) fixes kBaseAttempts at 3 there.
  EXPECT_EQ(TSOET_MAdapter::Create(nullptr)->PollTimeEstimate(0x1FF), 6 * 12 * kBaseAttempts * 50u + 200);
  if constexpr (kConfiguratorBuild) {
    EXPECT_EQ(TSOET_MAdapter::Create(nullptr)->PollTimeEstimate(0x1FF), 11000u);
  }
}

TEST(ElectricityMeterRCAdapters, PSC4TMSettingsHoldTheVariantFlagAndTheSETPassword) {
  auto a = TPSC_4TM::Create(nullptr);
  EXPECT_EQ(a->SettingsText, kSETSettings);
}

TEST(ElectricityMeterRCAdapters, RepliesDecode) {
  // The EuroAlpha's AKWH2 field at 57 holds seven BCD bytes read low byte first: "56341290780000"
  // gives 7890123456.
  Expect(TDecodeSpot{.Class = &AdapterFactory<TEuroAlphaAdapter>,
                     .Bytes = 169,
                     .Fields = {{57, "56341290780000"}, {0, "0000000000"}},
                     .Values = {{16, 7890123456.0}}});
  Expect(TDecodeSpot{.Class = &AdapterFactory<TSEB2A07Adapter>,
                     .Bytes = 31,
                     .Fields = {{26, "9078563412"}},
                     .Values = {{6, 1234567890.0}}});
  // ПСЧ-4ТМ row 4 (format 1) reads its four bytes as a little-endian binary number: bytes 10 27 00
  // 00 give 0x2710 = 10000. Row 27 (format 3) reads three all-FF bytes as -1.
  Expect(TDecodeSpot{.Class = &AdapterFactory<TPSC_4TM>,
                     .Bytes = 135,
                     .Fields = {{16, "10270000"}, {101, "FFFFFF"}},
                     .Values = {{4, 10000}, {27, -1}}});
}

TEST(ElectricityMeterRCAdapters, C6822SerialNumberReadsNonDigitsAsZeroInTheConfiguratorsBuild) {
  auto a = TC6822Adapter::Create(nullptr);
  const std::string reply = ReplyWith(38, {{0, "12A45B78"}, {4, "78563412"}});
  // The serial bytes "12A45B78" read low byte first are 78 5B A4 12. In the configurator's build
  // each non-digit nibble counts as 0, giving 78500412. The other build must read exactly as the
  // ЦЭ6827М1 does.
  const Variant serial = a->GetValue(reply, 0, 0);
  if constexpr (kConfiguratorBuild) {
    EXPECT_DOUBLE_EQ(serial.AsDouble(), 78500412);
  } else {
    EXPECT_DOUBLE_EQ(serial.AsDouble(), TC6827M1Adapter::Create(nullptr)->GetValue(reply, 0, 0).AsDouble());
  }
  // Only the serial number: the next row reads the same in both builds.
  EXPECT_DOUBLE_EQ(a->GetValue(reply, 1, 4).AsDouble(), 12345678);
  // A text shorter than the serial number is not read past its end.
  EXPECT_DOUBLE_EQ(a->GetValue("1A", 0, 0).AsDouble(), kValueMarker);
  TResultCode r = rcOK;
  auto block = a->DecodeReply(reply, r);
  ASSERT_TRUE(block);
  // The decoded block's first value equals GetValue's result, so DecodeReply reads row 0 the same
  // way as GetValue.
  EXPECT_DOUBLE_EQ(block->Values[0].Value.AsDouble(), serial.AsDouble());
}

}  // namespace
}  // namespace zem
