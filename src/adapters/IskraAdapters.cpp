/*
 * Describes the ISKRAEMECO ME163, СЭЭО1/СЭЭТx and СЭА meters. Each constructor sets the caption,
 * rows, speed code, poll timeout and line format, and RequestGroups passes GroupsOf a group table
 * kept in row order. The first two meters share TISKRABase, which reads the meter address back out
 * of the settings text as decimal digits. The СЭА-102 instead writes a three-byte serial number
 * into the settings block, and the СЭА-32 takes everything from it except the caption.
 */
#include "adapters/IskraAdapters.h"

#include <cstdint>
#include <limits>

#include "adapters/SettingsFields.h"
#include "core/HexText.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

constexpr TParameterRow kISKRAEMECO_ME163Rows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 3, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Активная +", "", 1, 2, 6, 8, 1, false, 0, 0, 0, 5, 1, 0},
    {"Активная 1 +", "", 1, 2, 14, 8, 1, false, 0, 0, 0, 5, 1, 0},
    {"Активная 2 +", "", 1, 2, 22, 8, 1, false, 0, 0, 0, 5, 1, 0},
    {"Активная 3 +", "", 1, 2, 30, 8, 1, false, 0, 0, 0, 5, 1, 0},
    {"Активная 4 +", "", 1, 2, 38, 8, 1, false, 0, 0, 0, 5, 1, 0},
    {"Ток", "", 0, 2, 46, 6, 1, false, 10, 0, 0, 5, 1, 0},
    {"Напряжение", "", 0, 2, 52, 6, 1, false, 11, 0, 0, 5, 1, 0},
    {"Код ошибки", "", 3, 0, 58, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Флаги непринятых параметров", "", 3, 1, 62, 2, 1, false, 0, 0, 0, 3, 1, 0},
};
// Every reading row falls in group 0; only the flags row at offset 62 takes 37.
constexpr uint8_t kISKRAEMECO_ME163Groups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 37};

constexpr TParameterRow kCEEORows[] = {
    {"Фабричный номер счетчика", "", 3, 0, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Код ошибки", "", 3, 0, 10, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Версия прошивки счетчика", "", 3, 0, 11, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Статус календаря", "", 3, 0, 13, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия - Сумма тарифов", "", 1, 2, 16, 6, 1, false, 2, 9, 9, 5, 1, 0},
    {"Энергия - Тариф A", "", 1, 2, 22, 6, 1, false, 2, 9, 9, 5, 1, 0},
    {"Энергия – Тариф B", "", 1, 2, 28, 6, 1, false, 2, 9, 9, 5, 1, 0},
    {"Энергия – Тариф C", "", 1, 2, 34, 6, 1, false, 2, 9, 9, 5, 1, 0},
    {"Энергия – Тариф D", "", 1, 2, 40, 6, 1, false, 2, 9, 9, 5, 1, 0},
    {"Pmax (в текущем периоде)", "", 3, 2, 46, 5, 1, false, 8, 1, 1, 5, 1, 0},
    {"Порог договорной мощности", "", 3, 2, 51, 5, 1, false, 8, 1, 1, 5, 1, 0},
    {"Сумма превышенной мощности", "", 3, 2, 56, 6, 1, false, 8, 1, 1, 5, 1, 0},
    {"Кол-во превышений мощности", "", 3, 0, 62, 3, 1, false, 0, 0, 0, 5, 1, 0},
    {"Суммарная мощность", "", 3, 2, 65, 6, 1, false, 8, 1, 1, 5, 1, 0},
    {"Флаги непринятых параметров", "", 3, 1, 71, 2, 1, false, 0, 0, 0, 3, 1, 0},
};
// Rows 0 to 14 each get a group of their own, 1 to 15. The last two rows, the total power and the
// flags, both take 37.
constexpr uint8_t kCEEOGroups[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 37, 37};

constexpr TParameterRow kCEA_102Rows[] = {
    {"Серийный номер", "", 3, 1, 0, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Версия ПО счетчика", "", 3, 1, 3, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"День недели", "", 3, 0, 7, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 8, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр флагов", "", 3, 1, 11, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код ошибки", "", 3, 1, 13, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия тариф 1", "", 1, 2, 14, 5, 1, false, 2, 9, 9, 5, 1, 0},
    {"Энергия тариф 2", "", 1, 2, 19, 5, 1, false, 2, 9, 9, 5, 1, 0},
    {"Энергия тариф 3", "", 1, 2, 24, 5, 1, false, 2, 9, 9, 5, 1, 0},
    {"Энергия тариф 4", "", 1, 2, 29, 5, 1, false, 2, 9, 9, 5, 1, 0},
    {"Энергия тариф 5", "", 1, 2, 34, 5, 1, false, 2, 9, 9, 5, 1, 0},
    {"Энергия тариф 6", "", 1, 2, 39, 5, 1, false, 2, 9, 9, 5, 1, 0},
    {"Энергия тариф 7", "", 1, 2, 44, 5, 1, false, 2, 9, 9, 5, 1, 0},
    {"Энергия тариф 8", "", 1, 2, 49, 5, 1, false, 2, 9, 9, 5, 1, 0},
    {"Текущая мощность", "", 3, 2, 54, 4, 1, false, 8, 0, 0, 5, 1, 0},
};
// Serial number and firmware version share group 1; time, weekday and date share 2; flags and
// error code share 3; all eight tariffs share 4; and the current power is alone in 5.
constexpr uint8_t kCEA_102Groups[] = {1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5};

}  // namespace

std::string TISKRABase::GetAddressText() const {
  // SettingsText[1] is the second hex character, which the class comment gives as the low digit of
  // settings byte 0, holding L. A text of one character or less yields −1, which the next check
  // turns into empty text.
  const int digits = SettingsText.size() > 1 ? HexDigitValue(SettingsText[1]) : -1;
  // Empty text also results when L is 0, when HexDigitValue gives no positive value, or when
  // nothing follows the first settings byte.
  if (digits <= 0 || SettingsText.size() <= 2) return {};
  // Example: a settings text beginning "03123" gives L = 3 and returns "123". substr stops at the
  // end of the text, so fewer than L remaining characters give a shorter address.
  return SettingsText.substr(2, static_cast<size_t>(digits));
}

int32_t TISKRABase::GetAddress() const {
  const std::string text = GetAddressText();
  if (text.empty()) return 0;
  int64_t value = 0;
  // The value is accumulated in 64 bits and checked after each digit, so it cannot overflow before
  // the limit test. "2147483648" returns 0, "007" returns 7, and "12A" returns 0.
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int32_t>::max()) return 0;
  }
  return static_cast<int32_t>(value);
}

TISKRAEMECO_ME163::TISKRAEMECO_ME163(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ISKRAEMECO ME163";
  SetParameters(kISKRAEMECO_ME163Rows);
  SpeedCode = 5;
  // The ME163 gets the longest poll timeout in this file apart from the СЭЭО's 200.
  PollTimeout = 100;
  LineFormat = 2;
}

std::string TISKRAEMECO_ME163::RequestGroups() const { return GroupsOf(kISKRAEMECO_ME163Groups); }

TCEEO::TCEEO(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭЭО1/СЭЭТx";
  SetParameters(kCEEORows);
  SpeedCode = 10;
  PollTimeout = 200;
  LineFormat = 2;
}

std::string TCEEO::RequestGroups() const { return GroupsOf(kCEEOGroups); }

TCEA_102::TCEA_102(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭА-102";
  SetParameters(kCEA_102Rows);
  SpeedCode = 10;
  PollTimeout = 40;
  LineFormat = 2;
  // A fresh adapter carries serial number 1: settings bytes 0-2 hold 01 00 00.
  SetSerialNumber(1);
}

std::string TCEA_102::RequestGroups() const { return GroupsOf(kCEA_102Groups); }

// This writes only through WriteSettingsField; the "Серийный номер" row caption and its row entry
// are not touched.
void TCEA_102::SetSerialNumber(int32_t ANumber) { WriteSettingsField(*this, {0, 3, kFormatUnsignedLE}, ANumber); }

// Rows, groups, speed code, poll timeout, line format and serial number 1 all come from the
// СЭА-102 constructor.
TCEA_32::TCEA_32(TCustomEprom* AOwner) : TAdapterClass(AOwner) { Attributes.Name = "Эл. сч. СЭА-32"; }

}  // namespace zem
