#include "core/ImageFields.h"

#include <gtest/gtest.h>

#include <string>

namespace zem {
namespace {

// A section's closing check byte vouches for the bytes before it: it is
// written only over bytes that are all there as hex pairs.
TEST(ImageFields, ClosingCheckIsWrittenOnlyOverHexBytes) {
  struct Case {
    const char* what;
    std::string image;
    int position, size;
    std::string written;  // empty: refused, the image stays as it was
  } cases[] = {
      // 01 + 02 + 03 = 06, so the check byte is F9.
      {"three bytes and the check byte", "AA01020300BB", 1, 4, "AA010203F9BB"},
      {"lower-case digits", "aa0a0b0c00", 1, 4, "aa0a0b0cDE"},
      {"a section of the check byte alone", "AA00", 1, 1, "AAFF"},
      {"a byte that is not hex", "AA01G00300BB", 1, 4, ""},
      {"a byte of one digit at the end of the text", "AA01020", 1, 4, ""},
      {"a section past the end of the text", "AA010203", 1, 4, ""},
      {"a negative position", "AA010203", -1, 2, ""},
  };
  for (const Case& c : cases) {
    std::string image = c.image;
    const bool written = image_fields::WriteClosingCheck(image, c.position, c.size);
    EXPECT_EQ(written, !c.written.empty()) << c.what;
    EXPECT_EQ(image, c.written.empty() ? c.image : c.written) << c.what;
  }
}

}  // namespace
}  // namespace zem
