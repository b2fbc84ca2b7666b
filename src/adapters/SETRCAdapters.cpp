/*
 * Describes meters of the RC generation and the СЭТ-4ТМ day and month archives as constant row
 * tables. Each row table is paired with a group table that has one entry per parameter, in the
 * same order. Constructors set the caption and any line or timing fields that differ from the
 * base, then install the rows. RequestGroups turns the group table into the string the series base
 * reads for request masks and poll time estimates. The СЭТ1-4А and СЭТ3 keep their address in the
 * settings block through a settings field, and each address change rebuilds the caption from it.
 */
#include "adapters/SETRCAdapters.h"

#include "adapters/SettingsFields.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// Time, weekday and date in packed BCD; four 3-byte tariff registers in
// hundredths of a kWh; the fault register.
constexpr TParameterRow kSET1_4ARows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"День недели", "", 3, 0, 3, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Тарифный регистр 0", "", 1, 1, 7, 3, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Тарифный регистр 1", "", 1, 1, 10, 3, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Тарифный регистр 2", "", 1, 1, 13, 3, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Тарифный регистр 3", "", 1, 1, 16, 3, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Регистр неисправностей", "", 0, 1, 19, 1, 0, false, 0, 0, 0, 3, 1, 0},
};
// Eight entries for eight rows: time, weekday and date share group 1, the four tariff registers
// group 2, and the fault register has group 3 alone. Choosing any one tariff register therefore
// sets the same mask bit as choosing all four.
constexpr uint8_t kSET1_4AGroups[] = {1, 1, 1, 2, 2, 2, 2, 3};

// Four active and four reactive 4-byte registers in hundredths.
constexpr TParameterRow kSET3Rows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"День недели", "", 3, 0, 3, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Модель", "", 3, 1, 7, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Версия ПО", "", 3, 1, 9, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Версия платы", "", 3, 1, 11, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Активная энергия 1", "", 1, 1, 13, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Активная энергия 2", "", 1, 1, 17, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Активная энергия 3", "", 1, 1, 21, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Активная энергия 4", "", 1, 1, 25, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Реактивная энергия 1", "", 1, 1, 29, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 2", "", 1, 1, 33, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 3", "", 1, 1, 37, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
    {"Реактивная энергия 4", "", 1, 1, 41, 4, 0, false, 2, 13, 13, 5, 0.01, 0},
};
// Fourteen entries: clock fields share group 0, model and versions group 1, active energies group
// 2 and reactive energies group 3. The highest group is 3, below 24, so StoreRequestMask writes
// only settings bytes 16-18 for this meter.
constexpr uint8_t kSET3Groups[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};

// The energies are counters without measure group; the three powers are
// 3-byte values, active and reactive signed, apparent unsigned.
constexpr TParameterRow kSEB_1TMRows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "", 3, 0, 4, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "", 3, 0, 7, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "", 3, 1, 11, 5, 1, false, 0, 0, 0, 20, 1, 0},
    {"Энергия от сброса по сумме тарифов", "", 1, 1, 16, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия от сброса по тарифу 1", "", 1, 1, 20, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия от сброса по тарифу 2", "", 1, 1, 24, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия от сброса по тарифу 3", "", 1, 1, 28, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия от сброса по тарифу 4", "", 1, 1, 32, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия на начало месяца по сумме тарифов", "", 1, 1, 36, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия на начало месяца 1", "", 1, 1, 40, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия на начало месяца 2", "", 1, 1, 44, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия на начало месяца 3", "", 1, 1, 48, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия на начало месяца 4", "", 1, 1, 52, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия на начало суток по сумме тарифов", "", 1, 1, 56, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия на начало суток 1", "", 1, 1, 60, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия на начало суток 2", "", 1, 1, 64, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия на начало суток 3", "", 1, 1, 68, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия на начало суток 4", "", 1, 1, 72, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Активная мощность", "", 0, 3, 76, 3, 1, false, 8, 0, 0, 5, 1, 0},
    {"Реактивная мощность", "", 0, 3, 79, 3, 1, false, 8, 4, 4, 5, 1, 0},
    {"Полная мощность", "", 0, 1, 82, 3, 1, false, 8, 8, 8, 5, 1, 0},
    {"Напряжение", "U", 0, 1, 85, 3, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"Ток", "I", 0, 1, 88, 3, 1, false, 10, 0, 0, 5, 0.01, 0},
    {"Частота сети", "f", 0, 1, 91, 3, 1, false, 13, 0, 0, 5, 0.01, 0},
};
// No row asks for group 19.
constexpr uint8_t kSEB_1TMGroups[] = {1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22, 23,
                                      24, 25};

// Network quality values in hundredths, the four energies, and the 5-byte
// validity word of the received data.
constexpr TParameterRow kSET4TMQ2Rows[] = {
    {"Серийный номер", "SN", 3, 1, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "K", 3, 1, 11, 5, 1, false, 0, 0, 0, 20, 1, 0},
    {"Uмф12", "", 0, 1, 16, 3, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"Uмф23", "", 0, 1, 19, 3, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"Uмф31", "", 0, 1, 22, 3, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"Напряжение прямой последовательности", "", 0, 1, 25, 3, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"К искажения синусоидальности 1", "", 0, 1, 28, 3, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"К искажения синусоидальности 2", "", 0, 1, 31, 3, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"К искажения синусоидальности 3", "", 0, 1, 34, 3, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"К несимметрии тока по обратной послед.", "", 0, 1, 37, 3, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"К несимметрии тока по нулевой послед.", "", 0, 1, 40, 3, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"К искажения синусоидальности межфазного напряжения 12", "", 0, 1, 43, 3, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"К искажения синусоидальности межфазного напряжения 23", "", 0, 1, 46, 3, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"К искажения синусоидальности межфазного напряжения 31", "", 0, 1, 49, 3, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"К несимметрии напряжения по обратной послед.", "", 0, 1, 52, 3, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"К несимметрии напряжения по нулевой последовательности", "", 0, 1, 55, 3, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"Усредненное значение частоты", "", 0, 1, 58, 3, 1, false, 13, 0, 0, 5, 0.01, 0},
    {"Усредненное значение фазного напряжения 1", "", 0, 1, 61, 3, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"Усредненное значение фазного напряжения 2", "", 0, 1, 64, 3, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"Усредненное значение фазного напряжения 3", "", 0, 1, 67, 3, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"Усредненное значение межфазного напряжения 12", "", 0, 1, 70, 3, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"Усредненное значение межфазного напряжения 23", "", 0, 1, 73, 3, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"Усредненное значение межфазного напряжения 31", "", 0, 1, 76, 3, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"Усредненное значение напряжения прямой последовательности", "", 0, 1, 79, 3, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"Усредненное значение К искажения синусоидальности фазного напряжения 1", "", 0, 1, 82, 3, 1, false, 0, 0, 0, 5,
     0.01, 0},
    {"Усредненное значение К искажения синусоидальности фазного напряжения 2", "", 0, 1, 85, 3, 1, false, 0, 0, 0, 5,
     0.01, 0},
    {"Усредненное значение К искажения синусоидальности фазного напряжения 3", "", 0, 1, 88, 3, 1, false, 0, 0, 0, 5,
     0.01, 0},
    {"Усредненное значение K искажения синусоидальности межфазного напряжения 1", "", 0, 1, 91, 3, 1, false, 0, 0, 0,
     5, 0.01, 0},
    {"Усредненное значение K искажения синусоидальности межфазного напряжения 2", "", 0, 1, 94, 3, 1, false, 0, 0, 0,
     5, 0.01, 0},
    {"Усредненное значение K искажения синусоидальности межфазного напряжения 3", "", 0, 1, 97, 3, 1, false, 0, 0, 0,
     5, 0.01, 0},
    {"Усредненное значение K несимметрии по обратной последовательности", "", 0, 1, 100, 3, 1, false, 0, 0, 0, 5, 0.01,
     0},
    {"Усредненное значение K несимметрии по нулевой последовательности", "", 0, 1, 103, 3, 1, false, 0, 0, 0, 5, 0.01,
     0},
    {"Время фиксации", "", 3, 0, 106, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"A+", "", 1, 1, 109, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"A-", "", 1, 1, 113, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"R+", "", 1, 1, 117, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"R-", "", 1, 1, 121, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"Флаги корректности принятых данных", "", 0, 1, 125, 5, 1, false, 0, 0, 0, 20, 1, 0},
};
// No row asks for group 0 or 4.
constexpr uint8_t kSET4TMQ2Groups[] = {1, 2, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                       23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 36, 36, 36, 37};

// Settings bytes 0-3 as an unsigned number, least significant byte first; address 300 (0x012C),
// for example, is held as the bytes 2C 01 00 00.
constexpr TSettingsField kSET1_4AAddress{0, 4, kFormatUnsignedLE};
// Three bytes from byte 0, so the СЭТ3 address has room for values up to 16777215.
constexpr TSettingsField kSET3Address{0, 3, kFormatUnsignedLE};

// Day and month records of the СЭТ-4ТМ: tariffs 5 to 8 after the four of the
// ПСЧ-4ТМ's table, then a 3-byte time and date in place of its six stamp
// bytes.
constexpr TParameterRow kSET4TMArchRows20On[] = {
    {"Активная 5 +", "", 1, 1, 80, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"Активная 5 -", "", 1, 1, 84, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"Реактивная 5 +", "", 1, 1, 88, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная 5 -", "", 1, 1, 92, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"Активная 6 +", "", 1, 1, 96, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"Активная 6 -", "", 1, 1, 100, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"Реактивная 6 +", "", 1, 1, 104, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная 6 -", "", 1, 1, 108, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"Активная 7 +", "", 1, 1, 112, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"Активная 7 -", "", 1, 1, 116, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"Реактивная 7 +", "", 1, 1, 120, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная 7 -", "", 1, 1, 124, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"Активная 8 +", "", 1, 1, 128, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"Активная 8 -", "", 1, 1, 132, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"Реактивная 8 +", "", 1, 1, 136, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная 8 -", "", 1, 1, 140, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"Время", "Tm", 3, 0, 144, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 147, 3, 0, false, 0, 0, 0, 3, 1, 0},
};
// 20 plus the 18 rows above gives 38, the length of kSET4TMArchGroups; that table's first 20
// entries cover the parameter positions before these rows.
constexpr int32_t kSET4TMArchFirstOwnRow = 20;
// Positions 0-19 take groups 1 to 5, four per group. The sixteen rows of tariffs 5 to 8 take
// groups 6 to 9, four per tariff. Time and date share group 37, which is 24 or more, so
// StoreRequestMask writes all five mask bytes for these archives.
constexpr uint8_t kSET4TMArchGroups[] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5,
                                         5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 9, 37, 37};

}  // namespace

TSET1_4A::TSET1_4A(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭТ1-4А";
  SpeedCode = 7;
  // Forty steps of 50 ms, 2 s per attempt. Where attempts default to 4, choosing every row gives
  // groups 1, 2 and 3, so PollTimeEstimate yields 3 × 40 × 4 × 50 + 200 = 24200 ms.
  PollTimeout = 40;
  LineFormat = 2;
  SetParameters(kSET1_4ARows);
}

// One character per row with codes 1,1,1,2,2,2,2,3; the string is group numbers, not printable
// text.
std::string TSET1_4A::RequestGroups() const { return GroupsOf(kSET1_4AGroups); }

// Reads the address from the settings block, not from the 8-bit Address field that the base
// GetAddress returns, so addresses above 255 are kept.
int32_t TSET1_4A::GetAddress() const { return ReadSettingsField(*this, kSET1_4AAddress); }

// Only the settings bytes change; the Address field stays as it was.
void TSET1_4A::SetAddress(int32_t AValue) {
  WriteSettingsField(*this, kSET1_4AAddress, AValue);
  // Must follow the write, since UpdateCaption reads the address back through the overridden
  // GetAddress. On a fresh caption, address 12 gives "Эл. сч. СЭТ1-4А №12".
  UpdateCaption();
}

TSET3::TSET3(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭТ3";
  SpeedCode = 7;
  // Six steps of 50 ms, 300 ms per attempt.
  PollTimeout = 6;
  LineFormat = 2;
  SetParameters(kSET3Rows);
}

std::string TSET3::RequestGroups() const { return GroupsOf(kSET3Groups); }

// Same scheme as the СЭТ1-4А, on bytes 0-2 only.
int32_t TSET3::GetAddress() const { return ReadSettingsField(*this, kSET3Address); }

// Writes the settings field first, then rebuilds the caption from what GetAddress reads back.
void TSET3::SetAddress(int32_t AValue) {
  WriteSettingsField(*this, kSET3Address, AValue);
  UpdateCaption();
}

// The name is assigned after the СЭТ3's constructor has run, so it replaces the СЭТ3 caption. The
// rows, timing, groups and the address in bytes 0-2 stay those of the СЭТ3.
TSOE04::TSOE04(TCustomEprom* AOwner) : TAdapterClass(AOwner) { Attributes.Name = "Эл. сч. СОЭ-04-К"; }

TSEB_1TM::TSEB_1TM(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭБ-1ТМ";
  SetParameters(kSEB_1TMRows);
  SpeedCode = 5;
  // Three attempts, so in PollTimeEstimate each requested group counts the time-out three times.
  PollAttempts = 3;
}

// Twenty-five entries: serial number takes group 1, time and date share group 2, and the status
// code takes group 3. Each energy has its own group from 4 to 18, then powers, voltage, current
// and frequency take groups 20 to 25, skipping 19. Groups of 24 and above make StoreRequestMask
// write all five mask bytes.
std::string TSEB_1TM::RequestGroups() const { return GroupsOf(kSEB_1TMGroups); }

TSET4TMQ2::TSET4TMQ2(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭТ-4ТМ2-Q2";
  // Line speed, time-out and attempts stay as the base constructors set them.
  SetParameters(kSET4TMQ2Rows);
}

// Forty entries: the four energies A+, A-, R+ and R- share group 36 and the validity flags take
// 37. Every row from the status code to the fixing time has a group of its own, so one chosen
// energy requests all four.
std::string TSET4TMQ2::RequestGroups() const { return GroupsOf(kSET4TMQ2Groups); }

// Day and month archives share the row and group tables; only the caption and the archive base
// class differ.
TSET4TMArchDay127Adapter::TSET4TMArchDay127Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭТ-4ТМ сутки";
  SetParameters(kSET4TMArchRows20On, kSET4TMArchFirstOwnRow);
}

std::string TSET4TMArchDay127Adapter::RequestGroups() const { return GroupsOf(kSET4TMArchGroups); }

TSET4TMArchMonth128Adapter::TSET4TMArchMonth128Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭТ-4ТМ месяцы";
  SetParameters(kSET4TMArchRows20On, kSET4TMArchFirstOwnRow);
}

std::string TSET4TMArchMonth128Adapter::RequestGroups() const { return GroupsOf(kSET4TMArchGroups); }

}  // namespace zem
