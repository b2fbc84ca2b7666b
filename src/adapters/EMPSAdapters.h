#pragma once

// The EMPS D210S4 electricity meter as the 7300.2 controller polls it. Its
// network number is kept in the settings block as a digit count (low nibble
// of byte 0) followed by that many decimal digits, one per nibble; its
// password as up to eight character codes in bytes 8-15.

#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TEMPSD210S4Adapter : public TAdapterClass<TEMPSD210S4Adapter, TZem73002SeriesAdapter> {
 public:
  static constexpr std::string_view kDefaultPassword = "52847396";
  static constexpr size_t kPasswordByte = 8;
  static constexpr size_t kPasswordLength = 8;

  explicit TEMPSD210S4Adapter(TCustomEprom* AOwner);

  std::string RequestGroups() const override;
  // The network number held in the settings block; 0 when its digit count
  // is 0 or its digits are not decimal. SetAddress stays the base's, so the
  // caption shows this number, not Address.
  int32_t GetAddress() const override;

  // The password's first eight characters (Windows-1251) as their codes
  // from settings byte 8 on, padded with 00 bytes to byte 15.
  void SetPassword(std::string_view APassword);
};

}  // namespace zem
