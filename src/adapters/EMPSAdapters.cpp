#include "adapters/EMPSAdapters.h"

#include "adapters/SettingsText.h"
#include "platform/CodePage.h"

namespace zem {

namespace {

// Rows: caption, code, kind, format, offset, size, setting flag, selected,
// quantity group, unit, display unit, display format, scale, range.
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

// Settings text: the digit count is the second character, the digits follow.
constexpr size_t kDigitCountChar = 1;

}  // namespace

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
  if (SettingsText.size() <= kDigitCountChar) return 0;
  const char count = SettingsText[kDigitCountChar];
  if (count < '1' || count > '9') return 0;
  const std::string_view digits = std::string_view(SettingsText).substr(kDigitCountChar + 1, count - '0');
  return DecimalOrZero(digits);
}

void TEMPSD210S4Adapter::SetPassword(std::string_view APassword) {
  std::string bytes = Utf8ToCp1251(APassword);
  bytes.resize(kPasswordLength, '\0');
  WriteSettingsBytes(kPasswordByte, bytes);
}

}  // namespace zem
