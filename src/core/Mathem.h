#pragma once

// Value encodings of device data. Device data travels as hex text, two
// digits a byte (byte k at characters 2k and 2k+1); a value in it is found
// by byte offset, byte size and a value format code:
//
//   0  packed BCD, least significant byte first          1-8 bytes
//   1  unsigned binary, least significant byte first     1-8
//   2  decimal float: n-1 BCD mantissa bytes (LSB first, top digit a sign
//      digit), then one exponent byte E+128              2-8
//   3  two's-complement binary, least significant first  1-8
//   4  decimal float: 2n-1 BCD digits, exponent nibble E+8, no sign
//   5  decimal float: 2n-2 BCD digits, sign nibble, exponent nibble E+8
//   6  unsigned binary, most significant byte first      1-8
//   7  binary, most significant first, read as signed 32 bits (no writer)
//   8  packed BCD, most significant byte first           1-8
//
// Readers give kValueMarker for a value that cannot be decoded (too short a
// text, an unknown format, float digits that are not digits); format 8 gives
// -1 for too short a text. A non-hex character in an integer field reads as
// 0. Writers never fail: a value that does not fit keeps its leading digits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Variant.h"
#include "platform/BuildConfig.h"

namespace zem {

// The 80-bit extended float of the device data's numeric paths.
using Extended = long double;

// The value a reader gives for a field it cannot decode.
inline constexpr int32_t kValueMarker = -1300000;

// Value format codes (the table above).
inline constexpr uint8_t kFormatBcdLE = 0;
inline constexpr uint8_t kFormatUnsignedLE = 1;
inline constexpr uint8_t kFormatFloatByteExp = 2;
inline constexpr uint8_t kFormatSignedLE = 3;
inline constexpr uint8_t kFormatFloatNoSign = 4;
inline constexpr uint8_t kFormatFloatSigned = 5;
inline constexpr uint8_t kFormatUnsignedBE = 6;
inline constexpr uint8_t kFormatSignedBE = 7;
inline constexpr uint8_t kFormatBcdBE = 8;

// --- generic field reader and writer ---------------------------------------

// Decodes a field of `size` bytes (1 to 8) in format `format`.
// The configurator's build returns typed values: sizes 1-4 give Integer for
// formats 0, 3, 7, 8 and LongWord for 1 and 6; sizes 5-8 give Int64; the
// float formats give Double; a failure gives the Integer kValueMarker.
// The updater's build returns a Double for every field (integers of 5-8
// bytes pass through it), and a Double kValueMarker for a failure.
Variant HexToValue(std::string_view hex, uint8_t format, uint8_t size);

// Encodes a value as exactly 2*size upper-case hex digits; empty for
// format 7, an unknown format and size 0. Integer formats take the value
// truncated toward zero to 32 bits; the configurator's build writes formats
// 0 and 1 of 5-8 bytes from the full 64-bit value.
std::string ValueToHex(uint8_t format, uint8_t size, Extended value);

// The 2*size characters of bytes offset .. offset+size-1 (shorter when the
// text ends before).
std::string ExtractHexField(std::string_view text, uint16_t offset, uint8_t size);

// HexToValue of the field at a byte offset, as a number.
Extended ReadValueAt(std::string_view text, uint16_t offset, uint8_t format, uint8_t size);

// ValueToHex written over the buffer's characters of bytes offset ..
// offset+size-1, in place. A field that does not lie wholly inside the
// buffer, and an empty encoding, write nothing; returns whether it wrote.
bool WriteValueAt(std::string& buffer, uint16_t offset, uint8_t format, uint8_t size, Extended value);

// --- 64-bit readers of the integer formats (5 to 8 bytes) ---------------
// Each reads the first `size` bytes of the text. Too short a text (or size
// 0) gives kValueMarker (format 8: -1).

int64_t BcdLEToInt64(std::string_view hex, uint8_t size);       // format 0, 5-8 bytes
int64_t BinLEToInt64(std::string_view hex, uint8_t size);       // format 1
int64_t SignedLEToInt64(std::string_view hex, uint8_t size);    // format 3
int64_t BinBEToInt64(std::string_view hex, uint8_t size);       // format 6
int64_t SignedBinBEToInt64(std::string_view hex, uint8_t size); // format 7: 64-bit two's complement
int64_t BcdBEToInt64(std::string_view hex, uint8_t size);       // format 8

// The 64-bit writers of formats 1 and 0 (2*size digits).
std::string IntToBinLE64(int64_t value, uint8_t size);
std::string IntToBcdLE64(int64_t value, uint8_t size);

// --- digit-string helpers ---------------------------------------------------

// The first n bytes in reverse byte order; empty when n is 0 or the text
// holds fewer than 2n characters. Characters beyond 2n are ignored.
std::string ReverseHexBytes(std::string_view text, int n);

// Exactly 2n characters: side 0 puts the text at the right and fills '0'
// on the left, side 1 at the left and fills on the right. A longer text
// keeps its first 2n characters.
std::string PadHex(std::string_view text, int n, int side);

// Strips '0' from the start (mode 0), the end (mode 1) or both (mode 2),
// leaving at least one character of a non-empty text.
std::string TrimZeros(std::string_view text, int mode);

// Ten's complement of the 2n-digit little-endian BCD number, little-endian.
std::string TenComplement(std::string_view text, int n);

// Divides by 10 until |x| < 1 (0 stays 0).
Extended ScaleBelowOne(Extended x);

// base^k by |k| repeated multiplications (k > 0) or divisions (k < 0);
// |k| is counted in one byte.
Extended PowerOfTen(int k, Extended base);

// --- text fields ------------------------------------------------------------

// `count` bytes decoded from the hex pairs from the 1-based character
// position `first` on (a non-hex digit counts 0); empty when count is 0 or
// the text is shorter than first + 2*count - 1.
std::string HexToRawText(std::string_view hex, size_t first, size_t count);

// The two upper-case hex digits of every byte, concatenated.
std::string TextToHex(std::string_view bytes);

// Writes TextToHex(bytes) over the buffer from the 0-based character
// position on. Writes nothing and returns false when it would not fit.
bool TextToHexAt(std::string_view bytes, size_t position, std::string& buffer);

// Text of the first `count` bytes of the hex text (a non-hex pair is a
// zero byte; the text ends early where the hex text does). The bytes are
// OEM text (CP866), or Windows-1251 text when `raw` is set; the result is
// UTF-8, zero bytes kept.
std::string HexToText(std::string_view hex, size_t count, bool raw);

// Display text of hex text: each byte as its character when printable
// (32-126 and the Windows-1251 letters 192-255, shown as UTF-8), otherwise
// as "$" and two upper-case hex digits; "$" itself is always "$24". A text
// that begins with the packet start 1B 01 is escaped wholly.
std::string HexToDisplayText(std::string_view hex);

// Hex text of a display text: "$" and two hex digits stand for that byte;
// any other character (a "$" without two hex digits after it included) is
// its Windows-1251 code, '?' for one the code page does not hold.
std::string DisplayTextToHex(std::string_view display);

}  // namespace zem
