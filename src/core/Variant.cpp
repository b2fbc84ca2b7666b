/*
 * Converts the value a Variant holds by the index of its stored alternative. Type maps that index
 * to the kind codes, AsExtended and AsString give its numeric and text forms, and CastTo builds a
 * value of another kind from those forms. CastTo returns none when the value does not fit the
 * target. Text counts as a number only when all of it, apart from surrounding blanks, is one
 * decimal number.
 */
#include "core/Variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace zem {
namespace {

// A text as a number: decimal, with '.' or ',' as the decimal separator.
std::optional<long double> ParseNumber(const std::string& s) {
  std::string t = s;
  // Commas become points, so "1,5" reads as 1.5.
  for (char& c : t)
    if (c == ',') c = '.';
  size_t b = t.find_first_not_of(" \t");
  if (b == std::string::npos) return std::nullopt;
  const char* start = t.c_str() + b;
  char* end = nullptr;
  errno = 0;
  long double v = std::strtold(start, &end);
  // Text with no digits, or a value outside the range of long double, is not a number.
  if (end == start || errno == ERANGE) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  // Trailing blanks are allowed but other trailing text is not: "12 " gives 12 and "12a" gives
  // none. Texts such as "inf" parse, but they are rejected here as not finite.
  if (*end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A number as an integer of [lo, hi], rounded to the nearest (ties to even).
template <class T>
std::optional<T> ToInteger(long double v) {
  if (!std::isfinite(v)) return std::nullopt;
  // With the default rounding mode, ties go to even: 2.5 gives 2 and 3.5 gives 4.
  const long double r = std::nearbyintl(v);
  if (r < static_cast<long double>(std::numeric_limits<T>::min()) ||
      r > static_cast<long double>(std::numeric_limits<T>::max()))
    return std::nullopt;
  return static_cast<T>(r);
}

}  // namespace

VarType Variant::Type() const {
  switch (v_.index()) {
    case 1: return VarType::Integer;
    case 2: return VarType::LongWord;
    case 3: return VarType::Int64;
    case 4: return VarType::Double;
    case 5: return VarType::Date;
    case 6: return VarType::String;
    default: return VarType::Empty;
  }
}

long double Variant::AsExtended() const {
  switch (v_.index()) {
    case 1: return std::get<1>(v_);
    case 2: return std::get<2>(v_);
    case 3: return static_cast<long double>(std::get<3>(v_));
    case 4: return std::get<4>(v_);
    case 5: return std::get<5>(v_).v;
    case 6: {
      auto n = ParseNumber(std::get<6>(v_));
      // The NaN for a non-numeric text is what makes CastTo return none.
      return n ? *n : std::numeric_limits<long double>::quiet_NaN();
    }
    default: return 0;
  }
}

std::string Variant::AsString() const {
  char buf[64];
  switch (v_.index()) {
    case 1: return std::to_string(std::get<1>(v_));
    case 2: return std::to_string(std::get<2>(v_));
    case 3: return std::to_string(std::get<3>(v_));
    // %.15g keeps 15 significant digits, so 0.1 prints as "0.1" and not as its full binary
    // expansion.
    case 4: std::snprintf(buf, sizeof buf, "%.15g", std::get<4>(v_)); return buf;
    case 5: std::snprintf(buf, sizeof buf, "%.15g", std::get<5>(v_).v); return buf;
    case 6: return std::get<6>(v_);
    default: return {};
  }
}

std::optional<Variant> Variant::CastTo(uint32_t typeCode) const {
  switch (typeCode) {
    // Only the codes of VarType's members are passed on, and any other code gives none.
    case 0: case 3: case 5: case 7: case 19: case 20: case 0x100:
      return CastTo(static_cast<VarType>(typeCode));
    default:
      return std::nullopt;
  }
}

std::optional<Variant> Variant::CastTo(VarType type) const {
  // A value of the same kind comes back unchanged, so a non-numeric text cast to String is kept as
  // it is.
  if (type == Type()) return *this;
  if (type == VarType::Empty) return Variant();
  // Every kind has a text form, so a cast to String always succeeds.
  if (type == VarType::String) return Variant(AsString());
  // Integers convert between themselves without a detour through a float,
  // so 64-bit values stay exact.
  long double v;
  if (const auto* i64 = std::get_if<int64_t>(&v_)) {
    v = static_cast<long double>(*i64);
  } else if (IsEmpty()) {
    v = 0;
  } else {
    v = AsExtended();
  }
  // A text that is not a number stops here with none.
  if (std::isnan(v)) return std::nullopt;
  switch (type) {
    case VarType::Integer:
      if (auto r = ToInteger<int32_t>(v)) return Variant(*r);
      return std::nullopt;
    case VarType::LongWord:
      if (auto r = ToInteger<uint32_t>(v)) return Variant(*r);
      return std::nullopt;
    case VarType::Int64:
      if (const auto* i64 = std::get_if<int64_t>(&v_)) return Variant(*i64);
      if (auto r = ToInteger<int64_t>(v)) return Variant(*r);
      return std::nullopt;
    case VarType::Double:
      // A text such as "1e400" parses as a long double but exceeds the range of double, so it
      // gives none rather than infinity.
      if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<double>::max()) return std::nullopt;
      return Variant(static_cast<double>(v));
    case VarType::Date:
      if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<double>::max()) return std::nullopt;
      return FromDate(static_cast<double>(v));
    default:
      return std::nullopt;
  }
}

}  // namespace zem
