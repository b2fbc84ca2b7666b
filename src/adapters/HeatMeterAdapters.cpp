/*
 * Declares the parameter tables of the Multical-III heat meter in three record layouts and of the
 * ЭРСВ flow meter. Each table sits next to a group table, and a static_assert ties the group
 * table's length to the row count. The three Multical constructors share SetMulticalDefaults for
 * timeout, attempts and Address; ЭРСВ sets its own speed, timeout and line format. Each
 * RequestGroups passes its group table to GroupsOf.
 */
#include "adapters/HeatMeterAdapters.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// Several codes end in a blank ("C ", "E "); the blank belongs to the code.

constexpr TParameterRow kMultical3BRows[] = {
    {"Серийный номер", "SN", 1, 0, 0, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код программы", "Pr", 1, 0, 3, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код конфигурации FF-GG", "C ", 1, 0, 6, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 1, 0, 8, 3, 0, false, 0, 0, 0, 7, 1, 0},
    {"Наработка", "H ", 1, 0, 11, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Энергия", "E ", 1, 2, 14, 5, 0, false, 2, 0, 3, 5, 1, 0},
    {"Объем", "V ", 1, 2, 19, 5, 0, false, 3, 0, 0, 5, 1, 0},
    {"Мощность", "P ", 0, 2, 24, 5, 0, false, 8, 0, 2, 5, 1, 0},
    {"Расход", "F ", 0, 2, 29, 5, 0, false, 6, 0, 1, 5, 1, 0},
    {"Эл. сч. А", "Va", 1, 2, 34, 5, 0, false, 3, 0, 0, 5, 1, 0},
    {"Эл. сч. Б", "Vb", 1, 2, 39, 5, 0, false, 3, 0, 0, 5, 1, 0},
    {"Температура подающей", "t1", 0, 2, 44, 4, 0, false, 5, 0, 0, 5, 1, 0},
    {"Температура обратной", "t2", 0, 2, 48, 4, 0, false, 5, 0, 0, 5, 1, 0},
    {"Код ошибки MC-3", "Er", 3, 1, 52, 2, 0, false, 0, 0, 0, 3, 1, 0},
};
// SN, Pr, C and Dt go in request 0, H through F in 1, the two auxiliary counters back in 0, and
// the temperatures and error code in 1.
constexpr uint8_t kMultical3BGroups[] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1};
// A row added without its group entry, or the reverse, stops the build here.
static_assert(std::size(kMultical3BGroups) == std::size(kMultical3BRows));

constexpr TParameterRow kMultical3RRows[] = {
    {"Серийный номер", "SN", 1, 0, 0, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код программы", "Pr", 1, 0, 3, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код конфигурации FF-GG", "C ", 1, 0, 6, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 1, 0, 8, 3, 0, false, 0, 0, 0, 7, 1, 0},
    {"Наработка", "H ", 1, 0, 11, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Энергия", "E ", 1, 2, 14, 5, 0, false, 2, 0, 3, 5, 1, 0},
    {"Объем под.", "V1", 1, 2, 19, 5, 0, false, 3, 0, 0, 5, 1, 0},
    {"Объем обр.", "V2", 1, 2, 24, 5, 0, false, 3, 0, 0, 5, 1, 0},
    {"Масса под.", "M1", 1, 2, 29, 5, 0, false, 4, 0, 1, 5, 1, 0},
    {"Масса обр.", "M2", 1, 2, 34, 5, 0, false, 4, 0, 1, 5, 1, 0},
    {"Мощность", "P ", 0, 2, 39, 5, 0, false, 8, 0, 2, 5, 1, 0},
    {"Расход", "F ", 0, 2, 44, 5, 0, false, 6, 0, 1, 5, 1, 0},
    {"Эл. сч. А", "Va", 1, 2, 49, 5, 0, false, 3, 0, 0, 5, 1, 0},
    {"Эл. сч. Б", "Vb", 1, 2, 54, 5, 0, false, 3, 0, 0, 5, 1, 0},
    {"Температура подающей", "t1", 0, 2, 59, 4, 0, false, 5, 0, 0, 5, 1, 0},
    {"Температура обратной", "t2", 0, 2, 63, 4, 0, false, 5, 0, 0, 5, 1, 0},
    {"Код ошибки MC-3", "Er", 3, 1, 67, 2, 0, false, 0, 0, 0, 3, 1, 0},
};
// Same split as the 66B layout, with the supply and return volume and mass rows added to request
// 0.
constexpr uint8_t kMultical3RGroups[] = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1};
static_assert(std::size(kMultical3RGroups) == std::size(kMultical3RRows));

// The temperatures come in the meter's order T1, T3, T2.
constexpr TParameterRow kMultical3CDERows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код программы", "Pr", 3, 0, 3, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код конфигурации FF-GG", "C ", 3, 0, 6, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 8, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 11, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Наработка", "H ", 3, 0, 14, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Неисправности", "Dm", 3, 0, 17, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Энергия", "E ", 1, 2, 20, 5, 0, false, 2, 0, 3, 5, 1, 0},
    {"Энергия охл.", "Ec", 1, 2, 25, 5, 0, false, 2, 0, 3, 5, 1, 0},
    {"Объем под.", "V1", 1, 2, 30, 5, 0, false, 3, 0, 0, 5, 1, 0},
    {"Объем обр.", "V2", 1, 2, 35, 5, 0, false, 3, 0, 0, 5, 1, 0},
    {"Масса под.", "M1", 1, 2, 40, 5, 0, false, 4, 0, 1, 5, 1, 0},
    {"Масса обр.", "M2", 1, 2, 45, 5, 0, false, 4, 0, 1, 5, 1, 0},
    {"Расход под.", "F1", 1, 2, 50, 5, 0, false, 6, 0, 1, 5, 1, 0},
    {"Расход обр.", "F2", 1, 2, 55, 5, 0, false, 6, 0, 1, 5, 1, 0},
    {"Давление под.", "p1", 1, 2, 60, 4, 0, false, 7, 0, 2, 5, 1, 0},
    {"Давление обр.", "p2", 1, 2, 64, 4, 0, false, 7, 0, 2, 5, 1, 0},
    {"Эл. сч. А", "Va", 1, 2, 68, 5, 0, false, 3, 0, 0, 5, 1, 0},
    {"Эл. сч. Б", "Vb", 1, 2, 73, 5, 0, false, 3, 0, 0, 5, 1, 0},
    {"Т1", "t1", 0, 2, 78, 4, 0, false, 5, 0, 0, 5, 1, 0},
    {"Т3", "t3", 0, 2, 82, 4, 0, false, 5, 0, 0, 5, 1, 0},
    {"Т2", "t2", 0, 2, 86, 4, 0, false, 5, 0, 0, 5, 1, 0},
    {"Код ошибки MC-3", "Er", 3, 1, 90, 2, 0, false, 0, 0, 0, 3, 1, 0},
};
// The seven identity and status rows take request 2; energies, volumes, masses and flows take 0;
// pressures, counters and temperatures are split 1, 0, 1; the error code has request 3 alone.
constexpr uint8_t kMultical3CDEGroups[] = {2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 3};
static_assert(std::size(kMultical3CDEGroups) == std::size(kMultical3CDERows));

constexpr TParameterRow kERSVRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Объем", "V", 1, 2, 4, 6, 0, false, 3, 0, 0, 5, 1, 0},
    {"Объем прямой", "", 1, 2, 10, 6, 0, false, 3, 0, 0, 5, 1, 0},
    {"Объем обратный", "", 1, 2, 16, 6, 0, false, 3, 0, 0, 5, 1, 0},
    {"Расход", "", 0, 2, 22, 6, 0, false, 6, 1, 1, 5, 1, 0},
    {"Наработка", "", 1, 1, 28, 4, 0, false, 14, 1, 1, 19, 1, 0},
    {"Статус", "", 3, 1, 32, 2, 0, false, 0, 0, 0, 19, 1, 0},
    {"Напр.потока", "", 0, 1, 34, 1, 0, false, 0, 0, 0, 3, 1, 0},
};
// Each of the eight rows has a request of its own.
constexpr uint8_t kERSVGroups[] = {0, 1, 2, 3, 4, 5, 6, 7};
static_assert(std::size(kERSVGroups) == std::size(kERSVRows));

// Defaults shared by the three Multical layouts.
void SetMulticalDefaults(TZem73002SeriesAdapter& a) {
  // Each Multical constructor calls this after SetParameters; Address 0 replaces whatever the
  // Address byte held.
  a.PollTimeout = 120;
  a.PollAttempts = 5;
  a.Address = 0;
}

}  // namespace

// 66B layout: 14 rows with a single volume, 5-byte values from offset 14, 4-byte temperatures at
// 44 and 48 and the error code at 52, so the record is 54 bytes.
TMultical3B::TMultical3B(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Multical-III 66B";
  SetParameters(kMultical3BRows);
  SetMulticalDefaults(*this);
}

std::string TMultical3B::RequestGroups() const { return GroupsOf(kMultical3BGroups); }

// 66R layout: supply and return volumes and masses push power to 39 and the temperatures to 59 and
// 63, so the record is 69 bytes.
TMultical3R::TMultical3R(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Multical-III 66R";
  SetParameters(kMultical3RRows);
  SetMulticalDefaults(*this);
}

std::string TMultical3R::RequestGroups() const { return GroupsOf(kMultical3RGroups); }

// C/D/E layout adds time, faults, cooling energy, flows, pressures and a third temperature; its 23
// rows end at offset 92.
TMultical3CDEAdapter::TMultical3CDEAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Multical-III(C/D/E)";
  SetParameters(kMultical3CDERows);
  SetMulticalDefaults(*this);
}

std::string TMultical3CDEAdapter::RequestGroups() const { return GroupsOf(kMultical3CDEGroups); }

// ЭРСВ does not use SetMulticalDefaults; it sets speed code 2, timeout 12 and line format 1
// itself. Its 8 rows fill 35 bytes, the last a 1-byte flow direction at 34.
TERSV::TERSV(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Расходомер ЭРСВ";
  SetParameters(kERSVRows);
  SpeedCode = 2;
  PollTimeout = 12;
  LineFormat = 1;
}

std::string TERSV::RequestGroups() const { return GroupsOf(kERSVGroups); }

}  // namespace zem
