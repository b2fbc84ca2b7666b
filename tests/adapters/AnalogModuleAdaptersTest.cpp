/*
 * Pins the analog module adapter classes to fixed expected values through the shared ExpectSpots
 * helpers: reply lengths, class defaults, sampled row layouts, and the request-group strings and
 * poll estimates that row choices produce. Two direct tests follow. One covers the inverted flag
 * bit that SetHeaterFlag keeps in the settings text, and the other covers the signed decoding of a
 * one-byte thermometer reply. A changed table row or default shows up as a mismatch at the named
 * class and field.
 */
#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "adapters/AnalogModuleAdapters.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Default settings text of THeaterRCModuleAdapter; every other class in this file defaults to
// kZeroSettings.
constexpr std::string_view kHeaterBytes = "FF0A05000000000000000000000000000000000000";

// The second figure of each entry equals where the class's last row ends, its offset plus its
// size. TAnalogInput6ModuleAdapter's row 6 starts at 11 and takes 2 bytes, giving 13.
// TMeasuringChannelRCModuleAdapter's row 16 starts at 24 and takes 1 byte, giving 25.
TEST(AnalogModuleAdapters, TablesRunOnAndSomeGroupStringsDifferFromTheTable) {
  ExpectSpots<TReplyTable>({
      {&AdapterFactory<THeaterRCModuleAdapter>, 1, 4},
      {&AdapterFactory<THeaterTempRCModuleAdapter>, 5, -1},
      {&AdapterFactory<TThermometerRCModuleAdapter>, 1, -1},
      {&AdapterFactory<TAnalogInput6ModuleAdapter>, 13, 6},
      {&AdapterFactory<TAnalogInput8RCModuleAdapter>, 17, 8},
      {&AdapterFactory<TMeasuringChannelModuleAdapter>, 19, -1},
      {&AdapterFactory<TMeasuringChannelRCModuleAdapter>, 25, -1},
  });
}

// The defaults fall into two sets. The heater and thermometer modules use speed code 5 with poll
// timeouts of 10 or 18. The input and measuring-channel modules use speed code 4 with a timeout of
// 6. Only THeaterRCModuleAdapter starts from non-zero settings. Measuring-channel data rows
// display as 5 at scale 0.1, where the other sampled rows keep 3 and 1.
TEST(AnalogModuleAdapters, DefaultsRowsAndChoicesAreTheModules) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<THeaterRCModuleAdapter>, .TypeCode = 86, .Name = "ЗЕМ 7300.2RC МН-1", .Rows = 1,
       .SpeedCode = 5, .PollTimeout = 10, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kHeaterBytes, .Address = 1},
      {.Class = &AdapterFactory<THeaterTempRCModuleAdapter>, .TypeCode = 100, .Name = "ЗЕМ 7300.2RC МНТ-1", .Rows = 2,
       .SpeedCode = 5, .PollTimeout = 18, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TThermometerRCModuleAdapter>, .TypeCode = 102, .Name = "ЗЕМ 7300.2RC МТ-1", .Rows = 1,
       .SpeedCode = 5, .PollTimeout = 10, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TAnalogInput6ModuleAdapter>, .TypeCode = 115, .Name = "ЗЕМ 7300.5 МАВ-6", .Rows = 7,
       .SpeedCode = 4, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TAnalogInput8RCModuleAdapter>, .TypeCode = 116, .Name = "ЗЕМ 7300.2RC МАВ-8", .Rows = 9,
       .SpeedCode = 4, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TMeasuringChannelModuleAdapter>, .TypeCode = 156, .Name = "ЗЕМ 7300.5 МИК", .Rows = 13,
       .SpeedCode = 4, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TMeasuringChannelRCModuleAdapter>, .TypeCode = 157, .Name = "ЗЕМ 7300.2RC МИК",
       .Rows = 17,
       .SpeedCode = 4, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<THeaterRCModuleAdapter>, .Row = 0, .Caption = "Регистр", .Code = "",
       .Kind = 0, .Format = 0, .Offset = 0, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<THeaterTempRCModuleAdapter>, .Row = 1, .Caption = "Температура", .Code = "t",
       .Kind = 0, .Format = 1, .Offset = 1, .Size = 4, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TThermometerRCModuleAdapter>, .Row = 0, .Caption = "Температура", .Code = "",
       .Kind = 0, .Format = 3, .Offset = 0, .Size = 1, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TAnalogInput6ModuleAdapter>, .Row = 0, .Caption = "Код состояния", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 0, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TAnalogInput6ModuleAdapter>, .Row = 2, .Caption = "Данные по каналу 2 модуля 1",
       .Code = "",
       .Kind = 1, .Format = 3, .Offset = 3, .Size = 2, .Setting = 0,
       .Group = 1, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TAnalogInput6ModuleAdapter>, .Row = 6, .Caption = "Данные по каналу 2 модуля 3",
       .Code = "",
       .Kind = 1, .Format = 3, .Offset = 11, .Size = 2, .Setting = 0,
       .Group = 1, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = -1},
      {.Class = &AdapterFactory<TAnalogInput8RCModuleAdapter>, .Row = 7, .Caption = "Данные по каналу 1 модуля 4",
       .Code = "",
       .Kind = 1, .Format = 3, .Offset = 13, .Size = 2, .Setting = 0,
       .Group = 1, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TAnalogInput8RCModuleAdapter>, .Row = 8, .Caption = "Данные по каналу 2 модуля 4",
       .Code = "",
       .Kind = 1, .Format = 3, .Offset = 15, .Size = 2, .Setting = 0,
       .Group = 1, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = -1},
      {.Class = &AdapterFactory<TMeasuringChannelModuleAdapter>, .Row = 1, .Caption = "Данные по каналу 1 модуля 1",
       .Code = "",
       .Kind = 1, .Format = 3, .Offset = 1, .Size = 2, .Setting = 0,
       .Group = 1, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMeasuringChannelModuleAdapter>, .Row = 12, .Caption = "Статус по каналу 2 модуля 3",
       .Code = "",
       .Kind = 0, .Format = 1, .Offset = 18, .Size = 1, .Setting = 0,
       .Group = 1, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMeasuringChannelRCModuleAdapter>, .Row = 15, .Caption = "Данные по каналу 2 модуля 4",
       .Code = "",
       .Kind = 1, .Format = 3, .Offset = 22, .Size = 2, .Setting = 0,
       .Group = 1, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMeasuringChannelRCModuleAdapter>, .Row = 16, .Caption = "Статус по каналу 2 модуля 4",
       .Code = "",
       .Kind = 0, .Format = 1, .Offset = 24, .Size = 1, .Setting = 0,
       .Group = 1, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
  };
  // clang-format on
  ExpectSpots(rows);

  // The last channel lies past the group string: alone it asks for nothing.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TAnalogInput6ModuleAdapter>, Row(6), "0000000000", 200},
      {&AdapterFactory<TAnalogInput6ModuleAdapter>, Row(6) | Row(1), "0100000000", 6 * 3 * 50 + 200},
      {&AdapterFactory<TAnalogInput8RCModuleAdapter>, Row(8), "0000000000", 200},
      {&AdapterFactory<TAnalogInput8RCModuleAdapter>, AllRows(9), "0100000000", 6 * 3 * 50 + 200},
      {&AdapterFactory<THeaterRCModuleAdapter>, Row(0), "0100000000", 10 * 3 * 50 + 200},
      {&AdapterFactory<TMeasuringChannelRCModuleAdapter>, AllRows(17), "0100000000", 6 * 3 * 50 + 200},
  };
  // Each choice gives a row mask, the request-group string it should yield and the poll estimate.
  // The string sets bit g % 8 of byte g / 8 for each group g asked for, so group 0 alone reads 01
  // in the first byte. The estimate's first factor is the class's poll timeout from the table
  // above. Row(1) of TAnalogInput6ModuleAdapter therefore gives 6 * 3 * 50 + 200 = 1100, and an
  // empty request leaves just 200.
  ExpectSpots(choices);
}

// SetHeaterFlag keeps the flag inverted in bit 1 (value 0x02) of settings byte 2: false sets the
// bit and true clears it. Byte n occupies hex digits 2n and 2n + 1 of SettingsText. With all
// digits F, true turns digits 4 and 5 into FD, and false restores FF.
TEST(AnalogModuleAdapters, HeaterFlagIsBitOneOfByteTwoInverted) {
  THeaterTempRCModuleAdapter a(nullptr);
  // A fresh adapter starts with byte 2 at zero, which already reads as the flag being set.
  EXPECT_EQ(a.SettingsByte(2), 0x00);
  a.SetHeaterFlag(false);
  EXPECT_EQ(a.SettingsByte(2), 0x02);
  a.SetHeaterFlag(true);
  EXPECT_EQ(a.SettingsByte(2), 0x00);
  // The other bits of the byte and the other bytes stay.
  a.SettingsText = std::string(42, 'F');
  a.SetHeaterFlag(true);
  EXPECT_EQ(a.SettingsText, "FFFFFD" + std::string(36, 'F'));
  a.SetHeaterFlag(false);
  EXPECT_EQ(a.SettingsText, std::string(42, 'F'));
}

// DecodeReply reads the byte as a two's-complement signed value: 0xFF gives -1, 0x80 gives -128,
// 0x7F stays 127 and 0x19 is 25.
TEST(AnalogModuleAdapters, ThermometerByteIsSigned) {
  TThermometerRCModuleAdapter a(nullptr);
  struct Case {
    const char* Byte;
    double Value;
  } cases[] = {{"FF", -1}, {"80", -128}, {"7F", 127}, {"19", 25}};
  for (const Case& c : cases) {
    TResultCode r = rcOK;
    auto b = a.DecodeReply(ReplyWith(1, {{0, c.Byte}}), r);
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(b->Values[0].Value.AsDouble(), c.Value) << c.Byte;
  }
}

}  // namespace
}  // namespace zem
