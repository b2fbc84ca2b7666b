/*
 * Implements adapters for EMPS electricity meters: the D210S4, a variant with another speed code
 * and a cleared flag, and two X 4XXX adapters. Each constructor installs a row table, and
 * RequestGroups passes a per-row group string to GroupsOf. Passwords are converted to
 * Windows-1251, then cut or padded with zero bytes to a fixed length and written into the settings
 * block. The D210S4 reads its address from the settings text, where the second character is a
 * digit count and the digits follow it. The second X 4XXX adapter sets only its name and table.
 */
#include "adapters/EMPSAdapters.h"

#include "adapters/SettingsText.h"
#include "platform/CodePage.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

constexpr TParameterRow kEMPSD210S4Rows[] = {
    {"Серийный номер", "", 3, 0, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Сетевой номер", "", 3, 0, 4, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 8, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 11, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "", 3, 0, 14, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Активная +", "", 1, 0, 15, 4, 1, false, 0, 0, 0, 5, 0.1, 0},
    {"Активная 1 +", "", 1, 0, 19, 4, 1, false, 0, 0, 0, 5, 0.1, 0},
    {"Активная 2 +", "", 1, 0, 23, 4, 1, false, 0, 0, 0, 5, 0.1, 0},
    {"Активная 3 +", "", 1, 0, 27, 4, 1, false, 0, 0, 0, 5, 0.1, 0},
    {"Активная 4 +", "", 1, 0, 31, 4, 1, false, 0, 0, 0, 5, 0.1, 0},
    {"Активная -", "", 1, 0, 35, 4, 1, false, 0, 0, 0, 5, 0.1, 0},
};
// One request brings everything; the string stops short of the last two
// rows, which therefore add no group.
constexpr uint8_t kEMPSD210S4Groups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

// The X 4XXX: serial number, time, date and status in packed BCD, then
// 4-byte binary registers. The "E" registers of the first entry are scaled
// by ten to the eighth power, not its inverse.
constexpr TParameterRow kEMPSX4XXX1Rows[] = {
    {"Серийный номер", "", 3, 0, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 4, 0, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "", 3, 0, 11, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"T1", "", 1, 1, 13, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"T2", "", 1, 1, 17, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"T3", "", 1, 1, 21, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"T4", "", 1, 1, 25, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"T5", "", 1, 1, 29, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"T6", "", 1, 1, 33, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"T7", "", 1, 1, 37, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"T8", "", 1, 1, 41, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"E1", "", 1, 1, 45, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E2", "", 1, 1, 49, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E3", "", 1, 1, 53, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E4", "", 1, 1, 57, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E5", "", 1, 1, 61, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E6", "", 1, 1, 65, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E7", "", 1, 1, 69, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E8", "", 1, 1, 73, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E9", "", 1, 1, 77, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E10", "", 1, 1, 81, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E11", "", 1, 1, 85, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E12", "", 1, 1, 89, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E13", "", 1, 1, 93, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E14", "", 1, 1, 97, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E15", "", 1, 1, 101, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E16", "", 1, 1, 105, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E17", "", 1, 1, 109, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E18", "", 1, 1, 113, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E19", "", 1, 1, 117, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E20", "", 1, 1, 121, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E21", "", 1, 1, 125, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E22", "", 1, 1, 129, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E23", "", 1, 1, 133, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
    {"E24", "", 1, 1, 137, 4, 1, false, 0, 0, 0, 5, 1e8, 0},
};
// The serial number is alone in group 0, time and date share group 1, and the status is group 2.
// The eight T registers share group 3. The E registers follow in blocks of eight: E1-E8 in group
// 4, E9-E16 in group 5 and E17-E24 in group 6.
constexpr uint8_t kEMPSX4XXX1Groups[] = {0, 1, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4,
                                         4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6};
static_assert(std::size(kEMPSX4XXX1Groups) == std::size(kEMPSX4XXX1Rows));

// Uses the same first four rows and offsets as the first table. Then come four tariffs, twelve E
// registers scaled like the tariffs, and two-byte currents, voltages, powers, power factors and
// frequency, ending at byte 110.
constexpr TParameterRow kEMPSX4XXX2Rows[] = {
    {"Серийный номер", "", 3, 0, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 4, 0, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "", 3, 0, 11, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"T1", "", 1, 1, 13, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"T2", "", 1, 1, 17, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"T3", "", 1, 1, 21, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"T4", "", 1, 1, 25, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"E1", "", 1, 1, 29, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"E2", "", 1, 1, 33, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"E3", "", 1, 1, 37, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"E4", "", 1, 1, 41, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"E5", "", 1, 1, 45, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"E6", "", 1, 1, 49, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"E7", "", 1, 1, 53, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"E8", "", 1, 1, 57, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"E9", "", 1, 1, 61, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"E10", "", 1, 1, 65, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"E11", "", 1, 1, 69, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"E12", "", 1, 1, 73, 4, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"I1", "", 1, 1, 77, 2, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"I2", "", 1, 1, 79, 2, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"I3", "", 1, 1, 81, 2, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"U1", "", 1, 1, 83, 2, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"U2", "", 1, 1, 85, 2, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"U3", "", 1, 1, 87, 2, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"P1", "", 1, 1, 89, 2, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"P2", "", 1, 1, 91, 2, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"P3", "", 1, 1, 93, 2, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"S1", "", 1, 1, 95, 2, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"S2", "", 1, 1, 97, 2, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"S3", "", 1, 1, 99, 2, 1, false, 0, 0, 0, 5, 0.0001, 0},
    {"PF1", "", 1, 1, 101, 2, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"PF2", "", 1, 1, 103, 2, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"PF3", "", 1, 1, 105, 2, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"PF", "", 1, 1, 107, 2, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"Частота", "", 1, 1, 109, 2, 1, false, 0, 0, 0, 5, 0.1, 0},
};
// The frequency comes with the currents, voltages and powers.
constexpr uint8_t kEMPSX4XXX2Groups[] = {0, 1, 1, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
                                         4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 5};
// 37 entries for 37 rows. E1-E12 share group 4, the twelve phase rows group 5 and the four power
// factors group 6.
static_assert(std::size(kEMPSX4XXX2Groups) == std::size(kEMPSX4XXX2Rows));

// Settings text: the digit count is the second character, the digits follow.
constexpr size_t kDigitCountChar = 1;

}  // namespace

// Called from the constructor, SetPassword resolves to this class's version, so kDefaultPassword
// is written at kPasswordByte.
TEMPSD210S4Adapter::TEMPSD210S4Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. EMPS D210S4";
  SetParameters(kEMPSD210S4Rows);
  SpeedCode = 4;
  PollTimeout = 24;
  PollAttempts = 3;
  SetPassword(kDefaultPassword);
}

std::string TEMPSD210S4Adapter::RequestGroups() const { return GroupsOf(kEMPSD210S4Groups); }

int32_t TEMPSD210S4Adapter::GetAddress() const {
  // Position 1 must exist before the count is read.
  if (SettingsText.size() <= kDigitCountChar) return 0;
  const char count = SettingsText[kDigitCountChar];
  // Only '1' to '9' count as a digit count. A '0' or any other character gives address 0.
  if (count < '1' || count > '9') return 0;
  // Position 2 exists because the size is at least 2. substr shortens the count to what remains,
  // so a text shorter than the count passes fewer digits.
  const std::string_view digits = std::string_view(SettingsText).substr(kDigitCountChar + 1, count - '0');
  // Example: with '3' at position 1 followed by "1259", only "125" reaches DecimalOrZero.
  return DecimalOrZero(digits);
}

void TEMPSD210S4Adapter::SetPassword(std::string_view APassword) {
  std::string bytes = Utf8ToCp1251(APassword);
  // Conversion comes before the resize, so the length counts Windows-1251 bytes. Exactly
  // kPasswordLength bytes are always written, padded with zeros or cut.
  bytes.resize(kPasswordLength, '\0');
  WriteSettingsBytes(kPasswordByte, bytes);
}

TEMPS_D210S4Adapter::TEMPS_D210S4Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  // Only the speed code and the byte-5 flag change here. The name, table, timeout and password
  // stay as the base's constructor left them.
  SpeedCode = 5;
  SetByte5Flag(false);
}

TEMPS_X_4XXX1Adapter::TEMPS_X_4XXX1Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. EMPS X 4XXX";
  SetParameters(kEMPSX4XXX1Rows);
  SpeedCode = 5;
  PollTimeout = 10;
  LineFormat = 2;
  PollAttempts = 3;
  // This is the same password call as the D210S4's, but this class's version writes from byte 0.
  SetPassword(kDefaultPassword);
}

std::string TEMPS_X_4XXX1Adapter::RequestGroups() const { return GroupsOf(kEMPSX4XXX1Groups); }

void TEMPS_X_4XXX1Adapter::SetPassword(std::string_view APassword) {
  // Cut after conversion: the field holds eight characters, one byte each.
  std::string bytes = Utf8ToCp1251(APassword);
  // Zero padding makes a short password fill the whole field, so none of the old characters remain
  // after it.
  bytes.resize(kPasswordLength, '\0');
  WriteSettingsBytes(0, bytes);
}

TEMPS_X_4XXX2Adapter::TEMPS_X_4XXX2Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. EMPS X 4XXX 2";
  // Only the name and the 37-row table are set here. Speed, timeout, line format, attempts and
  // password are whatever the base's constructor writes.
  SetParameters(kEMPSX4XXX2Rows);
}

std::string TEMPS_X_4XXX2Adapter::RequestGroups() const { return GroupsOf(kEMPSX4XXX2Groups); }

}  // namespace zem
