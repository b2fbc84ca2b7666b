#include "adapters/SEOAdapters.h"

#include <cstdio>

#include "adapters/SettingsText.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// The current tariff and the status follow the four readings, as in the
// archive record, which packs the same fields by their sizes.
constexpr TParameterRow kSEORows[] = {
    {"Тариф №1", "", 1, 0, 0, 4, 1, false, 2, 8, 9, 5, 1, 0},
    {"Тариф №2", "", 1, 0, 4, 4, 1, false, 2, 8, 9, 5, 1, 0},
    {"Тариф №3", "", 1, 0, 8, 4, 1, false, 2, 8, 9, 5, 1, 0},
    {"Тариф №4", "", 1, 0, 12, 4, 1, false, 2, 8, 9, 5, 1, 0},
    {"Текущий тариф", "", 3, 1, 16, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "", 3, 1, 17, 1, 1, false, 0, 0, 0, 3, 1, 0},
};
// The meter answers everything in one request; the string is two
// characters longer than the table.
constexpr uint8_t kSEOGroups[] = {0, 0, 0, 0, 0, 0, 0, 0};

// Date and time in packed BCD without codes; four tariffs and their sum in
// thousandths of a kWh; the power in watts. The "T" of "Tсум" is Latin.
constexpr TParameterRow kSEO6605Rows[] = {
    {"Дата", "", 0, 0, 0, 3, 0, false, 14, 0, 0, 3, 1, 0},
    {"Время", "", 0, 0, 3, 3, 0, false, 14, 0, 0, 3, 1, 0},
    {"Текущий тариф", "", 0, 0, 6, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Статус", "", 3, 1, 7, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Тариф 1", "", 1, 1, 8, 4, 0, false, 2, 9, 9, 5, 0.001, 0},
    {"Тариф 2", "", 1, 1, 12, 4, 0, false, 2, 9, 9, 5, 0.001, 0},
    {"Тариф 3", "", 1, 1, 16, 4, 0, false, 2, 9, 9, 5, 0.001, 0},
    {"Тариф 4", "", 1, 1, 20, 4, 0, false, 2, 9, 9, 5, 0.001, 0},
    {"Tсум", "", 1, 1, 24, 4, 1, false, 2, 9, 9, 5, 0.001, 0},
    {"Мощность", "", 0, 1, 28, 2, 0, false, 8, 0, 0, 5, 1, 0},
};

}  // namespace

TSEOAdapter::TSEOAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭО-1";
  SetParameters(kSEORows);
  SpeedCode = 3;
  PollTimeout = 20;
}

std::string TSEOAdapter::RequestGroups() const { return GroupsOf(kSEOGroups); }

TSEO6605::TSEO6605(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭО-6005";
  SetParameters(kSEO6605Rows);
  SpeedCode = 5;
  PollTimeout = 5;
  LineFormat = 2;
}

// The meter answers everything in one request.
std::string TSEO6605::RequestGroups() const { return OneGroup(std::size(kSEO6605Rows)); }

int32_t TSEO6605::GetAddress() const {
  if (SettingsText.size() < kAddressDigits) return -1;
  return DecimalOr(std::string_view(SettingsText).substr(0, kAddressDigits), -1);
}

void TSEO6605::SetAddress(int32_t AAddress) {
  if (AAddress < 0 || SettingsText.size() < kAddressDigits) return;
  char digits[kAddressDigits + 1];
  std::snprintf(digits, sizeof digits, "%012d", static_cast<int>(AAddress));
  SettingsText.replace(0, kAddressDigits, digits, kAddressDigits);
  UpdateCaption();
}

}  // namespace zem
