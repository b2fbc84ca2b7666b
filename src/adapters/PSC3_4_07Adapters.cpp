#include "adapters/PSC3_4_07Adapters.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

constexpr TParameterRow kPSC3_4_07Arch30mRows[] = {
    {"Срез", "", 2, 1, 0, 3, 1, false, 0, 0, 0, 5, 1, 0},
    {"Мощность", "", 0, 1, 3, 2, 1, false, 0, 0, 0, 5, 1, 0},
    {"Год", "", 3, 0, 5, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Месяц", "", 3, 0, 6, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"День", "", 3, 0, 7, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Час", "", 3, 0, 8, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Минута", "", 3, 0, 9, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Секунда", "", 3, 0, 10, 1, 1, false, 0, 0, 0, 3, 1, 0},
};
// The power is fetched with the stamp; "Секунда" lies past the string.
constexpr uint8_t kPSC3_4_07Arch30mGroups[] = {0, 37, 37, 37, 37, 37, 37};

constexpr size_t kByte9 = 9;
constexpr uint8_t kDefaultByte9 = 2;

}  // namespace

TPSC3_4_07Arch30mAdapter::TPSC3_4_07Arch30mAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ПСЧ-3/4ТА.07 архив";
  SetParameters(kPSC3_4_07Arch30mRows);
  SetByte9(kDefaultByte9);
}

std::string TPSC3_4_07Arch30mAdapter::RequestGroups() const { return GroupsOf(kPSC3_4_07Arch30mGroups); }

void TPSC3_4_07Arch30mAdapter::SetByte9(int32_t AValue) {
  SetSettingsByte(kByte9, AValue >= 1 && AValue <= 4 ? static_cast<uint8_t>(AValue) : kDefaultByte9);
}

}  // namespace zem
