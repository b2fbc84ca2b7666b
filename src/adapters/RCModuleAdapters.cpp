/*
 * Defines adapters for the controller's own input, output, relay, temperature and register
 * modules. Each constructor names the module, loads a table of one to four rows, and sets speed
 * code, poll timeout and, for most, line format. Three of them also write default values into the
 * settings block. Every RequestGroups puts all rows of its table into group 0 through OneGroupFor,
 * so each module's values are asked for together.
 */
#include "adapters/RCModuleAdapters.h"

#include "adapters/SettingsFields.h"

#include <iterator>
#include <span>

namespace zem {

namespace {


// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// The input/output register, the relay output and the discrete outputs.
constexpr TParameterRow kRegisterRows[] = {
    {"Регистр", "", 0, 1, 0, 1, 0, false, 0, 0, 0, 3, 1.0, 0},
};
// The register and both triggers are 2 bytes each and the transaction is 1 byte, for 7 reply
// bytes. The RC module below reads the same four values as single bytes.
constexpr TParameterRow kDiscreteInput8Rows[] = {
    {"Регистр", "", 0, 1, 0, 2, 0, false, 0, 0, 0, 3, 1.0, 0},
    {"Триггер 1", "", 0, 1, 2, 2, 0, false, 0, 0, 0, 3, 1.0, 0},
    {"Триггер 2", "", 0, 1, 4, 2, 0, false, 0, 0, 0, 3, 1.0, 0},
    {"Транзакция", "", 0, 1, 6, 1, 0, false, 0, 0, 0, 3, 1.0, 0},
};
// A signed byte of degrees, then the output register.
constexpr TParameterRow kTemperatureRCRows[] = {
    {"Температура", "", 0, 3, 0, 1, 0, false, 0, 0, 0, 3, 1.0, 0},
    {"Вых.регистр", "", 0, 1, 1, 1, 0, false, 0, 0, 0, 19, 1.0, 0},
};
// Four one-byte values at offsets 0-3.
constexpr TParameterRow kDiscreteInputRCRows[] = {
    {"Регистр", "", 0, 1, 0, 1, 0, false, 0, 0, 0, 3, 1.0, 0},
    {"Триггер 1", "", 0, 1, 1, 1, 0, false, 0, 0, 0, 3, 1.0, 0},
    {"Триггер 2", "", 0, 1, 2, 1, 0, false, 0, 0, 0, 3, 1.0, 0},
    {"Транзакция", "", 0, 1, 3, 1, 0, false, 0, 0, 0, 3, 1.0, 0},
};
constexpr TParameterRow kRegisterIdRCRows[] = {
    {"Регистр", "", 0, 1, 0, 1, 0, false, 0, 0, 0, 3, 1.0, 0},
    {"Код ID", "", 0, 1, 1, 1, 0, false, 0, 0, 0, 3, 1.0, 0},
};

// Four zero entries, enough for the largest table here, which has four rows.
constexpr uint8_t kOneGroup[] = {0, 0, 0, 0};

template <size_t N>
std::string OneGroupFor(const TParameterRow (&)[N]) {
  // Takes the first N zeros of kOneGroup, so a two-row table gets groups 0 0. A table longer than
  // kOneGroup fails to compile until kOneGroup is lengthened.
  static_assert(N <= std::size(kOneGroup));
  return TZem73002SeriesAdapter::GroupsOf(std::span(kOneGroup).first(N));
}

// Written as a 4-byte unsigned value from byte 0, least significant first: 2176 (0x0880) becomes
// 80 08 00 00.
constexpr int32_t kRelayDefault = 2176;
constexpr int32_t kDiscreteInputDefault = 3;
constexpr int32_t kDiscreteOutputDefault = 252;
// Written to bytes 1-2, so it lands right after the byte-0 default 252 (0xFC): the block starts FC
// 80 08.
constexpr int32_t kDiscreteOutputWordDefault = 2176;

}  // namespace

TInputOutput8ModuleAdapter::TInputOutput8ModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.5 МВВ-8";
  SetParameters(kRegisterRows);
  SpeedCode = 5;
  PollTimeout = 10;
}

std::string TInputOutput8ModuleAdapter::RequestGroups() const { return OneGroupFor(kRegisterRows); }

TRelayOutputModuleAdapter::TRelayOutputModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Релейный выход МРВ";
  SetParameters(kRegisterRows);
  SpeedCode = 5;
  PollTimeout = 10;
  // Fills all four bytes 0-3 of the settings block with the default.
  SetDword0(kRelayDefault);
}

std::string TRelayOutputModuleAdapter::RequestGroups() const { return OneGroupFor(kRegisterRows); }

void TRelayOutputModuleAdapter::SetDword0(int32_t AValue) {
  WriteSettingsField(*this, {0, 4, kFormatUnsignedLE}, AValue);
}

TDiscreteInput8ModuleAdapter::TDiscreteInput8ModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.5 МДВ-8";
  SetParameters(kDiscreteInput8Rows);
  SpeedCode = 7;
  PollTimeout = 10;
  LineFormat = 2;
}

std::string TDiscreteInput8ModuleAdapter::RequestGroups() const { return OneGroupFor(kDiscreteInput8Rows); }

TTemperatureRCModuleAdapter::TTemperatureRCModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.2RC МТ";
  SetParameters(kTemperatureRCRows);
  SpeedCode = 5;
  PollTimeout = 16;
  LineFormat = 2;
}

std::string TTemperatureRCModuleAdapter::RequestGroups() const { return OneGroupFor(kTemperatureRCRows); }

TDiscreteInputRCModuleAdapter::TDiscreteInputRCModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.2RC МДВ";
  SetParameters(kDiscreteInputRCRows);
  SpeedCode = 5;
  PollTimeout = 10;
  LineFormat = 2;
  SetByte0(kDiscreteInputDefault);
}

std::string TDiscreteInputRCModuleAdapter::RequestGroups() const { return OneGroupFor(kDiscreteInputRCRows); }

void TDiscreteInputRCModuleAdapter::SetByte0(int32_t AValue) {
  WriteSettingsField(*this, {0, 1, kFormatUnsignedLE}, AValue);
}

TDiscreteOutputRCModuleAdapter::TDiscreteOutputRCModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.2RC МДВых";
  SetParameters(kRegisterRows);
  SpeedCode = 5;
  PollTimeout = 10;
  LineFormat = 2;
  // Byte 0 and bytes 1-2 do not overlap, so the order of these two writes does not matter.
  SetByte0(kDiscreteOutputDefault);
  SetWord1(kDiscreteOutputWordDefault);
}

std::string TDiscreteOutputRCModuleAdapter::RequestGroups() const { return OneGroupFor(kRegisterRows); }

void TDiscreteOutputRCModuleAdapter::SetByte0(int32_t AValue) {
  WriteSettingsField(*this, {0, 1, kFormatUnsignedLE}, AValue);
}

void TDiscreteOutputRCModuleAdapter::SetWord1(int32_t AValue) {
  WriteSettingsField(*this, {1, 2, kFormatUnsignedLE}, AValue);
}

TRegisterIdRCModuleAdapter::TRegisterIdRCModuleAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ЗЕМ 7300.2RC МРИ";
  SetParameters(kRegisterIdRCRows);
  SpeedCode = 5;
  PollTimeout = 10;
  LineFormat = 2;
}

std::string TRegisterIdRCModuleAdapter::RequestGroups() const { return OneGroupFor(kRegisterIdRCRows); }

}  // namespace zem
