#pragma once

// What the route and modem start-up sections of a configuration image write
// alike: frames that end in a send text and an answer text counted at bytes
// 8 and 9, and a closing check byte over the whole section.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/ImageHex.h"

namespace zem::image_sections {

// Writes hex text over the image from byte byteAt on.
inline void WriteText(std::string& image, size_t byteAt, const std::string& hex) {
  image.replace(2 * byteAt, hex.size(), hex);
}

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

// The last byte of a section of ASize bytes at APosition: 255 less the sum
// of the others, modulo 256.
inline void WriteClosingCheck(std::string& image, int APosition, int ASize) {
  unsigned sum = 0;
  for (int i = 0; i < ASize - 1; ++i) sum += ReadImageByte(image, APosition + i);
  WriteImageByte(image, APosition + ASize - 1, 255 - (sum % 256));
}

}  // namespace zem::image_sections
