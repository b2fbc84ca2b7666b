/*
 * Sets up the archive adapters for Меркурий meters. Each constructor gives its adapter a display
 * name, and the 20x constructor also loads a parameter table. Each RequestGroups passes GroupsOf
 * an array that gives, row by row, the request group of each parameter row.
 * TMercury230ARTArchMonth and TMercury233ARTArch30m never call SetParameters, so their rows stay
 * as their base constructors set them.
 */
#include "adapters/MercuryArchiveAdapters.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// Four tariff energies and their sum in hundredths, then the stamp.
constexpr TParameterRow kMercury20xMonthRows[] = {
    {"Тариф №1", "T1", 1, 0, 0, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Тариф №2", "T2", 1, 0, 4, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Тариф №3", "T3", 1, 0, 8, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Тариф №4", "T4", 1, 0, 12, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Тариф суммарный", "TS", 1, 0, 16, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Год", "", 3, 0, 20, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Месяц", "", 3, 0, 21, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"День", "", 3, 0, 22, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Час", "", 3, 0, 23, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Минуты", "", 3, 0, 24, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Секунды", "", 3, 0, 25, 1, 1, false, 0, 0, 0, 3, 1, 0},
};
// One entry per row of kMercury20xMonthRows, in the same order: the five energy rows share group 0
// and the six stamp rows share group 37.
constexpr uint8_t kMercury20xMonthGroups[] = {0, 0, 0, 0, 0, 37, 37, 37, 37, 37, 37};

// 26 entries: groups 1 to 5 take four rows each, then six rows share group 37.
constexpr uint8_t kMercury230ARTMonthGroups[] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4,
                                                 4, 4, 4, 5, 5, 5, 5, 37, 37, 37, 37, 37, 37};

}  // namespace

TMercury20x_Month::TMercury20x_Month(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий 20x мес. архив";
  // The energies sit at offsets 0, 4, 8, 12 and 16, four bytes each, and are scaled by 0.01, so a
  // raw 12345 shows as 123.45. The six one-byte stamp fields follow at offsets 20 to 25.
  SetParameters(kMercury20xMonthRows);
}

std::string TMercury20x_Month::RequestGroups() const { return GroupsOf(kMercury20xMonthGroups); }

TMercury230ARTArchMonth::TMercury230ARTArchMonth(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий 230ART месяцы";
}

std::string TMercury230ARTArchMonth::RequestGroups() const { return GroupsOf(kMercury230ARTMonthGroups); }

TMercury233ARTArch30m::TMercury233ARTArch30m(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий 233ART срезы v.7.1";
}

}  // namespace zem
