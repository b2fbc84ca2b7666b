#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "adapters/AnalogModuleAdapters.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

constexpr std::string_view kHeaterBytes = "FF0A05000000000000000000000000000000000000";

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

TEST(AnalogModuleAdapters, DefaultsRowsAndChoicesAreTheModules) {
  const TClassSpot classes[] = {
      {&AdapterFactory<THeaterRCModuleAdapter>, 86, "ЗЕМ 7300.2RC МН-1", 1, 5, 10, kBaseAttempts, 2, 0, kHeaterBytes,
       1},
      {&AdapterFactory<THeaterTempRCModuleAdapter>, 100, "ЗЕМ 7300.2RC МНТ-1", 2, 5, 18, kBaseAttempts, 2, 0, kZeroSettings,
       1},
      {&AdapterFactory<TThermometerRCModuleAdapter>, 102, "ЗЕМ 7300.2RC МТ-1", 1, 5, 10, kBaseAttempts, 2, 0, kZeroSettings,
       1},
      {&AdapterFactory<TAnalogInput6ModuleAdapter>, 115, "ЗЕМ 7300.5 МАВ-6", 7, 4, 6, kBaseAttempts, 2, 0, kZeroSettings, 1},
      {&AdapterFactory<TAnalogInput8RCModuleAdapter>, 116, "ЗЕМ 7300.2RC МАВ-8", 9, 4, 6, kBaseAttempts, 2, 0, kZeroSettings,
       1},
      {&AdapterFactory<TMeasuringChannelModuleAdapter>, 156, "ЗЕМ 7300.5 МИК", 13, 4, 6, kBaseAttempts, 2, 0, kZeroSettings,
       1},
      {&AdapterFactory<TMeasuringChannelRCModuleAdapter>, 157, "ЗЕМ 7300.2RC МИК", 17, 4, 6, kBaseAttempts, 2, 0,
       kZeroSettings, 1},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<THeaterRCModuleAdapter>, 0, "Регистр", "", 0, 0, 0, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<THeaterTempRCModuleAdapter>, 1, "Температура", "t", 0, 1, 1, 4, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TThermometerRCModuleAdapter>, 0, "Температура", "", 0, 3, 0, 1, 0, 5, 0, 0, 3, 1, 0},
      {&AdapterFactory<TAnalogInput6ModuleAdapter>, 0, "Код состояния", "", 3, 1, 0, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TAnalogInput6ModuleAdapter>, 2, "Данные по каналу 2 модуля 1", "", 1, 3, 3, 2, 0, 1, 0, 0, 3, 1,
       0},
      {&AdapterFactory<TAnalogInput6ModuleAdapter>, 6, "Данные по каналу 2 модуля 3", "", 1, 3, 11, 2, 0, 1, 0, 0, 3, 1,
       -1},
      {&AdapterFactory<TAnalogInput8RCModuleAdapter>, 7, "Данные по каналу 1 модуля 4", "", 1, 3, 13, 2, 0, 1, 0, 0, 3,
       1, 0},
      {&AdapterFactory<TAnalogInput8RCModuleAdapter>, 8, "Данные по каналу 2 модуля 4", "", 1, 3, 15, 2, 0, 1, 0, 0, 3,
       1, -1},
      {&AdapterFactory<TMeasuringChannelModuleAdapter>, 1, "Данные по каналу 1 модуля 1", "", 1, 3, 1, 2, 0, 1, 0, 0, 5,
       0.1, 0},
      {&AdapterFactory<TMeasuringChannelModuleAdapter>, 12, "Статус по каналу 2 модуля 3", "", 0, 1, 18, 1, 0, 1, 0, 0,
       3, 1, 0},
      {&AdapterFactory<TMeasuringChannelRCModuleAdapter>, 15, "Данные по каналу 2 модуля 4", "", 1, 3, 22, 2, 0, 1, 0,
       0, 5, 0.1, 0},
      {&AdapterFactory<TMeasuringChannelRCModuleAdapter>, 16, "Статус по каналу 2 модуля 4", "", 0, 1, 24, 1, 0, 1, 0,
       0, 3, 1, 0},
  };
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
  ExpectSpots(choices);
}

TEST(AnalogModuleAdapters, HeaterFlagIsBitOneOfByteTwoInverted) {
  THeaterTempRCModuleAdapter a(nullptr);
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
