#pragma once

// The ПСЧ-3/4 electricity meters as the 7300.2 controller polls them. The
// meter's address is kept in settings bytes 0-2 as three decimal digit
// characters, followed by a five-character text in bytes 3-7.

#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TPSC3_4Adapter : public TAdapterClass<TPSC3_4Adapter, TZem73002SeriesAdapter> {
 public:
  static constexpr std::string_view kDefaultSettingsText = "83571";
  static constexpr size_t kAddressBytes = 3;
  static constexpr size_t kTextByte = 3;
  static constexpr size_t kTextBytes = 5;

  explicit TPSC3_4Adapter(TCustomEprom* AOwner);

  std::string RequestGroups() const override;
  // The three characters of settings bytes 0-2 read as a decimal number; 0
  // when they are not one.
  int32_t GetAddress() const override;
  // WriteAddressText, then UpdateCaption; Address stays. A negative address
  // has no three-digit form and is refused: nothing changes.
  void SetAddress(int32_t AAddress) override;
  // The base mask; asking for the sum of the tariffs also asks for the
  // four tariff values.
  std::string BuildRequestMask(uint64_t ASelection) const override;

  // AAddress mod 1000 as three digit characters ("007") in settings bytes
  // 0-2; a negative address writes nothing.
  void WriteAddressText(int32_t AAddress);
  // The text's first five characters (Windows-1251) as their codes from
  // settings byte 3 on, padded with 00 bytes to byte 7.
  void WriteSettingsText(std::string_view AText);
};

// The same meter with its 30-minute power-profile value.
class TPSC3_4Adapter1 : public TAdapterClass<TPSC3_4Adapter1, TPSC3_4Adapter> {
 public:
  explicit TPSC3_4Adapter1(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

}  // namespace zem
