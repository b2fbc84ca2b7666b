#include "core/Mathem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>

#include "platform/BuildConfig.h"

namespace zem {

void PrintTo(const Variant& v, std::ostream* os) {
  *os << "Variant(type " << static_cast<int>(v.Type()) << ", " << v.AsString() << ")";
}

namespace {

// Expected reading of a field in each build: the configurator's build keeps
// the reader's kind, the updater's gives a double for everything.
Variant I32(int32_t v) { return kConfiguratorBuild ? Variant(v) : Variant(static_cast<double>(v)); }
Variant U32(uint32_t v) { return kConfiguratorBuild ? Variant(v) : Variant(static_cast<double>(v)); }
Variant I64(int64_t v) { return kConfiguratorBuild ? Variant(v) : Variant(static_cast<double>(v)); }
Variant D(double v) { return Variant(v); }
Variant Marker() { return I32(kValueMarker); }

struct ReadCase {
  uint8_t format, size;
  const char* hex;
  Variant expected;
};

TEST(HexToValue, ReadsEveryFormatAndSize) {
  const ReadCase cases[] = {
      // packed BCD, both byte orders
      {0, 1, "99", I32(99)},
      {0, 2, "3412", I32(1234)},
      {0, 4, "78563412", I32(12345678)},
      {8, 2, "1234", I32(1234)},
      {8, 3, "123456", I32(123456)},
      {0, 5, "9078563412", I64(1234567890)},
      {0, 8, "9999999999999999", I64(9999999999999999)},  // the double of the updater rounds it
      {8, 5, "0000012345", I64(12345)},
      {8, 8, "1234567890123456", I64(1234567890123456)},
      // unsigned and signed binary
      {1, 1, "FF", U32(255)},
      {1, 2, "3412", U32(4660)},
      {1, 2, "FFFF", U32(65535)},
      {1, 4, "FFFFFFFF", U32(4294967295u)},
      {6, 2, "1234", U32(4660)},
      {6, 4, "FFFFFFFF", U32(4294967295u)},
      {3, 1, "FE", I32(-2)},
      {3, 2, "FFFF", I32(-1)},
      {3, 3, "FFFF7F", I32(8388607)},
      {3, 3, "000080", I32(-8388608)},
      {3, 4, "FFFFFFFF", I32(-1)},
      {7, 4, "FFFFFFFF", I32(-1)},
      {7, 2, "FFFF", I32(65535)},  // 1 to 3 bytes are not sign-extended
      {7, 3, "800000", I32(8388608)},
      {1, 6, "010000000001", I64(1099511627777)},  // 2^40 + 1
      {1, 8, "FFFFFFFFFFFFFF7F", I64(INT64_MAX)},
      {6, 5, "0102030405", I64(0x0102030405)},
      {3, 5, "FEFFFFFFFF", I64(-2)},
      {3, 6, "FEFFFFFFFFFF", I64(-2)},
      {3, 7, "00000000000080", I64(-(int64_t{1} << 55))},
      {3, 8, "FFFFFFFFFFFFFFFF", I64(-1)},
      {7, 8, "FFFFFFFFFFFFFFFF", I64(-1)},
      {7, 6, "FFFFFFFFFFFF", I64(0xFFFFFFFFFFFF)},
      // decimal floats
      {2, 4, "45230183", D(123.45)},
      {2, 4, "55769883", D(-123.45)},
      {2, 4, "12345600", D(0)},  // exponent byte 00
      {2, 4, "00000080", D(0)},  // how the writer writes zero
      {2, 2, "0181", D(1)},
      {2, 8, "01000000000000B0", D(1e35)},  // leading zeros of the mantissa lower the exponent
      {4, 2, "251A", D(12.5)},
      {4, 1, "5A", D(50)},
      {4, 2, "250A", D(25)},  // top digit 0 reads as if normalised
      {4, 2, "0008", D(0)},
      {5, 3, "50129A", D(-12.5)},
      {5, 3, "50120A", D(12.5)},
      {5, 3, "000008", D(0)},  // how the writer writes zero
      {5, 8, "050000000000000A", D(50)},
      // too short: the marker (format 8: -1)
      {0, 2, "341", Marker()},
      {1, 4, "FFFFFF", Marker()},  // the marker, not its bits read as unsigned
      {6, 4, "FFFFFFF", Marker()},
      {3, 1, "F", Marker()},
      {7, 4, "", Marker()},
      {1, 6, "01000000000", Marker()},
      {3, 8, "FFFFFFFFFFFFFFF", Marker()},
      {8, 2, "123", I32(-1)},
      {8, 6, "12345678901", I64(-1)},
      {2, 4, "4523018", Marker()},
      {4, 2, "251", Marker()},
      {5, 3, "50129", Marker()},
      {5, 1, "9A", Marker()},  // no mantissa
      {2, 1, "81", Marker()},
      // non-hex digits: integers read 0, floats the marker
      {1, 2, "3G12", U32(0)},
      {6, 2, "12 4", U32(0)},
      {3, 1, "ZZ", I32(0)},
      {0, 2, "3A12", I32(0)},  // a BCD digit above 9
      {8, 2, "12-4", I32(0)},
      {0, 6, "12345678901X", I64(0)},
      {2, 4, "4523018G", Marker()},
      {2, 4, "45A30183", Marker()},
      {4, 2, "2G1A", Marker()},
      {4, 2, "251X", Marker()},
      {5, 3, "5B129A", Marker()},
      // unknown format, size 0 and sizes beyond 8
      {9, 2, "1234", Marker()},
      {255, 1, "12", Marker()},
      {0, 0, "1234", Marker()},
      {1, 9, "000000000000000000", Marker()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "format " << int(c.format) << " size " << int(c.size) << " \"" << c.hex
                                      << "\"");
    EXPECT_EQ(HexToValue(c.hex, c.format, c.size), c.expected);
  }
}

TEST(HexToValue, FieldIsTheFirstSizeBytes) {
  EXPECT_EQ(HexToValue("3412FFFF", 0, 2), I32(1234));
  EXPECT_EQ(HexToValue("45230183AB", 2, 4), D(123.45));
}

struct WriteCase {
  uint8_t format, size;
  long double value;
  const char* configurator;
  const char* updater;
};

TEST(ValueToHex, WritesEveryFormatAndSize) {
  const WriteCase cases[] = {
      {0, 2, 1234, "3412", "3412"},
      {8, 2, 1234, "1234", "1234"},
      {1, 2, 4660, "3412", "3412"},
      {6, 2, 4660, "1234", "1234"},
      {3, 1, -2, "FE", "FE"},
      {3, 4, -1, "FFFFFFFF", "FFFFFFFF"},
      {3, 2, 300.9L, "2C01", "2C01"},  // truncated toward zero
      {1, 1, -1, "FF", "FF"},
      {1, 4, 4294967295.0L, "FFFFFFFF", "FFFFFFFF"},
      {6, 4, 4294967295.0L, "FFFFFFFF", "FFFFFFFF"},
      {0, 2, 12345, "3412", "3412"},  // does not fit: the leading digits
      {1, 1, 256, "10", "10"},
      {2, 4, 123.45L, "45230183", "45230183"},
      {2, 4, -123.45L, "55769883", "55769883"},
      {2, 4, 0, "00000080", "00000080"},
      {2, 2, 1e200L, "01F9", "01F9"},  // exponent clamped to 121
      {2, 3, 123.456L, "230183", "230183"},  // sign digit and the first 2n-3 digits
      {4, 2, 12.5L, "251A", "251A"},
      {4, 2, -12.5L, "251A", "251A"},  // no sign
      {4, 1, 1e9L, "1F", "1F"},        // exponent clamped to 7
      {4, 2, 0, "0008", "0008"},
      {5, 3, -12.5L, "50129A", "50129A"},
      {5, 3, 12.5L, "50120A", "50120A"},
      {5, 3, 0, "000008", "000008"},
      {3, 6, -2, "FEFFFFFFFFFF", "FEFFFFFFFFFF"},
      {6, 6, 4294967295.0L, "0000FFFFFFFF", "0000FFFFFFFF"},
      {8, 5, 12345, "0000012345", "0000012345"},
      // 5 to 8 bytes of formats 0 and 1: the configurator's build writes the
      // whole 64-bit value, the updater's its low 32 bits
      {1, 6, 1099511627777.0L, "010000000001", "010000000000"},
      {0, 6, 123456789012.0L, "129078563412", "722526971000"},
      {1, 8, 9223372036854775807.0L, "FFFFFFFFFFFFFF7F", "FFFFFFFF00000000"},
      // no writer, unknown format, size 0
      {7, 4, 1, "", ""},
      {9, 2, 1, "", ""},
      {0, 0, 1, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "format " << int(c.format) << " size " << int(c.size) << " value "
                                    << static_cast<double>(c.value));
    EXPECT_EQ(ValueToHex(c.format, c.size, c.value), kConfiguratorBuild ? c.configurator : c.updater);
  }
}

// Round trips over generated values: every value a field can hold is written
// as 2n digits and reads back exactly.
class RoundTrip : public ::testing::Test {
 protected:
  std::mt19937_64 rng{20240611};

  void Check(uint8_t format, uint8_t size, long double value) {
    const std::string hex = ValueToHex(format, size, value);
    ASSERT_EQ(hex.size(), 2u * size) << "format " << int(format) << " size " << int(size);
    const long double back = HexToValue(hex, format, size).AsExtended();
    ASSERT_EQ(back, value) << "format " << int(format) << " size " << int(size) << " hex " << hex;
  }
  long double Uniform(long double lo, long double hi) {
    // Integers spread over all magnitudes, plus the ends of the range.
    switch (rng() % 8) {
      case 0: return lo;
      case 1: return hi;
      default: break;
    }
    const int64_t l = static_cast<int64_t>(lo), h = static_cast<int64_t>(hi);
    const uint64_t span = static_cast<uint64_t>(h) - static_cast<uint64_t>(l);
    uint64_t r = rng() >> (rng() % 64);
    if (span != UINT64_MAX) r %= span + 1;
    return static_cast<long double>(static_cast<int64_t>(static_cast<uint64_t>(l) + r));
  }
};

TEST_F(RoundTrip, IntegerFormats) {
  for (uint8_t n = 1; n <= 8; ++n) {
    const long double bits = std::ldexp(1.0L, 8 * n);
    const long double bcdMax = std::pow(10.0L, 2 * n) - 1;
    const long double i32Max = 2147483647.0L, u32Max = 4294967295.0L;
    const long double i64Max = 9223372036854775807.0L;
    long double f0 = bcdMax, f8 = bcdMax, f1 = std::min(bits - 1, i64Max), f6 = bits - 1;
    long double f3lo = -bits / 2, f3hi = bits / 2 - 1;
    if (n >= 5) {
      // Beyond 4 bytes the writers take a 32-bit value, except formats 0
      // and 1 in the configurator's build.
      f8 = i32Max;
      f6 = u32Max;
      f3lo = -2147483648.0L;
      f3hi = i32Max;
      if (!kConfiguratorBuild) {
        f0 = i32Max;
        f1 = u32Max;
      }
    }
    for (int i = 0; i < 2000; ++i) {
      Check(0, n, Uniform(0, f0));
      Check(8, n, Uniform(0, f8));
      Check(1, n, Uniform(0, f1));
      Check(6, n, Uniform(0, f6));
      Check(3, n, Uniform(f3lo, f3hi));
    }
  }
}

TEST_F(RoundTrip, DecimalFloatFormats) {
  // A value of k significant digits d1..dk and exponent E (0.d1..dk x 10^E),
  // with no digit beyond the 15th decimal place.
  auto make = [&](int maxDigits, int eLo, int eHi, bool sign) -> long double {
    const int k = 1 + static_cast<int>(rng() % maxDigits);
    std::string digits;
    for (int i = 0; i < k; ++i) digits += static_cast<char>('0' + rng() % 10);
    digits.front() = static_cast<char>('1' + rng() % 9);
    digits.back() = static_cast<char>('1' + rng() % 9);
    const int lo = std::max(eLo, k - 15);
    const int e = lo + static_cast<int>(rng() % (eHi - lo + 1));
    const std::string text = (sign && rng() % 2 ? "-" : "") + digits + "e" + std::to_string(e - k);
    return std::strtod(text.c_str(), nullptr);
  };
  for (uint8_t n = 1; n <= 8; ++n) {
    for (int i = 0; i < 2000; ++i) {
      Check(4, n, make(2 * n - 1, -8, 7, false));
      if (n >= 2) {
        Check(2, n, make(std::max(1, 2 * n - 3), -127, 121, true));
        Check(5, n, make(2 * n - 2, -8, 7, true));
      }
    }
    Check(4, n, 0);
    if (n >= 2) {
      Check(2, n, 0);
      Check(5, n, 0);
    }
  }
}

TEST_F(RoundTrip, Format7ReadsWhatFormat6WritesAsSigned32) {
  for (int i = 0; i < 2000; ++i) {
    const long double v = Uniform(0, 4294967295.0L);
    const std::string hex = ValueToHex(6, 4, v);
    const long double expected = v > 2147483647.0L ? v - 4294967296.0L : v;
    EXPECT_EQ(HexToValue(hex, 7, 4).AsExtended(), expected) << hex;
  }
}

TEST(ValueAt, ReadsAndWritesInPlaceWithinTheBuffer) {
  EXPECT_EQ(ReadValueAt("FFFF3412", 2, 0, 2), 1234);
  EXPECT_EQ(ReadValueAt("FFFF3412", 3, 0, 2), kValueMarker);  // past the end
  EXPECT_EQ(ReadValueAt("FFFF3412", 40, 1, 1), kValueMarker);
  EXPECT_EQ(ExtractHexField("00112233", 1, 2), "1122");

  std::string buffer = "AAAAAAAA";
  EXPECT_TRUE(WriteValueAt(buffer, 1, 0, 2, 1234));
  EXPECT_EQ(buffer, "AA3412AA");
  EXPECT_TRUE(WriteValueAt(buffer, 3, 1, 1, 255));
  EXPECT_EQ(buffer, "AA3412FF");
  // A field that does not fit is not written, and nothing past the text is
  // touched; neither is anything written for format 7.
  for (auto [offset, size] : {std::pair{3, 2}, {4, 1}, {100, 1}, {0, 5}}) {
    EXPECT_FALSE(WriteValueAt(buffer, offset, 1, size, 1)) << offset << "/" << size;
    EXPECT_EQ(buffer, "AA3412FF");
  }
  EXPECT_FALSE(WriteValueAt(buffer, 0, 7, 2, 1));
  EXPECT_EQ(buffer, "AA3412FF");
  std::string empty;
  EXPECT_FALSE(WriteValueAt(empty, 0, 1, 1, 1));
  EXPECT_TRUE(empty.empty());
}

TEST(DigitStrings, Helpers) {
  EXPECT_EQ(ReverseHexBytes("123456", 3), "563412");
  EXPECT_EQ(ReverseHexBytes("123456", 2), "3412");  // characters beyond 2n ignored
  EXPECT_EQ(ReverseHexBytes("123456", 0), "");
  EXPECT_EQ(ReverseHexBytes("12345", 3), "");

  EXPECT_EQ(PadHex("12", 2, 0), "0012");
  EXPECT_EQ(PadHex("12", 2, 1), "1200");
  EXPECT_EQ(PadHex("123456", 2, 0), "1234");  // the leading characters stay
  EXPECT_EQ(PadHex("", 1, 0), "00");
  EXPECT_EQ(PadHex("12", 0, 0), "");

  EXPECT_EQ(TrimZeros("000", 0), "0");
  EXPECT_EQ(TrimZeros("000", 2), "0");
  EXPECT_EQ(TrimZeros("00100", 0), "100");
  EXPECT_EQ(TrimZeros("00100", 1), "001");
  EXPECT_EQ(TrimZeros("00100", 2), "1");
  EXPECT_EQ(TrimZeros("", 2), "");

  EXPECT_EQ(TenComplement("452301", 3), "557698");
  EXPECT_EQ(TenComplement("557698", 3), "452301");
  EXPECT_EQ(TenComplement("000010", 3), "000090");  // zeros below the first digit stay
  EXPECT_EQ(TenComplement("0000", 2), "0000");

  EXPECT_DOUBLE_EQ(static_cast<double>(ScaleBelowOne(12345)), 0.12345);
  EXPECT_DOUBLE_EQ(static_cast<double>(ScaleBelowOne(-5)), -0.5);
  EXPECT_EQ(ScaleBelowOne(0), 0);
  EXPECT_EQ(ScaleBelowOne(0.5L), 0.5L);

  EXPECT_EQ(PowerOfTen(3, 10), 1000);
  EXPECT_DOUBLE_EQ(static_cast<double>(PowerOfTen(-2, 10)), 0.01);
  EXPECT_EQ(PowerOfTen(0, 10), 1);
  EXPECT_EQ(PowerOfTen(256, 10), 1);  // the count is one byte
  EXPECT_EQ(PowerOfTen(2, 16), 256);
}

TEST(SixtyFourBitReaders, ReadAndFailAsGiven) {
  EXPECT_EQ(BcdLEToInt64("9078563412", 5), 1234567890);
  EXPECT_EQ(BinLEToInt64("010000000001", 6), (int64_t{1} << 40) + 1);
  EXPECT_EQ(SignedLEToInt64("FEFFFFFFFF", 5), -2);
  EXPECT_EQ(BinBEToInt64("0100000000", 5), int64_t{1} << 32);
  EXPECT_EQ(SignedBinBEToInt64("FFFFFFFFFFFFFFFE", 8), -2);
  EXPECT_EQ(BcdBEToInt64("0000012345", 5), 12345);
  EXPECT_EQ(BinLEToInt64("0100000000", 6), kValueMarker);
  EXPECT_EQ(BcdBEToInt64("00000123", 5), -1);
  EXPECT_EQ(IntToBinLE64(-1, 6), "FFFFFFFFFFFF");
  EXPECT_EQ(IntToBcdLE64(1234567890, 5), "9078563412");
}

TEST(TextFields, RawTextAndHex) {
  EXPECT_EQ(HexToRawText("414243", 1, 3), "ABC");
  EXPECT_EQ(HexToRawText("414243", 3, 2), "BC");
  EXPECT_EQ(HexToRawText("6a6B", 1, 2), "jk");
  EXPECT_EQ(HexToRawText("41424", 2, 2), "\x14\x24");  // exactly long enough
  EXPECT_EQ(HexToRawText("4142", 2, 2), "");
  EXPECT_EQ(HexToRawText("414243", 1, 0), "");
  EXPECT_EQ(HexToRawText("414243", 7, 1), "");   // starts past the end
  EXPECT_EQ(HexToRawText("414243", SIZE_MAX, 1), "");
  EXPECT_EQ(HexToRawText("414243", 1, SIZE_MAX / 2 + 1), "");  // 2 x count would wrap around
  EXPECT_EQ(HexToRawText("410043", 1, 3), std::string("A\0C", 3));

  EXPECT_EQ(TextToHex(std::string("AB\0\xFF", 4)), "414200FF");
  EXPECT_EQ(TextToHex(""), "");

  std::string buffer = "00000000";
  EXPECT_TRUE(TextToHexAt("AB", 2, buffer));
  EXPECT_EQ(buffer, "00414200");
  EXPECT_TRUE(TextToHexAt("AB", 4, buffer));
  EXPECT_EQ(buffer, "00414142");
  // Does not fit: nothing written, nothing past the buffer touched.
  EXPECT_FALSE(TextToHexAt("AB", 5, buffer));
  EXPECT_FALSE(TextToHexAt("ABCDE", 0, buffer));
  EXPECT_FALSE(TextToHexAt("A", 9, buffer));
  EXPECT_EQ(buffer, "00414142");
  EXPECT_EQ(buffer.size(), 8u);
}

TEST(TextFields, HexToTextConvertsFromTheDeviceCodePages) {
  EXPECT_EQ(HexToText("8E8F", 2, false), "ОП");   // OEM (CP866)
  EXPECT_EQ(HexToText("CECF", 2, true), "ОП");    // raw: Windows-1251
  EXPECT_EQ(HexToText("410042", 3, false), std::string("A\0B", 3));
  EXPECT_EQ(HexToText("414243", 2, false), "AB");
  EXPECT_EQ(HexToText("41424", 5, false), "AB");  // ends where the hex text does
  EXPECT_EQ(HexToText("", 3, true), "");
}

TEST(DisplayText, EscapesAndLetters) {
  struct Case {
    const char* hex;
    const char* display;
  };
  const Case cases[] = {
      {"41420D0A", "AB$0D$0A"},
      {"1B014142", "$1B$01$41$42"},  // a packet frame is escaped wholly
      {"1B", "$1B"},
      {"1B41", "$1BA"},
      {"24", "$24"},  // "$" itself is always escaped
      {"2431", "$241"},
      {"C0FF", "Ая"},
      {"80BF7F1F", "$80$BF$7F$1F"},
      {"207E", " ~"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexToDisplayText(c.hex), c.display) << c.hex;
    EXPECT_EQ(DisplayTextToHex(c.display), c.hex) << c.display;
  }
  EXPECT_EQ(HexToDisplayText("41424"), "AB");  // an odd last digit is ignored
  EXPECT_EQ(HexToDisplayText("2a"), "*");
  // A "$" not followed by two hex digits is the character itself.
  EXPECT_EQ(DisplayTextToHex("$"), "24");
  EXPECT_EQ(DisplayTextToHex("$4"), "2434");
  EXPECT_EQ(DisplayTextToHex("$zz"), "247A7A");
  EXPECT_EQ(DisplayTextToHex("$0a"), "0A");
  EXPECT_EQ(DisplayTextToHex("€"), "88");  // Windows-1251 code
  EXPECT_EQ(DisplayTextToHex("中"), "3F");   // not in the code page
}

TEST(DisplayText, EveryByteStringRoundTrips) {
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    std::string bytes(rng() % 12, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() % 256);
    const std::string hex = TextToHex(bytes);
    ASSERT_EQ(DisplayTextToHex(HexToDisplayText(hex)), hex) << hex;
  }
}

}  // namespace
}  // namespace zem
