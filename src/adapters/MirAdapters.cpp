/*
 * Sets up the МИР С-03 adapters: a base that fixes poll defaults and stores the meter password in
 * the settings text, and two variants that differ only in caption, parameter table and request
 * groups. Each row table is paired with a group table of the same length, one code per row, and
 * RequestGroups hands that table to GroupsOf. Both records start with a 3-byte serial number and a
 * 6-byte time stamp. After them the energy variant holds 36 four-byte registers and the power
 * variant 26 network values.
 */
#include "adapters/MirAdapters.h"

#include <algorithm>
#include <cctype>

#include "core/HexText.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

constexpr TParameterRow kMirC03_1Rows[] = {
    {"Заводской номер", "", 3, 1, 0, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время/Дата", "Tm", 3, 0, 3, 6, 0, false, 0, 0, 0, 5, 1, 0},
    {"A1+", "", 1, 1, 9, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"A1-", "", 1, 1, 13, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"R1+", "", 1, 1, 17, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"R1-", "", 1, 1, 21, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"A2+", "", 1, 1, 25, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"A2-", "", 1, 1, 29, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"R2+", "", 1, 1, 33, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"R2-", "", 1, 1, 37, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"A3+", "", 1, 1, 41, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"A3-", "", 1, 1, 45, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"R3+", "", 1, 1, 49, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"R3-", "", 1, 1, 53, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"A4+", "", 1, 1, 57, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"A4-", "", 1, 1, 61, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"R4+", "", 1, 1, 65, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"R4-", "", 1, 1, 69, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"A5+", "", 1, 1, 73, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"A5-", "", 1, 1, 77, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"R5+", "", 1, 1, 81, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"R5-", "", 1, 1, 85, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"A6+", "", 1, 1, 89, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"A6-", "", 1, 1, 93, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"R6+", "", 1, 1, 97, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"R6-", "", 1, 1, 101, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"A7+", "", 1, 1, 105, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"A7-", "", 1, 1, 109, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"R7+", "", 1, 1, 113, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"R7-", "", 1, 1, 117, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"A8+", "", 1, 1, 121, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"A8-", "", 1, 1, 125, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"R8+", "", 1, 1, 129, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"R8-", "", 1, 1, 133, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"A+", "", 1, 1, 137, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"A-", "", 1, 1, 141, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"R+", "", 1, 1, 145, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"R-", "", 1, 1, 149, 4, 1, false, 2, 13, 13, 5, 1, 0},
};
// There is one code per row of kMirC03_1Rows, 38 of each. The serial number takes code 1 and the
// time code 2. The four registers of each of the eight tariffs share one code from 3 to 10, and
// the four totals share 11.
constexpr uint8_t kMirC03_1Groups[] = {1, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9,
                                       9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11};

// From offset 9 each value is five bytes, up to the power factors, which end at 129. The 1-byte
// tariff and the 4-byte meter state follow, so the record ends at byte 134.
constexpr TParameterRow kMirC03_2Rows[] = {
    {"Заводской номер", "", 3, 1, 0, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время/Дата", "Tm", 3, 0, 3, 6, 0, false, 0, 0, 0, 5, 1, 0},
    {"Активная мощность ф.A", "Pa", 0, 2, 9, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Активная мощность ф.B", "Pb", 0, 2, 14, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Активная мощность ф.C", "Pc", 0, 2, 19, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Активная мощность", "P", 0, 2, 24, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Реактивная мощность ф.A", "Ra", 0, 2, 29, 5, 1, false, 8, 4, 4, 5, 1, 0},
    {"Реактивная мощность ф.B", "Rb", 0, 2, 34, 5, 1, false, 8, 4, 4, 5, 1, 0},
    {"Реактивная мощность ф.C", "Rc", 0, 2, 39, 5, 1, false, 8, 4, 4, 5, 1, 0},
    {"Реактивная мощность", "R", 0, 2, 44, 5, 1, false, 8, 4, 4, 5, 1, 0},
    {"Полная мощность ф.A", "Sa", 0, 2, 49, 5, 1, false, 8, 8, 8, 5, 1, 0},
    {"Полная мощность ф.B", "Sb", 0, 2, 54, 5, 1, false, 8, 8, 8, 5, 1, 0},
    {"Полная мощность ф.C", "Sc", 0, 2, 59, 5, 1, false, 8, 8, 8, 5, 1, 0},
    {"Полная мощность", "S", 0, 2, 64, 5, 1, false, 8, 8, 8, 5, 1, 0},
    {"Частота сети", "f", 0, 2, 69, 5, 1, false, 13, 0, 0, 5, 1, 0},
    {"Напряжение ф.A", "Ua", 0, 2, 74, 5, 1, false, 11, 0, 0, 5, 1, 0},
    {"Напряжение ф.B", "Ub", 0, 2, 79, 5, 1, false, 11, 0, 0, 5, 1, 0},
    {"Напряжение ф.C", "Uc", 0, 2, 84, 5, 1, false, 11, 0, 0, 5, 1, 0},
    {"Ток ф.A", "I1", 0, 2, 89, 5, 1, false, 10, 0, 0, 5, 1, 0},
    {"Ток ф.B", "I2", 0, 2, 94, 5, 1, false, 10, 0, 0, 5, 1, 0},
    {"Ток ф.C", "I3", 0, 2, 99, 5, 1, false, 10, 0, 0, 5, 1, 0},
    {"Температура внутри счетчика", "", 0, 2, 104, 5, 0, false, 5, 0, 0, 5, 1, 0},
    {"Kоэффициент мощности ф.A", "Ka", 0, 2, 109, 5, 1, false, 1, 1, 1, 5, 1, 0},
    {"Kоэффициент мощности ф.B", "Kb", 0, 2, 114, 5, 1, false, 1, 1, 1, 5, 1, 0},
    {"Kоэффициент мощности ф.C", "Kc", 0, 2, 119, 5, 1, false, 1, 1, 1, 5, 1, 0},
    {"Kоэффициент мощности", "K", 0, 2, 124, 5, 1, false, 1, 1, 1, 5, 1, 0},
    {"Текущий тариф", "", 3, 1, 129, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Состояние счетчика", "", 3, 1, 130, 4, 1, false, 0, 0, 0, 3, 1, 0},
};
// There are 28 codes for 28 rows: serial number 1, time 2, and 3 for every network value, the
// tariff and the state, so all of these come in one request.
constexpr uint8_t kMirC03_2Groups[] = {1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
                                       3};

constexpr size_t kMirPasswordDigits = 16;
// SettingsText holds two hex digits per byte. Character 2 is therefore where settings byte 1
// begins, and the 16 digits reach byte 8.
constexpr size_t kPasswordPosition = 2;  // settings byte 1

}  // namespace

TMirC03Base::TMirC03Base(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  SpeedCode = 5;
  PollTimeout = 6;
  LineFormat = 2;
  // The default password goes through the same checks as any other. Its answer is not examined, so
  // a settings text too short for it stays as it was.
  SetPassword(kDefaultPassword);
}

bool TMirC03Base::SetPassword(std::string_view AHexText) {
  // Every character is checked before anything is cut or padded, so a text with a non-hex
  // character returns false without touching SettingsText.
  if (!std::all_of(AHexText.begin(), AHexText.end(), IsHexDigit)) return false;
  std::string digits(AHexText.substr(0, kMirPasswordDigits));
  // The text is left-padded to exactly 16 digits and then upper-cased: "1a2b" becomes twelve "0"
  // followed by "1A2B".
  digits.insert(0, kMirPasswordDigits - digits.size(), '0');
  for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The size check runs after the digits are prepared. A SettingsText shorter than 18 characters
  // cannot hold the replaced span, so the call returns false and changes nothing.
  if (SettingsText.size() < kPasswordPosition + kMirPasswordDigits) return false;
  SettingsText.replace(kPasswordPosition, kMirPasswordDigits, digits);
  return true;
}

TMirC03_1::TMirC03_1(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. МИР С-03 энергия";
  SetParameters(kMirC03_1Rows);
}

std::string TMirC03_1::RequestGroups() const { return GroupsOf(kMirC03_1Groups); }

TMirC03_2::TMirC03_2(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. МИР С-03 мощность";
  SetParameters(kMirC03_2Rows);
}

std::string TMirC03_2::RequestGroups() const { return GroupsOf(kMirC03_2Groups); }

}  // namespace zem
