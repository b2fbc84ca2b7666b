#pragma once

// Bytes the tests write out as numbers, and the sum a check byte is checked
// against.

#include <initializer_list>
#include <string>

#include "core/ImageHex.h"

namespace zem {

// The bytes of a frame or record, given as numbers 0 to 255.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// The sum of count bytes of a hex image from byte `from` on.
inline int ImageByteSum(const std::string& image, int from, int count) {
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += ReadImageByte(image, from + i);
  return sum;
}

}  // namespace zem
