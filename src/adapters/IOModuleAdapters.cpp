/*
 * Describes the family's counter and discrete input/output modules to the adapter framework. Each
 * constructor sets the caption, hands its row table to SetParameters, and sets the speed code, the
 * poll timeout and, where needed, the line format. RequestGroups says how the rows are split into
 * requests: most modules pass their row count to OneGroup, and only the archive form of the
 * two-counter module maps rows to groups one by one through GroupsOf. A derived adapter runs its
 * base constructor first and then overwrites only what differs, so a later SetParameters replaces
 * the inherited rows.
 */
#include "adapters/IOModuleAdapters.h"

#include "adapters/SettingsFields.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// The code keeps two characters: "C10" to "C15" are held as "C1".
constexpr TParameterRow kPulseCounter15Rows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Счетчик №1", "C1", 1, 1, 2, 4, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Счетчик №2", "C2", 1, 1, 6, 4, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Счетчик №3", "C3", 1, 1, 10, 4, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Счетчик №4", "C4", 1, 1, 14, 4, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Счетчик №5", "C5", 1, 1, 18, 4, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Счетчик №6", "C6", 1, 1, 22, 4, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Счетчик №7", "C7", 1, 1, 26, 4, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Счетчик №8", "C8", 1, 1, 30, 4, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Счетчик №9", "C9", 1, 1, 34, 4, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Счетчик №10", "C10", 1, 1, 38, 4, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Счетчик №11", "C11", 1, 1, 42, 4, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Счетчик №12", "C12", 1, 1, 46, 4, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Счетчик №13", "C13", 1, 1, 50, 4, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Счетчик №14", "C14", 1, 1, 54, 4, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Счетчик №15", "C15", 1, 1, 58, 4, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Код состояния", "КС", 3, 1, 62, 2, 0, false, 0, 0, 0, 3, 1, 0},
};

// A one-byte "Транзакция" field at offset 0 is followed by 32 one-byte registers at offsets 1 to
// 32, so the table spans 33 data bytes.
constexpr TParameterRow kDiscreteInput256Rows[] = {
    {"Транзакция", "", 0, 1, 0, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 1", "", 0, 1, 1, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 2", "", 0, 1, 2, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 3", "", 0, 1, 3, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 4", "", 0, 1, 4, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 5", "", 0, 1, 5, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 6", "", 0, 1, 6, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 7", "", 0, 1, 7, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 8", "", 0, 1, 8, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 9", "", 0, 1, 9, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 10", "", 0, 1, 10, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 11", "", 0, 1, 11, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 12", "", 0, 1, 12, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 13", "", 0, 1, 13, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 14", "", 0, 1, 14, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 15", "", 0, 1, 15, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 16", "", 0, 1, 16, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 17", "", 0, 1, 17, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 18", "", 0, 1, 18, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 19", "", 0, 1, 19, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 20", "", 0, 1, 20, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 21", "", 0, 1, 21, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 22", "", 0, 1, 22, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 23", "", 0, 1, 23, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 24", "", 0, 1, 24, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 25", "", 0, 1, 25, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 26", "", 0, 1, 26, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 27", "", 0, 1, 27, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 28", "", 0, 1, 28, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 29", "", 0, 1, 29, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 30", "", 0, 1, 30, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 31", "", 0, 1, 31, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Регистр 32", "", 0, 1, 32, 1, 0, false, 0, 0, 0, 3, 1, 0},
};

// Two-byte register and trigger words sit at offsets 0, 2 and 4, then the one-byte "Транзакция"
// field at 6, for seven data bytes in all.
constexpr TParameterRow kDiscreteInOut16Rows[] = {
    {"Регистр", "", 0, 1, 0, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Триггер 1", "", 0, 1, 2, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Триггер 2", "", 0, 1, 4, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Транзакция", "", 0, 1, 6, 1, 0, false, 0, 0, 0, 3, 1, 0},
};

// Three-byte packed BCD counters that still wrap at 2^32.
constexpr TParameterRow kPulseCounter2Rows[] = {
    {"Флаг", "", 0, 1, 0, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Счетчик №1", "C1", 1, 0, 1, 3, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Счетчик №2", "C2", 1, 0, 4, 3, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
};

// The first three rows repeat kPulseCounter2Rows exactly. They are followed by the record number
// (2 bytes at offset 7, the only row marked Selected) and six one-byte stamp fields at offsets 9
// to 14, so a record spans 15 bytes.
constexpr TParameterRow kPulseCounter2ArchRows[] = {
    {"Флаг", "", 0, 1, 0, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Счетчик №1", "C1", 1, 0, 1, 3, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Счетчик №2", "C2", 1, 0, 4, 3, 0, false, 1, 0, 0, 3, 1, 4294967296.0},
    {"Номер записи", "", 0, 1, 7, 2, 0, true, 0, 0, 0, 3, 1, 0},
    {"Год", "", 3, 0, 9, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Месяц", "", 3, 0, 10, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"День", "", 3, 0, 11, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Час", "", 3, 0, 12, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Минуты", "", 3, 0, 13, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Секунды", "", 3, 0, 14, 1, 1, false, 0, 0, 0, 3, 1, 0},
};
// There is one entry per row, in row order. The flag and both counters share group 1, the record
// number is group 0, and all six stamp fields take 37.
constexpr uint8_t kPulseCounter2ArchGroups[] = {1, 1, 1, 0, 37, 37, 37, 37, 37, 37};
// Adding a row without its group entry, or the reverse, fails the build instead of silently
// shifting every later row into another group.
static_assert(std::size(kPulseCounter2ArchGroups) == std::size(kPulseCounter2ArchRows));

}  // namespace

// Row layout: a 2-byte serial number at 0, counter n at 2 + 4·(n − 1) (counter 15 at 58), and the
// 2-byte status at 62, for 64 bytes in all.
TPulseCounter15ModuleAdapter::TPulseCounter15ModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.5 МИ-15";
  // Replaces the rows inherited from the eight-counter base with this module's 17 rows.
  SetParameters(kPulseCounter15Rows);
  SpeedCode = 6;
  PollTimeout = 18;
}

// Counts this table's 17 rows, not the eight-counter base's, so the group covers counters 9 to 15
// and the status as well.
std::string TPulseCounter15ModuleAdapter::RequestGroups() const { return OneGroup(std::size(kPulseCounter15Rows)); }

TDiscreteInput256ModuleAdapter::TDiscreteInput256ModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.5 МДВ-256";
  SetParameters(kDiscreteInput256Rows);
  SpeedCode = 4;
  PollTimeout = 4;
  // Line format 1, while the two-counter and 16-line modules in this file set 2.
  LineFormat = 1;
}

std::string TDiscreteInput256ModuleAdapter::RequestGroups() const {
  return OneGroup(std::size(kDiscreteInput256Rows));
}

// The control word is written last, after the rows and line settings, so a fresh adapter carries
// kDefaultControlWord in settings bytes 2-3.
TDiscreteInOut16RCModuleAdapter::TDiscreteInOut16RCModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.2RC МДВВ-16";
  SetParameters(kDiscreteInOut16Rows);
  SpeedCode = 5;
  PollTimeout = 10;
  LineFormat = 2;
  SetControlWord(kDefaultControlWord);
}

std::string TDiscreteInOut16RCModuleAdapter::RequestGroups() const { return OneGroup(std::size(kDiscreteInOut16Rows)); }

void TDiscreteInOut16RCModuleAdapter::SetControlWord(int32_t AValue) {
  // Offset 2, two bytes, least significant first: the default 8192 (0x2000) is stored as byte 2 =
  // 0x00 and byte 3 = 0x20.
  WriteSettingsField(*this, {2, 2, kFormatUnsignedLE}, AValue);
}

// Keeps the rows, speed code, line format and RequestGroups of the 16-line module. Only the
// caption and the poll timeout change (6 instead of 10), and the default control word is written
// once more.
TDiscreteInOut12ModuleAdapter::TDiscreteInOut12ModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.5 МДВВ-12";
  PollTimeout = 6;
  SetControlWord(kDefaultControlWord);
}

// Everything except the caption comes from the 12-line module's constructor, including its poll
// timeout of 6 and the control word.
TDiscreteInOut12AltModuleAdapter::TDiscreteInOut12AltModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.5 МДВВ-12.2";
}

// Rows: a one-byte flag at 0 and two 3-byte counters at 1 and 4, for seven bytes in all.
TPulseCounter2ModuleAdapter::TPulseCounter2ModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.5 МИ-2";
  SetParameters(kPulseCounter2Rows);
  SpeedCode = 5;
  PollTimeout = 18;
  LineFormat = 2;
}

std::string TPulseCounter2ModuleAdapter::RequestGroups() const { return OneGroup(std::size(kPulseCounter2Rows)); }

// Speed code 5, poll timeout 18 and line format 2 stay as the two-counter module set them; only
// the caption and the rows change.
TPulseCounter2ModuleArchAdapter::TPulseCounter2ModuleArchAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.5 МИ-2 срезы";
  SetParameters(kPulseCounter2ArchRows);
}

// Unlike the other modules here, this takes a group per row from kPulseCounter2ArchGroups, so the
// record number and the stamp fall in groups apart from the counters.
std::string TPulseCounter2ModuleArchAdapter::RequestGroups() const { return GroupsOf(kPulseCounter2ArchGroups); }

}  // namespace zem
