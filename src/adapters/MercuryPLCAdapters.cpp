/*
 * Builds adapters for Меркурий meters reached over PLC: single meters, groups of meters, a
 * commutator and a timer. Each constructor sets the line parameters (SpeedCode, PollTimeout,
 * LineFormat), a display name and usually a parameter table. Each RequestGroups passes GroupsOf a
 * per-row group array, which a static_assert keeps the same length as its table. Settings words
 * are read through SettingsWord and written through WriteSettingsField with a field descriptor.
 * TMercuryPLCBase writes its leading word and then its meter address, and the address write
 * rebuilds the caption.
 */
#include "adapters/MercuryPLCAdapters.h"

#include "adapters/SettingsFields.h"

#include <iterator>
#include <span>

namespace zem {

namespace {

// Settings bytes 0-1, unsigned, least significant byte first.
constexpr TSettingsField kLeadingWord{0, 2, kFormatUnsignedLE};
constexpr uint16_t kMeterAddressByte = 2;
// Bytes 2-3 in the same unsigned little-endian form that SettingsWord reads, so GetAddress returns
// exactly what SetMeterAddress wrote.
constexpr TSettingsField kMeterAddress{kMeterAddressByte, 2, kFormatUnsignedLE};
// The group words start at byte 4, just past the leading word and the meter address.
constexpr uint16_t kGroupWordsByte = 4;
// The timer's 48-bit field uses bytes 2-5 for its low 32 bits and bytes 6-7 for its high 16 bits,
// both big-endian.
constexpr uint16_t kTimerLowByte = 2;
constexpr uint16_t kTimerHighByte = 6;

// The unsigned 16-bit word at a settings byte; 0 when it does not lie
// within the block.
int32_t SettingsWord(const TZem73002SeriesAdapter& a, int AByte) {
  // A word needs two bytes inside the block. A negative byte, or one whose second byte falls past
  // kSettingsBytes, answers 0, the same as a stored zero.
  if (AByte < 0 || AByte + 2 > static_cast<int>(kSettingsBytes)) return 0;
  // The view is cut to kSettingsTextLength characters. A shorter SettingsText is taken whole.
  const std::string_view text = std::string_view(a.SettingsText).substr(0, kSettingsTextLength);
  const Extended v = ReadValueAt(text, static_cast<uint16_t>(AByte), kFormatUnsignedLE, 2);
  // A negative result from ReadValueAt is reported as 0.
  return v < 0 ? 0 : static_cast<int32_t>(v);
}

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// One 11-byte reading: slice, increment, reading, signal level, then time
// and date (packed BCD).
constexpr TParameterRow kMercury201PLCRows[] = {
    {"Срез", "", 1, 1, 0, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 1
    {"Приращение", "", 2, 1, 2, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 2
    {"Показания", "", 1, 1, 3, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 3
    {"Уровень", "", 0, 1, 5, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Время", "Tm", 3, 0, 6, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"Дата", "Dt", 3, 0, 8, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 6
};
// Four readings laid out like the single one, 11 bytes apart, at offsets 0, 11, 22 and 33, for 44
// bytes in all.
constexpr TParameterRow kMercury200PLCRows[] = {
    {"Срез 1", "", 1, 1, 0, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 1
    {"Приращение 1", "", 2, 1, 2, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 2
    {"Показания 1", "", 1, 1, 3, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 3
    {"Уровень 1", "", 0, 1, 5, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Время 1", "Tm", 3, 0, 6, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"Дата 1", "Dt", 3, 0, 8, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 6
    {"Срез 2", "", 1, 1, 11, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 7
    {"Приращение 2", "", 2, 1, 13, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 8
    {"Показания 2", "", 1, 1, 14, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 9
    {"Уровень 2", "", 0, 1, 16, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 10
    {"Время 2", "Tm", 3, 0, 17, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 11
    {"Дата 2", "Dt", 3, 0, 19, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 12
    {"Срез 3", "", 1, 1, 22, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 13
    {"Приращение 3", "", 2, 1, 24, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 14
    {"Показания 3", "", 1, 1, 25, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 15
    {"Уровень 3", "", 0, 1, 27, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 16
    {"Время 3", "Tm", 3, 0, 28, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 17
    {"Дата 3", "Dt", 3, 0, 30, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 18
    {"Срез 4", "", 1, 1, 33, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 19
    {"Приращение 4", "", 2, 1, 35, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 20
    {"Показания 4", "", 1, 1, 36, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 21
    {"Уровень 4", "", 0, 1, 38, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 22
    {"Время 4", "Tm", 3, 0, 39, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 23
    {"Дата 4", "Dt", 3, 0, 41, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 24
};
// Each reading folds time and date into one 5-byte field at offset 6. There is one reading per
// meter, at a stride of 11 bytes.
constexpr TParameterRow kMercury201PLCGroupRows[] = {
    {"Срез", "", 1, 1, 0, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 1
    {"Приращение", "", 2, 1, 2, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 2
    {"Показания", "", 1, 1, 3, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 3
    {"Уровень", "", 0, 1, 5, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Дата/время", "Tm", 3, 0, 6, 5, 0, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"Срез", "", 1, 1, 11, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 6
    {"Приращение", "", 2, 1, 13, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 7
    {"Показания", "", 1, 1, 14, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 8
    {"Уровень", "", 0, 1, 16, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 9
    {"Дата/время", "Tm", 3, 0, 17, 5, 0, false, 0, 0, 0, 3, 1.0, 0},  // 10
    {"Срез", "", 1, 1, 22, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 11
    {"Приращение", "", 2, 1, 24, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 12
    {"Показания", "", 1, 1, 25, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 13
    {"Уровень", "", 0, 1, 27, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 14
    {"Дата/время", "Tm", 3, 0, 28, 5, 0, false, 0, 0, 0, 3, 1.0, 0},  // 15
    {"Срез", "", 1, 1, 33, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 16
    {"Приращение", "", 2, 1, 35, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 17
    {"Показания", "", 1, 1, 36, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 18
    {"Уровень", "", 0, 1, 38, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 19
    {"Дата/время", "Tm", 3, 0, 39, 5, 0, false, 0, 0, 0, 3, 1.0, 0},  // 20
};
// Two readings per meter for four meters, each 11 bytes: meter m, reading r starts at 22*(m-1) +
// 11*(r-1). For example, "3 Показания 2" is at 44 + 11 + 3 = 58.
constexpr TParameterRow kMercury200PLCGroupRows[] = {
    {"1 Срез 1", "", 1, 1, 0, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 1
    {"1 Приращение 1", "", 2, 1, 2, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 2
    {"1 Показания 1", "", 1, 1, 3, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 3
    {"1 Уровень 1", "", 0, 1, 5, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"1 Дата/время 1", "Tm", 3, 0, 6, 5, 0, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"1 Срез 2", "", 1, 1, 11, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 6
    {"1 Приращение 2", "", 2, 1, 13, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 7
    {"1 Показания 2", "", 1, 1, 14, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 8
    {"1 Уровень 2", "", 0, 1, 16, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 9
    {"1 Дата/время 2", "Tm", 3, 0, 17, 5, 0, false, 0, 0, 0, 3, 1.0, 0},  // 10
    {"2 Срез 1", "", 1, 1, 22, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 11
    {"2 Приращение 1", "", 2, 1, 24, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 12
    {"2 Показания 1", "", 1, 1, 25, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 13
    {"2 Уровень 1", "", 0, 1, 27, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 14
    {"2 Дата/время 1", "Tm", 3, 0, 28, 5, 0, false, 0, 0, 0, 3, 1.0, 0},  // 15
    {"2 Срез 2", "", 1, 1, 33, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 16
    {"2 Приращение 2", "", 2, 1, 35, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 17
    {"2 Показания 2", "", 1, 1, 36, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 18
    {"2 Уровень 2", "", 0, 1, 38, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 19
    {"2 Дата/время 2", "Tm", 3, 0, 39, 5, 0, false, 0, 0, 0, 3, 1.0, 0},  // 20
    {"3 Срез 1", "", 1, 1, 44, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 21
    {"3 Приращение 1", "", 2, 1, 46, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 22
    {"3 Показания 1", "", 1, 1, 47, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 23
    {"3 Уровень 1", "", 0, 1, 49, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 24
    {"3 Дата/время 1", "Tm", 3, 0, 50, 5, 0, false, 0, 0, 0, 3, 1.0, 0},  // 25
    {"3 Срез 2", "", 1, 1, 55, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 26
    {"3 Приращение 2", "", 2, 1, 57, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 27
    {"3 Показания 2", "", 1, 1, 58, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 28
    {"3 Уровень 2", "", 0, 1, 60, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 29
    {"3 Дата/время 2", "Tm", 3, 0, 61, 5, 0, false, 0, 0, 0, 3, 1.0, 0},  // 30
    {"4 Срез 1", "", 1, 1, 66, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 31
    {"4 Приращение 1", "", 2, 1, 68, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 32
    {"4 Показания 1", "", 1, 1, 69, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 33
    {"4 Уровень 1", "", 0, 1, 71, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 34
    {"4 Дата/время 1", "Tm", 3, 0, 72, 5, 0, false, 0, 0, 0, 3, 1.0, 0},  // 35
    {"4 Срез 2", "", 1, 1, 77, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 36
    {"4 Приращение 2", "", 2, 1, 79, 1, 0, false, 2, 9, 9, 3, 1.0, 0},  // 37
    {"4 Показания 2", "", 1, 1, 80, 2, 0, false, 2, 9, 9, 3, 1.0, 0},  // 38
    {"4 Уровень 2", "", 0, 1, 82, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 39
    {"4 Дата/время 2", "Tm", 3, 0, 83, 5, 0, false, 0, 0, 0, 3, 1.0, 0},  // 40
};
// The whole reading is fetched in group 0.
constexpr uint8_t kMercury201PLCGroups[] = {0, 0, 0, 0, 0, 0};
// All four readings of the 200+PLC come back in the single group 0.
constexpr uint8_t kMercury200PLCGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// One group per meter of the group.
constexpr uint8_t kMercury201PLCGroupGroups[] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3};
// Ten rows per meter, covering its two readings, in groups 0 to 3.
constexpr uint8_t kMercury200PLCGroupGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
// A row added without a group entry, or a group entry without a row, stops the build here.
static_assert(std::size(kMercury201PLCGroups) == std::size(kMercury201PLCRows));
static_assert(std::size(kMercury200PLCGroups) == std::size(kMercury200PLCRows));
static_assert(std::size(kMercury201PLCGroupGroups) == std::size(kMercury201PLCGroupRows));
static_assert(std::size(kMercury200PLCGroupGroups) == std::size(kMercury200PLCGroupRows));

// One unsigned byte at offset 0, shared by the commutator and the timer.
constexpr TParameterRow kRegisterRow[] = {
    {"Регистр", "", 0, 1, 0, 1, 0, false, 0, 0, 0, 3, 1.0, 0},
};
constexpr uint8_t kRegisterGroups[] = {0};

}  // namespace

TMercuryPLCBase::TMercuryPLCBase(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  SpeedCode = 2;
  // The updater's build keeps the older line defaults.
  PollTimeout = kConfiguratorBuild ? 6 : 20;
  // Outside the configurator build this gives timeout 20 and line format 1, the same values the
  // group base and the commutator set.
  LineFormat = kConfiguratorBuild ? 2 : 1;
  // Writes bytes 0-1 only. Unlike SetMeterAddress, this does not touch the caption.
  SetLeadingWord(kDefaultLeadingWord);
  // Rebuilds the caption the object has now; a descendant names itself
  // afterwards.
  SetMeterAddress(1);
}

// Reads bytes 2-3, the field that SetMeterAddress writes.
int32_t TMercuryPLCBase::GetAddress() const { return SettingsWord(*this, kMeterAddressByte); }

void TMercuryPLCBase::SetLeadingWord(int32_t AValue) {
  WriteSettingsField(*this, kLeadingWord, AValue);
}

void TMercuryPLCBase::SetMeterAddress(int32_t AValue) {
  // The bytes are written first so that the caption is rebuilt after the new address is in place.
  WriteSettingsField(*this, kMeterAddress, AValue);
  UpdateCaption();
}

TMercury201PLC::TMercury201PLC(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий 201+PLC";
  SetParameters(kMercury201PLCRows);
}

std::string TMercury201PLC::RequestGroups() const { return GroupsOf(kMercury201PLCGroups); }

TMercury200PLC::TMercury200PLC(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий 200+PLC";
  SetParameters(kMercury200PLCRows);
}

std::string TMercury200PLC::RequestGroups() const { return GroupsOf(kMercury200PLCGroups); }

TMercury230PLC::TMercury230PLC(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  // Only the name is set, so the parameter table is whatever the base constructor left.
  Attributes.Name = "Эл. сч. Меркурий 230+PLC";
}

// Uses the same line parameters as the non-configurator PLC base, but writes no leading word or
// meter address to the settings.
TMercuryPLCGroupBase::TMercuryPLCGroupBase(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  SpeedCode = 2;
  PollTimeout = 20;
  LineFormat = 1;
}

int32_t TMercuryPLCGroupBase::GroupWord(int AIndex) const {
  // Indexes 0 to 7 map to bytes 4 to 18 (index 3 reads byte 10). Any other index answers 0.
  if (AIndex < 0 || AIndex > 7) return 0;
  return SettingsWord(*this, kGroupWordsByte + 2 * AIndex);
}

TMercury201PLCGroup::TMercury201PLCGroup(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Группа Меркурий 201+PLC";
  SetParameters(kMercury201PLCGroupRows);
}

std::string TMercury201PLCGroup::RequestGroups() const { return GroupsOf(kMercury201PLCGroupGroups); }

TMercury200PLCGroup::TMercury200PLCGroup(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Группа Меркурий 200+PLC";
  SetParameters(kMercury200PLCGroupRows);
}

std::string TMercury200PLCGroup::RequestGroups() const { return GroupsOf(kMercury200PLCGroupGroups); }

TMercury230PLCGroup::TMercury230PLCGroup(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  // Only the name is set, so the parameter table is whatever the base constructor left.
  Attributes.Name = "Группа Меркурий 230+PLC";
}

TPLCComutatorAdapter::TPLCComutatorAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Коммутатор PLC";
  // A single one-byte register row, fetched in group 0 (kRegisterGroups).
  SetParameters(kRegisterRow);
  SpeedCode = 2;
  PollTimeout = 20;
  LineFormat = 1;
}

std::string TPLCComutatorAdapter::RequestGroups() const { return GroupsOf(kRegisterGroups); }

int32_t TPLCComutatorAdapter::Word(int AIndex) const {
  // Indexes 0 to 9 map to bytes 0 to 18, two bytes apart. An out-of-range index, or a word past
  // the block, answers 0.
  if (AIndex < 0 || AIndex > 9) return 0;
  return SettingsWord(*this, 2 * AIndex);
}

TPLCTimerAdapter::TPLCTimerAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Таймер PLC";
  SetParameters(kRegisterRow);
  SpeedCode = 2;
  PollTimeout = 20;
  LineFormat = 1;
  // Run last, so the default value of the 48-bit field is already in bytes 2-7 once the object is
  // built.
  SetField2(kDefaultField2);
}

std::string TPLCTimerAdapter::RequestGroups() const { return GroupsOf(kRegisterGroups); }

// Bytes 0-1 read little-endian, sitting just ahead of the big-endian timer field.
int32_t TPLCTimerAdapter::GetAddress() const { return SettingsWord(*this, 0); }

void TPLCTimerAdapter::SetField2(int64_t AValue) {
  // The value is reinterpreted as unsigned, so a negative value keeps its two's-complement bits.
  // For example, -1 stores FF in all six bytes.
  const auto bits = static_cast<uint64_t>(AValue);
  // Low 32 bits into bytes 2-5. For example, 0x000100000002 puts 00 00 00 02 there.
  WriteSettingsField(*this, {kTimerLowByte, 4, kFormatUnsignedBE}, static_cast<Extended>(bits & 0xFFFFFFFFu));
  // The next 16 bits go into bytes 6-7; anything above bit 47 is dropped. The example above puts
  // 00 01 here.
  WriteSettingsField(*this, {kTimerHighByte, 2, kFormatUnsignedBE}, static_cast<Extended>((bits >> 32) & 0xFFFFu));
}

}  // namespace zem
