#pragma once

// The byte primitives of the controllers' images, records and replies, in
// one place for both controller generations and the device simulator:
// packed BCD bytes, the check byte "255 minus the sum", the two-digit year,
// the clock-change moment; and what the route and modem start-up sections
// write alike: frames that end in a send text and an answer text counted at
// bytes 8 and 9, and a closing check byte over the whole section.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "core/HexText.h"
#include "core/ImageHex.h"
#include "core/Mathem.h"

namespace zem::image_fields {

// The packed BCD byte of a number 0 to 99 (tens in the high nibble).
constexpr uint8_t ToBcd(int v) { return static_cast<uint8_t>(((v / 10) % 10) * 16 + v % 10); }

// The number of a packed BCD byte; -1 when b is no byte or a nibble is not
// a digit. For replies and records, where such a byte makes the whole
// moment invalid; image fields read as value format 0 instead.
constexpr int FromBcd(int b) {
  if (b < 0 || b > 0xFF || (b >> 4) > 9 || (b & 0x0F) > 9) return -1;
  return (b >> 4) * 10 + (b & 0x0F);
}

// A check byte: 255 minus the sum of the bytes it covers, modulo 256, so
// that they and it add up to 255.
constexpr uint8_t CheckByte(unsigned sum) { return static_cast<uint8_t>(255 - sum % 256); }

// The sum of count bytes of a hex text from byte `from`; a pair that is not
// hex, or lies past the text, counts 0.
inline unsigned HexByteSum(std::string_view hex, size_t from, size_t count) {
  unsigned sum = 0;
  for (size_t i = 0; i < count; ++i) sum += static_cast<unsigned>(ImageByteOrZero(hex, from + i));
  return sum;
}

// The byte at `at` of a hex image read as value format 0, as image fields of
// BCD digits are read: a digit A-F makes the value 0. -1 past the text.
inline int BcdValueAt(std::string_view hex, size_t at) {
  if (at > hex.size() / 2 || 2 * at + 2 > hex.size()) return -1;
  return static_cast<int>(HexToValue(hex.substr(2 * at, 2), kFormatBcdLE, 1).AsExtended());
}

// The year of a two-digit year byte: below 90 the 2000s, else the 1900s.
constexpr int FullYear(int yy) { return yy < 90 ? 2000 + yy : 1900 + yy; }

// A clock-change moment is three bytes (month, day, hour), each read as
// value format 0 (a digit A-F makes that value 0); 13, 13, 13 marks none.
inline constexpr uint8_t kNoClockChange = 0x13;
inline constexpr size_t kClockChangeBytes = 3;

// The moment at byte `at` of a hex image: that day of the year 1999 at that
// hour, 0 when month, day and hour form no valid moment (the "none" marker
// among them).
inline TDateTime ReadClockChange(std::string_view hex, size_t at) {
  TDateTime moment = 0;
  if (!TryEncodeDateTime(1999, BcdValueAt(hex, at), BcdValueAt(hex, at + 1), BcdValueAt(hex, at + 2), 0, 0, 0, moment))
    return 0;
  return moment;
}

// Writes a moment's month, day and hour as BCD at byte `at`; 0 as none.
inline void WriteClockChange(std::string& hex, size_t at, TDateTime moment) {
  if (moment == 0) {
    for (size_t k = 0; k < kClockChangeBytes; ++k) WriteImageByte(hex, at + k, kNoClockChange);
    return;
  }
  const TDateParts d = DecodeDate(moment);
  WriteImageByte(hex, at, ToBcd(d.Month));
  WriteImageByte(hex, at + 1, ToBcd(d.Day));
  WriteImageByte(hex, at + 2, ToBcd(DecodeTime(moment).Hour));
}

// Writes hex text over the image from byte byteAt on.
inline void WriteText(std::string& image, size_t byteAt, const std::string& hex) {
  image.replace(2 * byteAt, hex.size(), hex);
}

// Whether a frame field's value lies in 0..max, the range its bits hold.
constexpr bool Fits(int32_t v, int32_t max) { return v >= 0 && v <= max; }

// A text the format can carry: whole hex bytes, at most 255 of them.
inline bool IsWritableText(const std::string& text) {
  if (text.size() % 2 != 0 || text.size() / 2 > 255) return false;
  for (char c : text)
    if (!IsHexDigit(c)) return false;
  return true;
}

// The two texts of the frame at image position f, copied as they stand.
// Throws EImageConvertError when they run past the end of the image.
inline void ReadFrameTexts(std::string_view image, int f, std::string& ASend, std::string& AAnswer) {
  const size_t s = ReadImageByte(image, f + 8);
  const size_t a = ReadImageByte(image, f + 9);
  const size_t sendAt = 2 * (static_cast<size_t>(f) + 10);
  const size_t answerAt = sendAt + 2 * s;
  if (answerAt + 2 * a > image.size()) throw EImageConvertError("frame text past the end of the image");
  ASend = std::string(image.substr(sendAt, 2 * s));
  AAnswer = std::string(image.substr(answerAt, 2 * a));
}

// Writes the counts and the two texts of the frame at image position f.
inline void WriteFrameTexts(std::string& image, int f, const std::string& ASend, const std::string& AAnswer) {
  const size_t s = ASend.size() / 2;
  WriteImageByte(image, f + 8, s);
  WriteImageByte(image, f + 9, AAnswer.size() / 2);
  WriteText(image, f + 10, ASend);
  WriteText(image, f + 10 + s, AAnswer);
}

// Writes the last byte of a section of ASize bytes at APosition: 255 less
// the sum of the others, modulo 256. Refused (false, nothing written) when
// one of those bytes is not a hex pair or the section runs past the text: a
// check byte over bytes that are not there would vouch for them.
[[nodiscard]] inline bool WriteClosingCheck(std::string& image, int APosition, int ASize) {
  if (APosition < 0 || ASize < 1) return false;
  unsigned sum = 0;
  for (size_t i = 0; i + 1 < static_cast<size_t>(ASize); ++i) {
    const int v = HexPairValue(image, 2 * (static_cast<size_t>(APosition) + i));
    if (v < 0) return false;
    sum += static_cast<unsigned>(v);
  }
  return WriteImageByte(image, static_cast<size_t>(APosition) + static_cast<size_t>(ASize) - 1, CheckByte(sum));
}

}  // namespace zem::image_fields
