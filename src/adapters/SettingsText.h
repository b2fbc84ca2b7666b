#pragma once

// Reading numbers that meters keep as text in an adapter's settings block.

#include <charconv>
#include <cstdint>
#include <string_view>

namespace zem {

// The whole text read as a decimal integer (an optional sign, then digits
// and nothing else); AFallback when it is empty, not such a number, or out
// of range.
inline int32_t DecimalOr(std::string_view AText, int32_t AFallback) {
  if (!AText.empty() && AText.front() == '+') {
    AText.remove_prefix(1);
    if (!AText.empty() && (AText.front() == '+' || AText.front() == '-')) return AFallback;  // one sign only
  }
  if (AText.empty()) return AFallback;
  int32_t value = 0;
  const char* end = AText.data() + AText.size();
  const auto [ptr, ec] = std::from_chars(AText.data(), end, value);
  return ec == std::errc() && ptr == end ? value : AFallback;
}

inline int32_t DecimalOrZero(std::string_view AText) { return DecimalOr(AText, 0); }

}  // namespace zem
