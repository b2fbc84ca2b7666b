/*
 * Converts values between device-data hex text and numbers or text. Private readers and writers
 * handle each value format, and the public HexToValue and ValueToHex first check the size, then
 * pick one of them by format code. Integer fields go through ReadInteger, which reorders
 * little-endian bytes with ReverseHexBytes before it parses the digits. Decimal floats are parsed
 * through decimal text, and they are written from Decompose, which splits a float into digits and
 * a power of ten. The text converters turn hex pairs into code-page text, or into a display form
 * with $-escapes, and back again.
 */
#include "core/Mathem.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/CodePage.h"

namespace zem {
namespace {

// Upper-case digits indexed by nibble value; Hex2 and the writers build all their output from this
// table, so every written digit is upper case.
constexpr char kDigits[] = "0123456789ABCDEF";

int HexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDecimal(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The pair at `pos` as a byte; a non-hex digit counts 0.
uint8_t PairLoose(std::string_view s, size_t pos) {
  const int hi = HexVal(s[pos]), lo = HexVal(s[pos + 1]);
  return static_cast<uint8_t>((hi < 0 ? 0 : hi) * 16 + (lo < 0 ? 0 : lo));
}

std::string Hex2(unsigned v) { return {kDigits[(v >> 4) & 0xF], kDigits[v & 0xF]}; }

// The digits as a hexadecimal number; 0 when one is not a hex digit (the
// binary readers' rule).
uint64_t HexNumber(std::string_view s) {
  // An 8-byte field gives 16 digits, which fill the 64 bits exactly.
  uint64_t v = 0;
  for (char c : s) {
    const int d = HexVal(c);
    if (d < 0) return 0;
    v = (v << 4) | static_cast<uint64_t>(d);
  }
  return v;
}

// The digits as a decimal number; 0 when one is not a decimal digit (the
// BCD readers' rule). At most 16 digits reach here.
uint64_t DecNumber(std::string_view s) {
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

// Keeps the low 8*bytes bits and treats the top one as the sign. For bytes 2 and v 0xFFFE, sign is
// 0x8000 and (0x7FFE - 0x8000) gives -2. Sizes 0 and 8 or more return the bit pattern as it is.
int64_t SignExtend(uint64_t v, unsigned bytes) {
  if (bytes == 0 || bytes >= 8) return static_cast<int64_t>(v);
  const unsigned bits = 8 * bytes;
  const uint64_t sign = uint64_t{1} << (bits - 1);
  v &= (sign << 1) - 1;
  return static_cast<int64_t>((v ^ sign) - sign);
}

// The text must hold size whole bytes; size 0 never counts as enough, so the readers treat it as
// too short.
bool Enough(std::string_view hex, uint8_t size) { return size > 0 && hex.size() >= 2u * size; }

// The field of an integer format, as a 64-bit number (formats 1, 6 and 7 as
// their plain bit pattern, format 3 sign-extended). Requires Enough().
int64_t ReadInteger(std::string_view hex, uint8_t format, uint8_t size) {
  // Only the first size bytes are read. For format 0 of 2 bytes, "3412" is reversed to "1234" and
  // read as decimal 1234; "3A12" reads 0, because A is not a decimal digit.
  const std::string_view field = hex.substr(0, 2u * size);
  switch (format) {
    case kFormatBcdLE: return static_cast<int64_t>(DecNumber(ReverseHexBytes(field, size)));
    case kFormatBcdBE: return static_cast<int64_t>(DecNumber(field));
    case kFormatUnsignedLE: return static_cast<int64_t>(HexNumber(ReverseHexBytes(field, size)));
    case kFormatSignedLE: return SignExtend(HexNumber(ReverseHexBytes(field, size)), size);
    default: return static_cast<int64_t>(HexNumber(field));  // most significant byte first
  }
}

int64_t ReadInteger64(std::string_view hex, uint8_t format, uint8_t size) {
  // Too short a field gives kValueMarker, or -1 for format 8, as HexToValue does for the same
  // field.
  if (!Enough(hex, size)) return format == kFormatBcdBE ? -1 : kValueMarker;
  return ReadInteger(hex, format, size);
}

// value = digits x 10^(exp10), through decimal text so that the nearest
// double comes out (123.45 reads as the literal 123.45).
double DecimalValue(std::string_view digits, int exp10) {
  std::string text(digits);
  text += 'e';
  text += std::to_string(exp10);
  return std::strtod(text.c_str(), nullptr);
}

// Unlike TrimZeros, this turns an all-zero text into an empty one, which the float readers take as
// the value 0.
std::string StripLeadingZeros(std::string_view s) {
  const size_t p = s.find_first_not_of('0');
  return p == std::string_view::npos ? std::string() : std::string(s.substr(p));
}

// Format 2: n-1 mantissa bytes (LSB first, top digit the sign digit), then
// the exponent byte E+128.
std::optional<double> ReadFloat2(std::string_view hex, uint8_t n) {
  if (n < 2 || hex.size() < 2u * n) return std::nullopt;
  const int hi = HexVal(hex[2 * n - 2]), lo = HexVal(hex[2 * n - 1]);
  if (hi < 0 || lo < 0) return std::nullopt;
  const int expByte = hi * 16 + lo;
  // An exponent byte of 0 reads as 0, whatever the mantissa holds.
  if (expByte == 0) return 0.0;
  int e = expByte - 128;
  std::string mantissa(hex.substr(0, 2u * (n - 1)));
  // The sign digit is the high nibble of the last mantissa byte. Any digit other than 0 means
  // negative, and the ten's complement then gives back the magnitude.
  const bool negative = mantissa[2 * (n - 1) - 2] != '0';
  if (negative) mantissa = TenComplement(mantissa, n - 1);
  const std::string digits = ReverseHexBytes(mantissa, n - 1);
  const std::string m = StripLeadingZeros(digits);
  // A zero mantissa is the value 0 (the writer gives zero an exponent).
  if (m.empty()) return 0.0;
  if (!IsDecimal(m)) return std::nullopt;
  // Trace of 123.45 in 4 bytes, "45230183". Exponent byte 0x83 gives e = 3. The mantissa "452301"
  // reversed is "012345", so m is "12345". One zero was stripped, so e drops to 2, and 12345 x
  // 10^(2+1-5) is 123.45.
  e -= static_cast<int>(digits.size() - m.size());
  const double v = DecimalValue(m, e + 1 - static_cast<int>(m.size()));
  return negative ? -v : v;
}

// Format 4: the top byte holds D1 high and E+8 low, then D2 .. D(2n-1).
std::optional<double> ReadFloat4(std::string_view hex, uint8_t n) {
  if (n < 1 || hex.size() < 2u * n) return std::nullopt;
  const int ev = HexVal(hex[2 * n - 1]);
  if (ev < 0) return std::nullopt;
  // Trace of 123.45 in 3 bytes, "45231B". The last nibble B gives E+8 = 11. msb is "1B2345";
  // skipping the exponent nibble gives "12345", and 12345 x 10^(11-8-5) is 123.45. No nibble holds
  // a sign, so every value read is non-negative.
  const std::string msb = ReverseHexBytes(hex, n);
  std::string digits(1, msb[0]);
  digits += msb.substr(2);
  const std::string m = StripLeadingZeros(digits);
  if (m.empty()) return 0.0;
  if (!IsDecimal(m)) return std::nullopt;
  return DecimalValue(m, ev - 8 - static_cast<int>(m.size()));
}

// Format 5: the top byte holds the sign nibble high and E+8 low, below it
// 2n-2 digits.
std::optional<double> ReadFloat5(std::string_view hex, uint8_t n) {
  if (n < 2 || hex.size() < 2u * n) return std::nullopt;
  const int ev = HexVal(hex[2 * n - 1]);
  if (ev < 0) return std::nullopt;
  // Any sign nibble other than 0 means negative; WriteFloat5 writes 9.
  const bool negative = hex[2 * n - 2] != '0';
  // Trace of 123.45 in 4 bytes, "5034120B". The top byte 0B gives sign 0 and E+8 = 11. The three
  // lower bytes reversed are "123450", and 123450 x 10^(11-8-6) is 123.45.
  const std::string m = StripLeadingZeros(ReverseHexBytes(hex.substr(0, 2u * (n - 1)), n - 1));
  // A zero mantissa is the value 0, as the writer writes it.
  if (m.empty()) return 0.0;
  if (!IsDecimal(m)) return std::nullopt;
  const double v = DecimalValue(m, ev - 8 - static_cast<int>(m.size()));
  return negative ? -v : v;
}

// A float as value = 0.D1D2... x 10^E: at most 15 significant digits, none
// beyond the 15th decimal place, trailing zeros dropped; zero has no digits
// and E = 0.
struct Decimal {
  bool negative = false;
  std::string digits;
  int e = 0;
};

// Trace of 123.45: "%.14Le" gives "1.23450000000000e+02", so exp10 is 2 and all is
// "123450000000000". e is 1 + 2 = 3, and dropping the trailing zeros leaves digits "12345", that
// is 0.12345 x 10^3. Infinities, NaN and zero give the empty Decimal.
Decimal Decompose(Extended x) {
  Decimal d;
  if (!std::isfinite(x) || x == 0) return d;
  const Extended a = std::fabs(x);
  char buf[128];
  // Values below 1 are printed in fixed notation with 15 places. 0.05 prints as
  // "0.050000000000000": e starts at 1, the two leading zeros lower it to -1, and digits is "5".
  // Anything below 5e-16 prints as all zeros and comes out as zero.
  if (a >= 1)
    std::snprintf(buf, sizeof buf, "%.14Le", a);
  else
    std::snprintf(buf, sizeof buf, "%.15Lf", a);
  std::string_view s(buf);
  int exp10 = 0;
  if (const size_t ep = s.find('e'); ep != std::string_view::npos) {
    exp10 = std::atoi(buf + ep + 1);
    s = s.substr(0, ep);
  }
  const size_t point = s.find('.');
  std::string all(s.substr(0, point));
  if (point != std::string_view::npos) all += s.substr(point + 1);
  // Digits before the point plus the printed exponent give the exponent of the 0.ddd form, before
  // leading zeros are removed.
  int e = static_cast<int>(point == std::string_view::npos ? s.size() : point) + exp10;
  const size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) return d;
  e -= static_cast<int>(first);
  all.erase(0, first);
  all.erase(all.find_last_not_of('0') + 1);
  d.negative = x < 0;
  d.digits = all;
  d.e = e;
  return d;
}

std::string WriteFloat2(uint8_t n, Extended x) {
  const Decimal d = Decompose(x);
  // Clamping keeps the exponent byte e+128 within 0 to 249. For 123.45 in 4 bytes, "0123450" is
  // cut to "012345" (a 0 sign digit and five digits), reversed to "452301", and exponent byte 0x83
  // follows. A negative value gets the ten's complement, so its sign digit becomes 9. Zero writes
  // an all-zero mantissa with exponent byte 0x80.
  const int e = std::clamp(d.e, -128, 121);
  std::string mantissa = "0" + PadHex(d.digits, n - 1, 1);
  mantissa = ReverseHexBytes(mantissa.substr(0, 2u * (n - 1)), n - 1);
  if (d.negative) mantissa = TenComplement(mantissa, n - 1);
  return mantissa + Hex2(static_cast<unsigned>(e + 128));
}

std::string WriteFloat4(uint8_t n, Extended x) {
  const Decimal d = Decompose(x);
  // E+8 must fit one nibble, so E is clamped to -8..7. No sign is written, so -2 writes as 2. For
  // 123.45 in 3 bytes, "1", the nibble B and "2345" make "1B2345", which is reversed to "45231B".
  const int e = std::clamp(d.e, -8, 7);
  const std::string digits = PadHex(d.digits, n, 1);
  std::string text(1, digits[0]);
  text += kDigits[e + 8];
  text += digits.substr(1, 2u * n - 2);
  return ReverseHexBytes(text, n);
}

std::string WriteFloat5(uint8_t n, Extended x) {
  const Decimal d = Decompose(x);
  const int e = std::clamp(d.e, -8, 7);
  // The sign nibble is 9 for a negative value and 0 otherwise. For 123.45 in 4 bytes, "0B123450"
  // is reversed to "5034120B".
  std::string text(1, d.negative ? '9' : '0');
  text += kDigits[e + 8];
  text += PadHex(d.digits, n - 1, 1);
  return ReverseHexBytes(text, n);
}

// Truncation toward zero, saturated at the 64-bit range (0 for NaN).
int64_t TruncTo64(Extended x) {
  if (std::isnan(x)) return 0;
  // The range is tested before the cast, because converting a long double outside the int64_t
  // range is undefined.
  if (x >= 9223372036854775807.0L) return INT64_MAX;
  if (x <= -9223372036854775808.0L) return INT64_MIN;
  return static_cast<int64_t>(std::truncl(x));
}

// Upper-case hex digits of v, at least `width` of them.
std::string HexDigits(uint64_t v, size_t width) {
  std::string s;
  do {
    // The do-while gives 0 the single digit "0" before any padding.
    s.insert(s.begin(), kDigits[v & 0xF]);
    v >>= 4;
  } while (v);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

// Decimal digits of |v|. Negative values are not a case of the BCD formats;
// their magnitude is written.
std::string DecDigits(int64_t v) {
  // Negating through uint64_t also yields the magnitude of INT64_MIN, 9223372036854775808, which
  // int64_t cannot hold.
  const uint64_t u = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  return std::to_string(u);
}

}  // namespace

// --- digit-string helpers ---------------------------------------------------

std::string ReverseHexBytes(std::string_view text, int n) {
  if (n <= 0 || text.size() < 2u * static_cast<size_t>(n)) return {};
  std::string out;
  out.reserve(2u * n);
  // With n = 2, "1234AB" gives "3412": pairs are taken from the nth down to the first.
  for (int i = n - 1; i >= 0; --i) out.append(text.substr(2u * i, 2));
  return out;
}

std::string PadHex(std::string_view text, int n, int side) {
  if (n <= 0) return {};
  const size_t width = 2u * static_cast<size_t>(n);
  // Over-long text is cut on the right whichever side is chosen, so a number padded on the left
  // keeps its leading digits.
  if (text.size() >= width) return std::string(text.substr(0, width));
  const std::string fill(width - text.size(), '0');
  return side == 0 ? fill + std::string(text) : std::string(text) + fill;
}

std::string TrimZeros(std::string_view text, int mode) {
  std::string_view s = text;
  if (mode == 0 || mode == 2)
    while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  if (mode == 1 || mode == 2)
    while (s.size() > 1 && s.back() == '0') s.remove_suffix(1);
  return std::string(s);
}

std::string TenComplement(std::string_view text, int n) {
  std::string big = ReverseHexBytes(text, n);
  bool seenNonZero = false;
  // Walks from the least significant digit. Zeros below the lowest nonzero digit stay, that digit
  // becomes 10-d, and each higher digit becomes 9-d; non-decimal characters are skipped. For n = 2
  // and "5001" (0150), the big-endian result is "9850" (10000 - 150), returned as "5098".
  for (size_t i = big.size(); i-- > 0;) {
    char& c = big[i];
    if (c < '0' || c > '9') continue;
    const int d = c - '0';
    if (seenNonZero) {
      c = static_cast<char>('0' + 9 - d);
    } else if (d != 0) {
      c = static_cast<char>('0' + 10 - d);
      seenNonZero = true;
    }
  }
  return ReverseHexBytes(big, n);
}

Extended ScaleBelowOne(Extended x) {
  // Infinities and NaN return at once; no division brings an infinity below 1.
  if (!std::isfinite(x)) return x;
  while (std::fabs(x) >= 1) x /= 10;
  return x;
}

Extended PowerOfTen(int k, Extended base) {
  // Only the low 8 bits of |k| count. k = -3 gives 1/base^3 by three divisions, k = 0 gives 1, and
  // k = 257 makes one multiplication.
  const unsigned count = static_cast<unsigned>(k < 0 ? -static_cast<int64_t>(k) : k) & 0xFF;
  Extended r = 1;
  for (unsigned i = 0; i < count; ++i) r = k > 0 ? r * base : r / base;
  return r;
}

// --- 64-bit readers ----------------------------------------------------------

int64_t BcdLEToInt64(std::string_view hex, uint8_t size) { return ReadInteger64(hex, 0, size); }
// Each passes its format code from the table to ReadInteger64.
int64_t BinLEToInt64(std::string_view hex, uint8_t size) { return ReadInteger64(hex, 1, size); }
int64_t SignedLEToInt64(std::string_view hex, uint8_t size) { return ReadInteger64(hex, 3, size); }
int64_t BinBEToInt64(std::string_view hex, uint8_t size) { return ReadInteger64(hex, 6, size); }
int64_t SignedBinBEToInt64(std::string_view hex, uint8_t size) { return ReadInteger64(hex, 7, size); }
int64_t BcdBEToInt64(std::string_view hex, uint8_t size) { return ReadInteger64(hex, 8, size); }

std::string IntToBinLE64(int64_t value, uint8_t size) {
  // A negative value writes its 64-bit two's complement. HexDigits gives 16 digits and PadHex
  // keeps the first 2*size of them, so -1 in 5 bytes writes "FFFFFFFFFF", and a value too wide for
  // the field keeps its leading digits.
  return ReverseHexBytes(PadHex(HexDigits(static_cast<uint64_t>(value), 2u * size), size, 0), size);
}

std::string IntToBcdLE64(int64_t value, uint8_t size) {
  // DecDigits writes the magnitude, so -5 in 5 bytes becomes "0000000005", which is reversed to
  // "0500000000".
  return ReverseHexBytes(PadHex(DecDigits(value), size, 0), size);
}

// --- generic reader and writer --------------------------------------------------

Variant HexToValue(std::string_view hex, uint8_t format, uint8_t size) {
  // The single failure value of every case below: an Integer kValueMarker in the configurator's
  // build, a Double one otherwise.
  const auto failure = [] {
    if constexpr (kConfiguratorBuild) return Variant(kValueMarker);
    else return Variant(static_cast<double>(kValueMarker));
  };
  // Sizes above 8 are refused before any reader runs, so the integer paths see at most 16 digits.
  if (size == 0 || size > 8) return failure();
  switch (format) {
    case kFormatFloatByteExp: case kFormatFloatNoSign: case kFormatFloatSigned: {
      const auto v = format == kFormatFloatByteExp  ? ReadFloat2(hex, size)
                     : format == kFormatFloatNoSign ? ReadFloat4(hex, size)
                                                    : ReadFloat5(hex, size);
      return v ? Variant(*v) : failure();
    }
    case kFormatBcdLE: case kFormatUnsignedLE: case kFormatSignedLE:
    case kFormatUnsignedBE: case kFormatSignedBE: case kFormatBcdBE: break;
    default: return failure();
  }
  if (!Enough(hex, size)) {
    // A short field is a failure in every format; format 8 says so with -1.
    if (format != kFormatBcdBE) return failure();
    // Only format 8 reports a short field as -1: an Integer up to 4 bytes and an Int64 above, or a
    // Double in the updater's build.
    if constexpr (kConfiguratorBuild) return size <= 4 ? Variant(int32_t{-1}) : Variant(int64_t{-1});
    else return Variant(-1.0);
  }
  const int64_t raw = ReadInteger(hex, format, size);
  // Fields of 5 to 8 bytes keep ReadInteger's 64-bit result, as an Int64 in the configurator's
  // build and converted to double otherwise.
  if (size >= 5) {
    if constexpr (kConfiguratorBuild) return Variant(raw);
    else return Variant(static_cast<double>(raw));
  }
  // 1 to 4 bytes: formats 1 and 6 are unsigned, the others signed 32-bit (so
  // format 7 of 4 bytes with the top bit set is negative).
  const auto bits = static_cast<uint32_t>(raw);
  if (format == kFormatUnsignedLE || format == kFormatUnsignedBE) {
    if constexpr (kConfiguratorBuild) return Variant(bits);
    else return Variant(static_cast<double>(bits));
  }
  // Taking the low 32 bits as signed decides the sign. Format 7 "FFFFFFFE" in 4 bytes is the
  // pattern 4294967294 and becomes -2.
  const auto value = static_cast<int32_t>(bits);
  if constexpr (kConfiguratorBuild) return Variant(value);
  else return Variant(static_cast<double>(value));
}

std::string ValueToHex(uint8_t format, uint8_t size, Extended value) {
  if (size == 0 || size > 8) return {};
  switch (format) {
    case kFormatFloatByteExp: return WriteFloat2(size, value);
    case kFormatFloatNoSign: return WriteFloat4(size, value);
    case kFormatFloatSigned: return WriteFloat5(size, value);
    case kFormatBcdLE: case kFormatUnsignedLE: case kFormatSignedLE:
    case kFormatUnsignedBE: case kFormatBcdBE: break;
    default: return {};
  }
  // Integer formats start from the value truncated toward zero: 3.9 gives 3 and -3.9 gives -3.
  const int64_t wide = TruncTo64(value);
  if constexpr (kConfiguratorBuild) {
    if (size >= 5 && format == kFormatBcdLE) return IntToBcdLE64(wide, size);
    if (size >= 5 && format == kFormatUnsignedLE) return IntToBinLE64(wide, size);
  }
  // Outside the configurator's wide formats 0 and 1, only the low 32 bits are kept, as signed, so
  // 4294967295 and -1 write the same digits.
  const auto v = static_cast<int32_t>(static_cast<uint32_t>(wide));
  const size_t width = 2u * size;
  switch (format) {
    // BCD writes the digits of |v|. For format 0 of 2 bytes, 1234 gives "1234", which is reversed
    // to "3412".
    case kFormatBcdLE: return ReverseHexBytes(PadHex(DecDigits(v), size, 0), size);
    case kFormatBcdBE: return PadHex(DecDigits(v), size, 0);
    case kFormatUnsignedLE: return ReverseHexBytes(PadHex(HexDigits(static_cast<uint32_t>(v), width), size, 0), size);
    case kFormatUnsignedBE: return PadHex(HexDigits(static_cast<uint32_t>(v), width), size, 0);
    default: {  // signed: a negative value as its size-byte two's complement
      // Only format 3 gets here. v is sign-extended and, when negative, masked to size bytes: -2
      // in 2 bytes gives 0xFFFE, written least significant byte first as "FEFF".
      uint64_t u = static_cast<uint64_t>(static_cast<int64_t>(v));
      if (v < 0 && size < 8) u &= (uint64_t{1} << (8 * size)) - 1;
      return ReverseHexBytes(PadHex(HexDigits(u, width), size, 0), size);
    }
  }
}

std::string ExtractHexField(std::string_view text, uint16_t offset, uint8_t size) {
  const size_t start = 2u * offset;
  // A start past the end gives empty text, and substr shortens a field that runs past the end;
  // HexToValue then sees too short a field.
  if (start >= text.size()) return {};
  return std::string(text.substr(start, 2u * size));
}

Extended ReadValueAt(std::string_view text, uint16_t offset, uint8_t format, uint8_t size) {
  return HexToValue(ExtractHexField(text, offset, size), format, size).AsExtended();
}

bool WriteValueAt(std::string& buffer, uint16_t offset, uint8_t format, uint8_t size, Extended value) {
  const size_t start = 2u * offset;
  // Compares size with the room left after start instead of adding the two, so a large offset or
  // size cannot wrap around.
  if (start > buffer.size() || 2u * size > buffer.size() - start) return false;
  const std::string hex = ValueToHex(format, size, value);
  if (hex.empty()) return false;
  // ValueToHex gives exactly 2*size characters, and the bounds test made room for them, so the
  // buffer keeps its length.
  buffer.replace(start, hex.size(), hex);
  return true;
}

// --- text fields ------------------------------------------------------------------

std::string HexToRawText(std::string_view hex, size_t first, size_t count) {
  if (count == 0) return {};
  // first is 1-based; 0 is taken as 1.
  if (first < 1) first = 1;
  // hex.size() < first + 2*count - 1, without overflowing for huge arguments.
  if (first > hex.size() || count > hex.size() / 2 + 1 || hex.size() - first + 1 < 2 * count) return {};
  std::string out(count, '\0');
  // Pair i starts at 0-based character first-1+2i, so first 2 reads characters 1-2, 3-4 and so on.
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<char>(PairLoose(hex, first - 1 + 2 * i));
  return out;
}

std::string TextToHex(std::string_view bytes) {
  std::string out;
  out.reserve(2 * bytes.size());
  for (char c : bytes) out += Hex2(static_cast<unsigned char>(c));
  return out;
}

bool TextToHexAt(std::string_view bytes, size_t position, std::string& buffer) {
  if (position > buffer.size() || 2 * bytes.size() > buffer.size() - position) return false;
  const std::string hex = TextToHex(bytes);
  buffer.replace(position, hex.size(), hex);
  return true;
}

std::string HexToText(std::string_view hex, size_t count, bool raw) {
  std::string bytes;
  // Only whole pairs are read, so an odd last character is ignored and a count beyond the text
  // stops early; zero bytes stay in the result.
  for (size_t i = 0; i < count && 2 * i + 2 <= hex.size(); ++i) bytes += static_cast<char>(PairLoose(hex, 2 * i));
  return raw ? Cp1251ToUtf8(bytes) : Cp866ToUtf8(bytes);
}

std::string HexToDisplayText(std::string_view hex) {
  const size_t n = hex.size() / 2;
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(PairLoose(hex, 2 * i));
  // A text starting with bytes 1B 01 has every byte escaped, printable or not.
  const bool packet = n > 1 && bytes[0] == '\x1B' && bytes[1] == '\x01';
  std::string out;
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // Bytes 127 to 191 and control bytes are escaped, and so is $, so that DisplayTextToHex cannot
    // take it for an escape: "41" shows as "A", "24" as "$24".
    const bool printable = (b >= 32 && b <= 126 && b != '$') || b >= 192;
    if (packet || !printable) {
      out += '$';
      out += Hex2(b);
    } else if (b < 128) {
      out += ch;
    } else {
      // Bytes 192 and above are Windows-1251 letters, converted to UTF-8 one byte at a time.
      out += Cp1251ToUtf8(std::string_view(&ch, 1));
    }
  }
  return out;
}

std::string DisplayTextToHex(std::string_view display) {
  // The text is first turned back into Windows-1251 bytes, so escapes are found among the
  // converted bytes.
  const std::string bytes = Utf8ToCp1251(display);
  std::string out;
  out.reserve(2 * bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    // An escape needs two hex digits after the $. Those digits are copied upper-cased rather than
    // encoded, so "A$0d" gives "410D"; a $ too near the end is encoded as 24.
    if (bytes[i] == '$' && i + 2 < bytes.size() && HexVal(bytes[i + 1]) >= 0 && HexVal(bytes[i + 2]) >= 0) {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(bytes[i + 1])));
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(bytes[i + 2])));
      i += 2;
    } else {
      out += Hex2(static_cast<unsigned char>(bytes[i]));
    }
  }
  return out;
}

}  // namespace zem
