#include "adapters/C6827IAdapters.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// Rows 0-6 take the place of the ЦЭ6823's first seven; the ЦЭ6823's later
// rows stay behind the count, unused.
constexpr TParameterRow kCE6827IRows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Код сост.", "КС", 3, 1, 7, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Энергия", "", 1, 2, 8, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Энергия 1", "", 1, 2, 14, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Энергия 2", "", 1, 2, 20, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Мощность", "", 0, 2, 26, 4, 0, false, 8, 1, 1, 5, 1, 0},
};
constexpr uint8_t kCE6827IGroups[] = {0, 0, 0, 0, 0, 0, 0};

}  // namespace

TCE6827I::TCE6827I(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ЦЭ6827И";
  SetParameters(kCE6827IRows);
  PollTimeout = 100;
  SpeedCode = 10;
  // Bit 7 of the Address byte is clear for this meter.
  Address = static_cast<uint8_t>(Address & 0x7F);
}

std::string TCE6827I::RequestGroups() const { return GroupsOf(kCE6827IGroups); }

std::string TCE6827I::BuildRequestMask(uint64_t ASelection) const { return MakeRequestMask(ASelection); }

}  // namespace zem
