/*
 * Checks conversion between UTF-8 and the Cp1251 and Cp866 code pages in both directions, first on
 * chosen strings, then on every single byte. It also covers the exact variants, which carry all
 * 256 bytes through, and the helpers that count and cut UTF-8 by characters. In the plain
 * conversions an undefined byte, and any unmappable or malformed UTF-8, becomes '?'.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace zem {
namespace {

TEST(CodePage, DeviceCodePagesToUtf8AndBack) {
  struct Case {
    CodePage page;
    const char* bytes;
    const char* utf8;
  };
  const Case cases[] = {
      {CodePage::Cp1251, "\xCA\xD1", "КС"},
      {CodePage::Cp1251, "\xE0\xFF\xA8\xB8", "аяЁё"},
      {CodePage::Cp1251, "\xB9 1", "№ 1"},
      {CodePage::Cp866, "\x8A\x91", "КС"},
      {CodePage::Cp866, "\xA0\xEF\xF0", "аяЁ"},
      {CodePage::Cp866, "ok", "ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CodePageToUtf8(c.bytes, c.page), c.utf8);
    EXPECT_EQ(Utf8ToCodePage(c.utf8, c.page), c.bytes);
  }
  // The explicit length keeps the embedded zero byte, so this shows the conversion does not stop
  // at a NUL.
  EXPECT_EQ(Cp1251ToUtf8(std::string("A\0B", 3)), std::string("A\0B", 3));
  EXPECT_EQ(Cp1251ToUtf8("\x98"), "?");  // undefined in the code page
}

TEST(CodePage, EveryDefinedByteRoundTrips) {
  for (CodePage page : {CodePage::Cp1251, CodePage::Cp866})
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const std::string utf8 = CodePageToUtf8(byte, page);
      // A byte that reads as '?' cannot come back as itself, so only a real '?' byte is checked.
      if (utf8 == "?" && b != '?') continue;
      EXPECT_EQ(Utf8ToCodePage(utf8, page), byte) << b;
      // Each defined byte becomes exactly one UTF-8 character.
      EXPECT_EQ(Utf8Length(utf8), 1u);
    }
}

// Bytes a person edits as text come back whole, the one Windows-1251 leaves
// undefined too; the device and file texts keep reading it as '?'.
TEST(CodePage, EveryByteRoundTripsExactlyWhereAskedFor) {
  for (CodePage page : {CodePage::Cp1251, CodePage::Cp866}) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = CodePageToUtf8Exact(all, page);
    // One character per input byte, 256 in all, the undefined byte included.
    EXPECT_EQ(Utf8Length(utf8), 256u);
    EXPECT_EQ(Utf8ToCodePageExact(utf8, page), all);
  }
  struct Case {
    const char* what;
    // A function pointer lets one table test both directions.
    std::string (*convert)(std::string_view, CodePage);
    std::string in, out;
  };
  const Case cases[] = {
      {"exact: 0x98 as U+0098", CodePageToUtf8Exact, "\x98", "\xC2\x98"},
      {"exact: U+0098 as 0x98", Utf8ToCodePageExact, "\xC2\x98", "\x98"},
      {"exact: a defined byte as before", CodePageToUtf8Exact, "\xCA\xD1", "КС"},
      // U+0081 too: byte 0x81 is "Ѓ", and only an undefined byte stands for itself.
      {"exact: characters the page lacks", Utf8ToCodePageExact, "中\xC2\x81", "??"},
      {"exact: malformed", Utf8ToCodePageExact, "\xD0", "?"},
      {"device text: U+0098", Utf8ToCodePage, "\xC2\x98", "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.convert(c.in, CodePage::Cp1251), c.out) << c.what;
}

TEST(CodePage, UnmappableAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1251("中A"), "?A");
  EXPECT_EQ(Utf8ToCp1251("\xD0"), "?");           // cut sequence
  EXPECT_EQ(Utf8ToCp1251("\xC0\x80X"), "??X");    // overlong
  EXPECT_EQ(Utf8ToCp866("\xFF"), "?");
}

TEST(CodePage, LengthsAndCutsCountCharacters) {
  EXPECT_EQ(Utf8Length("КС"), 2u);
  EXPECT_EQ(Utf8Length(""), 0u);
  // The stray 0xFF byte still counts as one character, so "A", "中" and it make 3.
  EXPECT_EQ(Utf8Length("A中\xFF"), 3u);
  EXPECT_EQ(Utf8Left("КСX", 2), "КС");
  EXPECT_EQ(Utf8Left("КС", 5), "КС");
  EXPECT_EQ(Utf8Left("КС", 0), "");
  // The count is in characters, so with 1 only "A" is kept and the two-byte "Б" is dropped whole.
  EXPECT_EQ(Utf8Left("AБ", 1), "A");
}

}  // namespace
}  // namespace zem
