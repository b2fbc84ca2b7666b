#include "adapters/ElectricityMeterRCAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(ElectricityMeterRCAdapters, EveryClassHasItsLayoutDefaultsAndTypeCode) {
  struct Case {
    uint8_t Code;
    const std::type_info& Class;
    const char* Caption;
    int Count, ReplyBytes;
    std::set<int> Skips;
    int SpeedCode, Timeout;
  };
  const int psc = TPSC3_4Adapter::Create(nullptr)->SpeedCode;
  const Case cases[] = {
      {2, typeid(TSEB2AAdapter), "Эл. сч. СЭБ-2А", 7, -1, {}, psc, 40},
      {3, typeid(TPSC3Adapter), "Эл. сч. ПСЧ-3", 8, -1, {}, psc, 40},
      {4, typeid(TPSC4Adapter), "Эл. сч. ПСЧ-4", 8, -1, {}, 7, 40},
      {13, typeid(TMercury200M_RC), "Эл. сч. Меркурий 200.02", 16, 43, {}, 5, 10},
      {37, typeid(TSOET_MAdapter), "Эл. сч. СОЭТ.М-3/1", 9, 27, {}, 6, 12},
      {42, typeid(TPSC_4TM), "Эл. сч. ПСЧ-4ТМ", 39, 135, {}, 5, 4},
      {48, typeid(TSETAM_MAdapter), "Эл. сч. СЭТАМ-М3", 9, 27, {}, 6, 12},
      {49, typeid(TEuroAlphaAdapter), "Эл. сч. ЕвроАльфа", 32, 169, {}, 5, 20},
      {51, typeid(TC6822Adapter), "Эл. сч. ЦЭ6822", 15, 38, {}, 7, 16},
      {59, typeid(TSEB2A07Adapter), "Эл. сч. ПСЧ-3ТА.07.XXX.1/2", 7, 31, {}, 7, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Code));
    auto a = ExpectTable({RCAdapterClassByType(c.Code), c.ReplyBytes, -1, c.Skips});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(DynamicType(*a), c.Class);
    EXPECT_EQ(a->Attributes.Name, c.Caption);
    EXPECT_EQ(a->ParameterCount, c.Count);
    EXPECT_EQ(a->SpeedCode, c.SpeedCode);
    EXPECT_EQ(static_cast<int>(a->PollTimeout), c.Timeout);
    EXPECT_EQ(a->PollAttempts, kBaseAttempts);
    EXPECT_FALSE(a->IsArchive());
  }
}

TEST(ElectricityMeterRCAdapters, ThinSubclassesKeepTheirParentsTablesAndRules) {
  // ПСЧ-3 and ПСЧ-4 are the ПСЧ-3/4 with power profile under another caption.
  for (TAdapterClassRef cls : {&AdapterFactory<TPSC3Adapter>, &AdapterFactory<TPSC4Adapter>}) {
    auto a = Make(cls);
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
  seb->SetAddress(42);
  EXPECT_EQ(seb->GetAddress(), 42);
  // The СОЭТ.М and the СЭТАМ-М differ only in their captions.
  auto soet = TSOET_MAdapter::Create(nullptr);
  auto setam = TSETAM_MAdapter::Create(nullptr);
  EXPECT_EQ(soet->RequestGroups(), setam->RequestGroups());
  for (int r = 0; r < soet->ParameterCount; ++r) {
    EXPECT_EQ(soet->Parameters[r].Caption, setam->Parameters[r].Caption);
    EXPECT_EQ(soet->Parameters[r].Offset, setam->Parameters[r].Offset);
    EXPECT_EQ(soet->Parameters[r].Format, setam->Parameters[r].Format);
  }
  // The ЦЭ6822 keeps the table and groups of the ЦЭ6827М1.
  auto c6822 = TC6822Adapter::Create(nullptr);
  EXPECT_EQ(c6822->RequestGroups(), TC6827M1Adapter::Create(nullptr)->RequestGroups());
}

TEST(ElectricityMeterRCAdapters, SpotValuesOfTheRowTables) {
  const TRowSpot cases[] = {
      {&AdapterFactory<TSEB2A07Adapter>, 0, "Дата", "", 3, 0, 0, 3, 1, 0, 0, 0, 3, 1, 4},
      {&AdapterFactory<TSEB2A07Adapter>, 2, "Тариф 1", "", 1, 0, 6, 5, 1, 0, 0, 0, 5, 1, 0},
      {&AdapterFactory<TSEB2A07Adapter>, 6, "Сумма по тарифам", "", 1, 0, 26, 5, 1, 0, 0, 0, 5, 1, 0},
      {&AdapterFactory<TSOET_MAdapter>, 0, "Серийный номер", "", 3, 1, 0, 3, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TSOET_MAdapter>, 3, "Дата", "", 0, 0, 7, 3, 0, 14, 0, 0, 3, 1, 1},
      {&AdapterFactory<TSETAM_MAdapter>, 8, "Тариф 4", "", 1, 0, 23, 4, 0, 2, 9, 9, 5, 0.01, 5},
      {&AdapterFactory<TEuroAlphaAdapter>, 0, "Серийный номер", "Sn", 3, 0, 0, 5, 0, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TEuroAlphaAdapter>, 3, "Положение дес. точки (DPLOCE)", "", 3, 1, 8, 1, 0, 0, 0, 0, 3, 1, 2},
      {&AdapterFactory<TEuroAlphaAdapter>, 11, "Дата/Время", "DT", 3, 0, 23, 6, 0, 0, 0, 0, 20, 1, 4},
      {&AdapterFactory<TEuroAlphaAdapter>, 16, "AKWH2", "", 1, 0, 57, 7, 0, 2, 9, 9, 20, 1, 5},
      {&AdapterFactory<TEuroAlphaAdapter>, 27, "DKWH4", "", 1, 0, 134, 7, 0, 2, 9, 9, 20, 1, 5},
      {&AdapterFactory<TEuroAlphaAdapter>, 31, "EKVARH4", "", 1, 0, 162, 7, 0, 2, 13, 13, 20, 1, 5},
      {&AdapterFactory<TPSC_4TM>, 3, "Код состояния", "", 3, 1, 11, 5, 1, 0, 0, 0, 20, 1, 3},
      {&AdapterFactory<TPSC_4TM>, 4, "A+", "", 1, 1, 16, 4, 1, 0, 0, 0, 3, 1, 4},
      {&AdapterFactory<TPSC_4TM>, 13, "A2-", "", 1, 1, 52, 4, 1, 0, 0, 0, 3, 1, 6},
      {&AdapterFactory<TPSC_4TM>, 23, "R4-", "", 1, 1, 92, 4, 1, 0, 0, 0, 3, 1, 8},
      {&AdapterFactory<TPSC_4TM>, 24, "Ki", "", 3, 1, 96, 2, 1, 0, 0, 0, 3, 1, 9},
      {&AdapterFactory<TPSC_4TM>, 27, "P", "", 0, 3, 101, 3, 1, 0, 0, 0, 5, 1, 12},
      {&AdapterFactory<TPSC_4TM>, 30, "Квадрант полной энергии", "", 0, 1, 110, 1, 1, 0, 0, 0, 3, 1, 14},
      {&AdapterFactory<TPSC_4TM>, 31, "U1", "", 0, 1, 111, 3, 1, 11, 0, 0, 5, 0.01, 15},
      {&AdapterFactory<TPSC_4TM>, 34, "I1", "", 0, 1, 120, 3, 1, 0, 0, 0, 5, 0.0001, 18},
      {&AdapterFactory<TPSC_4TM>, 38, "Частота (Гц)", "", 0, 1, 132, 3, 1, 13, 0, 0, 5, 0.01, 22},
  };
  ExpectSpots(cases);
}

TEST(ElectricityMeterRCAdapters, RequestMasksAndPollEstimates) {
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
  EXPECT_EQ(TSOET_MAdapter::Create(nullptr)->PollTimeEstimate(0x1FF), 6 * 12 * kBaseAttempts * 50u + 200);
  if constexpr (kConfiguratorBuild) {
    EXPECT_EQ(TSOET_MAdapter::Create(nullptr)->PollTimeEstimate(0x1FF), 11000u);
  }
}

TEST(ElectricityMeterRCAdapters, PSC4TMSettingsHoldTheVariantFlagAndTheSETPassword) {
  auto a = TPSC_4TM::Create(nullptr);
  EXPECT_EQ(a->SettingsText, "01000000373336313834" + std::string(22, '0'));
}

TEST(ElectricityMeterRCAdapters, RepliesDecode) {
  Expect(TDecodeSpot{&AdapterFactory<TEuroAlphaAdapter>, 169, {{57, "56341290780000"}, {0, "0000000000"}},
                 {{17, 7890123456.0}}});
  Expect(TDecodeSpot{&AdapterFactory<TSEB2A07Adapter>, 31, {{26, "9078563412"}}, {{7, 1234567890.0}}});
  Expect(TDecodeSpot{&AdapterFactory<TPSC_4TM>, 135, {{16, "10270000"}, {101, "FFFFFF"}}, {{5, 10000}, {28, -1}}});
}

TEST(ElectricityMeterRCAdapters, C6822SerialNumberReadsNonDigitsAsZeroInTheConfiguratorsBuild) {
  auto a = TC6822Adapter::Create(nullptr);
  const std::string reply = ReplyWith(38, {{0, "12A45B78"}, {4, "78563412"}});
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
  EXPECT_DOUBLE_EQ(block->Values[0].Value.AsDouble(), serial.AsDouble());
}

}  // namespace
}  // namespace zem
