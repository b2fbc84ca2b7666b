/*
 * Checks the seven module adapter classes against fixed expectations: their defaults and type
 * codes, chosen cells of their row tables, how short replies decode into row values, where the
 * settings setters place their little-endian bytes, and how a poll is estimated and masked. Spot
 * tables go to ExpectSpots, and single adapters come from Make or from each class's Create called
 * with a null argument. Every class asks for all of its rows in request group 0, so any non-empty
 * selection of rows costs one request.
 */
#include "adapters/RCModuleAdapters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Each entry fixes one class's type code, default caption, row count, line defaults, settings text
// and address, so a changed default in any of the seven classes fails here.
TEST(RCModuleAdapters, EveryClassHasItsLayoutDefaultsAndTypeCode) {
  // Each caption is the module's literal, a blank and a short designation
  // of its own; no number yet.
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TInputOutput8ModuleAdapter>, .TypeCode = 19, .Name = "ЗЕМ 7300.5 МВВ-8", .Rows = 1,
       .SpeedCode = 5, .PollTimeout = 10, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TRelayOutputModuleAdapter>, .TypeCode = 20, .Name = "Релейный выход МРВ", .Rows = 1,
       .SpeedCode = 5, .PollTimeout = 10, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = "800800000000000000000000000000000000000000", .Address = 1},
      {.Class = &AdapterFactory<TDiscreteInput8ModuleAdapter>, .TypeCode = 26, .Name = "ЗЕМ 7300.5 МДВ-8", .Rows = 4,
       .SpeedCode = 7, .PollTimeout = 10, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TTemperatureRCModuleAdapter>, .TypeCode = 35, .Name = "ЗЕМ 7300.2RC МТ", .Rows = 2,
       .SpeedCode = 5, .PollTimeout = 16, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TDiscreteInputRCModuleAdapter>, .TypeCode = 36, .Name = "ЗЕМ 7300.2RC МДВ", .Rows = 4,
       .SpeedCode = 5, .PollTimeout = 10, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = "030000000000000000000000000000000000000000", .Address = 1},
      {.Class = &AdapterFactory<TDiscreteOutputRCModuleAdapter>, .TypeCode = 39, .Name = "ЗЕМ 7300.2RC МДВых",
       .Rows = 1,
       .SpeedCode = 5, .PollTimeout = 10, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = "FC8008000000000000000000000000000000000000", .Address = 1},
      {.Class = &AdapterFactory<TRegisterIdRCModuleAdapter>, .TypeCode = 61, .Name = "ЗЕМ 7300.2RC МРИ", .Rows = 2,
       .SpeedCode = 5, .PollTimeout = 10, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
  };
  // clang-format on
  ExpectSpots(classes);
  // Each class is paired with its reply size. These match the Bytes used for the same classes in
  // RepliesDecode: 7 for TDiscreteInput8ModuleAdapter, whose row 3 sits at offset 6 with size 1
  // and so ends the reply, and 2 for TTemperatureRCModuleAdapter, whose two one-byte rows sit at
  // offsets 0 and 1.
  ExpectSpots<TReplyTable>({{&AdapterFactory<TInputOutput8ModuleAdapter>, 1},
                            {&AdapterFactory<TRelayOutputModuleAdapter>, 1},
                            {&AdapterFactory<TDiscreteInput8ModuleAdapter>, 7},
                            {&AdapterFactory<TTemperatureRCModuleAdapter>, 2},
                            {&AdapterFactory<TDiscreteInputRCModuleAdapter>, 4},
                            {&AdapterFactory<TDiscreteOutputRCModuleAdapter>, 1},
                            {&AdapterFactory<TRegisterIdRCModuleAdapter>, 2}});
  // A set drops repeats, so two classes sharing a caption would leave it smaller than the number
  // of classes and fail the check after the loop.
  std::set<std::string> captions;
  for (const TClassSpot& c : classes) {
    // ASSERT rather than EXPECT ends the test on a null adapter, since every line below
    // dereferences it.
    auto a = Make(c.Class);
    ASSERT_NE(a, nullptr);
    // Every row of a module is fetched in the one request group 0.
    EXPECT_EQ(a->RequestGroups(), std::string(static_cast<size_t>(c.Rows), '\0')) << c.Name;
    captions.insert(a->Attributes.Name);
  }
  EXPECT_EQ(captions.size(), std::size(classes)) << "every module has its own designation";
}

// Offsets and sizes chosen here agree with the reply sizes above: TDiscreteInput8ModuleAdapter row
// 2 spans bytes 4 and 5 and row 3 is byte 6, the last of seven; the temperature rows differ in
// format (3 and 1) and display code (3 and 19).
TEST(RCModuleAdapters, SpotValuesOfTheRowTables) {
  // clang-format off
  const TRowSpot cases[] = {
      {.Class = &AdapterFactory<TInputOutput8ModuleAdapter>, .Row = 0, .Caption = "Регистр", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 0, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TDiscreteInput8ModuleAdapter>, .Row = 2, .Caption = "Триггер 2", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 4, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TDiscreteInput8ModuleAdapter>, .Row = 3, .Caption = "Транзакция", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 6, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TTemperatureRCModuleAdapter>, .Row = 0, .Caption = "Температура", .Code = "",
       .Kind = 0, .Format = 3, .Offset = 0, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TTemperatureRCModuleAdapter>, .Row = 1, .Caption = "Вых.регистр", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 1, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 19, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TDiscreteInputRCModuleAdapter>, .Row = 3, .Caption = "Транзакция", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 3, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TRegisterIdRCModuleAdapter>, .Row = 1, .Caption = "Код ID", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 1, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
  };
  // clang-format on
  ExpectSpots(cases);
}

// Fields place hex bytes at byte offsets in a reply of Bytes length, and Values list the expected
// value per row. The temperature module's row 0 uses format 3 and row 1 format 1, so the same byte
// FF reads as -1 in row 0 and as 255 in row 1, while 7F reads as 127.
TEST(RCModuleAdapters, RepliesDecode) {
  Expect(TDecodeSpot{.Class = &AdapterFactory<TTemperatureRCModuleAdapter>,
                     .Bytes = 2,
                     .Fields = {{0, "FFFF"}},
                     .Values = {{0, -1}, {1, 255}}});
  Expect(TDecodeSpot{.Class = &AdapterFactory<TTemperatureRCModuleAdapter>,
                     .Bytes = 2,
                     .Fields = {{0, "7F00"}},
                     .Values = {{0, 127}, {1, 0}}});
  // Multi-byte values are little-endian: bytes 34 12 at offset 0 give 0x1234 = 4660 for row 0, and
  // the single byte 05 at offset 6 gives 5 for row 3.
  Expect(TDecodeSpot{.Class = &AdapterFactory<TDiscreteInput8ModuleAdapter>,
                     .Bytes = 7,
                     .Fields = {{0, "3412"}, {6, "05"}},
                     .Values = {{0, 4660}, {3, 5}}});
}

// Byte 4 is written before the dword, so finding 5A still there shows SetDword0 leaves byte 4
// alone; the dword 0x01020304 lands in bytes 0 to 3 as 04 03 02 01, least significant first.
TEST(RCModuleAdapters, SettersWriteTheirBytesOnly) {
  auto relay = TRelayOutputModuleAdapter::Create(nullptr);
  relay->SetSettingsByte(4, 0x5A);
  relay->SetDword0(0x01020304);
  EXPECT_EQ(SettingsBytes(*relay, 0, 5), "040302015A");

  auto out = TDiscreteOutputRCModuleAdapter::Create(nullptr);
  const std::string name = out->Attributes.Name;
  // SetByte0 fills byte 0 and SetWord1 fills bytes 1 and 2, 0x1234 as 34 12, while byte 3 keeps
  // its zero.
  out->SetByte0(1);
  out->SetWord1(0x1234);
  EXPECT_EQ(SettingsBytes(*out, 0, 4), "01341200");
  EXPECT_EQ(out->Attributes.Name, name) << "setters leave the caption";

  // On this class SetByte0 touches byte 0 alone; byte 1 stays 00.
  auto in = TDiscreteInputRCModuleAdapter::Create(nullptr);
  in->SetByte0(0xAB);
  EXPECT_EQ(SettingsBytes(*in, 0, 2), "AB00");
}

// A value wider than its field, such as 0x1AB in one byte, is compared with what ValueToHex yields
// for that width, and the zeros after the field show nothing spills into later settings bytes.
TEST(RCModuleAdapters, TooWideValuesGoToTheValueWriterAndStayInTheirField) {
  auto out = TDiscreteOutputRCModuleAdapter::Create(nullptr);
  out->SetByte0(0x1AB);
  out->SetWord1(0x123456);
  EXPECT_EQ(SettingsBytes(*out, 0, 1), ValueToHex(1, 1, 0x1AB));
  EXPECT_EQ(SettingsBytes(*out, 1, 2), ValueToHex(1, 2, 0x123456));
  // The settings text is 42 hex characters, 21 bytes; after byte 0 and bytes 1 and 2 (six
  // characters) the other 36 must stay zero.
  EXPECT_EQ(out->SettingsText.substr(6), std::string(36, '0'));
  auto relay = TRelayOutputModuleAdapter::Create(nullptr);
  relay->SetDword0(-1);
  EXPECT_EQ(SettingsBytes(*relay, 0, 4), ValueToHex(1, 4, -1));
  // After the four-byte field 34 characters remain, all of which must stay zero.
  EXPECT_EQ(relay->SettingsText.substr(8), std::string(34, '0'));
}

// PollTimeEstimate takes a row bit mask. Both rows share group 0, so 0b11 and 0b01 cost one
// request: timeout 16 × 50 × attempts + 200, which is 2600 with three attempts and 3400 with four;
// an empty mask leaves only the fixed 200.
TEST(RCModuleAdapters, PollEstimateIsOneRequest) {
  auto a = TTemperatureRCModuleAdapter::Create(nullptr);
  EXPECT_EQ(a->PollTimeEstimate(0b11), 16 * kBaseAttempts * 50u + 200);
  EXPECT_EQ(a->PollTimeEstimate(0b01), kConfiguratorBuild ? 2600u : 3400u);
  EXPECT_EQ(a->PollTimeEstimate(0), 200u);
  // The request mask is five hex bytes, group 0 being bit 0 of the first byte, so both rows give
  // 01 followed by zeros.
  EXPECT_EQ(a->BuildRequestMask(0b11), "0100000000");
  // Setting an address appends " №" and the number to the default caption.
  a->SetAddress(12);
  EXPECT_EQ(a->Attributes.Name, "ЗЕМ 7300.2RC МТ №12");
}

}  // namespace
}  // namespace zem
