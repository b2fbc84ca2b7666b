/*
 * Sets up the ТЭРМ-02 and Multical-III 66R heat meters, the US800 flow meter and the Пульсар-24М
 * radio module on the 7300.2 series adapter. Each constructor names the device, loads its
 * parameter table and sets line and polling values. Each RequestGroups returns the group table
 * beside that parameter table, one entry per row. ТЭРМ-02 and Пульсар-24М keep the device address
 * in a settings field described by a TSettingsField constant and handled by ReadSettingsField and
 * WriteSettingsField. US800 writes a factor into the same bytes 0-5 instead.
 */
#include "adapters/HeatFlowAdapters.h"

#include "adapters/SettingsFields.h"

namespace zem {

namespace {

// Settings bytes 0-1, low byte first: address 1000 is stored as E8 03.
constexpr TSettingsField kTERM02Address{0, 2, kFormatUnsignedLE};
// Settings bytes 0-3 in packed BCD, low byte first: address 12345678 is stored as 78 56 34 12.
constexpr TSettingsField kPulsar24MAddress{0, 4, kFormatBcdLE};

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

constexpr TParameterRow kTERM02AdapterRows[] = {
    {"Код ошибки", "", 3, 1, 0, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"FM1", "", 1, 2, 2, 5, 1, false, 6, 5, 0, 5, 1, 0},
    {"FM2", "", 1, 2, 7, 5, 1, false, 6, 5, 0, 5, 1, 0},
    {"FV1", "", 1, 2, 12, 5, 1, false, 6, 0, 0, 5, 1, 0},
    {"FV2", "", 1, 2, 17, 5, 1, false, 6, 0, 0, 5, 1, 0},
    {"P1", "", 1, 2, 22, 5, 1, false, 8, 3, 0, 5, 1, 0},
    {"P2", "", 1, 2, 27, 5, 1, false, 8, 3, 0, 5, 1, 0},
    {"t1", "", 1, 2, 32, 5, 1, false, 5, 0, 0, 5, 1, 0},
    {"t2", "", 1, 2, 37, 5, 1, false, 5, 0, 0, 5, 1, 0},
    {"tхв", "", 1, 2, 42, 5, 1, false, 5, 0, 0, 5, 1, 0},
    {"tд", "", 1, 2, 47, 5, 1, false, 5, 0, 0, 5, 1, 0},
    {"p1", "", 1, 2, 52, 5, 1, false, 7, 2, 0, 5, 1, 0},
    {"p2", "", 1, 2, 57, 5, 1, false, 7, 2, 0, 5, 1, 0},
    {"FVд", "", 1, 2, 62, 5, 1, false, 6, 0, 0, 5, 1, 0},
    {"V1", "", 1, 2, 67, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"V2", "", 1, 2, 72, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"М1", "", 1, 2, 77, 5, 1, false, 4, 1, 0, 5, 1, 0},
    {"М2", "", 1, 2, 82, 5, 1, false, 4, 1, 0, 5, 1, 0},
    {"E1", "", 1, 2, 87, 5, 1, false, 2, 3, 0, 5, 1, 0},
    {"E2", "", 1, 2, 92, 5, 1, false, 2, 3, 0, 5, 1, 0},
    {"Vд", "", 1, 2, 97, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Tобщ", "", 1, 1, 102, 3, 1, false, 14, 1, 0, 5, 1, 0},
    {"Тош", "", 1, 1, 105, 3, 1, false, 14, 1, 0, 5, 1, 0},
};
// All 23 rows share request 0, so one reply of 108 bytes carries them: the error code at 0, twenty
// 5-byte values from 2 to 101, and two 3-byte times at 102 and 105.
constexpr uint8_t kTERM02AdapterGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

constexpr TParameterRow kMultical3_66RAdapterRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код программы", "Pr", 3, 0, 3, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код конфигурации FF-GG", "C ", 3, 0, 6, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 8, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Наработка", "H ", 3, 0, 11, 3, 0, false, 0, 0, 0, 5, 1, 0},
    {"Энергия", "E ", 1, 0, 14, 4, 0, false, 2, 0, 3, 5, 1, 0},
    {"Объем под.", "V1", 1, 0, 18, 4, 0, false, 3, 0, 0, 5, 1, 0},
    {"Объем обр.", "V2", 1, 0, 22, 4, 0, false, 3, 0, 0, 5, 1, 0},
    {"Масса под.", "M1", 1, 0, 26, 4, 0, false, 4, 0, 1, 5, 1, 0},
    {"Масса обр.", "M2", 1, 0, 30, 4, 0, false, 4, 0, 1, 5, 1, 0},
    {"Мощность", "P", 1, 0, 34, 4, 0, false, 8, 0, 1, 5, 1, 0},
    {"Расход", "F", 1, 0, 38, 4, 0, false, 6, 0, 1, 5, 1, 0},
    {"Cчетчик А", "Va", 1, 0, 42, 4, 0, false, 3, 0, 0, 5, 1, 0},
    {"Счетчик Б", "Vb", 1, 0, 46, 4, 0, false, 3, 0, 0, 5, 1, 0},
    {"Темп. под.", "t1", 0, 0, 50, 3, 0, false, 5, 0, 0, 5, 0.01, 0},
    {"Темп. обр.", "t2", 0, 0, 53, 3, 0, false, 5, 0, 0, 5, 0.01, 0},
    {"Код ошибки", "Er", 3, 1, 56, 2, 0, false, 0, 0, 0, 3, 1, 0},
};
// SN, Pr, C, Dt, the volumes, the masses and the two counters go in request 0; hours, energy,
// power, flow, both temperatures and the error code go in request 1.
constexpr uint8_t kMultical3_66RAdapterGroups[] = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1};

constexpr TParameterRow kUS800Rows[] = {
    {"Расход по каналу 1", "", 1, 2, 0, 6, 0, false, 0, 0, 0, 5, 1, 0},
    {"Расход по каналу 2", "", 1, 2, 6, 6, 0, false, 1, 0, 0, 5, 1, 0},
    {"Накопленный объем по каналу 1", "", 1, 2, 12, 6, 0, false, 1, 0, 0, 5, 1, 0},
    {"Накопленный объем по каналу 2", "", 1, 2, 18, 6, 0, false, 1, 0, 0, 5, 1, 0},
    {"Наработка по каналу 1", "", 1, 2, 24, 6, 0, false, 1, 0, 0, 5, 1, 0},
    {"Наработка по каналу 2", "", 1, 2, 30, 6, 0, false, 1, 0, 0, 5, 1, 0},
    {"Статус канала 1", "", 3, 1, 36, 1, 0, false, 1, 0, 0, 3, 1, 0},
    {"Статус канала 2", "", 3, 1, 37, 1, 0, false, 1, 0, 0, 3, 1, 0},
};
// One request per row, numbered 0 to 7 in row order.
constexpr uint8_t kUS800Groups[] = {0, 1, 2, 3, 4, 5, 6, 7};

constexpr TParameterRow kPulsar24MRows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 3, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Код ошибки", "", 3, 0, 6, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Объем 1", "", 2, 2, 7, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 2", "", 2, 2, 12, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 3", "", 2, 2, 17, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 4", "", 2, 2, 22, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 5", "", 2, 2, 27, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 6", "", 2, 2, 32, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 7", "", 2, 2, 37, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 8", "", 2, 2, 42, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 9", "", 2, 2, 47, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 10", "", 2, 2, 52, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 11", "", 2, 2, 57, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 12", "", 2, 2, 62, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 13", "", 2, 2, 67, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 14", "", 2, 2, 72, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 15", "", 2, 2, 77, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 16", "", 2, 2, 82, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 17", "", 2, 2, 87, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 18", "", 2, 2, 92, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 19", "", 2, 2, 97, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 20", "", 2, 2, 102, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 21", "", 2, 2, 107, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 22", "", 2, 2, 112, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 23", "", 2, 2, 117, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Объем 24", "", 2, 2, 122, 5, 1, false, 3, 0, 0, 5, 1, 0},
    {"Качество линий связи", "", 3, 1, 127, 4, 1, false, 0, 0, 0, 3, 1, 0},
};
// Time and date share request 0, the error code has 1, all 24 volumes share 2 and the line-quality
// field has 3; 28 entries for 28 rows.
constexpr uint8_t kPulsar24MGroups[] = {0, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                        2, 3};

}  // namespace

// Speed code 5 and line format 1. The constructor does not set the address, so settings bytes 0-1
// keep what they held.
TTERM02Adapter::TTERM02Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ТЭРМ-02.3/4/5";
  SetParameters(kTERM02AdapterRows);
  SpeedCode = 5;
  PollTimeout = 24;
  LineFormat = 1;
}

std::string TTERM02Adapter::RequestGroups() const { return GroupsOf(kTERM02AdapterGroups); }

// Reads bytes 0-1 through the shared field helper; the Address byte plays no part.
int32_t TTERM02Adapter::GetAddress() const { return ReadSettingsField(*this, kTERM02Address); }

// The bytes are written first, and the caption is refreshed only after they change.
void TTERM02Adapter::SetAddress(int32_t AAddress) {
  WriteSettingsField(*this, kTERM02Address, AAddress);
  UpdateCaption();
}

// Keeps the inherited speed code; the timeout of 120 and 5 attempts match the Multical defaults
// used elsewhere, with line format 3.
TMultical3_66RAdapter::TMultical3_66RAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Multical-III 66R";
  SetParameters(kMultical3_66RAdapterRows);
  PollTimeout = 120;
  PollAttempts = 5;
  LineFormat = 3;
}

std::string TMultical3_66RAdapter::RequestGroups() const { return GroupsOf(kMultical3_66RAdapterGroups); }

// The factor of 0.001 is written at construction, so a new US800 starts with it in settings bytes
// 0-5.
TUS800::TUS800(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Расходомер US800";
  SetParameters(kUS800Rows);
  SpeedCode = 5;
  PollTimeout = 6;
  SetFactor(0.001L);
}

std::string TUS800::RequestGroups() const { return GroupsOf(kUS800Groups); }

// An unnamed field of six bytes from offset 0 in the float-with-exponent format; the ТЭРМ-02 and
// Пульсар-24М adapters use the same bytes for their address.
void TUS800::SetFactor(Extended AFactor) { WriteSettingsField(*this, {0, 6, kFormatFloatByteExp}, AFactor); }

// Speed code 4, 3 attempts and a timeout of 8; the address field is left untouched.
TPulsar24M::TPulsar24M(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Радиомодуль Пульсар-24М";
  SetParameters(kPulsar24MRows);
  SpeedCode = 4;
  PollAttempts = 3;
  PollTimeout = 8;
}

std::string TPulsar24M::RequestGroups() const { return GroupsOf(kPulsar24MGroups); }

// Decodes the BCD field: bytes 78 56 34 12 give 12345678.
int32_t TPulsar24M::GetAddress() const { return ReadSettingsField(*this, kPulsar24MAddress); }

// Encodes the BCD field, then refreshes the caption once the bytes hold the new address.
void TPulsar24M::SetAddress(int32_t AAddress) {
  WriteSettingsField(*this, kPulsar24MAddress, AAddress);
  UpdateCaption();
}

}  // namespace zem
