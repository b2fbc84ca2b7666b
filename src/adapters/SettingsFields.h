#pragma once

// Numbers that a device class keeps in its settings block (a meter address,
// a model byte, a time, a factor): a field of `Size` bytes from settings
// byte `First` on, in a value format of core/Mathem.h. The device classes'
// setters of numbers go through WriteSettingsField, so that one rule
// decides what a value too wide for its field becomes. Both functions stay
// within the 21 bytes of the block whatever the field says.

#include <cmath>
#include <cstdint>
#include <string_view>

#include "adapters/SeriesAdapter.h"
#include "core/Mathem.h"

namespace zem {

// What a setter does with a value that its field cannot hold.
enum class TFieldOverflow : uint8_t {
  // The value encoder's rule: a value too wide keeps its leading digits.
  // The integer formats take the value truncated to 32 bits: the unsigned
  // binary formats write a negative one as its 32-bit two's complement
  // digits (zero-filled on the left in a wider field), the BCD formats as
  // the digits of its magnitude, format 3 as the field's own n-byte two's
  // complement. The configurator's build writes formats 0 and 1 of 5 to 8
  // bytes from the whole 64-bit number instead, so that there a negative
  // value in format 1 fills its field with the leading digits of its 64-bit
  // two's complement.
  Encode,
  // The value is refused: nothing is written.
  Refuse,
};

struct TSettingsField {
  uint8_t First;   // settings byte
  uint8_t Size;    // bytes
  uint8_t Format;  // value format
  TFieldOverflow Overflow = TFieldOverflow::Encode;
};

// The low 32 bits of the truncated number, read as signed; 0 for a value
// that is not finite.
inline int32_t Low32Bits(Extended AValue) {
  if (!std::isfinite(AValue)) return 0;
  constexpr Extended kTwo32 = 4294967296.0L;
  Extended m = std::fmod(std::trunc(AValue), kTwo32);
  if (m < 0) m += kTwo32;
  return static_cast<int32_t>(static_cast<uint32_t>(m));
}

// Whether the integer formats' field holds the value as it stands: 0 to
// 10^(2n) - 1 in packed BCD, 0 to 2^(8n) - 1 unsigned, the n-byte range
// signed. The float formats hold every value (the encoder clamps them).
inline bool FieldHolds(const TSettingsField& AField, Extended AValue) {
  if (!std::isfinite(AValue)) return false;
  const Extended v = std::trunc(AValue);
  const int n = AField.Size;
  switch (AField.Format) {
    case kFormatBcdLE:
    case kFormatBcdBE: return v >= 0 && v < std::pow(10.0L, 2 * n);
    case kFormatUnsignedLE:
    case kFormatUnsignedBE: return v >= 0 && v < std::ldexp(1.0L, 8 * n);
    case kFormatSignedLE:
    case kFormatSignedBE: return v >= -std::ldexp(1.0L, 8 * n - 1) && v < std::ldexp(1.0L, 8 * n - 1);
    default: return true;
  }
}

inline bool FieldInBlock(const TSettingsField& AField) {
  return AField.Size > 0 && AField.First < kSettingsBytes && AField.Size <= kSettingsBytes - AField.First;
}

// The field read as a number, truncated toward zero to its low 32 bits (a
// wider field reads as the low 32 bits of its number); kValueMarker when
// the field does not lie within the block or cannot be decoded.
inline int32_t ReadSettingsField(const TZem73002SeriesAdapter& a, const TSettingsField& AField) {
  if (!FieldInBlock(AField)) return kValueMarker;
  const std::string_view block = std::string_view(a.SettingsText).substr(0, kSettingsTextLength);
  return Low32Bits(ReadValueAt(block, AField.First, AField.Format, AField.Size));
}

// Writes the value over the field by the field's overflow rule. Answers
// whether it wrote: a refused value and a field outside the block write
// nothing.
inline bool WriteSettingsField(TZem73002SeriesAdapter& a, const TSettingsField& AField, Extended AValue) {
  if (!FieldInBlock(AField)) return false;
  if (AField.Overflow == TFieldOverflow::Refuse && !FieldHolds(AField, AValue)) return false;
  return WriteValueAt(a.SettingsText, AField.First, AField.Format, AField.Size, AValue);
}

}  // namespace zem
