/*
 * Builds the 7300.2RC electricity-meter adapters by adjusting 7300.2-generation parents in their
 * constructors. Each constructor may set a caption in Attributes.Name, load a row table with
 * SetParameters, or change SpeedCode, PollTimeout or LineFormat. A class that overrides
 * RequestGroups returns GroupsOf over a byte array of request-group numbers, read in row order, so
 * rows with the same number come back in one request. Only the ЦЭ6822 changes how a value is read:
 * it rewrites the serial number's text before the ЦЭ6827М1 reader sees it.
 */
#include "adapters/ElectricityMeterRCAdapters.h"

#include <iterator>

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

constexpr TParameterRow kSOETRows[] = {
    {"Серийный номер", "", 3, 1, 0, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Время", "", 0, 0, 3, 3, 0, false, 14, 0, 0, 3, 1.0, 0},  // 2
    {"День недели", "", 0, 0, 6, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Дата", "", 0, 0, 7, 3, 0, false, 14, 0, 0, 3, 1.0, 0},  // 4
    {"Текущий тариф", "", 0, 0, 10, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"Тариф 1", "", 1, 0, 11, 4, 0, false, 2, 9, 9, 5, 0.01, 0},  // 6
    {"Тариф 2", "", 1, 0, 15, 4, 0, false, 2, 9, 9, 5, 0.01, 0},  // 7
    {"Тариф 3", "", 1, 0, 19, 4, 0, false, 2, 9, 9, 5, 0.01, 0},  // 8
    {"Тариф 4", "", 1, 0, 23, 4, 0, false, 2, 9, 9, 5, 0.01, 0},  // 9
};
// Tariffs 1 to 4 of the import energies A to D, then the four reactive
// energies; each a 14-digit packed BCD number.
constexpr TParameterRow kEuroAlphaRows[] = {
    {"Серийный номер", "Sn", 3, 0, 0, 5, 0, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Флаги PCODE", "", 3, 1, 5, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Флаги XUOM", "", 3, 1, 6, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Положение дес. точки (DPLOCE)", "", 3, 1, 8, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Флаги EBLKCF", "", 3, 1, 9, 4, 0, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"Флаги EMETFLG", "", 3, 1, 13, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 6
    {"Флаги SYSERR", "", 3, 1, 15, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 7
    {"Флаги SYSWARN", "", 3, 1, 18, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 8
    {"Флаги SYSSTAT", "", 3, 1, 19, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 9
    {"Флаги SEARAT", "", 3, 1, 20, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 10
    {"Флаги DOY", "", 3, 1, 21, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 11
    {"Дата/Время", "DT", 3, 0, 23, 6, 0, false, 0, 0, 0, 20, 1.0, 0},  // 12
    {"AKWH1", "", 1, 0, 29, 7, 0, false, 2, 9, 9, 20, 1.0, 0},  // 13
    {"BKWH1", "", 1, 0, 36, 7, 0, false, 2, 9, 9, 20, 1.0, 0},  // 14
    {"CKWH1", "", 1, 0, 43, 7, 0, false, 2, 9, 9, 20, 1.0, 0},  // 15
    {"DKWH1", "", 1, 0, 50, 7, 0, false, 2, 9, 9, 20, 1.0, 0},  // 16
    {"AKWH2", "", 1, 0, 57, 7, 0, false, 2, 9, 9, 20, 1.0, 0},  // 17
    {"BKWH2", "", 1, 0, 64, 7, 0, false, 2, 9, 9, 20, 1.0, 0},  // 18
    {"CKWH2", "", 1, 0, 71, 7, 0, false, 2, 9, 9, 20, 1.0, 0},  // 19
    {"DKWH2", "", 1, 0, 78, 7, 0, false, 2, 9, 9, 20, 1.0, 0},  // 20
    {"AKWH3", "", 1, 0, 85, 7, 0, false, 2, 9, 9, 20, 1.0, 0},  // 21
    {"BKWH3", "", 1, 0, 92, 7, 0, false, 2, 9, 9, 20, 1.0, 0},  // 22
    {"CKWH3", "", 1, 0, 99, 7, 0, false, 2, 9, 9, 20, 1.0, 0},  // 23
    {"DKWH3", "", 1, 0, 106, 7, 0, false, 2, 9, 9, 20, 1.0, 0},  // 24
    {"AKWH4", "", 1, 0, 113, 7, 0, false, 2, 9, 9, 20, 1.0, 0},  // 25
    {"BKWH4", "", 1, 0, 120, 7, 0, false, 2, 9, 9, 20, 1.0, 0},  // 26
    {"CKWH4", "", 1, 0, 127, 7, 0, false, 2, 9, 9, 20, 1.0, 0},  // 27
    {"DKWH4", "", 1, 0, 134, 7, 0, false, 2, 9, 9, 20, 1.0, 0},  // 28
    {"EKVARH1", "", 1, 0, 141, 7, 0, false, 2, 13, 13, 20, 1.0, 0},  // 29
    {"EKVARH2", "", 1, 0, 148, 7, 0, false, 2, 13, 13, 20, 1.0, 0},  // 30
    {"EKVARH3", "", 1, 0, 155, 7, 0, false, 2, 13, 13, 20, 1.0, 0},  // 31
    {"EKVARH4", "", 1, 0, 162, 7, 0, false, 2, 13, 13, 20, 1.0, 0},  // 32
};
// Rows 5-24: the totals, then tariffs 1 to 4, each as active import,
// active export, reactive import and reactive export.
constexpr TParameterRow kPSC_4TMRows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Время", "", 3, 0, 4, 3, 1, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Дата", "", 3, 0, 7, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Код состояния", "", 3, 1, 11, 5, 1, false, 0, 0, 0, 20, 1.0, 0},  // 4
    {"A+", "", 1, 1, 16, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"A-", "", 1, 1, 20, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 6
    {"R+", "", 1, 1, 24, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 7
    {"R-", "", 1, 1, 28, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 8
    {"A1+", "", 1, 1, 32, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 9
    {"A1-", "", 1, 1, 36, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 10
    {"R1+", "", 1, 1, 40, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 11
    {"R1-", "", 1, 1, 44, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 12
    {"A2+", "", 1, 1, 48, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 13
    {"A2-", "", 1, 1, 52, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 14
    {"R2+", "", 1, 1, 56, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 15
    {"R2-", "", 1, 1, 60, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 16
    {"A3+", "", 1, 1, 64, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 17
    {"A3-", "", 1, 1, 68, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 18
    {"R3+", "", 1, 1, 72, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 19
    {"R3-", "", 1, 1, 76, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 20
    {"A4+", "", 1, 1, 80, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 21
    {"A4-", "", 1, 1, 84, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 22
    {"R4+", "", 1, 1, 88, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 23
    {"R4-", "", 1, 1, 92, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 24
    {"Ki", "", 3, 1, 96, 2, 1, false, 0, 0, 0, 3, 1.0, 0},  // 25
    {"Ku", "", 3, 1, 98, 2, 1, false, 0, 0, 0, 3, 1.0, 0},  // 26
    {"Тек. тариф", "", 3, 1, 100, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 27
    {"P", "", 0, 3, 101, 3, 1, false, 0, 0, 0, 5, 1.0, 0},  // 28
    {"Q", "", 0, 3, 104, 3, 1, false, 0, 0, 0, 5, 1.0, 0},  // 29
    {"S", "", 0, 1, 107, 3, 1, false, 0, 0, 0, 5, 1.0, 0},  // 30
    {"Квадрант полной энергии", "", 0, 1, 110, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 31
    {"U1", "", 0, 1, 111, 3, 1, false, 11, 0, 0, 5, 0.01, 0},  // 32
    {"U2", "", 0, 1, 114, 3, 1, false, 11, 0, 0, 5, 0.01, 0},  // 33
    {"U3", "", 0, 1, 117, 3, 1, false, 11, 0, 0, 5, 0.01, 0},  // 34
    {"I1", "", 0, 1, 120, 3, 1, false, 0, 0, 0, 5, 0.0001, 0},  // 35
    {"I2", "", 0, 1, 123, 3, 1, false, 0, 0, 0, 5, 0.0001, 0},  // 36
    {"I3", "", 0, 1, 126, 3, 1, false, 0, 0, 0, 5, 0.0001, 0},  // 37
    {"Cos", "", 0, 1, 129, 3, 1, false, 0, 0, 0, 5, 0.01, 0},  // 38
    {"Частота (Гц)", "", 0, 1, 132, 3, 1, false, 13, 0, 0, 5, 0.01, 0},  // 39
};
// Rows 3-7 of the ПСЧ-3ТА.07 over those of the ПСЧ-3/4.
constexpr TParameterRow kSEB2A07Rows[] = {
    {"Тариф 1", "", 1, 0, 6, 5, 1, false, 0, 0, 0, 5, 1.0, 0},  // 3
    {"Тариф 2", "", 1, 0, 11, 5, 1, false, 0, 0, 0, 5, 1.0, 0},  // 4
    {"Тариф 3", "", 1, 0, 16, 5, 1, false, 0, 0, 0, 5, 1.0, 0},  // 5
    {"Тариф 4", "", 1, 0, 21, 5, 1, false, 0, 0, 0, 5, 1.0, 0},  // 6
    {"Сумма по тарифам", "", 1, 0, 26, 5, 1, false, 0, 0, 0, 5, 1.0, 0},  // 7
};

// Row 1, the serial number, is requested alone as group 0. The time, weekday, date and current
// tariff (rows 2-5) share group 1. Each of tariffs 1 to 4 gets a request of its own, groups 2 to
// 5.
constexpr uint8_t kSOETGroups[] = {0, 1, 1, 1, 1, 2, 3, 4, 5};
// The serial number is group 1 and PCODE and XUOM (rows 2-3) are group 0. DPLOCE is group 2, and
// EBLKCF and EMETFLG are group 3. Rows 7-12, from SYSERR to the date and time, are group 4. All
// twenty energy registers (rows 13-32) come in one request, group 5.
constexpr uint8_t kEuroAlphaGroups[] = {1, 0, 0, 2, 3, 3, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5,
                                        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
// Group 11 is not used.
constexpr uint8_t kPSC_4TMGroups[] = {1,  2,  2,  3,  4,  4,  4,  4,  5,  5,  5,  5,  6,  6,  6,  6,  7,  7,  7,  7,
                                      8,  8,  8,  8,  9,  9,  10, 12, 13, 14, 14, 15, 16, 17, 18, 19, 20, 21, 22};
// Entry 1 is group 0, the serial number fetched alone. The other fifteen entries use groups 1 to
// 9, with group 2 on entries 3-5 and group 3 on entries 6-10.
constexpr uint8_t kMercury200M_RCGroups[] = {0, 1, 2, 2, 2, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9};
// Each group array needs exactly one entry per row of its table. Adding or removing a row without
// its group entry stops the build here, instead of letting the two lists drift apart.
static_assert(std::size(kSOETGroups) == std::size(kSOETRows));
static_assert(std::size(kEuroAlphaGroups) == std::size(kEuroAlphaRows));
static_assert(std::size(kPSC_4TMGroups) == std::size(kPSC_4TMRows));

// The first eight hex characters: the ЦЭ6822's 4-byte serial number.
constexpr size_t kSerialDigits = 8;

}  // namespace

// Only the caption differs from TPSC3_4Adapter; rows, groups and poll settings stay the parent's.
TSEB2AAdapter::TSEB2AAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) { Attributes.Name = "Эл. сч. СЭБ-2А"; }

TPSC3Adapter::TPSC3Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) { Attributes.Name = "Эл. сч. ПСЧ-3"; }

TPSC4Adapter::TPSC4Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ПСЧ-4";
  SpeedCode = 7;
}

TSEB2A07Adapter::TSEB2A07Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ПСЧ-3ТА.07.XXX.1/2";
  // The five 5-byte registers at offsets 6 to 26 go in from row index 2 on. The parent's rows 1-2
  // stay, and rows 3-7 are replaced by the tariffs and their sum.
  SetParameters(kSEB2A07Rows, 2);
  SpeedCode = 7;
}

// No caption is set here, so this adapter keeps the name its parent constructor gave it.
TMercury200M_RC::TMercury200M_RC(TCustomEprom* AOwner) : TAdapterClass(AOwner) { SpeedCode = 5; }

// The row table stays the parent's, but the groups follow the RC layout, so the serial number is
// sent as a request of its own.
std::string TMercury200M_RC::RequestGroups() const { return GroupsOf(kMercury200M_RCGroups); }

// TSETAM_MAdapter derives from this class, so the rows, speed, timeout and line format set here
// apply to the СЭТАМ-М3 too.
TSOET_MAdapter::TSOET_MAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СОЭТ.М-3/1";
  SetParameters(kSOETRows);
  SpeedCode = 6;
  PollTimeout = 12;
  LineFormat = 2;
}

std::string TSOET_MAdapter::RequestGroups() const { return GroupsOf(kSOETGroups); }

TSETAM_MAdapter::TSETAM_MAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭТАМ-М3";
}

TPSC_4TM::TPSC_4TM(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ПСЧ-4ТМ";
  SetParameters(kPSC_4TMRows);
  // Both builds end with the flag set, whatever the parent left.
  SetVariantFlag(true);
  SpeedCode = 5;
}

// The totals (rows 5-8) are group 4, and each tariff's four registers are groups 5 to 8. From P on
// (rows 28-39) each value has a request of its own, except S and the quadrant, which share group
// 14.
std::string TPSC_4TM::RequestGroups() const { return GroupsOf(kPSC_4TMGroups); }

TEuroAlphaAdapter::TEuroAlphaAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ЕвроАльфа";
  SetParameters(kEuroAlphaRows);
  PollTimeout = 20;
  SpeedCode = 5;
}

// All twenty 7-byte energy registers are in group 5, so one request covers 140 bytes, offsets 29
// to 168.
std::string TEuroAlphaAdapter::RequestGroups() const { return GroupsOf(kEuroAlphaGroups); }

TC6822Adapter::TC6822Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) { Attributes.Name = "Эл. сч. ЦЭ6822"; }

// Only row index 0 is rewritten. Any other index passes data to the ЦЭ6827М1 reader untouched.
Variant TC6822Adapter::GetValue(const std::string& data, uint8_t index, uint16_t offset) const {
  // The check is made at compile time, so in the updater build the branch is dropped and every
  // index takes the plain path below.
  if constexpr (kConfiguratorBuild) {
    if (index == 0) {
      std::string text = data;
      // The rewrite works on the copy in text. Each of its first eight characters outside '0'-'9'
      // becomes '0', so 12AB5678 is read as 12005678, and characters from the ninth on are kept.
      // The text.size() bound lets data shorter than eight characters through without reading past
      // its end.
      for (size_t i = 0; i < kSerialDigits && i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') text[i] = '0';
      }
      return TC6827M1Adapter::GetValue(text, index, offset);
    }
  }
  return TC6827M1Adapter::GetValue(data, index, offset);
}

}  // namespace zem
