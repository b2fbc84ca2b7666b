/*
 * Implements the ЭЭ-8005 meter adapter and the record of its month archive. Each has a row table
 * and a per-row group string. BuildRequestMask widens the series base's mask so that a chosen
 * total also asks for the groups of the tariffs it sums. TEE8005Month first runs the meter's rule,
 * which its 11-row table makes add nothing, then adds its own rule for the sum. The settings
 * fields are six packed-BCD digits in three bytes, and they refuse values they cannot hold.
 */
#include "adapters/EE8005Adapters.h"

#include "adapters/SettingsFields.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// The updater's table gives the power its raw value.
constexpr double kPScale = kConfiguratorBuild ? 0.01 : 1.0;

// Time and date; powers in hundredths of a kW; then four tariffs of the
// month, the year, the running total and the export, and the four totals.
// The "T" of the energies is the Latin letter.
constexpr TParameterRow kEE8005Rows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 3, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"День недели", "", 0, 0, 6, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Кол-во тарифов", "", 0, 0, 7, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Лимит", "", 0, 0, 8, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Коэффициент трансформации", "", 0, 1, 10, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"P", "", 0, 0, 12, 2, 1, false, 8, 1, 0, 5, kPScale, 0},
    {"Pmax сут", "", 0, 0, 14, 2, 1, false, 8, 1, 0, 5, 0.01, 0},
    {"Pmax мес", "", 0, 0, 16, 2, 1, false, 8, 1, 0, 5, 0.01, 0},
    {"Pmax пр.м", "", 0, 0, 18, 2, 1, false, 8, 1, 0, 5, 0.01, 0},
    {"T1 мес", "", 1, 0, 20, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T2 мес", "", 1, 0, 24, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T3 мес", "", 1, 0, 28, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T4 мес", "", 1, 0, 32, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T1 год", "", 1, 0, 36, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T2 год", "", 1, 0, 40, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T3 год", "", 1, 0, 44, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T4 год", "", 1, 0, 48, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T1", "", 1, 0, 52, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T2", "", 1, 0, 56, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T3", "", 1, 0, 60, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T4", "", 1, 0, 64, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T1 отп", "", 1, 0, 68, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T2 отп", "", 1, 0, 72, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T3 отп", "", 1, 0, 76, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T4 отп", "", 1, 0, 80, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T мес", "", 1, 0, 84, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T год", "", 1, 0, 88, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T", "", 1, 0, 92, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T отп", "", 1, 0, 96, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
};
// Element i is row i's group. Time, date and weekday share group 0; tariff count, limit and ratio
// share group 1; the four powers share group 2. Each period's tariffs pair up, T1-T2 and T3-T4,
// and its total takes the group of the first pair. For example, the month total, row 26, shares
// group 3 with T1 and T2 of the month.
constexpr uint8_t kEE8005Groups[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4, 5,
                                     5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 3, 5, 7, 9};
static_assert(std::size(kEE8005Groups) == std::size(kEE8005Rows));

// Each total and the first of the four tariffs it sums.
struct TTotalRow {
  int Row;
  // First of the four consecutive tariff rows whose groups the total also requests.
  size_t FirstTariff;
};
// The month total, row 26, sums rows 10-13; the year total, row 27, rows 14-17; the running total,
// row 28, rows 18-21; and the export total, row 29, rows 22-25.
constexpr TTotalRow kTotals[] = {{26, 10}, {27, 14}, {28, 18}, {29, 22}};
constexpr size_t kTariffs = 4;

// Record of the month archive; its sum is row 4, its tariffs rows 0 to 3.
constexpr TParameterRow kEE8005MonthRows[] = {
    {"T1", "", 1, 0, 0, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T2", "", 1, 0, 4, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T3", "", 1, 0, 8, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"T4", "", 1, 0, 12, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"Tсум", "", 1, 0, 16, 4, 1, false, 2, 9, 0, 5, 0.01, 0},
    {"Год", "", 3, 0, 20, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Месяц", "", 3, 0, 21, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"День", "", 3, 0, 22, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Час", "", 3, 0, 23, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Минуты", "", 3, 0, 24, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Секунды", "", 3, 0, 25, 1, 0, false, 0, 0, 0, 3, 1, 0},
};
// T1 to T4 take groups 0 to 3, the sum shares group 0 with T1, and all six time-stamp rows share
// group 37.
constexpr uint8_t kEE8005MonthGroups[] = {0, 1, 2, 3, 0, 37, 37, 37, 37, 37, 37};
static_assert(std::size(kEE8005MonthGroups) == std::size(kEE8005MonthRows));
constexpr int kMonthSumRow = 4;

constexpr uint16_t kAddressByte = 0;
constexpr uint16_t kField3Byte = 3;
constexpr uint16_t kField6Byte = 6;
// Six packed-BCD digits each; a value outside 0..999999 is refused.
constexpr TSettingsField BcdField(uint16_t AFirst) {
  // With Refuse, WriteSettingsField leaves the three bytes untouched when a value does not fit,
  // and SetAddress then skips UpdateCaption.
  return {static_cast<uint8_t>(AFirst), 3, kFormatBcdLE, TFieldOverflow::Refuse};
}
constexpr TSettingsField kAddressField = BcdField(kAddressByte);

}  // namespace

TEE8005::TEE8005(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ЭЭ-8005";
  SetParameters(kEE8005Rows);
  SpeedCode = 4;
  PollTimeout = 4;
  LineFormat = 2;
  PollAttempts = 3;
  // The field at byte 3 gets 1 and the field at byte 6 gets kDefaultField6. The address bytes are
  // not written here.
  SetBcdField3(1);
  SetBcdField6(kDefaultField6);
}

std::string TEE8005::RequestGroups() const { return GroupsOf(kEE8005Groups); }

int32_t TEE8005::GetAddress() const { return ReadSettingsField(*this, kAddressField); }

void TEE8005::SetAddress(int32_t AAddress) {
  // A refused address, such as 1000000 or -1, changes neither the bytes nor the caption.
  if (WriteSettingsField(*this, kAddressField, AAddress)) UpdateCaption();
}

void TEE8005::SetBcdField3(int32_t AValue) {
  WriteSettingsField(*this, BcdField(kField3Byte), AValue);
}

void TEE8005::SetBcdField6(int32_t AValue) {
  WriteSettingsField(*this, BcdField(kField6Byte), AValue);
}

void TEE8005::AddRequestGroups(std::string& AMask, size_t AFirst, size_t ALast) const {
  const std::string groups = RequestGroups();
  // The group string comes from the virtual RequestGroups, so a descendant's own string is used.
  // Rows past the end of that string add nothing.
  for (size_t i = AFirst; i <= ALast && i < groups.size(); ++i) {
    SetRequestGroupBit(AMask, static_cast<uint8_t>(groups[i]));
  }
}

std::string TEE8005::BuildRequestMask(uint64_t ASelection) const {
  std::string mask = TZem73002SeriesAdapter::BuildRequestMask(ASelection);
  // A total past a descendant's shorter table is no total.
  for (const TTotalRow& t : kTotals) {
    // Example: with 30 rows and bit 26 set, rows 10 to 13 add groups 3 and 4. In the month record,
    // whose table has 11 rows, no total passes this check.
    if (t.Row < ParameterCount && ((ASelection >> t.Row) & 1))
      AddRequestGroups(mask, t.FirstTariff, t.FirstTariff + kTariffs - 1);
  }
  return mask;
}

TEE8005Month::TEE8005Month(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ЭЭ-8005 мес.архив";
  SetParameters(kEE8005MonthRows);
}

std::string TEE8005Month::RequestGroups() const { return GroupsOf(kEE8005MonthGroups); }

std::string TEE8005Month::BuildRequestMask(uint64_t ASelection) const {
  std::string mask = TEE8005::BuildRequestMask(ASelection);
  // Choosing row 4, the sum, adds groups 0 to 3, taken from rows 0 to 3.
  if ((ASelection >> kMonthSumRow) & 1) AddRequestGroups(mask, 0, kTariffs - 1);
  return mask;
}

}  // namespace zem
