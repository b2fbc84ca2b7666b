#pragma once

// A small value of one of a few kinds, or nothing: what a decoded device
// value is stored as. The kind codes are the variant type codes that the
// adapter tables name in their display format column.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/DateTime.h"

namespace zem {

enum class VarType : uint16_t {
  Empty = 0,
  Integer = 3,    // signed 32-bit
  Double = 5,
  Date = 7,       // TDateTime
  LongWord = 19,  // unsigned 32-bit
  Int64 = 20,
  String = 0x100,
};

class Variant {
 public:
  Variant() = default;
  explicit Variant(int32_t v) : v_(v) {}
  explicit Variant(uint32_t v) : v_(v) {}
  explicit Variant(int64_t v) : v_(v) {}
  explicit Variant(double v) : v_(v) {}
  explicit Variant(std::string v) : v_(std::move(v)) {}
  explicit Variant(const char* v) : v_(std::string(v)) {}
  static Variant FromDate(TDateTime v) { Variant r; r.v_ = DateBox{v}; return r; }

  VarType Type() const;
  bool IsEmpty() const { return v_.index() == 0; }
  bool IsNumeric() const { return !IsEmpty() && Type() != VarType::String; }

  // The value converted to `type`; none when it cannot be (a number outside
  // the range of the type, a text that is not a number, an unknown type).
  // Floating values become integers rounded to the nearest, ties to even.
  std::optional<Variant> CastTo(VarType type) const;
  std::optional<Variant> CastTo(uint32_t typeCode) const;

  // Numeric value: 0 for empty, the parsed number for a numeric text, NaN
  // for another text.
  long double AsExtended() const;
  double AsDouble() const { return static_cast<double>(AsExtended()); }
  // Text form of the value ("" for empty).
  std::string AsString() const;

  // The stored value when it is of that C++ type (int32_t, uint32_t,
  // int64_t, double for Double, std::string), else nullptr.
  template <class T>
  const T* Peek() const { return std::get_if<T>(&v_); }

  // Same kind and same value.
  bool operator==(const Variant& other) const = default;

 private:
  struct DateBox {
    double v;
    bool operator==(const DateBox&) const = default;
  };
  std::variant<std::monostate, int32_t, uint32_t, int64_t, double, DateBox, std::string> v_;
};

}  // namespace zem
