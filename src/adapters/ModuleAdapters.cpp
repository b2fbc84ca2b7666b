/*
 * Defines the record layouts and poll defaults of the family's extension-module adapters. Each
 * constructor sets a caption, fills the parameter slots and sets SpeedCode and PollTimeout. Slots
 * are filled with SetParameters from a row table, except in the 24-counter module, which uses a
 * loop of FillParameter. RequestGroups returns the matching group table through GroupsOf, or uses
 * OneGroup for the 24-counter module. The two pulse registers keep their address as a 4-byte
 * little-endian field at settings bytes 0-3, reached through ReadSettingsField and
 * WriteSettingsField, and they rebuild the caption after each address change.
 */
#include "adapters/ModuleAdapters.h"

#include <string>

#include "adapters/SettingsFields.h"

namespace zem {

namespace {

// Bytes of the pulse registers' module address, from settings byte 0 on.
constexpr TSettingsField kRegisterAddress{0, 4, kFormatUnsignedLE};

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// The eight 4-byte counters of the .5 series modules, after the serial number.
constexpr TParameterRow kCounters8Rows[] = {
    {"Счетчик №1", "C1", 1, 1, 2, 4, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Счетчик №2", "C2", 1, 1, 6, 4, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Счетчик №3", "C3", 1, 1, 10, 4, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Счетчик №4", "C4", 1, 1, 14, 4, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Счетчик №5", "C5", 1, 1, 18, 4, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Счетчик №6", "C6", 1, 1, 22, 4, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Счетчик №7", "C7", 1, 1, 26, 4, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Счетчик №8", "C8", 1, 1, 30, 4, 0, false, 1, 0, 0, 5, 1.0, 0},
};

// The serial number fills record bytes 0-1, which is why the shared counters start at offset 2.
// The 8.2 version reads the same two bytes with Kind 3 instead of 1.
constexpr TParameterRow kPulseCounter8Serial[] = {
    {"Серийный номер", "SN", 1, 0, 0, 2, 1, false, 0, 0, 0, 3, 1.0, 0},
};
// Nine zero codes cover the serial number and the eight counters, so the whole record comes in one
// request.
constexpr uint8_t kPulseCounter8Groups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

constexpr TParameterRow kPulseCounter8V2Serial[] = {
    {"Серийный номер", "SN", 3, 0, 0, 2, 1, false, 0, 0, 0, 3, 1.0, 0},
};
// The status word sits at offset 34, right after the eighth counter (30 + 4). The V2 constructor
// places it at slot 9, after the serial number and the eight counters.
constexpr TParameterRow kPulseCounter8V2Status[] = {
    {"Код состояния", "КС", 3, 1, 34, 2, 0, false, 0, 0, 0, 3, 1.0, 0},
};
// There are ten zero codes: serial number, eight counters and status.
constexpr uint8_t kPulseCounter8V2Groups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Here the status comes before the counters, and each counter is 5 bytes in Format 2. Counter 8
// therefore starts at 4 + 7 × 5 = 39, and the record ends at byte 44.
constexpr TParameterRow kPulseInput8Rows[] = {
    {"Серийный номер", "SN", 3, 1, 0, 2, 1, false, 0, 0, 0, 3, 1.0, 0},
    {"Код состояния", "КС", 3, 1, 2, 2, 0, false, 0, 0, 0, 3, 1.0, 0},
    {"Счетчик №1", "C1", 1, 2, 4, 5, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Счетчик №2", "C2", 1, 2, 9, 5, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Счетчик №3", "C3", 1, 2, 14, 5, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Счетчик №4", "C4", 1, 2, 19, 5, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Счетчик №5", "C5", 1, 2, 24, 5, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Счетчик №6", "C6", 1, 2, 29, 5, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Счетчик №7", "C7", 1, 2, 34, 5, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Счетчик №8", "C8", 1, 2, 39, 5, 0, false, 1, 0, 0, 5, 1.0, 0},
};
constexpr uint8_t kPulseInput8Groups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

constexpr TParameterRow kAnalogInput5Rows[] = {
    {"Серийный номер", "", 1, 0, 0, 2, 1, false, 0, 0, 0, 3, 1.0, 0},
    {"Канал №1", "", 1, 1, 2, 2, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Канал №2", "", 1, 1, 4, 2, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Канал №3", "", 1, 1, 6, 2, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Канал №4", "", 1, 1, 8, 2, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Канал №5", "", 1, 1, 10, 2, 0, false, 1, 0, 0, 5, 1.0, 0},
    {"Код состояния", "", 1, 1, 12, 2, 0, false, 0, 0, 0, 3, 1.0, 0},
};
constexpr uint8_t kAnalogInput5Groups[] = {0, 0, 0, 0, 0, 0, 0};

constexpr TParameterRow kTemperatureSensorRows[] = {
    {"Серийный номер", "", 3, 0, 0, 2, 1, false, 0, 0, 0, 3, 1.0, 0},
    {"Температура", "", 1, 3, 2, 2, 1, false, 5, 0, 0, 3, 1.0, 0},
};
// Both temperature-adapter rows share code 0. The temperature is a 2-byte value in Format 3 at
// offset 2.
constexpr uint8_t kTemperatureSensorGroups[] = {0, 0};

constexpr TParameterRow kFlowmeterRows[] = {
    {"Объем (куб. м.)", "V1", 1, 2, 0, 6, 0, false, 3, 0, 0, 5, 1.0, 0},
    {"Объем (л.)", "V2", 1, 2, 6, 6, 0, false, 3, 0, 1, 5, 1.0, 0},
    {"Наработка (ч.)", "Wt", 1, 2, 12, 6, 0, false, 0, 0, 0, 5, 1.0, 0},
    {"Расход (куб. м./ч.)", "F1", 0, 2, 18, 6, 0, false, 6, 0, 1, 5, 1.0, 0},
    {"Расход (%)", "F2", 0, 2, 24, 6, 0, false, 0, 0, 0, 5, 1.0, 0},
    {"Расход (л./мин.)", "F3", 0, 2, 30, 6, 0, false, 6, 0, 5, 5, 1.0, 0},
    {"Диаметр (мм)", "D", 0, 2, 36, 6, 0, false, 0, 0, 0, 5, 1.0, 0},
};
// Each of the seven 6-byte flowmeter values, at offsets 0 to 36, gets its own code from 0 to 6,
// unlike the single shared code of the other modules.
constexpr uint8_t kFlowmeterGroups[] = {0, 1, 2, 3, 4, 5, 6};

constexpr TParameterRow kPulseRegister1Rows[] = {
    {"Регистр", "", 1, 1, 0, 4, 0, false, 0, 0, 0, 19, 1.0, 0},
};
constexpr TParameterRow kPulseRegister2Rows[] = {
    {"Регистр 1", "", 1, 1, 0, 4, 0, false, 0, 0, 0, 19, 1.0, 0},
    {"Регистр 2", "", 1, 1, 4, 4, 0, false, 0, 0, 0, 19, 1.0, 0},
};
constexpr uint8_t kPulseRegisterGroups[] = {0};

constexpr TParameterRow kPowerSupplyRows[] = {
    {"Ток", "", 3, 2, 0, 4, 0, false, 10, 0, 0, 5, 1.0, 0},
    {"Напряжение", "", 3, 2, 4, 4, 0, false, 11, 0, 0, 5, 1.0, 0},
    {"Статус", "", 3, 1, 8, 1, 0, false, 0, 0, 0, 3, 1.0, 0},
    {"Ток нагр.", "", 3, 2, 9, 4, 0, false, 10, 0, 0, 5, 1.0, 0},
    {"Напр.нагр.", "", 3, 2, 13, 4, 0, false, 11, 0, 0, 5, 1.0, 0},
    {"Стат.нагр.", "", 3, 1, 17, 1, 0, false, 0, 0, 0, 3, 1.0, 0},
};
// Current, voltage and status go in group 0. The three load values, at offsets 9 to 17, go in
// group 1.
constexpr uint8_t kPowerSupplyGroups[] = {0, 0, 0, 1, 1, 1};

}  // namespace

TPulseCounter24ModuleAdapter::TPulseCounter24ModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.3 МИ-24";
  // 24 three-byte counters, then the module's status byte. The code keeps
  // two characters, so counters 10-19 are all "C1" and 20-24 "C2".
  for (int n = 1; n <= 24; ++n) {
    const std::string caption = "Счетчик №" + std::to_string(n);
    const std::string code = "C" + std::to_string(n);
    // Counter n starts at 3 × (n − 1): counter 1 at 0 and counter 24 at 69, ending at byte 72,
    // where the status byte follows.
    FillParameter({caption, code, 1, 1, static_cast<uint32_t>(3 * (n - 1)), 3, 1, false, 1, 0, 0, 5, 1.0, 0},
                  Parameters[static_cast<size_t>(n - 1)]);
  }
  FillParameter({"Код состояния", "KC", 3, 1, 72, 1, 1, false, 0, 0, 0, 3, 1.0, 0}, Parameters[24]);
  // The slots were filled directly, so the count of 25 (24 counters and the status) is set here.
  ParameterCount = 25;
  SpeedCode = 7;
  PollTimeout = 140;
}

// All 25 parameters are handed to OneGroup by count instead of through a group table.
std::string TPulseCounter24ModuleAdapter::RequestGroups() const { return OneGroup(25); }

TPulseCounter8ModuleAdapter::TPulseCounter8ModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.5 МИ-8";
  SetParameters(kPulseCounter8Serial);
  // Starting at slot 1 leaves slot 0 for the serial number set just before.
  SetParameters(kCounters8Rows, 1);
  SpeedCode = 6;
  PollTimeout = 18;
}

std::string TPulseCounter8ModuleAdapter::RequestGroups() const { return GroupsOf(kPulseCounter8Groups); }

TAnalogInput5ModuleAdapter::TAnalogInput5ModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "МАВ-5";
  SetParameters(kAnalogInput5Rows);
  SpeedCode = 5;
  PollTimeout = 140;
}

std::string TAnalogInput5ModuleAdapter::RequestGroups() const { return GroupsOf(kAnalogInput5Groups); }

TTemperatureSensorModuleAdapter::TTemperatureSensorModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Адаптер ДТ";
  SetParameters(kTemperatureSensorRows);
  SpeedCode = 5;
  PollTimeout = 20;
}

std::string TTemperatureSensorModuleAdapter::RequestGroups() const { return GroupsOf(kTemperatureSensorGroups); }

TPulseCounter8V2ModuleAdapter::TPulseCounter8V2ModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.5 МИ-8.2";
  SetParameters(kPulseCounter8V2Serial);
  SetParameters(kCounters8Rows, 1);
  SetParameters(kPulseCounter8V2Status, 9);
  SpeedCode = 6;
  PollTimeout = 18;
}

std::string TPulseCounter8V2ModuleAdapter::RequestGroups() const { return GroupsOf(kPulseCounter8V2Groups); }

TPulseInput8ModuleAdapter::TPulseInput8ModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.5/ИВ-8";
  SetParameters(kPulseInput8Rows);
  SpeedCode = 3;
  PollTimeout = 2;
}

std::string TPulseInput8ModuleAdapter::RequestGroups() const { return GroupsOf(kPulseInput8Groups); }

TFlowmeterAdapter::TFlowmeterAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Расходомер РМ-1";
  SetParameters(kFlowmeterRows);
  SpeedCode = 3;
  PollTimeout = 20;
}

std::string TFlowmeterAdapter::RequestGroups() const { return GroupsOf(kFlowmeterGroups); }

TPulseRegister1ModuleAdapter::TPulseRegister1ModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Имп. сч. РИ-1";
  SetParameters(kPulseRegister1Rows);
  SpeedCode = 3;
  PollTimeout = 120;
  Address = 0;
}

std::string TPulseRegister1ModuleAdapter::RequestGroups() const { return GroupsOf(kPulseRegisterGroups); }
// The four settings bytes are read as an unsigned number, least significant byte first, so bytes
// 0x10 0x27 0x00 0x00 give 10000.
int32_t TPulseRegister1ModuleAdapter::GetAddress() const { return ReadSettingsField(*this, kRegisterAddress); }

void TPulseRegister1ModuleAdapter::SetAddress(int32_t AAddress) {
  // All four bytes are written least significant first, so 10000 becomes 0x10 0x27 0x00 0x00. The
  // caption is rebuilt only after the write.
  WriteSettingsField(*this, kRegisterAddress, AAddress);
  UpdateCaption();
}

TPulseRegister2ModuleAdapter::TPulseRegister2ModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Имп. сч. РИ-2";
  SetParameters(kPulseRegister2Rows);
  SpeedCode = 3;
  PollTimeout = 120;
  Address = 0;
}

std::string TPulseRegister2ModuleAdapter::RequestGroups() const { return GroupsOf(kPulseRegisterGroups); }
int32_t TPulseRegister2ModuleAdapter::GetAddress() const { return ReadSettingsField(*this, kRegisterAddress); }

void TPulseRegister2ModuleAdapter::SetAddress(int32_t AAddress) {
  // This writes settings bytes 0-3 exactly as the single register does, then rebuilds the caption.
  WriteSettingsField(*this, kRegisterAddress, AAddress);
  UpdateCaption();
}

TPowerSupplyModuleAdapter::TPowerSupplyModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "МКП-1";
  SetParameters(kPowerSupplyRows);
  SpeedCode = 9;
  PollTimeout = 19;
}

std::string TPowerSupplyModuleAdapter::RequestGroups() const { return GroupsOf(kPowerSupplyGroups); }

}  // namespace zem
