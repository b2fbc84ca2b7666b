/*
 * Defines the Гамма, МС1000 and Барс meter adapters on the 7300.2 series base. Each constructor
 * sets the caption and poll settings and loads a row table, and RequestGroups passes that table's
 * group array to GroupsOf. GetAddress and SetAddress read and write one of three settings-block
 * field descriptions through ReadSettingsField and WriteSettingsField, never the Address byte.
 * Гамма-1 is the Гамма-3 with another caption. Барс 3 is built on the Барс class but replaces its
 * table, groups and address field.
 */
#include "adapters/GammaMS1000BarsAdapters.h"

#include "adapters/SettingsFields.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// Time, weekday and date in packed BCD; model and versions; 24 energy
// registers in hundredths (active import and export per tariff, reactive
// per tariff and quadrant); phase voltages and frequency in hundredths,
// currents in thousandths, apparent powers in hundredths.
constexpr TParameterRow kGamma3Rows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"День недели", "", 3, 0, 3, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Модель", "", 3, 1, 7, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Версия ПО", "", 3, 1, 9, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Версия платы", "", 3, 1, 11, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Активная энергия 1+", "", 1, 1, 13, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Активная энергия 2+", "", 1, 1, 17, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Активная энергия 3+", "", 1, 1, 21, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Активная энергия 4+", "", 1, 1, 25, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Активная энергия 1-", "", 1, 1, 29, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Активная энергия 2-", "", 1, 1, 33, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Активная энергия 3-", "", 1, 1, 37, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Активная энергия 4-", "", 1, 1, 41, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Реактивная энергия 1 квд 1", "", 1, 1, 45, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 2 квд 1", "", 1, 1, 49, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 3 квд 1", "", 1, 1, 53, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 4 квд 1", "", 1, 1, 57, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 1 квд 2", "", 1, 1, 61, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 2 квд 2", "", 1, 1, 65, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 3 квд 2", "", 1, 1, 69, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 4 квд 2", "", 1, 1, 73, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 1 квд 3", "", 1, 1, 77, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 2 квд 3", "", 1, 1, 81, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 3 квд 3", "", 1, 1, 85, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 4 квд 3", "", 1, 1, 89, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 1 квд 4", "", 1, 1, 93, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 2 квд 4", "", 1, 1, 97, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 3 квд 4", "", 1, 1, 101, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 4 квд 4", "", 1, 1, 105, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Напряжение фазы A", "Ua", 0, 1, 109, 2, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"Напряжение фазы B", "Ub", 0, 1, 111, 2, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"Напряжение фазы C", "Uc", 0, 1, 113, 2, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"Частота", "f", 0, 1, 115, 2, 1, false, 13, 0, 0, 5, 0.01, 0},
    {"Ток фазы A", "Ia", 0, 1, 117, 3, 1, false, 10, 0, 0, 5, 0.001, 0},
    {"Ток фазы B", "Ib", 0, 1, 120, 3, 1, false, 10, 0, 0, 5, 0.001, 0},
    {"Ток фазы C", "Ic", 0, 1, 123, 3, 1, false, 10, 0, 0, 5, 0.001, 0},
    {"Полная мощность по фазе A", "Sa", 0, 1, 126, 3, 1, false, 8, 8, 8, 5, 0.01, 0},
    {"Полная мощность по фазе B", "Sb", 0, 1, 129, 3, 1, false, 8, 8, 8, 5, 0.01, 0},
    {"Полная мощность по фазе C", "Sc", 0, 1, 132, 3, 1, false, 8, 8, 8, 5, 0.01, 0},
};
// Rows 1-3 (time, weekday, date) are group 0 and rows 4-6 (model and versions) are group 1. The 24
// energy registers go four per request as groups 2 to 7. The ten instantaneous values from the
// phase A voltage on (rows 31-40) all come in group 8.
constexpr uint8_t kGamma3Groups[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7,
                                     7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

// Energies are 6-byte decimal floating values in kWh; the threshold and
// present power 4-byte values in kW.
constexpr TParameterRow kMS1000Rows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Статус счетчика", "", 3, 1, 10, 4, 0, false, 0, 0, 0, 3, 1, 0},
    {"Текущий тариф", "", 3, 1, 14, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Активная энергия суммарная", "", 1, 2, 15, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная энергия тариф 1", "", 1, 2, 21, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная энергия тариф 2", "", 1, 2, 27, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная энергия тариф 3", "", 1, 2, 33, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная энергия тариф 4", "", 1, 2, 39, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Энергия на начало месяца", "", 1, 2, 45, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Энергия на начало месяца тариф 1", "", 1, 2, 51, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Энергия на начало месяца тариф 2", "", 1, 2, 57, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Энергия на начало месяца тариф 3", "", 1, 2, 63, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Энергия на начало месяца тариф 4", "", 1, 2, 69, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Энергия на начало суток", "", 1, 2, 75, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Энергия на начало суток тариф 1", "", 1, 2, 81, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Энергия на начало суток тариф 2", "", 1, 2, 87, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Энергия на начало суток тариф 3", "", 1, 2, 93, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Энергия на начало суток тариф 4", "", 1, 2, 99, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Обратная энергия", "", 1, 2, 105, 6, 0, false, 2, 9, 9, 5, 1, 0},
    {"Порог мощности", "", 0, 2, 111, 4, 1, false, 8, 1, 1, 5, 1, 0},
    {"Текущая мощность", "", 0, 2, 115, 4, 1, false, 8, 1, 1, 5, 1, 0},
};
// Every row is a request of its own; no row has group 0.
constexpr uint8_t kMS1000Groups[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

// Clock, tariff, season and flags in packed BCD; powers and energies as
// decimal floating values. Row 11 is the address as the meter reports it.
constexpr TParameterRow kBarsRows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"День недели", "", 3, 0, 3, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Активный тариф", "", 3, 0, 7, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Текущая мощность", "", 0, 2, 8, 4, 1, false, 8, 1, 1, 5, 1, 0},
    {"Номер сезона", "", 3, 0, 12, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Тип дня", "", 3, 0, 13, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Флаг сезонного времени", "", 3, 0, 14, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Лимит мощности", "", 0, 2, 15, 4, 1, false, 8, 1, 1, 5, 1, 0},
    {"Флаг лимита мощности", "", 3, 0, 19, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Флаг блокировки", "", 3, 0, 20, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Адрес счетчика", "", 3, 0, 21, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Энергия", "", 0, 2, 23, 8, 1, false, 2, 9, 9, 5, 1, 0},
    {"Энергия тариф 1", "", 0, 2, 31, 8, 1, false, 2, 9, 9, 5, 1, 0},
    {"Энергия тариф 2", "", 0, 2, 39, 8, 1, false, 2, 9, 9, 5, 1, 0},
    {"Энергия тариф 3", "", 0, 2, 47, 8, 1, false, 2, 9, 9, 5, 1, 0},
    {"Энергия тариф 4", "", 0, 2, 55, 8, 1, false, 2, 9, 9, 5, 1, 0},
};
// The first twelve rows, from the clock through the reported address (offsets 0-22), are one
// request, group 0. The five 8-byte energies, offsets 23 to 62, are group 1.
constexpr uint8_t kBarsGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1};

// Energies are binary counters in Втч and Варч, P and Q in Вт and Bар,
// phase voltages in tenths of a volt; the record interval in minutes.
constexpr TParameterRow kBars3Rows[] = {
    {"Серийный номер", "", 3, 1, 0, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Версия ПО", "", 3, 1, 3, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"День недели", "", 3, 0, 7, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 8, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Сезон", "", 3, 0, 11, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"A+", "", 1, 1, 12, 4, 1, false, 2, 8, 8, 5, 1, 0},
    {"A1+", "", 1, 1, 16, 4, 1, false, 2, 8, 8, 5, 1, 0},
    {"A2+", "", 1, 1, 20, 4, 1, false, 2, 8, 8, 5, 1, 0},
    {"A3+", "", 1, 1, 24, 4, 1, false, 2, 8, 8, 5, 1, 0},
    {"A4+", "", 1, 1, 28, 4, 1, false, 2, 8, 8, 5, 1, 0},
    {"R+", "", 1, 1, 32, 4, 1, false, 2, 12, 12, 5, 1, 0},
    {"R1+", "", 1, 1, 36, 4, 1, false, 2, 12, 12, 5, 1, 0},
    {"R2+", "", 1, 1, 40, 4, 1, false, 2, 12, 12, 5, 1, 0},
    {"R3+", "", 1, 1, 44, 4, 1, false, 2, 12, 12, 5, 1, 0},
    {"R4+", "", 1, 1, 48, 4, 1, false, 2, 12, 12, 5, 1, 0},
    {"A-", "", 1, 1, 52, 4, 1, false, 2, 8, 8, 5, 1, 0},
    {"A1-", "", 1, 1, 56, 4, 1, false, 2, 8, 8, 5, 1, 0},
    {"A2-", "", 1, 1, 60, 4, 1, false, 2, 8, 8, 5, 1, 0},
    {"A3-", "", 1, 1, 64, 4, 1, false, 2, 8, 8, 5, 1, 0},
    {"A4-", "", 1, 1, 68, 4, 1, false, 2, 8, 8, 5, 1, 0},
    {"R-", "", 1, 1, 72, 4, 1, false, 2, 12, 12, 5, 1, 0},
    {"R1-", "", 1, 1, 76, 4, 1, false, 2, 12, 12, 5, 1, 0},
    {"R2-", "", 1, 1, 80, 4, 1, false, 2, 12, 12, 5, 1, 0},
    {"R3-", "", 1, 1, 84, 4, 1, false, 2, 12, 12, 5, 1, 0},
    {"R4-", "", 1, 1, 88, 4, 1, false, 2, 12, 12, 5, 1, 0},
    {"P", "", 4, 1, 92, 4, 1, false, 8, 0, 0, 5, 1, 0},
    {"Q", "", 4, 1, 96, 4, 1, false, 8, 4, 4, 5, 1, 0},
    {"Ua", "", 4, 1, 100, 2, 1, false, 11, 0, 0, 5, 0.1, 0},
    {"Ub", "", 4, 1, 102, 2, 1, false, 11, 0, 0, 5, 0.1, 0},
    {"Uc", "", 4, 1, 104, 2, 1, false, 11, 0, 0, 5, 0.1, 0},
    {"Текущий тариф", "", 3, 1, 106, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Категория дня", "", 3, 1, 107, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Номер сезона", "", 3, 1, 108, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Интервал записи графика", "", 3, 1, 109, 1, 0, false, 14, 1, 1, 3, 1, 0},
    {"Статус", "", 3, 1, 110, 3, 0, false, 0, 0, 0, 3, 1, 0},
};
// The totals A+ and R+ share one request, as do A- and R-; their tariff
// registers come with requests of their own.
constexpr uint8_t kBars3Groups[] = {0, 0, 1, 1, 1, 1, 2, 3, 3, 3, 3, 2, 4, 4, 4, 4, 5, 6, 6, 6, 6, 5, 7, 7, 7, 7, 8, 8,
                                    8, 8, 8, 9, 9, 9, 9, 9};

// Used by the Гамма-3, and so by the Гамма-1, which inherits its address methods, and by the Барс
// 3. Three bytes from offset 0 hold an unsigned binary number, so the address range is 0 to
// 16777215.
constexpr TSettingsField kBinaryAddress{0, 3, kFormatUnsignedLE};  // Гамма, Барс 3
// Covers the same three bytes as kBinaryAddress but holds them as decimal, one digit per nibble.
// Addresses 0-9 look the same in both formats. From 10 up, the same bytes read as different
// addresses on a Барс and on a Барс 3.
constexpr TSettingsField kBarsAddress{0, 3, kFormatBcdLE};          // six decimal digits
// Six bytes hold twelve digits, which is wider than int32_t, so GetAddress keeps only the low 32
// bits. For example, the digits 004294967297 read back as 1.
constexpr TSettingsField kMS1000Address{0, 6, kFormatBcdLE};        // twelve decimal digits

}  // namespace

TGamma3::TGamma3(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Гамма-3";
  SpeedCode = 5;
  PollTimeout = 2;
  FrameFormat = 2;
  LineFormat = 2;
  SetParameters(kGamma3Rows);
}

std::string TGamma3::RequestGroups() const { return GroupsOf(kGamma3Groups); }

// Decodes settings bytes 0-2 as binary; the Address byte plays no part.
int32_t TGamma3::GetAddress() const { return ReadSettingsField(*this, kBinaryAddress); }

void TGamma3::SetAddress(int32_t AValue) {
  WriteSettingsField(*this, kBinaryAddress, AValue);
  // Runs after the write so the caption is rebuilt from the address just stored. Calling it first
  // would leave the old address shown.
  UpdateCaption();
}

// This runs after the Гамма-3 constructor, so the table, groups, address handling and poll values
// are the Гамма-3's; only the caption changes.
TGamma1::TGamma1(TCustomEprom* AOwner) : TAdapterClass(AOwner) { Attributes.Name = "Эл. сч. Гамма-1"; }

TMS1000::TMS1000(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. МС1000";
  SpeedCode = 5;
  PollTimeout = 2;
  LineFormat = 2;
  SetParameters(kMS1000Rows);
}

// There are twenty-three rows and twenty-three requests, groups 1 to 23 in row order. Even the
// time and date (rows 2-3) are fetched separately.
std::string TMS1000::RequestGroups() const { return GroupsOf(kMS1000Groups); }

int32_t TMS1000::GetAddress() const {
  // Reads the twelve BCD digits of bytes 0-5. Any digits above the 32-bit range are lost, as
  // kMS1000Address describes.
  return ReadSettingsField(*this, kMS1000Address);
}

// Ignores its argument and does not refresh the caption. What GetAddress returns changes only when
// the settings block itself changes.
void TMS1000::SetAddress(int32_t) {}

// TBars3 derives from this class, so this constructor runs before the Барс 3's. That constructor
// replaces the table, SpeedCode, PollTimeout and FrameFormat but leaves LineFormat at 2.
TBars::TBars(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Барс";
  SpeedCode = 5;
  PollTimeout = 5;
  FrameFormat = 1;
  LineFormat = 2;
  SetParameters(kBarsRows);
}

std::string TBars::RequestGroups() const { return GroupsOf(kBarsGroups); }

// Decodes bytes 0-2 as six BCD digits. This is separate from row 12, which takes the address from
// the polled reply at offset 21.
int32_t TBars::GetAddress() const { return ReadSettingsField(*this, kBarsAddress); }

void TBars::SetAddress(int32_t AValue) {
  WriteSettingsField(*this, kBarsAddress, AValue);
  // Refreshed after the write, so the caption shows the new BCD-stored address.
  UpdateCaption();
}

TBars3::TBars3(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Барс 3";
  SpeedCode = 8;
  PollTimeout = 10;
  FrameFormat = 0;
  // The 36 Барс 3 rows replace the Барс table. RequestGroups is overridden as well, so the Барс
  // group array is never paired with these rows.
  SetParameters(kBars3Rows);
}

// Serial and version (rows 1-2) are group 0 and the clock and season are group 1. P to Uc (rows
// 27-31) are group 8, and the tariff, day category, season, interval and status (rows 32-36) are
// group 9.
std::string TBars3::RequestGroups() const { return GroupsOf(kBars3Groups); }

// Brings back the binary field used by the Гамма-3. Without this override a Барс 3 would inherit
// the Барс BCD reading of the same bytes.
int32_t TBars3::GetAddress() const { return ReadSettingsField(*this, kBinaryAddress); }

void TBars3::SetAddress(int32_t AValue) {
  // Writes in binary to match GetAddress above, then refreshes the caption the same way the Барс
  // does.
  WriteSettingsField(*this, kBinaryAddress, AValue);
  UpdateCaption();
}

}  // namespace zem
