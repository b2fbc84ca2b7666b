#pragma once

// Physical quantities and their units of measure. An adapter parameter
// names a quantity group and units within it (MeasureGroup, MeasureUnit,
// MeasureUnit2); a display shows the unit's name or short name and may
// convert between units of one group with their factors. Constant data.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/Mathem.h"
#include "platform/BuildConfig.h"

namespace zem {

// A value in this unit times Factor is the value in the group's reference
// unit (unit 0, except in "Расход", where the mass units refer to "т/с" and
// the heat units to "ГКал/ч"). An unused slot has empty names and the
// factor -1.
struct TMeasure {
  std::string_view Name;
  std::string_view ShortName;
  Extended Factor = -1;
};

inline constexpr size_t kMeasureUnitCount = 16;
using TMeasures = std::array<TMeasure, kMeasureUnitCount>;

struct TMeasureGroup {
  uint8_t Index = 0;  // the group's position in the table
  std::string_view Name;
  TMeasures Units;
};

// 18 groups in the updater's build, 20 in the configurator's.
inline constexpr size_t kMeasureGroupCount = kConfiguratorBuild ? 20 : 18;
extern const std::array<TMeasureGroup, kMeasureGroupCount> MeasureGroupTable;

// AMin when AValue < AMin, else AMax when AValue > AMax, else AValue
// (AMin is tested first).
int32_t ClampValue(int32_t AMin, int32_t AValue, int32_t AMax);

}  // namespace zem
