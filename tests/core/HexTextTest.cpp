// The shared hex text readers and writers, at their edges.

#include "core/HexText.h"

#include <gtest/gtest.h>

namespace zem {
namespace {

TEST(HexText, DigitsAndPairs) {
  EXPECT_EQ(HexDigitValue('0'), 0);
  EXPECT_EQ(HexDigitValue('9'), 9);
  EXPECT_EQ(HexDigitValue('a'), 10);
  EXPECT_EQ(HexDigitValue('F'), 15);
  for (char c : {'G', 'g', ' ', '/', ':', '@', '`', '\0', '\xC0'}) EXPECT_EQ(HexDigitValue(c), -1) << int(c);

  struct Case {
    std::string_view text;
    size_t pos;
    int value;
  };
  const Case cases[] = {
      {"7f", 0, 0x7F}, {"x7F", 1, 0x7F}, {"0A", 1, -1},  // the pair runs past the end
      {"0A", 2, -1},   {"0A", 99, -1},   {"G0", 0, -1}, {"0G", 0, -1}, {"", 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(HexPairValue(c.text, c.pos), c.value) << c.text << " at " << c.pos;
}

TEST(HexText, BytesAndText) {
  EXPECT_EQ(HexByte(0x1AB), "AB");  // the low byte only
  EXPECT_EQ(BytesToHexUpper(std::string("\x00\x7f\xff", 3)), "007FFF");
  // Loose: a pair that is not hex is a zero byte; an odd last digit is dropped.
  EXPECT_EQ(HexToBytesLoose("41zz42F"), std::string("A\0B", 3));
  // Leading pairs: reading stops at the first pair that is not hex.
  EXPECT_EQ(HexPairsToBytes("4142zz43"), "AB");
  EXPECT_EQ(HexPairsToBytes("414"), "A");
  EXPECT_EQ(HexPairsToBytes(""), "");
}

}  // namespace
}  // namespace zem
