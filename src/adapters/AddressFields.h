#pragma once

// Meter and module addresses that adapters keep in their settings block as
// an unsigned binary number, least significant byte first (value format 1),
// from settings byte 0 on. The address is a 32-bit signed integer: a wider
// field reads as the low 32 bits of its number, and a negative address is
// written as its 32-bit two's complement.

#include <cmath>
#include <cstdint>

#include "adapters/SeriesAdapter.h"
#include "core/Mathem.h"

namespace zem {

// The low 32 bits of the truncated number, read as signed; 0 for a value
// that is not finite.
inline int32_t Low32Bits(Extended AValue) {
  if (!std::isfinite(AValue)) return 0;
  constexpr Extended kTwo32 = 4294967296.0L;
  Extended m = std::fmod(std::trunc(AValue), kTwo32);
  if (m < 0) m += kTwo32;
  return static_cast<int32_t>(static_cast<uint32_t>(m));
}

inline int32_t ReadAddressField(const TZem73002SeriesAdapter& a, uint8_t ASize) {
  return Low32Bits(ReadValueAt(a.SettingsText, 0, 1, ASize));
}

// Writes nothing when the settings text is too short for the field.
inline void WriteAddressField(TZem73002SeriesAdapter& a, uint8_t ASize, int32_t AValue) {
  WriteValueAt(a.SettingsText, 0, 1, ASize, static_cast<Extended>(static_cast<uint32_t>(AValue)));
}

}  // namespace zem
