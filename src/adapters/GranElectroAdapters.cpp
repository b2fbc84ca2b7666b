/*
 * Builds the parameter tables for the Гран-Электро СС301 meter's two reply forms and for its month
 * and 30-minute archives, each table paired with a group table that puts its rows into requests.
 * The shared base sets the line values, keeps a flag in settings byte 0, and keeps an 8-byte
 * password in bytes 1-8, which it reads from and writes back as hex text. Each derived constructor
 * names the device and loads its row table through SetParameters. Its RequestGroups passes the
 * matching group table to GroupsOf, so the two tables of a pair hold equal counts in the same row
 * order.
 */
#include "adapters/GranElectroAdapters.h"

#include "core/HexText.h"

namespace zem {

namespace {

// SetByte0Flag writes this byte; the password starts right after it, so the flag and the password
// bytes never share a byte.
constexpr size_t kFlagByte = 0;
// The password occupies bytes 1 through 8, eight bytes from this one.
constexpr size_t kGranPasswordByte = 1;
// Both password methods rely on an even count: SetPassword reads it two digits at a time and
// GetPassword loops over half of it.
constexpr size_t kGranPasswordDigits = 16;  // 8 bytes given as hex digits

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// Serial number, transformer ratios and the weight of the lowest digit,
// then the sum and tariffs A to H of the active and reactive energy, each
// forward and reverse, as 4-byte binary counters.
constexpr TParameterRow kGranElectroRows[] = {
    {"Серийный номер", "", 3, 0, 0, 5, 1, false, 0, 0, 0, 3, 1, 0},
    {"Коэффициент по току", "", 3, 1, 5, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Коэффициент по напряжению", "", 3, 1, 9, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Вес младшего разряда", "", 3, 1, 13, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"E+", "", 1, 1, 15, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"E-", "", 1, 1, 19, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"R+", "", 1, 1, 23, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"R-", "", 1, 1, 27, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EA+", "", 1, 1, 31, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EA-", "", 1, 1, 35, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RA+", "", 1, 1, 39, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RA-", "", 1, 1, 43, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EB+", "", 1, 1, 47, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EB-", "", 1, 1, 51, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RB+", "", 1, 1, 55, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RB-", "", 1, 1, 59, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EC+", "", 1, 1, 63, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EC-", "", 1, 1, 67, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RC+", "", 1, 1, 71, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RC-", "", 1, 1, 75, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"ED+", "", 1, 1, 79, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"ED-", "", 1, 1, 83, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RD+", "", 1, 1, 87, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RD-", "", 1, 1, 91, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EE+", "", 1, 1, 95, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EE-", "", 1, 1, 99, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RE+", "", 1, 1, 103, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RE-", "", 1, 1, 107, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EF+", "", 1, 1, 111, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EF-", "", 1, 1, 115, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RF+", "", 1, 1, 119, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RF-", "", 1, 1, 123, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EG+", "", 1, 1, 127, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EG-", "", 1, 1, 131, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RG+", "", 1, 1, 135, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RG-", "", 1, 1, 139, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EH+", "", 1, 1, 143, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EH-", "", 1, 1, 147, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RH+", "", 1, 1, 151, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RH-", "", 1, 1, 155, 4, 1, false, 0, 0, 0, 3, 1, 0},
};
// One request per block of four energies.
constexpr uint8_t kGranElectroGroups[] = {0, 1, 2, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7,
                                          8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12};

// Identity and time, energy totals, powers, phase values and status bytes.
constexpr TParameterRow kGranElectro2Rows[] = {
    {"Серийный номер", "", 3, 0, 0, 5, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "", 3, 0, 5, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "", 3, 0, 8, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Коэффициент по току", "", 3, 1, 11, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Коэффициент по напряжению", "", 3, 1, 15, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Вес младшего разряда", "", 3, 1, 19, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"E+", "", 1, 1, 21, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"E-", "", 1, 1, 25, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"R+", "", 1, 1, 29, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"R-", "", 1, 1, 33, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"p+", "", 4, 2, 37, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"p-", "", 4, 2, 42, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"q+", "", 4, 2, 47, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"q-", "", 4, 2, 52, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"P", "", 0, 2, 57, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Pa", "", 0, 2, 62, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Pb", "", 0, 2, 67, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Pc", "", 0, 2, 72, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Q", "", 0, 2, 77, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Qa", "", 0, 2, 82, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Qb", "", 0, 2, 87, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Qc", "", 0, 2, 92, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Ua", "", 0, 2, 97, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Ub", "", 0, 2, 102, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Uc", "", 0, 2, 107, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Ia", "", 0, 2, 112, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Ib", "", 0, 2, 117, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Ic", "", 0, 2, 122, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Ka", "", 0, 2, 127, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Kb", "", 0, 2, 132, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Kc", "", 0, 2, 137, 5, 1, false, 0, 0, 0, 5, 1, 0},
    {"Частота", "", 0, 2, 142, 5, 1, false, 13, 0, 0, 5, 1, 0},
    {"Квадрант", "", 0, 1, 147, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Тариф", "", 0, 1, 148, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Сезон", "", 0, 1, 149, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Батарея", "", 0, 1, 150, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Исполнение", "", 3, 1, 151, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Доп.тарифы", "", 3, 1, 153, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Доп.направ.", "", 0, 1, 154, 1, 1, false, 0, 0, 0, 3, 1, 0},
};
constexpr uint8_t kGranElectro2Groups[] = {0, 1, 1, 2, 3, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8,
                                           8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 13, 13, 13, 13, 14, 14, 14};

// A month record: the energies without measure group, then time and date.
constexpr TParameterRow kGranElectroMonthRows[] = {
    {"E+", "", 1, 1, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"E-", "", 1, 1, 4, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"R+", "", 1, 1, 8, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"R-", "", 1, 1, 12, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EA+", "", 1, 1, 16, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EA-", "", 1, 1, 20, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RA+", "", 1, 1, 24, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RA-", "", 1, 1, 28, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EB+", "", 1, 1, 32, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EB-", "", 1, 1, 36, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RB+", "", 1, 1, 40, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RB-", "", 1, 1, 44, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EC+", "", 1, 1, 48, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EC-", "", 1, 1, 52, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RC+", "", 1, 1, 56, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RC-", "", 1, 1, 60, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"ED+", "", 1, 1, 64, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"ED-", "", 1, 1, 68, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RD+", "", 1, 1, 72, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RD-", "", 1, 1, 76, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EE+", "", 1, 1, 80, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EE-", "", 1, 1, 84, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RE+", "", 1, 1, 88, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RE-", "", 1, 1, 92, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EF+", "", 1, 1, 96, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EF-", "", 1, 1, 100, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RF+", "", 1, 1, 104, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RF-", "", 1, 1, 108, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EG+", "", 1, 1, 112, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EG-", "", 1, 1, 116, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RG+", "", 1, 1, 120, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RG-", "", 1, 1, 124, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EH+", "", 1, 1, 128, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"EH-", "", 1, 1, 132, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RH+", "", 1, 1, 136, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"RH-", "", 1, 1, 140, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "", 3, 0, 144, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "", 3, 0, 147, 3, 1, false, 0, 0, 0, 3, 1, 0},
};
// Each tariff's four energies share one request; the stamp is group 37.
constexpr uint8_t kGranElectroMonthGroups[] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4,
                                               4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 37, 37};

// A 30-minute slice: four increments, then the stamp.
constexpr TParameterRow kGranElectroHHRows[] = {
    {"E+", "", 2, 1, 0, 2, 1, false, 0, 0, 0, 5, 1, 0},
    {"E-", "", 2, 1, 2, 2, 1, false, 0, 0, 0, 5, 1, 0},
    {"R+", "", 2, 1, 4, 2, 1, false, 0, 0, 0, 5, 1, 0},
    {"R-", "", 2, 1, 6, 2, 1, false, 0, 0, 0, 5, 1, 0},
    {"Год", "", 3, 0, 8, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Месяц", "", 3, 0, 9, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"День", "", 3, 0, 10, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Час", "", 3, 0, 11, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Минуты", "", 3, 0, 12, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Секунды", "", 3, 0, 13, 1, 1, false, 0, 0, 0, 3, 1, 0},
};
// The four increments share request 0, and the six stamp fields share group 37, the same number
// the month table uses for its stamp; a slice is 14 bytes, increments at 0-7 and stamp fields at
// 8-13.
constexpr uint8_t kGranElectroHHGroups[] = {0, 0, 0, 0, 37, 37, 37, 37, 37, 37};

}  // namespace

// Sets the family's line values, then the default password and a flag byte of 01. The answer from
// SetPassword is not checked here; the default is 16 decimal characters, so both of its checks
// pass.
TGranElectroBase::TGranElectroBase(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  SpeedCode = 4;
  PollTimeout = 4;
  LineFormat = 2;
  SetPassword(kDefaultPassword);
  SetByte0Flag(true);
}

// Parses digit pairs at positions 0, 2, … 14 into 8 bytes and writes them only after the loop. A
// bad pair anywhere returns false before any settings byte changes. Characters after the 16th are
// ignored: "0011223344556677FF" stores 00 11 22 33 44 55 66 77.
bool TGranElectroBase::SetPassword(std::string_view AHexText) {
  // Shorter text is refused outright, so a 15-digit text is never read half-way.
  if (AHexText.size() < kGranPasswordDigits) return false;
  std::string bytes;
  for (size_t i = 0; i < kGranPasswordDigits; i += 2) {
    const int v = HexPairValue(AHexText, i);
    // A negative value from HexPairValue marks a pair that is not two hex digits.
    if (v < 0) return false;
    bytes.push_back(static_cast<char>(v));
  }
  // All eight bytes go in one write starting at byte 1; byte 0, the flag, stays as it is.
  WriteSettingsBytes(kGranPasswordByte, bytes);
  return true;
}

// Reads settings bytes 1 to 8 in order and appends each one as hex. Bytes 00 11 22 33 44 55 66 77
// come back as 0011223344556677, the form SetPassword takes.
std::string TGranElectroBase::GetPassword() const {
  std::string digits;
  for (size_t i = 0; i < kGranPasswordDigits / 2; ++i) {
    AppendHexByte(digits, SettingsByte(kGranPasswordByte + i));
  }
  return digits;
}

// True writes 01 and false writes 00; no other settings byte is touched.
void TGranElectroBase::SetByte0Flag(bool AFlag) { SetSettingsByte(kFlagByte, AFlag ? 1 : 0); }

// Loads the 40 rows of the first form: serial number, ratios and weight at offsets 0-14, then 36
// four-byte counters from offset 15, with the last (RH-) at 155, so a reply covers 159 bytes.
TGranElectro::TGranElectro(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Гран-Электро СС301";
  SetParameters(kGranElectroRows);
}

// Rows 0-3 get requests 0-3 of their own, and the 36 counters fall into groups 4 to 12.
std::string TGranElectro::RequestGroups() const { return GroupsOf(kGranElectroGroups); }

// Loads the 39 rows of the second form: time and date move the ratios to 11 and 15, powers and
// phase values are 5-byte fields from 37 to 146, and the last 1-byte field sits at 154.
TGranElectro2::TGranElectro2(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Гран-Электро СС301 II";
  SetParameters(kGranElectro2Rows);
}

std::string TGranElectro2::RequestGroups() const { return GroupsOf(kGranElectro2Groups); }

// Month records start straight with the 36 counters at offset 0, so each sits 15 bytes earlier
// than in the first form (EA+ at 16 instead of 31). The record ends with a 3-byte time at 144 and
// a 3-byte date at 147.
TGranElectroMonth::TGranElectroMonth(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Гран-Электро СС301 мес.";
  SetParameters(kGranElectroMonthRows);
}

// Groups 0 to 8 cover the sum and the eight tariff blocks of four; 37 covers time and date.
std::string TGranElectroMonth::RequestGroups() const { return GroupsOf(kGranElectroMonthGroups); }

// Slice rows are 2-byte increments, not the 4-byte counters that the other three tables use.
TGranElectroHH::TGranElectroHH(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Гран-Электро СС301 срезы";
  SetParameters(kGranElectroHHRows);
}

std::string TGranElectroHH::RequestGroups() const { return GroupsOf(kGranElectroHHGroups); }

}  // namespace zem
