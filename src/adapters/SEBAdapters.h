#pragma once

// The СЭБ-2Б electricity meter as the 7300.2 controller polls it. The
// meter's address is kept in settings bytes 0-7 as a 16-digit packed BCD
// number, least significant byte first.

#include <cstdint>
#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TSEB2BAdapter : public TAdapterClass<TSEB2BAdapter, TZem73002SeriesAdapter> {
 public:
  static constexpr size_t kAddressBytes = 8;

  explicit TSEB2BAdapter(TCustomEprom* AOwner);

  std::string RequestGroups() const override;
  // The packed BCD number of settings bytes 0-7, cut to 32 bits.
  int32_t GetAddress() const override;
  // WriteAddress, then UpdateCaption; Address stays. A negative address
  // has no BCD form and is refused: nothing changes.
  void SetAddress(int32_t AAddress) override;

  // AAddress as packed BCD into settings bytes 0-7; a negative address
  // writes nothing.
  void WriteAddress(int32_t AAddress);
};

}  // namespace zem
