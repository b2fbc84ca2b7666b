/*
 * Builds the adapters for a control unit, a switch, an I/O device, a GPS receiver, an analogue
 * input unit, the controller's GSM modem and the radio modem's timer. Each constructor names the
 * device, installs its row table with SetParameters, and sets the speed code, the poll timeout
 * and, in most cases, the line format. It then writes its default settings bytes through
 * WriteSettingsField or WriteSettingsBytes. RequestGroups passes the table's row count to
 * OneGroup, so one request serves every row. The GSM modem is the exception: it passes its per-row
 * group table to GroupsOf.
 */
#include "adapters/ControlUnitAdapters.h"

#include "adapters/SettingsFields.h"
#include "platform/CodePage.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// Six temperatures, only the outdoor one signed, then the unit's registers
// by their own numbers (1, 3, 8 to 17, 19).
constexpr TParameterRow kKSUBRows[] = {
    {"Твых.з", "", 0, 1, 0, 1, 0, false, 5, 0, 0, 3, 1, 0},
    {"Тнв", "", 0, 3, 1, 1, 0, false, 5, 0, 0, 3, 1, 0},
    {"Твых", "", 0, 1, 2, 1, 0, false, 5, 0, 0, 3, 1, 0},
    {"Твх", "", 0, 1, 3, 1, 0, false, 5, 0, 0, 3, 1, 0},
    {"Тгвс", "", 0, 1, 4, 1, 0, false, 5, 0, 0, 3, 1, 0},
    {"Тпк", "", 0, 1, 5, 1, 0, false, 5, 0, 0, 3, 1, 0},
    {"Регистр 1", "", 3, 1, 6, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 3", "", 3, 1, 7, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 8", "", 3, 1, 8, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 9", "", 3, 1, 9, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 10", "", 3, 1, 10, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 11", "", 3, 1, 11, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 12", "", 3, 1, 12, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 13", "", 3, 1, 13, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 14", "", 3, 1, 14, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 15", "", 3, 1, 15, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 16", "", 3, 1, 16, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 17", "", 3, 1, 17, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 19", "", 3, 1, 18, 1, 0, false, 0, 0, 0, 3, 1, 0},
};
// This is the only channel number set in this file. TKSUB's constructor stores it in Channel; the
// other adapters keep whatever their base gives.
constexpr uint8_t kKSUBChannel = 6;

constexpr TParameterRow kNK33Rows[] = {
    {"Статус", "", 0, 1, 0, 1, 0, false, 0, 0, 0, 3, 1, 0},
};

// Six four-byte values at offsets 0 to 20 and a status byte at 24 make 25 bytes in all, fetched
// with one request.
constexpr TParameterRow kIUVVRows[] = {
    {"Вывод 1", "", 0, 1, 0, 4, 0, false, 0, 0, 0, 3, 1, 0},
    {"Вывод 2", "", 0, 1, 4, 4, 0, false, 0, 0, 0, 3, 1, 0},
    {"Ввод 1", "", 0, 1, 8, 4, 0, false, 0, 0, 0, 3, 1, 0},
    {"Ввод 2", "", 0, 1, 12, 4, 0, false, 0, 0, 0, 3, 1, 0},
    {"Ввод 3", "", 0, 1, 16, 4, 0, false, 0, 0, 0, 3, 1, 0},
    {"Ввод 4", "", 0, 1, 20, 4, 0, false, 0, 0, 0, 3, 1, 0},
    {"Статус", "", 0, 1, 24, 1, 0, false, 0, 0, 0, 3, 1, 0},
};

// The receiver's date and time in packed BCD.
constexpr TParameterRow kGPSRows[] = {
    {"Год", "", 0, 0, 0, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Месяц", "", 0, 0, 1, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"День", "", 0, 0, 2, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Часы", "", 0, 0, 3, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Минуты", "", 0, 0, 4, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Секунды", "", 0, 0, 5, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Миллисекунды", "", 0, 0, 6, 1, 0, false, 0, 0, 0, 3, 10, 0},
    {"Флаг", "", 0, 1, 7, 1, 0, false, 0, 0, 0, 3, 1, 0},
};

// Eight two-byte channels at offsets 0 to 14. Each uses format 3, the format the KSUB table gives
// its one signed temperature.
constexpr TParameterRow kI7017Rows[] = {
    {"Канал 1", "", 0, 3, 0, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Канал 2", "", 0, 3, 2, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Канал 3", "", 0, 3, 4, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Канал 4", "", 0, 3, 6, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Канал 5", "", 0, 3, 8, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Канал 6", "", 0, 3, 10, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Канал 7", "", 0, 3, 12, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Канал 8", "", 0, 3, 14, 2, 0, false, 0, 0, 0, 3, 1, 0},
};

constexpr TParameterRow kGSMModemRows[] = {
    {"RSSI (уровень принимаемого сигнала)", "", 3, 1, 0, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"BER (частота появления ошибочных битов)", "", 3, 1, 1, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Баланс (в валюте счета)", "", 3, 2, 2, 5, 0, false, 0, 0, 0, 5, 1, 0},
};
// The signal values come with one request, the balance with another.
constexpr uint8_t kGSMModemGroups[] = {1, 1, 2};
// GroupsOf takes one group per row, so adding a row without its group fails to compile here.
static_assert(std::size(kGSMModemGroups) == std::size(kGSMModemRows));

constexpr TParameterRow kRMATimerRows[] = {
    {"Результат операции", "", 3, 1, 0, 1, 0, false, 0, 0, 0, 3, 1, 0},
};

// Both the NK33 and the IUVV constructors write this word into settings bytes 4-5.
constexpr uint16_t kSwitchWord = 3840;

// Numbers in the settings blocks, unsigned and least significant byte first.
constexpr TSettingsField kWord4Field{4, 2, kFormatUnsignedLE};
// Three bytes from byte 1. The constructor writes TIUVV::kDefaultField1 here: 6144 in the
// configurator's build and 8192 in the updater's.
constexpr TSettingsField kIUVVField1{1, 3, kFormatUnsignedLE};
// This byte holds the inverse of SetInvertFlag's argument: true writes 0 and false writes 1.
constexpr TSettingsField kIUVVInvertFlag{12, 1, kFormatUnsignedLE};
constexpr uint8_t kIUVVOutputByte = 6;
// The four input bytes run from 8 to 11, ending just below the invert flag at byte 12.
constexpr uint8_t kIUVVInputByte = 8;
// Byte 0 is shared by TIUVV, whose constructor writes 2, and TGPS_NMEA, whose constructor writes
// 3.
constexpr TSettingsField kByte0Field{0, 1, kFormatUnsignedLE};
// Holds SetTime's argument divided by 50, so the default 10000 is stored as 200. The request text
// starts right after this field, at byte 3.
constexpr TSettingsField kGSMTimeField{1, 2, kFormatUnsignedLE};
constexpr TSettingsField kRMATimerAddress{0, 2, kFormatUnsignedLE};

// One byte of the block, as the encoder writes a number into it.
constexpr TSettingsField ByteField(uint8_t AByte) { return {AByte, 1, kFormatUnsignedLE}; }

}  // namespace

// SetParameters installs the 19 rows. Speed 5, timeout 40 and line format 2 are the same as for
// the NK33 and the IUVV.
TKSUB::TKSUB(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Блок управления КСУБ-40";
  SetParameters(kKSUBRows);
  SpeedCode = 5;
  PollTimeout = 40;
  LineFormat = 2;
  Channel = kKSUBChannel;
}

// Passing the row count, 19, puts every row into one group.
std::string TKSUB::RequestGroups() const { return OneGroup(std::size(kKSUBRows)); }

TNK33::TNK33(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Коммутатор NK33";
  SetParameters(kNK33Rows);
  SpeedCode = 5;
  PollTimeout = 40;
  LineFormat = 2;
  SetWord4(kSwitchWord);
}

std::string TNK33::RequestGroups() const { return OneGroup(std::size(kNK33Rows)); }

void TNK33::SetWord4(int32_t AValue) { WriteSettingsField(*this, kWord4Field, AValue); }

TIUVV::TIUVV(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Интегрированное устройство ввода-вывода";
  SetParameters(kIUVVRows);
  SpeedCode = 5;
  PollTimeout = 40;
  LineFormat = 2;
  // Defaults are written in this order: byte 12 gets 0, bytes 4-5 the switch word, bytes 1-3 field
  // 1, and byte 0 the value 2. Finally each of bytes 6 to 11 gets -1.
  SetInvertFlag(true);
  SetWord4(kSwitchWord);
  SetField1(kDefaultField1);
  SetByte0(2);
  SetOutputBytes(-1, -1);
  SetInputBytes(-1, -1, -1, -1);
}

std::string TIUVV::RequestGroups() const { return OneGroup(std::size(kIUVVRows)); }

void TIUVV::SetInvertFlag(bool AValue) { WriteSettingsField(*this, kIUVVInvertFlag, AValue ? 0 : 1); }

void TIUVV::SetWord4(int32_t AValue) { WriteSettingsField(*this, kWord4Field, AValue); }

void TIUVV::SetField1(int32_t AValue) { WriteSettingsField(*this, kIUVVField1, AValue); }

void TIUVV::SetByte0(int32_t AValue) { WriteSettingsField(*this, kByte0Field, AValue); }

void TIUVV::SetOutputBytes(int32_t AOutput1, int32_t AOutput2) {
  uint8_t at = kIUVVOutputByte;
  // at starts at byte 6 and advances after each write, so AOutput1 lands in byte 6 and AOutput2 in
  // byte 7.
  for (int32_t v : {AOutput1, AOutput2}) WriteSettingsField(*this, ByteField(at++), v);
}

void TIUVV::SetInputBytes(int32_t AInput1, int32_t AInput2, int32_t AInput3, int32_t AInput4) {
  uint8_t at = kIUVVInputByte;
  // The same walk starts from byte 8: AInput1 to AInput4 land in bytes 8, 9, 10 and 11.
  for (int32_t v : {AInput1, AInput2, AInput3, AInput4}) WriteSettingsField(*this, ByteField(at++), v);
}

TGPS_NMEA::TGPS_NMEA(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  // The two builds give the device different names. Only the configurator's build also sets the
  // settings flag below; if constexpr removes that call from the updater's build.
  Attributes.Name = kConfiguratorBuild ? "Приёмник GPS NMEA" : "Антенна GPS NMEA";
  SetParameters(kGPSRows);
  // Speed 6, timeout 20 and line format 0 each differ from every other device in this file.
  SpeedCode = 6;
  PollTimeout = 20;
  LineFormat = 0;
  SetByte0(3);
  if constexpr (kConfiguratorBuild) SetSettingsFlag(true);
}

std::string TGPS_NMEA::RequestGroups() const { return OneGroup(std::size(kGPSRows)); }

void TGPS_NMEA::SetByte0(int32_t AValue) { WriteSettingsField(*this, kByte0Field, AValue); }

TI7017::TI7017(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ADC I-7017";
  SetParameters(kI7017Rows);
  SpeedCode = 5;
  PollTimeout = 10;
  LineFormat = 2;
}

std::string TI7017::RequestGroups() const { return OneGroup(std::size(kI7017Rows)); }

TGSMModem::TGSMModem(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "GSM-модем";
  SpeedCode = 1;
  PollTimeout = 6;
  LineFormat = 1;
  SetParameters(kGSMModemRows);
  // With the defaults, bytes 3 to 8 hold "*100#" and a zero byte, and bytes 1-2 hold 200.
  SetRequestText(kDefaultRequest);
  SetTime(kDefaultTime);
}

// Choosing only the balance asks for group 2 alone and leaves out the signal request.
std::string TGSMModem::RequestGroups() const { return GroupsOf(kGSMModemGroups); }

void TGSMModem::SetRequestText(std::string_view AText) {
  // Cut after conversion, so that a character is one byte when counted.
  std::string bytes = Utf8ToCp1251(AText);
  // Example: a 15-character request keeps its first 12 bytes, which with the zero byte fill bytes
  // 3 to 15.
  if (bytes.size() > kRequestCharacters) bytes.resize(kRequestCharacters);
  // The terminator is added after the cut, so it is written even when the text is exactly 12
  // characters long.
  bytes.push_back('\0');
  WriteSettingsBytes(kRequestByte, bytes);
}

// Integer division drops the remainder, so 10000 and 10049 both store 200; a negative time divides
// toward zero.
void TGSMModem::SetTime(int32_t ATime) { WriteSettingsField(*this, kGSMTimeField, ATime / 50); }

TRMATimer::TRMATimer(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Таймер радиомодема";
  SetParameters(kRMATimerRows);
  SpeedCode = 4;
  PollTimeout = 10;
}

std::string TRMATimer::RequestGroups() const { return OneGroup(std::size(kRMATimerRows)); }

int32_t TRMATimer::GetAddress() const { return ReadSettingsField(*this, kRMATimerAddress); }

void TRMATimer::SetAddress(int32_t AAddress) {
  // UpdateCaption runs whatever WriteSettingsField returns. TEE8005::SetAddress, by contrast,
  // calls it only when the write succeeds.
  WriteSettingsField(*this, kRMATimerAddress, AAddress);
  UpdateCaption();
}

}  // namespace zem
