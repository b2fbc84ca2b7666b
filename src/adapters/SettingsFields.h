#pragma once

// Numbers that a device class keeps in its settings block (a meter address,
// a model byte, a factor): `size` bytes from settings byte `first` on, in a
// value format of core/Mathem.h. Both stay within the 21 bytes of the block
// whatever the arguments.

#include <cstdint>
#include <string_view>

#include "adapters/SeriesAdapter.h"
#include "core/Mathem.h"

namespace zem {

// The field read as a number, truncated toward zero; kValueMarker when the
// field does not lie within the block or cannot be decoded.
inline int32_t ReadSettingsNumber(const TZem73002SeriesAdapter& a, uint16_t first, uint8_t format, uint8_t size) {
  if (first >= kSettingsBytes || size > kSettingsBytes - first) return kValueMarker;
  const std::string_view block = std::string_view(a.SettingsText).substr(0, kSettingsTextLength);
  const Extended v = ReadValueAt(block, first, format, size);
  // Fields of up to 4 bytes in formats 0 and 1 always fit; anything else is clamped.
  if (v >= 2147483647.0L) return 2147483647;
  if (v <= -2147483648.0L) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

// Writes the number over the field; a field that does not lie within the
// block writes nothing.
inline void WriteSettingsNumber(TZem73002SeriesAdapter& a, uint16_t first, uint8_t format, uint8_t size,
                                Extended value) {
  if (first >= kSettingsBytes || size > kSettingsBytes - first) return;
  WriteValueAt(a.SettingsText, first, format, size, value);
}

}  // namespace zem
