#pragma once

// Reads the numbers a structured fuzz input is made of, front to back; what
// is missing at the end reads as 0.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zem::fuzz {

inline uint8_t TakeByte(std::string_view& in) {
  if (in.empty()) return 0;
  const auto b = static_cast<uint8_t>(in[0]);
  in.remove_prefix(1);
  return b;
}

// Little-endian.
inline int32_t TakeInt32(std::string_view& in) {
  unsigned char b[4] = {};
  const size_t n = in.size() < 4 ? in.size() : 4;
  std::memcpy(b, in.data(), n);
  in.remove_prefix(n);
  return static_cast<int32_t>(b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
}

}  // namespace zem::fuzz
