/*
 * Defines the СЭБ-2Б adapter, which keeps the meter address as packed BCD in settings bytes 0-7.
 * WriteAddress encodes an integer into BCD text, turns it into bytes and stores it. GetAddress
 * takes the first 16 characters of SettingsText and decodes them back. The constructor stores
 * address 1 through WriteAddress.
 */
#include "adapters/SEBAdapters.h"

#include "core/HexText.h"
#include "core/Mathem.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

constexpr TParameterRow kSEB2BRows[] = {
    {"Дата", "", 3, 0, 0, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "", 3, 0, 3, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Тариф №1", "", 1, 2, 6, 6, 1, false, 2, 9, 9, 5, 1, 0},
    {"Тариф №2", "", 1, 2, 12, 6, 1, false, 2, 9, 9, 5, 1, 0},
    {"Тариф №3", "", 1, 2, 18, 6, 1, false, 2, 9, 9, 5, 1, 0},
    {"Тариф №4", "", 1, 2, 24, 6, 1, false, 2, 9, 9, 5, 1, 0},
    {"Суммарный", "", 1, 2, 30, 6, 1, false, 2, 9, 9, 5, 1, 0},
};
// Date and time come in group 1, and all five energy registers in one request, group 0.
constexpr uint8_t kSEB2BGroups[] = {1, 1, 0, 0, 0, 0, 0};
static_assert(std::size(kSEB2BGroups) == std::size(kSEB2BRows));

}  // namespace

TSEB2BAdapter::TSEB2BAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭБ-2Б";
  SetParameters(kSEB2BRows);
  // The Address member is set to 0 while the settings bytes get address 1; the two are separate
  // stores.
  Address = 0;
  WriteAddress(1);
  SpeedCode = 5;
  PollTimeout = 10;
}

std::string TSEB2BAdapter::RequestGroups() const { return GroupsOf(kSEB2BGroups); }

int32_t TSEB2BAdapter::GetAddress() const {
  // Two text characters per byte, so 8 bytes are 16 characters. For example, address 1234 is the
  // bytes 34 12 00 00 00 00 00 00.
  const std::string digits = SettingsText.substr(0, 2 * kAddressBytes);
  return static_cast<int32_t>(BcdLEToInt64(digits, kAddressBytes));
}

void TSEB2BAdapter::SetAddress(int32_t AAddress) {
  // Repeats WriteAddress's refusal so that UpdateCaption is also skipped for a negative address.
  if (AAddress < 0) return;
  WriteAddress(AAddress);
  UpdateCaption();
}

void TSEB2BAdapter::WriteAddress(int32_t AAddress) {
  if (AAddress < 0) return;
  const std::string digits = IntToBcdLE64(AAddress, kAddressBytes);
  WriteSettingsBytes(0, HexToBytesLoose(digits));
}

}  // namespace zem
