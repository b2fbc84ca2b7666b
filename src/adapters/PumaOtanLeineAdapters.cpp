/*
 * Builds the adapters for the Пума-103, Отан, Лейне Электро-01М and CE301M meters. Each
 * constructor names the device, loads a table of parameter rows that place every value in the
 * reply by offset and size, and sets link values such as speed code and poll timeout.
 * RequestGroups turns a parallel table, holding one group number per row, into the request plan
 * through GroupsOf. Отан writes its mode byte, password and flag byte into the settings block as
 * it is built. Лейне Электро keeps its meter address in settings bytes 0-2 and calls UpdateCaption
 * after each change.
 */
#include "adapters/PumaOtanLeineAdapters.h"

#include "adapters/SettingsFields.h"
#include "platform/CodePage.h"

namespace zem {

namespace {

// Settings bytes 0-2 read as one unsigned number, least significant byte first. For example,
// address 70000 (0x011170) is stored as the bytes 70 11 01.
constexpr TSettingsField kLeineElAddress{0, 3, kFormatUnsignedLE};

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

constexpr TParameterRow kPuma103Rows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 3, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"День недели", "", 3, 0, 6, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Флаги", "", 3, 1, 7, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Версия ПО", "", 3, 1, 10, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Сумма тарифных регистров", "", 1, 1, 11, 5, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Тариф 1", "", 1, 1, 16, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Тариф 2", "", 1, 1, 20, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Тариф 3", "", 1, 1, 24, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Тариф 4", "", 1, 1, 28, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
};
// One group number per row of kPuma103Rows, in row order: time, date and weekday in group 0, flags
// and software version in group 1, and the sum and four tariff registers in group 2. No
// static_assert ties the two lengths here, so a row added to the table needs an entry here as
// well.
constexpr uint8_t kPuma103Groups[] = {0, 0, 0, 1, 1, 2, 2, 2, 2, 2};

// The rows lie end to end in the reply: each Offset is the previous Offset plus its Size (serial
// 0+5, variant 5+2, and so on), ending at byte 124.
constexpr TParameterRow kOtanRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 5, 1, false, 0, 0, 0, 3, 1, 0},
    {"Исполнение", "", 3, 0, 5, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Версия ПО МК", "", 3, 0, 7, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 9, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 12, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Ki", "", 3, 1, 15, 4, 0, false, 0, 2, 0, 3, 1, 0},
    {"Ku", "", 3, 1, 19, 4, 0, false, 0, 2, 0, 3, 1, 0},
    {"A+", "", 1, 0, 23, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"A1+", "", 1, 0, 27, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"A2+", "", 1, 0, 31, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"A3+", "", 1, 0, 35, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"A4+", "", 1, 0, 39, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"A-", "", 1, 0, 43, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"A1-", "", 1, 0, 47, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"A2-", "", 1, 0, 51, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"A3-", "", 1, 0, 55, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"A4-", "", 1, 0, 59, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"R+", "", 1, 0, 63, 4, 1, false, 2, 13, 13, 5, 0.01, 0},
    {"R1+", "", 1, 0, 67, 4, 1, false, 2, 13, 13, 5, 0.01, 0},
    {"R2+", "", 1, 0, 71, 4, 1, false, 2, 13, 13, 5, 0.01, 0},
    {"R3+", "", 1, 0, 75, 4, 1, false, 2, 13, 13, 5, 0.01, 0},
    {"R4+", "", 1, 0, 79, 4, 1, false, 2, 13, 13, 5, 0.01, 0},
    {"R-", "", 1, 0, 83, 4, 1, false, 2, 13, 13, 5, 0.01, 0},
    {"R1-", "", 1, 0, 87, 4, 1, false, 2, 13, 13, 5, 0.01, 0},
    {"R2-", "", 1, 0, 91, 4, 1, false, 2, 13, 13, 5, 0.01, 0},
    {"R3-", "", 1, 0, 95, 4, 1, false, 2, 13, 13, 5, 0.01, 0},
    {"R4-", "", 1, 0, 99, 4, 1, false, 2, 13, 13, 5, 0.01, 0},
    {"Ua", "", 0, 0, 103, 2, 0, false, 11, 0, 0, 5, 0.1, 0},
    {"Ub", "", 0, 0, 105, 2, 0, false, 11, 0, 0, 5, 0.1, 0},
    {"Uc", "", 0, 0, 107, 2, 0, false, 11, 0, 0, 5, 0.1, 0},
    {"Ia", "", 0, 0, 109, 3, 0, false, 10, 0, 0, 5, 0.001, 0},
    {"Ib", "", 0, 0, 112, 3, 0, false, 10, 0, 0, 5, 0.001, 0},
    {"Ic", "", 0, 0, 115, 3, 0, false, 10, 0, 0, 5, 0.001, 0},
    {"Kоэф. мощности ф.A", "COSa", 0, 0, 118, 2, 1, false, 1, 1, 1, 5, 0.0001, 0},
    {"Kоэф. мощности ф.B", "COSb", 0, 0, 120, 2, 1, false, 1, 1, 1, 5, 0.0001, 0},
    {"Kоэф. мощности ф.C", "COSc", 0, 0, 122, 2, 1, false, 1, 1, 1, 5, 0.0001, 0},
};
// Rows 32-35 lie past the groups: the device's request plan has none for them.
constexpr uint8_t kOtanGroups[] = {1, 2, 2, 3, 3, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6,
                                   6, 6, 6, 6};

// The offsets run without gaps up to byte 42. Rows 8-11, the monthly tariff values, are the only
// rows with Kind 2.
constexpr TParameterRow kLeineElRows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 3, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"День недели", "", 3, 1, 6, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Энергия по 1 тарифу", "", 1, 0, 7, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"Энергия по 2 тарифу", "", 1, 0, 11, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"Энергия по 3 тарифу", "", 1, 0, 15, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"Энергия по 4 тарифу", "", 1, 0, 19, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"Энергия по 1 тарифу за месяц", "", 2, 0, 23, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"Энергия по 2 тарифу за месяц", "", 2, 0, 27, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"Энергия по 3 тарифу за месяц", "", 2, 0, 31, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"Энергия по 4 тарифу за месяц", "", 2, 0, 35, 4, 1, false, 2, 9, 9, 5, 0.01, 0},
    {"Текущая средняя мощность", "", 0, 0, 39, 3, 1, false, 8, 0, 0, 5, 1, 0},
};
// Clock and weekday go in group 0, all eight tariff registers in group 1, and the average power
// alone in group 2.
constexpr uint8_t kLeineElGroups[] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2};

// Password bytes 1-6 lie between byte 0 (SetByte0) and byte 7 (SetByte7), so the three settings
// writes never overlap, whatever their order.
constexpr size_t kOtanPasswordByte = 1;
constexpr size_t kOtanPasswordLength = 6;

}  // namespace

TPuma103::TPuma103(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Пума-103";
  // SetParameters takes the row table, and RequestGroups hands back the group table in the same
  // row order. The two tables must stay aligned row for row.
  SetParameters(kPuma103Rows);
  SpeedCode = 8;
  PollTimeout = 10;
}

std::string TPuma103::RequestGroups() const { return GroupsOf(kPuma103Groups); }

TOtan::TOtan(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Отан";
  SetParameters(kOtanRows);
  SpeedCode = 5;
  PollTimeout = 4;
  // Writes the defaults into the settings block: mode byte 1, then the default password, then flag
  // byte 0xF8. Bit 0 of 0xF8 is already clear, so the mask in SetByte7 leaves it unchanged.
  SetByte0(1);
  SetPassword(kDefaultPassword);
  SetByte7(0xF8);
}

std::string TOtan::RequestGroups() const { return GroupsOf(kOtanGroups); }

void TOtan::SetByte0(int32_t AValue) { WriteSettingsField(*this, {0, 1, kFormatUnsignedLE}, AValue); }

void TOtan::SetPassword(std::string_view APassword) {
  // Measured in the device's code page, so a Cyrillic letter is one byte.
  std::string bytes = Utf8ToCp1251(APassword);
  // Pads with zero bytes or cuts to exactly six bytes, so the write always ends at byte 6. For
  // example, "12" becomes 31 32 00 00 00 00.
  bytes.resize(kOtanPasswordLength, '\0');
  WriteSettingsBytes(kOtanPasswordByte, bytes);
}

// The mask clears bit 0 only: 0xF9 is written as 0xF8, and 0xF8 stays as it is.
void TOtan::SetByte7(int32_t AValue) { WriteSettingsField(*this, {7, 1, kFormatUnsignedLE}, AValue & 0xFE); }

TLeineEl::TLeineEl(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Лейне Электро-01М";
  SetParameters(kLeineElRows);
  SpeedCode = 6;
  PollAttempts = 3;
  PollTimeout = 4;
}

std::string TLeineEl::RequestGroups() const { return GroupsOf(kLeineElGroups); }

int32_t TLeineEl::GetAddress() const { return ReadSettingsField(*this, kLeineElAddress); }

void TLeineEl::SetAddress(int32_t AAddress) {
  // Writes settings bytes 0-2 and leaves the Address byte unchanged. UpdateCaption runs only after
  // the bytes hold the new value.
  WriteSettingsField(*this, kLeineElAddress, AAddress);
  UpdateCaption();
}

// Only the name is set here. Rows, groups and link values are whatever the base class constructor
// leaves.
TCE301M::TCE301M(TCustomEprom* AOwner) : TAdapterClass(AOwner) { Attributes.Name = "Эл. сч. CE301M"; }

}  // namespace zem
