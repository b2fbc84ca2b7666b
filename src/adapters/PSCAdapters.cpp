/*
 * Builds the ПСЧ-3/4 meter adapters from one eight-row table. The base adapter uses its first
 * seven rows, the power variant adds the 30-minute slice at slot 7, and the last adapter sets only
 * its caption. The base keeps the meter address as decimal text at the start of the settings block
 * and a CP1251 text at kTextByte. Its request mask makes a request for the tariff sum also fetch
 * the four tariffs.
 */
#include "adapters/PSCAdapters.h"

#include <cstdio>

#include "adapters/SettingsText.h"
#include "platform/CodePage.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// The second meter table appends the 30-minute value to the first.
constexpr TParameterRow kPSCRows[] = {
    {"Дата", "", 3, 0, 0, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "", 3, 0, 3, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Тариф 1", "", 1, 2, 6, 6, 1, false, 2, 9, 9, 5, 1, 0},
    {"Тариф 2", "", 1, 2, 12, 6, 1, false, 2, 9, 9, 5, 1, 0},
    {"Тариф 3", "", 1, 2, 18, 6, 1, false, 2, 9, 9, 5, 1, 0},
    {"Тариф 4", "", 1, 2, 24, 6, 1, false, 2, 9, 9, 5, 1, 0},
    {"Сумма по тарифам", "", 1, 2, 30, 6, 1, false, 2, 9, 9, 5, 1, 0},
    {"30-м. срез", "", 1, 2, 36, 5, 1, false, 2, 9, 9, 5, 1, 0},
};
static_assert(std::size(kPSCRows) == 8);
constexpr size_t kPSCCount = 7;
// Date and time share group 4, tariffs 1-4 take groups 0-3, the sum reuses group 0, and the slice
// takes group 5.
constexpr uint8_t kPSCGroups[] = {4, 4, 0, 1, 2, 3, 0, 5};
static_assert(std::size(kPSCGroups) == std::size(kPSCRows));

// "Сумма по тарифам" and the four tariffs it sums.
constexpr int kSumParameter = 6;
constexpr size_t kPSCFirstTariff = 2;
constexpr size_t kPSCLastTariff = 5;

}  // namespace

TPSC3_4Adapter::TPSC3_4Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ПСЧ-3/4";
  SetParameters(std::span(kPSCRows).first(kPSCCount));
  Address = 0;
  WriteAddressText(1);
  WriteSettingsText(kDefaultSettingsText);
  SpeedCode = 5;
  PollTimeout = 40;
}

std::string TPSC3_4Adapter::RequestGroups() const { return GroupsOf(std::span(kPSCGroups).first(kPSCCount)); }

int32_t TPSC3_4Adapter::GetAddress() const {
  std::string text;
  for (size_t i = 0; i < kAddressBytes; ++i) text.push_back(static_cast<char>(SettingsByte(i)));
  return DecimalOrZero(text);
}

void TPSC3_4Adapter::SetAddress(int32_t AAddress) {
  if (AAddress < 0) return;
  WriteAddressText(AAddress);
  UpdateCaption();
}

void TPSC3_4Adapter::WriteAddressText(int32_t AAddress) {
  if (AAddress < 0) return;
  char text[8];
  // Only the last three digits are kept, zero-padded: 7 gives "007" and 1234 gives "234".
  std::snprintf(text, sizeof text, "%03d", static_cast<int>(AAddress % 1000));
  WriteSettingsBytes(0, std::string_view(text, kAddressBytes));
}

void TPSC3_4Adapter::WriteSettingsText(std::string_view AText) {
  std::string bytes = Utf8ToCp1251(AText);
  // The converted text is cut or padded with zero bytes to exactly kTextBytes, so a longer earlier
  // text leaves no bytes behind.
  bytes.resize(kTextBytes, '\0');
  WriteSettingsBytes(kTextByte, bytes);
}

std::string TPSC3_4Adapter::BuildRequestMask(uint64_t ASelection) const {
  std::string mask = TZem73002SeriesAdapter::BuildRequestMask(ASelection);
  // When bit 6 (the sum) is selected, the groups of tariff rows 2-5 are added. Selection 0x40 then
  // requests groups 0, 1, 2 and 3.
  if (!((ASelection >> kSumParameter) & 1)) return mask;
  const std::string groups = RequestGroups();
  for (size_t i = kPSCFirstTariff; i <= kPSCLastTariff && i < groups.size(); ++i) {
    SetRequestGroupBit(mask, static_cast<uint8_t>(groups[i]));
  }
  return mask;
}

TPSC3_4Adapter1::TPSC3_4Adapter1(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ПСЧ-3/4 пр. мощн.";
  SetParameters(std::span(kPSCRows).subspan(kPSCCount), kPSCCount);
}

std::string TPSC3_4Adapter1::RequestGroups() const { return GroupsOf(kPSCGroups); }

TPSC3AdapterNoSrez::TPSC3AdapterNoSrez(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ПСЧ-3 без срезов";
}

}  // namespace zem
