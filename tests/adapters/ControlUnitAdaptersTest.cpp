/*
 * Checks seven adapter classes against values written out by hand. First it passes tables of
 * expected defaults, rows and selections to ExpectSpots, then it tests channel choice and the
 * setters that write into the settings text directly. The settings text is 42 hex digits, two per
 * byte, so byte n sits at digits 2n and 2n+1, and the tests show multi-byte numbers stored low
 * byte first. Each test builds its own adapters, by factory or with a null argument, so no state
 * passes from one test to another.
 */
#include "adapters/ControlUnitAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Every byte is zero except byte 5, which is 0F at digits 10 and 11.
constexpr std::string_view kNK33Bytes = "00000000000F000000000000000000000000000000";
// Bytes 0 to 12: 02, 00 18 00 (00 20 00 in the updater's build), 00 0F,
// FF FF, FF FF FF FF, 00.
constexpr std::string_view kIUVVBytes = kConfiguratorBuild ? "02001800000FFFFFFFFFFFFF000000000000000000"
                                                           : "02002000000FFFFFFFFFFFFF000000000000000000";
// Byte 0 = 3; bit 7 of byte 20 only in the configurator's build.
constexpr std::string_view kGPSBytes = kConfiguratorBuild ? "030000000000000000000000000000000000000080"
                                                          : "030000000000000000000000000000000000000000";
// Bytes 1-2 = 10000 div 50 = 200, then "*100#" and a zero byte.
constexpr std::string_view kGSMBytes = "00C8002A3130302300000000000000000000000000";

// The counts here are not the Rows values of the next test: TIUVV has 25 here against 7 rows
// there, and the modem has 7 against 3.
TEST(ControlUnitAdapters, TablesRunOnWithTheirGroups) {
  ExpectSpots<TReplyTable>({
      {&AdapterFactory<TKSUB>, 19},     {&AdapterFactory<TNK33>, 1},     {&AdapterFactory<TIUVV>, 25},
      {&AdapterFactory<TGPS_NMEA>, 8},  {&AdapterFactory<TI7017>, 16},   {&AdapterFactory<TGSMModem>, 7},
      {&AdapterFactory<TRMATimer>, 1},
  });
}

// Classes, chosen rows and selections are each written with designated initializers and handed to
// ExpectSpots in turn. Putting kBaseAttempts in every PollAttempts asserts that none of these
// classes changes the series base's attempt count. Among the rows, the TKSUB registers keep Offset
// equal to Row while their captions skip numbers. Only the modem's balance row has Format 2, Size
// 5, Display 5 and request group 2.
TEST(ControlUnitAdapters, DefaultsRowsAndChoicesAreTheDevices) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TKSUB>, .TypeCode = 76, .Name = "Блок управления КСУБ-40", .Rows = 19,
       .SpeedCode = 5, .PollTimeout = 40, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TNK33>, .TypeCode = 77, .Name = "Коммутатор NK33", .Rows = 1,
       .SpeedCode = 5, .PollTimeout = 40, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kNK33Bytes, .Address = 1},
      {.Class = &AdapterFactory<TIUVV>, .TypeCode = 78, .Name = "Интегрированное устройство ввода-вывода", .Rows = 7,
       .SpeedCode = 5, .PollTimeout = 40, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kIUVVBytes, .Address = 1},
      {.Class = &AdapterFactory<TGPS_NMEA>, .TypeCode = 88,
       .Name = kConfiguratorBuild ? "Приёмник GPS NMEA" : "Антенна GPS NMEA", .Rows = 8,
       .SpeedCode = 6, .PollTimeout = 20, .PollAttempts = kBaseAttempts, .LineFormat = 0, .FrameFormat = 0,
       .Settings = kGPSBytes, .Address = 1},
      {.Class = &AdapterFactory<TI7017>, .TypeCode = 101, .Name = "ADC I-7017", .Rows = 8,
       .SpeedCode = 5, .PollTimeout = 10, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TGSMModem>, .TypeCode = 155, .Name = "GSM-модем", .Rows = 3,
       .SpeedCode = 1, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 1, .FrameFormat = 0,
       .Settings = kGSMBytes, .Address = 1},
      {.Class = &AdapterFactory<TRMATimer>, .TypeCode = 158, .Name = "Таймер радиомодема", .Rows = 1,
       .SpeedCode = 4, .PollTimeout = 10, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TKSUB>, .Row = 0, .Caption = "Твых.з", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 0, .Size = 1, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TKSUB>, .Row = 1, .Caption = "Тнв", .Code = "",
       .Kind = 0, .Format = 3, .Offset = 1, .Size = 1, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},  // the one signed value
      {.Class = &AdapterFactory<TKSUB>, .Row = 5, .Caption = "Тпк", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 5, .Size = 1, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TKSUB>, .Row = 6, .Caption = "Регистр 1", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 6, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TKSUB>, .Row = 7, .Caption = "Регистр 3", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 7, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TKSUB>, .Row = 8, .Caption = "Регистр 8", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 8, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TKSUB>, .Row = 17, .Caption = "Регистр 17", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 17, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TKSUB>, .Row = 18, .Caption = "Регистр 19", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 18, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TIUVV>, .Row = 1, .Caption = "Вывод 2", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 4, .Size = 4, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TIUVV>, .Row = 5, .Caption = "Ввод 4", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 20, .Size = 4, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TIUVV>, .Row = 6, .Caption = "Статус", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 24, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TGPS_NMEA>, .Row = 3, .Caption = "Часы", .Code = "",
       .Kind = 0, .Format = 0, .Offset = 3, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TGPS_NMEA>, .Row = 6, .Caption = "Миллисекунды", .Code = "",
       .Kind = 0, .Format = 0, .Offset = 6, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 10, .RequestGroup = 0},
      {.Class = &AdapterFactory<TGPS_NMEA>, .Row = 7, .Caption = "Флаг", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 7, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TI7017>, .Row = 0, .Caption = "Канал 1", .Code = "",
       .Kind = 0, .Format = 3, .Offset = 0, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TI7017>, .Row = 7, .Caption = "Канал 8", .Code = "",
       .Kind = 0, .Format = 3, .Offset = 14, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TGSMModem>, .Row = 0, .Caption = "RSSI (уровень принимаемого сигнала)", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 0, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TGSMModem>, .Row = 1, .Caption = "BER (частота появления ошибочных битов)", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 1, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TGSMModem>, .Row = 2, .Caption = "Баланс (в валюте счета)", .Code = "",
       .Kind = 3, .Format = 2, .Offset = 2, .Size = 5, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TRMATimer>, .Row = 0, .Caption = "Результат операции", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 0, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
  };
  // clang-format on
  ExpectSpots(rows);

  // The signal values share a group; the balance takes a second poll.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TGSMModem>, RowRange(0, 1), "0200000000", 1 * 6 * 3 * 50 + 200},
      {&AdapterFactory<TGSMModem>, AllRows(3), "0600000000", 2 * 6 * 3 * 50 + 200},
      {&AdapterFactory<TKSUB>, AllRows(19), "0100000000", 40 * 3 * 50 + 200},
      {&AdapterFactory<TI7017>, 0, "0000000000", 200},
  };
  // A mask sets one bit per request group. The modem's rows 0 and 1 sit in group 1, giving 02, and
  // adding the balance in group 2 gives 06. The expected times are groups × timeout × 3 attempts ×
  // 50 plus 200. That makes 2000 ms for one modem group, 6200 ms for TKSUB's single group and 200
  // ms for an empty selection.
  ExpectSpots(choices);
}

// Only TKSUB comes out of construction on channel 6; every other class here is expected on channel
// 0.
TEST(ControlUnitAdapters, OnlyTheControlUnitMovesToChannelSix) {
  struct Case {
    TAdapterClassRef Class;
    uint8_t Channel;
  } cases[] = {
      {&AdapterFactory<TKSUB>, 6},  {&AdapterFactory<TNK33>, 0},   {&AdapterFactory<TIUVV>, 0},
      {&AdapterFactory<TGPS_NMEA>, 0}, {&AdapterFactory<TI7017>, 0}, {&AdapterFactory<TGSMModem>, 0},
      {&AdapterFactory<TRMATimer>, 0},
  };
  for (const Case& c : cases) {
    auto a = Make(c.Class);
    // The class name in the failure message shows which class has the wrong channel.
    EXPECT_EQ(a->Channel, c.Channel) << a->Attributes.Name;
  }
}

// SetRequestText writes into bytes 3 to 15: at most 12 text bytes followed by a zero byte. Text
// longer than 12 bytes is cut, so the zero lands at byte 15 at the latest.
TEST(ControlUnitAdapters, GSMRequestTextKeepsToBytesThreeToFifteen) {
  struct Case {
    const char* Text;
    // 26 hex digits, one pair per byte from 3 through 15.
    const char* Bytes;  // settings bytes 3-15
  } cases[] = {
      {"", "00FFFFFFFFFFFFFFFFFFFFFFFF"},
      {"*100#", "2A3130302300FFFFFFFFFFFFFF"},
      {"*123456789*#", "2A3132333435363738392A2300"},
      {"*123456789*#12345678", "2A3132333435363738392A2300"},  // cut to 12
      // Counted after conversion: twelve Cyrillic letters are twelve bytes.
      {"абвгдеёжзийк", "E0E1E2E3E4E5B8E6E7E8E9EA00"},
      {"абвгдеёжзийклмнопрст", "E0E1E2E3E4E5B8E6E7E8E9EA00"},
  };
  for (const Case& c : cases) {
    TGSMModem a(nullptr);
    // Filling every digit with F shows which bytes the setter leaves alone, for example the FF
    // after the zero when the text is short.
    a.SettingsText = std::string(42, 'F');
    a.SetRequestText(c.Text);
    // Digits 0-5 (bytes 0-2) and 32-41 (bytes 16-20) must still read F, so the setter stays inside
    // bytes 3-15.
    EXPECT_EQ(a.SettingsText, std::string(6, 'F') + c.Bytes + std::string(10, 'F')) << c.Text;
  }
}

// SetTime stores the time divided by 50 in two bytes, low byte first, and drops the remainder. So
// 49 gives 0, 99 gives 1, 10000 gives 200 (C8 00) and 12800 gives 256 (00 01).
TEST(ControlUnitAdapters, GSMTimeIsCountedInFiftyMillisecondSteps) {
  struct Case {
    int32_t Time;
    const char* Bytes;  // settings bytes 1-2
  } cases[] = {{49, "0000"}, {50, "0100"}, {10000, "C800"}, {99, "0100"}, {12800, "0001"}};
  for (const Case& c : cases) {
    TGSMModem a(nullptr);
    a.SetTime(c.Time);
    // substr(2, 4) takes digits 2 to 5, which are bytes 1 and 2.
    EXPECT_EQ(a.SettingsText.substr(2, 4), c.Bytes) << c.Time;
  }
}

// GetAddress reads bytes 0 and 1 of the settings, not the Address field. A new timer reads 0 there
// while Address is 1, and Address stays 1 after SetAddress.
TEST(ControlUnitAdapters, TimerKeepsItsAddressInBytesZeroAndOne) {
  TRMATimer a(nullptr);
  EXPECT_EQ(a.GetAddress(), 0);
  a.SetAddress(513);
  // 513 is 0x0201, written low byte first as 01 02.
  EXPECT_EQ(a.SettingsText.substr(0, 4), "0102");
  EXPECT_EQ(a.GetAddress(), 513);
  // SetAddress also appends the number to the class name after the № sign.
  EXPECT_EQ(a.Attributes.Name, "Таймер радиомодема №513");
  a.SetAddress(7);
  // A second SetAddress replaces the number in the name instead of appending another one.
  EXPECT_EQ(a.Attributes.Name, "Таймер радиомодема №7");
  // Only bytes 0 and 1 change; the other 19 bytes keep their zero defaults.
  EXPECT_EQ(a.SettingsText, "0700" + std::string(38, '0'));
  // The Address field is untouched by SetAddress.
  EXPECT_EQ(a.Address, 1);
  a.SetAddress(65535);
  // 65535 is the largest value two bytes hold, and it reads back whole.
  EXPECT_EQ(a.GetAddress(), 65535);
}

// Field 1 lands in bytes 1-3, low byte first (56 34 12). The two output values go to bytes 6-7 and
// the four input values to bytes 8-11, with -1 written as FF. Bytes 4-5 read 00, and byte 12 ends
// as 01 even though the string began all zero.
TEST(ControlUnitAdapters, IUVVSettersWriteTheirOwnBytes) {
  TIUVV a(nullptr);
  // Starting from all zeros makes each byte a setter writes stand out in the expected string.
  a.SettingsText = std::string(42, '0');
  a.SetInvertFlag(false);
  a.SetField1(0x123456);
  a.SetOutputBytes(1, 2);
  a.SetInputBytes(3, 4, 5, -1);
  // Bytes 0 to 12; 13 to 20 stay.
  EXPECT_EQ(a.SettingsText, "00563412" "0000" "0102" "030405FF" "01" + std::string(16, '0'));
}

}  // namespace
}  // namespace zem
