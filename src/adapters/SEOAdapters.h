#pragma once

// The СЭО-1 electricity meter as the 7300.2 controller polls it, and the
// СЭО-6005 on an RC controller's channel.

#include <cstdint>
#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TSEOAdapter : public TAdapterClass<TSEOAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TSEOAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// Keeps its address as twelve decimal digits in place of the hex digits of
// settings bytes 0-5, most significant first.
class TSEO6605 : public TAdapterClass<TSEO6605, TZem73002SeriesAdapter> {
 public:
  static constexpr size_t kAddressDigits = 12;

  explicit TSEO6605(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // The first 12 characters of SettingsText as a decimal number; -1 when
  // they are not one that fits 32 bits.
  int32_t GetAddress() const override;
  // The address's digits, "0"-padded to 12, over the first 12 characters,
  // then UpdateCaption; Address stays. A negative address has no such
  // digits and is refused: nothing changes.
  void SetAddress(int32_t AAddress) override;
};

}  // namespace zem
