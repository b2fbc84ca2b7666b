#include "adapters/ControlUnitAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"

namespace zem {
namespace {

using namespace adapter_spots;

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

TEST(ControlUnitAdapters, TablesRunOnWithTheirGroups) {
  ExpectSpots<TReplyTable>({
      {&AdapterFactory<TKSUB>, 19},     {&AdapterFactory<TNK33>, 1},     {&AdapterFactory<TIUVV>, 25},
      {&AdapterFactory<TGPS_NMEA>, 8},  {&AdapterFactory<TI7017>, 16},   {&AdapterFactory<TGSMModem>, 7},
      {&AdapterFactory<TRMATimer>, 1},
  });
}

TEST(ControlUnitAdapters, DefaultsRowsAndChoicesAreTheDevices) {
  const TClassSpot classes[] = {
      {&AdapterFactory<TKSUB>, 76, "Блок управления КСУБ-40", 19, 5, 40, kBaseAttempts, 2, 0, kZeroSettings, 1},
      {&AdapterFactory<TNK33>, 77, "Коммутатор NK33", 1, 5, 40, kBaseAttempts, 2, 0, kNK33Bytes, 1},
      {&AdapterFactory<TIUVV>, 78, "Интегрированное устройство ввода-вывода", 7, 5, 40, kBaseAttempts, 2, 0,
       kIUVVBytes, 1},
      {&AdapterFactory<TGPS_NMEA>, 88, kConfiguratorBuild ? "Приёмник GPS NMEA" : "Антенна GPS NMEA", 8, 6, 20,
       kBaseAttempts, 0, 0, kGPSBytes, 1},
      {&AdapterFactory<TI7017>, 101, "ADC I-7017", 8, 5, 10, kBaseAttempts, 2, 0, kZeroSettings, 1},
      {&AdapterFactory<TGSMModem>, 155, "GSM-модем", 3, 1, 6, kBaseAttempts, 1, 0, kGSMBytes, 1},
      {&AdapterFactory<TRMATimer>, 158, "Таймер радиомодема", 1, 4, 10, kBaseAttempts, 2, 0, kZeroSettings, 0},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<TKSUB>, 0, "Твых.з", "", 0, 1, 0, 1, 0, 5, 0, 0, 3, 1, 0},
      {&AdapterFactory<TKSUB>, 1, "Тнв", "", 0, 3, 1, 1, 0, 5, 0, 0, 3, 1, 0},  // the one signed value
      {&AdapterFactory<TKSUB>, 5, "Тпк", "", 0, 1, 5, 1, 0, 5, 0, 0, 3, 1, 0},
      {&AdapterFactory<TKSUB>, 6, "Регистр 1", "", 3, 1, 6, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TKSUB>, 7, "Регистр 3", "", 3, 1, 7, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TKSUB>, 8, "Регистр 8", "", 3, 1, 8, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TKSUB>, 17, "Регистр 17", "", 3, 1, 17, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TKSUB>, 18, "Регистр 19", "", 3, 1, 18, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TIUVV>, 1, "Вывод 2", "", 0, 1, 4, 4, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TIUVV>, 5, "Ввод 4", "", 0, 1, 20, 4, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TIUVV>, 6, "Статус", "", 0, 1, 24, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TGPS_NMEA>, 3, "Часы", "", 0, 0, 3, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TGPS_NMEA>, 6, "Миллисекунды", "", 0, 0, 6, 1, 0, 0, 0, 0, 3, 10, 0},
      {&AdapterFactory<TGPS_NMEA>, 7, "Флаг", "", 0, 1, 7, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TI7017>, 0, "Канал 1", "", 0, 3, 0, 2, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TI7017>, 7, "Канал 8", "", 0, 3, 14, 2, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TGSMModem>, 0, "RSSI (уровень принимаемого сигнала)", "", 3, 1, 0, 1, 1, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TGSMModem>, 1, "BER (частота появления ошибочных битов)", "", 3, 1, 1, 1, 0, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TGSMModem>, 2, "Баланс (в валюте счета)", "", 3, 2, 2, 5, 0, 0, 0, 0, 5, 1, 2},
      {&AdapterFactory<TRMATimer>, 0, "Результат операции", "", 3, 1, 0, 1, 0, 0, 0, 0, 3, 1, 0},
  };
  ExpectSpots(rows);

  // The signal values share a group; the balance takes a second poll.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TGSMModem>, RowRange(0, 1), "0200000000", 1 * 6 * 3 * 50 + 200},
      {&AdapterFactory<TGSMModem>, AllRows(3), "0600000000", 2 * 6 * 3 * 50 + 200},
      {&AdapterFactory<TKSUB>, AllRows(19), "0100000000", 40 * 3 * 50 + 200},
      {&AdapterFactory<TI7017>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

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
    EXPECT_EQ(a->Channel, c.Channel) << a->Attributes.Name;
  }
}

TEST(ControlUnitAdapters, GSMRequestTextKeepsToBytesThreeToFifteen) {
  struct Case {
    const char* Text;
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
    a.SettingsText = std::string(42, 'F');
    a.SetRequestText(c.Text);
    EXPECT_EQ(a.SettingsText, std::string(6, 'F') + c.Bytes + std::string(10, 'F')) << c.Text;
  }
}

TEST(ControlUnitAdapters, GSMTimeIsCountedInFiftyMillisecondSteps) {
  struct Case {
    int32_t Time;
    const char* Bytes;  // settings bytes 1-2
  } cases[] = {{49, "0000"}, {50, "0100"}, {10000, "C800"}, {99, "0100"}, {12800, "0001"}};
  for (const Case& c : cases) {
    TGSMModem a(nullptr);
    a.SetTime(c.Time);
    EXPECT_EQ(a.SettingsText.substr(2, 4), c.Bytes) << c.Time;
  }
}

TEST(ControlUnitAdapters, TimerKeepsItsAddressInBytesZeroAndOne) {
  TRMATimer a(nullptr);
  EXPECT_EQ(a.GetAddress(), 0);
  a.SetAddress(513);
  EXPECT_EQ(a.SettingsText.substr(0, 4), "0102");
  EXPECT_EQ(a.GetAddress(), 513);
  EXPECT_EQ(a.Attributes.Name, "Таймер радиомодема №513");
  a.SetAddress(7);
  EXPECT_EQ(a.Attributes.Name, "Таймер радиомодема №7");
  EXPECT_EQ(a.SettingsText, "0700" + std::string(38, '0'));
  EXPECT_EQ(a.Address, 1);
  a.SetAddress(65535);
  EXPECT_EQ(a.GetAddress(), 65535);
}

TEST(ControlUnitAdapters, IUVVSettersWriteTheirOwnBytes) {
  TIUVV a(nullptr);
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
