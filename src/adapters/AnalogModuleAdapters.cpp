/*
 * Sets up the family's heater, thermometer, analogue-input and measuring-channel modules of series
 * .5 and of the .2RC line, one class per module. Each constructor gives the adapter a name and a
 * parameter table, then its speed code, poll timeout and, for the .2RC heater and thermometer
 * modules, line format 2. The heater constructors also write starting values into the settings
 * bytes. Each RequestGroups builds its group string with OneGroup from a count. That count is the
 * table's row count for some modules and a separate constant for the others.
 */
#include "adapters/AnalogModuleAdapters.h"

#include "adapters/SettingsFields.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

constexpr TParameterRow kHeaterRows[] = {
    {"Регистр", "", 0, 0, 0, 1, 0, false, 0, 0, 0, 3, 1, 0},
};
// Four groups against the one row of kHeaterRows. OneGroup is given this constant, not the row
// count, so the group string is longer than the parameter list.
constexpr size_t kHeaterGroups = 4;

// The heater state byte sits at offset 0 and a four-byte temperature at offsets 1-4, five bytes in
// all.
constexpr TParameterRow kHeaterTempRows[] = {
    {"Состояние нагревателя", "", 0, 1, 0, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Температура", "t", 0, 1, 1, 4, 0, false, 0, 0, 0, 3, 1, 0},
};

// A signed byte in degrees.
constexpr TParameterRow kThermometerRows[] = {
    {"Температура", "", 0, 3, 0, 1, 0, false, 5, 0, 0, 3, 1, 0},
};

// A status byte, then two channels on each of three modules.
constexpr TParameterRow kAnalogInput6Rows[] = {
    {"Код состояния", "", 3, 1, 0, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Данные по каналу 1 модуля 1", "", 1, 3, 1, 2, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 2 модуля 1", "", 1, 3, 3, 2, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 1 модуля 2", "", 1, 3, 5, 2, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 2 модуля 2", "", 1, 3, 7, 2, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 1 модуля 3", "", 1, 3, 9, 2, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 2 модуля 3", "", 1, 3, 11, 2, 0, false, 1, 0, 0, 3, 1, 0},
};
// Six groups for the seven rows of kAnalogInput6Rows, so the seventh row gets no group of its own.
constexpr size_t kAnalogInput6Groups = 6;

// The six-channel layout with a fourth module added. Each channel is two bytes from offset 1, so
// channel 2 of module 4, the eighth channel, sits at 1 + 7·2 = 15.
constexpr TParameterRow kAnalogInput8Rows[] = {
    {"Код состояния", "", 3, 1, 0, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Данные по каналу 1 модуля 1", "", 1, 3, 1, 2, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 2 модуля 1", "", 1, 3, 3, 2, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 1 модуля 2", "", 1, 3, 5, 2, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 2 модуля 2", "", 1, 3, 7, 2, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 1 модуля 3", "", 1, 3, 9, 2, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 2 модуля 3", "", 1, 3, 11, 2, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 1 модуля 4", "", 1, 3, 13, 2, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 2 модуля 4", "", 1, 3, 15, 2, 0, false, 1, 0, 0, 3, 1, 0},
};
// Eight groups for nine rows: one short, as for the six-channel module.
constexpr size_t kAnalogInput8Groups = 8;

// A status byte, then per channel a value and its status byte.
constexpr TParameterRow kMeasuringChannelRows[] = {
    {"Код состояния", "", 3, 1, 0, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Данные по каналу 1 модуля 1", "", 1, 3, 1, 2, 0, false, 1, 0, 0, 5, 0.1, 0},
    {"Статус по каналу 1 модуля 1", "", 0, 1, 3, 1, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 2 модуля 1", "", 1, 3, 4, 2, 0, false, 1, 0, 0, 5, 0.1, 0},
    {"Статус по каналу 2 модуля 1", "", 0, 1, 6, 1, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 1 модуля 2", "", 1, 3, 7, 2, 0, false, 1, 0, 0, 5, 0.1, 0},
    {"Статус по каналу 1 модуля 2", "", 0, 1, 9, 1, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 2 модуля 2", "", 1, 3, 10, 2, 0, false, 1, 0, 0, 5, 0.1, 0},
    {"Статус по каналу 2 модуля 2", "", 0, 1, 12, 1, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 1 модуля 3", "", 1, 3, 13, 2, 0, false, 1, 0, 0, 5, 0.1, 0},
    {"Статус по каналу 1 модуля 3", "", 0, 1, 15, 1, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 2 модуля 3", "", 1, 3, 16, 2, 0, false, 1, 0, 0, 5, 0.1, 0},
    {"Статус по каналу 2 модуля 3", "", 0, 1, 18, 1, 0, false, 1, 0, 0, 3, 1, 0},
};

// Each channel takes three bytes: a two-byte value scaled by 0.1, then its status byte. Channel c
// of module m (both from 1) has its value at 1 + 3·(2(m−1) + c − 1). For module 4, channel 2 that
// gives 1 + 3·7 = 22, with the status at 24.
constexpr TParameterRow kMeasuringChannelRCRows[] = {
    {"Код состояния", "", 3, 1, 0, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Данные по каналу 1 модуля 1", "", 1, 3, 1, 2, 0, false, 1, 0, 0, 5, 0.1, 0},
    {"Статус по каналу 1 модуля 1", "", 0, 1, 3, 1, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 2 модуля 1", "", 1, 3, 4, 2, 0, false, 1, 0, 0, 5, 0.1, 0},
    {"Статус по каналу 2 модуля 1", "", 0, 1, 6, 1, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 1 модуля 2", "", 1, 3, 7, 2, 0, false, 1, 0, 0, 5, 0.1, 0},
    {"Статус по каналу 1 модуля 2", "", 0, 1, 9, 1, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 2 модуля 2", "", 1, 3, 10, 2, 0, false, 1, 0, 0, 5, 0.1, 0},
    {"Статус по каналу 2 модуля 2", "", 0, 1, 12, 1, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 1 модуля 3", "", 1, 3, 13, 2, 0, false, 1, 0, 0, 5, 0.1, 0},
    {"Статус по каналу 1 модуля 3", "", 0, 1, 15, 1, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 2 модуля 3", "", 1, 3, 16, 2, 0, false, 1, 0, 0, 5, 0.1, 0},
    {"Статус по каналу 2 модуля 3", "", 0, 1, 18, 1, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 1 модуля 4", "", 1, 3, 19, 2, 0, false, 1, 0, 0, 5, 0.1, 0},
    {"Статус по каналу 1 модуля 4", "", 0, 1, 21, 1, 0, false, 1, 0, 0, 3, 1, 0},
    {"Данные по каналу 2 модуля 4", "", 1, 3, 22, 2, 0, false, 1, 0, 0, 5, 0.1, 0},
    {"Статус по каналу 2 модуля 4", "", 0, 1, 24, 1, 0, false, 1, 0, 0, 3, 1, 0},
};

// Bit 1 of settings byte 2; SetHeaterFlag changes this bit and no other.
constexpr uint8_t kHeaterFlagBit = 0x02;

}  // namespace

// Starts settings bytes 0, 1 and 2 at 255, 10 and 5 through the one-byte unsigned setters below.
THeaterRCModuleAdapter::THeaterRCModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.2RC МН-1";
  SetParameters(kHeaterRows);
  SpeedCode = 5;
  PollTimeout = 10;
  LineFormat = 2;
  SetByte0(0xFF);
  SetByte1(10);
  SetByte2(5);
}

std::string THeaterRCModuleAdapter::RequestGroups() const { return OneGroup(kHeaterGroups); }

// Each setter writes one unsigned byte at its own settings offset through WriteSettingsField, so
// the three fields never overlap.
void THeaterRCModuleAdapter::SetByte0(int32_t AValue) { WriteSettingsField(*this, {0, 1, kFormatUnsignedLE}, AValue); }
void THeaterRCModuleAdapter::SetByte1(int32_t AValue) { WriteSettingsField(*this, {1, 1, kFormatUnsignedLE}, AValue); }
void THeaterRCModuleAdapter::SetByte2(int32_t AValue) { WriteSettingsField(*this, {2, 1, kFormatUnsignedLE}, AValue); }

// SetHeaterFlag(true) runs last, so the new adapter starts with bit 1 of settings byte 2 cleared
// and the byte's other bits as they were before.
THeaterTempRCModuleAdapter::THeaterTempRCModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.2RC МНТ-1";
  SetParameters(kHeaterTempRows);
  SpeedCode = 5;
  PollTimeout = 18;
  LineFormat = 2;
  SetHeaterFlag(true);
}

// One group per row: two, for the state byte and the temperature.
std::string THeaterTempRCModuleAdapter::RequestGroups() const { return OneGroup(std::size(kHeaterTempRows)); }

void THeaterTempRCModuleAdapter::SetHeaterFlag(bool AValue) {
  // The byte is read first so that only bit 1 changes. With byte 2 at 0x07, true gives 0x05 and
  // false leaves 0x07.
  const uint8_t b = SettingsByte(2);
  SetSettingsByte(2, AValue ? static_cast<uint8_t>(b & ~kHeaterFlagBit) : static_cast<uint8_t>(b | kHeaterFlagBit));
}

// The single signed byte at offset 0 is the whole parameter list.
TThermometerRCModuleAdapter::TThermometerRCModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.2RC МТ-1";
  SetParameters(kThermometerRows);
  SpeedCode = 5;
  PollTimeout = 10;
  LineFormat = 2;
}

std::string TThermometerRCModuleAdapter::RequestGroups() const { return OneGroup(std::size(kThermometerRows)); }

// Speed code 4 and poll timeout 6, as for the other analogue and measuring modules here; no line
// format is set.
TAnalogInput6ModuleAdapter::TAnalogInput6ModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.5 МАВ-6";
  SetParameters(kAnalogInput6Rows);
  SpeedCode = 4;
  PollTimeout = 6;
}

std::string TAnalogInput6ModuleAdapter::RequestGroups() const { return OneGroup(kAnalogInput6Groups); }

TAnalogInput8RCModuleAdapter::TAnalogInput8RCModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.2RC МАВ-8";
  SetParameters(kAnalogInput8Rows);
  SpeedCode = 4;
  PollTimeout = 6;
}

std::string TAnalogInput8RCModuleAdapter::RequestGroups() const { return OneGroup(kAnalogInput8Groups); }

TMeasuringChannelModuleAdapter::TMeasuringChannelModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.5 МИК";
  SetParameters(kMeasuringChannelRows);
  SpeedCode = 4;
  PollTimeout = 6;
}

// One group per row: 13 for the three-module layout.
std::string TMeasuringChannelModuleAdapter::RequestGroups() const {
  return OneGroup(std::size(kMeasuringChannelRows));
}

TMeasuringChannelRCModuleAdapter::TMeasuringChannelRCModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.2RC МИК";
  SetParameters(kMeasuringChannelRCRows);
  SpeedCode = 4;
  PollTimeout = 6;
}

// One group per row: 17 for the four-module layout.
std::string TMeasuringChannelRCModuleAdapter::RequestGroups() const {
  return OneGroup(std::size(kMeasuringChannelRCRows));
}

}  // namespace zem
