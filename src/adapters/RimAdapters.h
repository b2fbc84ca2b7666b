#pragma once

// РиМ electricity meters: the meter on the power line, and the meter read
// together with the РиМ 099.02 unit, whose own clock comes first in its
// reply.

#include "adapters/SeriesAdapter.h"

namespace zem {

class TRimRC : public TAdapterClass<TRimRC, TZem73002SeriesAdapter> {
 public:
  explicit TRimRC(TCustomEprom* AOwner);
  // Every tariff register is a request of its own.
  std::string RequestGroups() const override;
};

class TRIM_MKS : public TAdapterClass<TRIM_MKS, TZem73002SeriesAdapter> {
 public:
  explicit TRIM_MKS(TCustomEprom* AOwner);
  // Each reading comes with its own time and date in one request.
  std::string RequestGroups() const override;
  // The meter address: settings bytes 0-2, unsigned, least significant
  // first (0 to 16777215). The Address byte is not used.
  int32_t GetAddress() const override;
  void SetAddress(int32_t AAddress) override;
};

}  // namespace zem
