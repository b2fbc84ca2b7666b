/*
 * Checks the I/O module adapters: caption prefixes, parameter counts, reply record sizes, request
 * groups, poll defaults, the type codes of both code tables, row layouts, request masks, the pulse
 * registers' address storage, and decoding of a full reply. In the first test, ExpectTable returns
 * the adapter that the later checks run on. The last test feeds a hex reply through DecodeReply
 * and compares every value with its row's caption.
 */
#include "adapters/ModuleAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;


// One line per class: caption prefix, parameters, record bytes, request
// groups, poll defaults and the Address byte. Every record is packed.
TEST(ModuleAdapters, EveryClassHasItsLayoutAndPollDefaults) {
  // Count is the number of rows, RecordBytes the reply record length and Groups the number of
  // request groups. The second pulse register has two rows but one group, because its second row
  // has request group -1.
  struct Case {
    TAdapterClassRef Class;
    const char* CaptionPrefix;
    int Count, RecordBytes, Groups;
    uint8_t Speed;
    int Timeout;
    uint8_t Address;
  };
  const Case cases[] = {
      {&AdapterFactory<TPulseCounter24ModuleAdapter>, "ЗЕМ 7300.3 ", 25, 73, 25, 7, 140, 1},
      {&AdapterFactory<TPulseCounter8ModuleAdapter>, "ЗЕМ 7300.5 ", 9, 34, 9, 6, 18, 1},
      {&AdapterFactory<TAnalogInput5ModuleAdapter>, "", 7, 14, 7, 5, 140, 1},
      {&AdapterFactory<TTemperatureSensorModuleAdapter>, "Адаптер ", 2, 4, 2, 5, 20, 1},
      {&AdapterFactory<TPulseCounter8V2ModuleAdapter>, "ЗЕМ 7300.5 ", 10, 36, 10, 6, 18, 1},
      {&AdapterFactory<TPulseInput8ModuleAdapter>, "ЗЕМ 7300.5", 10, 44, 10, 3, 2, 1},
      {&AdapterFactory<TFlowmeterAdapter>, "Расходомер ", 7, 42, 7, 3, 20, 1},
      {&AdapterFactory<TPulseRegister1ModuleAdapter>, "Имп. сч. ", 1, 4, 1, 3, 120, 0},
      {&AdapterFactory<TPulseRegister2ModuleAdapter>, "Имп. сч. ", 2, 8, 1, 3, 120, 0},
      {&AdapterFactory<TPowerSupplyModuleAdapter>, "", 6, 18, 6, 9, 19, 1},
  };
  for (const Case& c : cases) {
    auto a = ExpectTable({c.Class, c.RecordBytes, c.Groups});
    ASSERT_NE(a, nullptr);
    SCOPED_TRACE(a->Attributes.Name);
    EXPECT_EQ(a->ParameterCount, c.Count);
    // rfind at position 0 only matches at the start, so this tests a prefix. An empty prefix
    // always matches, and then the next check only demands a non-empty caption.
    EXPECT_EQ(a->Attributes.Name.rfind(c.CaptionPrefix, 0), 0u);
    EXPECT_GT(a->Attributes.Name.size(), std::string(c.CaptionPrefix).size()) << "no designation";
    EXPECT_EQ(a->SpeedCode, c.Speed);
    EXPECT_EQ(static_cast<int>(a->PollTimeout), c.Timeout);
    EXPECT_EQ(a->Address, c.Address);
    // The attempt count is the only default here that depends on the build: 3 in the configurator
    // build and 4 otherwise.
    EXPECT_EQ(a->PollAttempts, kConfiguratorBuild ? 3 : 4);
    EXPECT_EQ(a->LineFormat, 2);
    EXPECT_EQ(a->FrameFormat, 0);
    EXPECT_EQ(a->SettingsText, std::string(42, '0'));
  }
}

// Each entry gives the type code, the RC table code and the class that both codes must map to.
TEST(ModuleAdapters, TypeCodesOfBothTablesNameTheseClasses) {
  // RC code 0: no row in that table.
  ExpectSpots<TTypeCodes>({
      {1, 1, typeid(TPulseCounter24ModuleAdapter)},   {6, 0, typeid(TPulseCounter8ModuleAdapter)},
      {7, 5, typeid(TAnalogInput5ModuleAdapter)},     {12, 0, typeid(TTemperatureSensorModuleAdapter)},
      {14, 6, typeid(TPulseCounter8V2ModuleAdapter)}, {19, 0, typeid(TPulseInput8ModuleAdapter)},
      {22, 50, typeid(TFlowmeterAdapter)},            {25, 18, typeid(TPulseRegister1ModuleAdapter)},
      {28, 21, typeid(TPulseRegister2ModuleAdapter)}, {34, 32, typeid(TPowerSupplyModuleAdapter)},
  });
}

// The 24-counter module packs 3-byte counters, so counter n sits at 3 × (n - 1): number 12 at 33
// and number 24 at 69. The status byte follows at 72, for 73 bytes in all.
TEST(ModuleAdapters, SpotValuesOfTheRowTables) {
  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TPulseCounter24ModuleAdapter>, .Row = 0, .Caption = "Счетчик №1", .Code = "C1",
       .Kind = 1, .Format = 1, .Offset = 0, .Size = 3, .Setting = 1,
       .Group = 1, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPulseCounter24ModuleAdapter>, .Row = 11, .Caption = "Счетчик №12", .Code = "C1",
       .Kind = 1, .Format = 1, .Offset = 33, .Size = 3, .Setting = 1,
       .Group = 1, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPulseCounter24ModuleAdapter>, .Row = 23, .Caption = "Счетчик №24", .Code = "C2",
       .Kind = 1, .Format = 1, .Offset = 69, .Size = 3, .Setting = 1,
       .Group = 1, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPulseCounter24ModuleAdapter>, .Row = 24, .Caption = "Код состояния", .Code = "KC",
       .Kind = 3, .Format = 1, .Offset = 72, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPulseCounter8ModuleAdapter>, .Row = 0, .Caption = "Серийный номер", .Code = "SN",
       .Kind = 1, .Format = 0, .Offset = 0, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPulseCounter8ModuleAdapter>, .Row = 8, .Caption = "Счетчик №8", .Code = "C8",
       .Kind = 1, .Format = 1, .Offset = 30, .Size = 4, .Setting = 0,
       .Group = 1, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPulseCounter8V2ModuleAdapter>, .Row = 0, .Caption = "Серийный номер", .Code = "SN",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPulseCounter8V2ModuleAdapter>, .Row = 9, .Caption = "Код состояния", .Code = "КС",
       .Kind = 3, .Format = 1, .Offset = 34, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPulseInput8ModuleAdapter>, .Row = 0, .Caption = "Серийный номер", .Code = "SN",
       .Kind = 3, .Format = 1, .Offset = 0, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPulseInput8ModuleAdapter>, .Row = 2, .Caption = "Счетчик №1", .Code = "C1",
       .Kind = 1, .Format = 2, .Offset = 4, .Size = 5, .Setting = 0,
       .Group = 1, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TAnalogInput5ModuleAdapter>, .Row = 5, .Caption = "Канал №5", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 10, .Size = 2, .Setting = 0,
       .Group = 1, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TAnalogInput5ModuleAdapter>, .Row = 6, .Caption = "Код состояния", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 12, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TTemperatureSensorModuleAdapter>, .Row = 1, .Caption = "Температура", .Code = "",
       .Kind = 1, .Format = 3, .Offset = 2, .Size = 2, .Setting = 1,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TFlowmeterAdapter>, .Row = 1, .Caption = "Объем (л.)", .Code = "V2",
       .Kind = 1, .Format = 2, .Offset = 6, .Size = 6, .Setting = 0,
       .Group = 3, .Unit = 0, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TFlowmeterAdapter>, .Row = 5, .Caption = "Расход (л./мин.)", .Code = "F3",
       .Kind = 0, .Format = 2, .Offset = 30, .Size = 6, .Setting = 0,
       .Group = 6, .Unit = 0, .Unit2 = 5, .Display = 5, .Scale = 1, .RequestGroup = 5},
      {.Class = &AdapterFactory<TPulseRegister1ModuleAdapter>, .Row = 0, .Caption = "Регистр", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 0, .Size = 4, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 19, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPulseRegister2ModuleAdapter>, .Row = 1, .Caption = "Регистр 2", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 4, .Size = 4, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 19, .Scale = 1, .RequestGroup = -1},
      {.Class = &AdapterFactory<TPowerSupplyModuleAdapter>, .Row = 4, .Caption = "Напр.нагр.", .Code = "",
       .Kind = 3, .Format = 2, .Offset = 13, .Size = 4, .Setting = 0,
       .Group = 11, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TPowerSupplyModuleAdapter>, .Row = 5, .Caption = "Стат.нагр.", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 17, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
  };
  // clang-format on
  ExpectSpots(rows);
}

TEST(ModuleAdapters, RequestMasksFollowTheGroups) {
  // Power-supply rows 0 and 3 set flags 0 and 1, while rows 1 and 2 need only flag 0. The
  // flowmeter's row 6 alone gives bit 6, 40.
  ExpectSpots<TMaskSpot>({
      // The power supply's own values and the load's come in two requests.
      {&AdapterFactory<TPowerSupplyModuleAdapter>, (1u << 0) | (1u << 3), "0300000000"},
      {&AdapterFactory<TPowerSupplyModuleAdapter>, (1u << 1) | (1u << 2), "0100000000"},
      // One group character serves both registers: the second alone adds nothing.
      {&AdapterFactory<TPulseRegister2ModuleAdapter>, 1u << 1, "0000000000"},
      {&AdapterFactory<TPulseRegister2ModuleAdapter>, 0b11, "0100000000"},
      // Every flowmeter value is a request of its own.
      {&AdapterFactory<TFlowmeterAdapter>, 0b1111111, "7F00000000"},
      {&AdapterFactory<TFlowmeterAdapter>, 1u << 6, "4000000000"},
      {&AdapterFactory<TPulseCounter24ModuleAdapter>, uint64_t{1} << 24, "0100000000"},
  });
}

TEST(ModuleAdapters, PulseRegistersKeepTheirAddressInTheSettingsBlock) {
  // A pulse register keeps its address as a signed 32-bit word at settings bytes 0-3, low byte
  // first. 258 = 0x102 is stored as 02010000, and -2 as FEFFFFFF in two's complement. The Address
  // field stays 0 and the caption gains the number.
  for (TAdapterClassRef cls : {&AdapterFactory<TPulseRegister1ModuleAdapter>,
                               &AdapterFactory<TPulseRegister2ModuleAdapter>}) {
    auto a = Make(cls);
    SCOPED_TRACE(a->Attributes.Name);
    const std::string caption = a->Attributes.Name;
    EXPECT_EQ(a->Address, 0);
    EXPECT_EQ(a->GetAddress(), 0);
    // Byte 4 is set beforehand to show that the four-byte address write stops at byte 3.
    a->SetSettingsByte(4, 0xAB);
    a->SetAddress(258);
    EXPECT_EQ(SettingsBytes(*a, 0, 5), "02010000AB");
    EXPECT_EQ(a->GetAddress(), 258);
    EXPECT_EQ(a->Address, 0);
    EXPECT_EQ(a->Attributes.Name, caption + " №258");
    a->SetAddress(-2);
    EXPECT_EQ(SettingsBytes(*a, 0, 4), "FEFFFFFF");
    EXPECT_EQ(a->GetAddress(), -2);
  }
}

TEST(ModuleAdapters, PollReplyDecodesIntoTheCountersOfTheModule) {
  auto a = TPulseCounter8V2ModuleAdapter::Create(nullptr);
  // Serial number 1234 (BCD), counters 1..8 as 4-byte binary, the status
  // word 0x0102, then the adapter status 00.
  std::string reply = "3412";
  // Each counter is four bytes, low byte first, read unsigned. FFFFFFFF is 4294967295, 78563412 is
  // 0x12345678 = 305419896, and 00000080 is 2147483648, not a negative number.
  const char* counters[] = {"01000000", "FFFFFFFF", "00010000", "78563412",
                            "00000000", "0A000000", "00000080", "10270000"};
  for (const char* c : counters) reply += c;
  // The status bytes 02 01 decode to 0x0102 = 258.
  reply += "0201";
  reply += "00";
  TResultCode result = rcOK;
  // DecodeReply reports through the result code passed by reference; code 0 together with a
  // non-null block means success.
  auto block = a->DecodeReply(reply, result);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(result.Code, 0);
  // Ten values: the serial number, eight counters and the status word, from 2 + 32 + 2 = 36 record
  // bytes; the adapter status byte gives no value.
  ASSERT_EQ(block->Values.size(), 10u);
  const double expected[] = {1234, 1, 4294967295.0, 256, 305419896, 0, 10, 2147483648.0, 10000, 258};
  for (size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(block->Values[i].Caption, a->Parameters[i].Caption);
    EXPECT_EQ(block->Values[i].Value.AsDouble(), expected[i]);
  }
}

}  // namespace
}  // namespace zem
