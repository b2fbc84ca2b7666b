#pragma once

// Hex text of byte strings: each byte is two hex digits, the high nibble
// first; digits are read in either case and written in upper case. The
// devices, images, terminal and simulator all read and write hex text
// through these. Header-only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zem {

inline constexpr char kHexUpperDigits[] = "0123456789ABCDEF";

// The value of a hex digit; -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr bool IsHexDigit(char c) { return HexDigitValue(c) >= 0; }

// The byte of the pair text[pos], text[pos + 1]; -1 when either character is
// not a hex digit or the pair lies (partly) past the end of the text.
constexpr int HexPairValue(std::string_view text, size_t pos) {
  if (pos >= text.size() || text.size() - pos < 2) return -1;
  const int hi = HexDigitValue(text[pos]);
  const int lo = HexDigitValue(text[pos + 1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// Appends the low byte of value as two upper-case hex digits.
inline void AppendHexByte(std::string& out, unsigned value) {
  out.push_back(kHexUpperDigits[(value >> 4) & 0x0F]);
  out.push_back(kHexUpperDigits[value & 0x0F]);
}

// The low byte of value as two upper-case hex digits.
inline std::string HexByte(unsigned value) {
  std::string s;
  AppendHexByte(s, value);
  return s;
}

// Hex text of bytes, two upper-case digits per byte.
inline std::string BytesToHexUpper(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) AppendHexByte(out, static_cast<uint8_t>(c));
  return out;
}

// Bytes of hex text, two digits per byte; an odd last digit is dropped and a
// pair that is not hex gives 0.
inline std::string HexToBytesLoose(std::string_view hex) {
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int v = HexPairValue(hex, i);
    out.push_back(static_cast<char>(v < 0 ? 0 : v));
  }
  return out;
}

// Bytes of the leading hex pairs of text: reading stops at the first pair
// that is not hex; an odd last digit is dropped.
inline std::string HexPairsToBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const int v = HexPairValue(text, i);
    if (v < 0) break;
    out.push_back(static_cast<char>(v));
  }
  return out;
}

}  // namespace zem
