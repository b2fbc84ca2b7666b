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
  EXPECT_EQ(Cp1251ToUtf8(std::string("A\0B", 3)), std::string("A\0B", 3));
  EXPECT_EQ(Cp1251ToUtf8("\x98"), "?");  // undefined in the code page
}

TEST(CodePage, EveryDefinedByteRoundTrips) {
  for (CodePage page : {CodePage::Cp1251, CodePage::Cp866})
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const std::string utf8 = CodePageToUtf8(byte, page);
      if (utf8 == "?" && b != '?') continue;
      EXPECT_EQ(Utf8ToCodePage(utf8, page), byte) << b;
      EXPECT_EQ(Utf8Length(utf8), 1u);
    }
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
  EXPECT_EQ(Utf8Length("A中\xFF"), 3u);
  EXPECT_EQ(Utf8Left("КСX", 2), "КС");
  EXPECT_EQ(Utf8Left("КС", 5), "КС");
  EXPECT_EQ(Utf8Left("КС", 0), "");
  EXPECT_EQ(Utf8Left("AБ", 1), "A");
}

}  // namespace
}  // namespace zem
