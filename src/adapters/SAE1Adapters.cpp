/*
 * Defines the САЭ1 meter adapter and the adapters for its month archive and journal records. Each
 * one is described by a constant row table and a group array of the same length. A constructor
 * installs its table with SetParameters, and RequestGroups turns the matching group array into a
 * request string with GroupsOf. TSAE1 reads and writes its address through one settings field
 * descriptor. The month and journal adapters are built on TSAE1 through TAdapterClass and only set
 * their own name and table.
 */
#include "adapters/SAE1Adapters.h"

#include "adapters/SettingsFields.h"

namespace zem {

namespace {

// GetAddress and SetAddress share this one descriptor, so changing it moves both the read and the
// write together.
constexpr TSettingsField kSAE1AddressField{0, 4, kFormatUnsignedLE};

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// Identity, time and season; the power; the running total and its four
// tariffs; then the month and year of the monthly values, and those
// values. Energies in thousandths of a kWh; the "T" is the Latin letter.
constexpr TParameterRow kSAE1Rows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Конфигурация", "", 3, 0, 4, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Версия", "", 3, 0, 8, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 10, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 13, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"День недели", "", 0, 0, 16, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Сезон", "", 0, 0, 17, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Мощность", "", 0, 0, 18, 4, 1, false, 8, 0, 0, 5, 1, 0},
    {"T", "", 1, 1, 22, 4, 1, false, 2, 9, 0, 5, 0.001, 0},
    {"T1", "", 1, 1, 26, 4, 1, false, 2, 9, 0, 5, 0.001, 0},
    {"T2", "", 1, 1, 30, 4, 1, false, 2, 9, 0, 5, 0.001, 0},
    {"T3", "", 1, 1, 34, 4, 1, false, 2, 9, 0, 5, 0.001, 0},
    {"T4", "", 1, 1, 38, 4, 1, false, 2, 9, 0, 5, 0.001, 0},
    {"Месяц", "", 3, 1, 42, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Год", "", 3, 1, 43, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Tмес", "", 1, 1, 44, 4, 1, false, 2, 9, 0, 5, 0.001, 0},
    {"T1мес", "", 1, 1, 48, 4, 1, false, 2, 9, 0, 5, 0.001, 0},
    {"T2мес", "", 1, 1, 52, 4, 1, false, 2, 9, 0, 5, 0.001, 0},
    {"T3мес", "", 1, 1, 56, 4, 1, false, 2, 9, 0, 5, 0.001, 0},
    {"T4мес", "", 1, 1, 60, 4, 1, false, 2, 9, 0, 5, 0.001, 0},
};
// Entry i is the request group of row i, and rows with equal numbers are fetched in one request.
// For example, T to T4 all carry 4 and come in one request, while the monthly month, year and five
// energies all carry 5.
constexpr uint8_t kSAE1Groups[] = {0, 0, 1, 2, 2, 2, 2, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5};
// Keeps the group array in step with the row table, so a row added without a group fails to
// compile.
static_assert(std::size(kSAE1Groups) == std::size(kSAE1Rows));

// The record index is the one value selected at construction.
constexpr TParameterRow kSAE1MonthRows[] = {
    {"T", "", 1, 1, 0, 4, 1, false, 2, 9, 0, 5, 0.001, 0},
    {"T1", "", 1, 1, 4, 4, 1, false, 2, 9, 0, 5, 0.001, 0},
    {"T2", "", 1, 1, 8, 4, 1, false, 2, 9, 0, 5, 0.001, 0},
    {"T3", "", 1, 1, 12, 4, 1, false, 2, 9, 0, 5, 0.001, 0},
    {"T4", "", 1, 1, 16, 4, 1, false, 2, 9, 0, 5, 0.001, 0},
    {"Год", "", 3, 0, 20, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Месяц", "", 3, 0, 21, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"День", "", 3, 0, 22, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Час", "", 3, 0, 23, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Минуты", "", 3, 0, 24, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Секунды", "", 3, 0, 25, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Индекс", "", 3, 0, 26, 1, 0, true, 0, 0, 0, 3, 1, 0},
};
// The five energies share group 0. The year through the record index, seven rows in all, share
// group 37 and are fetched apart from the readings.
constexpr uint8_t kSAE1MonthGroups[] = {0, 0, 0, 0, 0, 37, 37, 37, 37, 37, 37, 37};
static_assert(std::size(kSAE1MonthGroups) == std::size(kSAE1MonthRows));

// A journal record is 10 bytes: a 4-byte event code at offset 0, then six one-byte time stamp
// fields at offsets 4 to 9.
constexpr TParameterRow kSAE1JourRows[] = {
    {"Код", "", 3, 1, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Год", "", 3, 0, 4, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Месяц", "", 3, 0, 5, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"День", "", 3, 0, 6, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Час", "", 3, 0, 7, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Минуты", "", 3, 0, 8, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Секунды", "", 3, 0, 9, 1, 0, false, 0, 0, 0, 3, 1, 0},
};
// The code is fetched alone in group 0, and the six time stamp rows together in group 37.
constexpr uint8_t kSAE1JourGroups[] = {0, 37, 37, 37, 37, 37, 37};
static_assert(std::size(kSAE1JourGroups) == std::size(kSAE1JourRows));

}  // namespace

// SpeedCode, PollTimeout and LineFormat are set only in this constructor; the month and journal
// constructors do not touch them.
TSAE1::TSAE1(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. САЭ1";
  SetParameters(kSAE1Rows);
  SpeedCode = 5;
  PollTimeout = 30;
  LineFormat = 2;
}

// The row order of kSAE1Rows decides which group string position belongs to which parameter.
std::string TSAE1::RequestGroups() const { return GroupsOf(kSAE1Groups); }

// The address comes from settings bytes, not from the Address member, so the two can differ.
int32_t TSAE1::GetAddress() const { return ReadSettingsField(*this, kSAE1AddressField); }

// No range check is made here; AAddress goes straight to the settings field.
void TSAE1::SetAddress(int32_t AAddress) {
  // UpdateCaption runs only after the settings bytes hold the new value.
  WriteSettingsField(*this, kSAE1AddressField, AAddress);
  UpdateCaption();
}

// Only the name and the record table change; the selected Индекс row marks the record index value.
TSAE1Month::TSAE1Month(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. САЭ1 мес. арх.";
  SetParameters(kSAE1MonthRows);
}

// The time stamp and index rows form group 37, apart from the energies in group 0.
std::string TSAE1Month::RequestGroups() const { return GroupsOf(kSAE1MonthGroups); }

// Same pattern as the month archive: a name and the journal record table.
TSAE1Jour::TSAE1Jour(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. САЭ1 журналы";
  SetParameters(kSAE1JourRows);
}

// Two requests result: the event code, then the six time stamp fields.
std::string TSAE1Jour::RequestGroups() const { return GroupsOf(kSAE1JourGroups); }

}  // namespace zem
