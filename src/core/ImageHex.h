#pragma once

// Readers and writers of configuration images held as hex text: byte n of the
// image is the pair of characters 2n and 2n+1. Header-only, so that every
// image section (routes, modem start-up, sender) can share them without
// pulling in more of the library.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/HexText.h"

namespace zem {

// The frame index lists of the image sections.
using TIntArray = std::vector<int32_t>;

// A pair of characters that is not a hex number, or a position past the end
// of the image text.
class EImageConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The byte at position n. Throws EImageConvertError when the pair is not a
// hex number or lies (partly) past the end of the text.
inline int ReadImageByte(std::string_view image, size_t n) {
  if (n > (image.size() / 2) || 2 * n + 1 >= image.size())
    throw EImageConvertError("image position past the end of the image");
  const int v = HexPairValue(image, 2 * n);
  if (v < 0) throw EImageConvertError("image byte is not a hex number");
  return v;
}

// The little-endian 16-bit word at position n.
inline int ReadImageWord(std::string_view image, size_t n) {
  return ReadImageByte(image, n) + 256 * ReadImageByte(image, n + 1);
}

// The byte at position n, or 0 when the pair is not a hex number or lies
// past the end of the text: for fields whose every value is taken as it is,
// so that no read leaves the text and none throws.
inline int ImageByteOrZero(std::string_view image, size_t n) {
  const int v = HexPairValue(image, 2 * n);
  return v < 0 ? 0 : v;
}

// The little-endian 16-bit word at position n, its bytes read as
// ImageByteOrZero reads them.
inline int ImageWordOrZero(std::string_view image, size_t n) {
  return ImageByteOrZero(image, n) + 256 * ImageByteOrZero(image, n + 1);
}

// Writes the low byte of value at position n as two upper-case hex digits
// (unsigned, least significant byte first, as value format 1 writes it). The
// text keeps its length; false, and nothing written, when the pair lies past
// its end.
inline bool WriteImageByte(std::string& image, size_t n, uint32_t value) {
  if (n > (image.size() / 2) || 2 * n + 1 >= image.size()) return false;
  image[2 * n] = kHexUpperDigits[(value >> 4) & 0x0F];
  image[2 * n + 1] = kHexUpperDigits[value & 0x0F];
  return true;
}

// Writes the low 16 bits of value at position n, least significant byte first.
inline bool WriteImageWord(std::string& image, size_t n, uint32_t value) {
  if (n + 1 > (image.size() / 2) || 2 * n + 3 >= image.size()) return false;
  WriteImageByte(image, n, value & 0xFF);
  WriteImageByte(image, n + 1, (value >> 8) & 0xFF);
  return true;
}

}  // namespace zem
