#pragma once

// Heat meters, heat computers and a heating controller that the 7300.2RC
// controller polls: Multical III (C, D and E), Multical 401, Dymetic 4412,
// Малахит ТС8, Взлет ТСРВ-010М and ECL Comfort 300.

#include <cstdint>
#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TMultical3CAdapter : public TAdapterClass<TMultical3CAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TMultical3CAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TMultical3DAdapter : public TAdapterClass<TMultical3DAdapter, TMultical3CAdapter> {
 public:
  explicit TMultical3DAdapter(TCustomEprom* AOwner);
};

class TMultical3EAdapter : public TAdapterClass<TMultical3EAdapter, TMultical3CAdapter> {
 public:
  explicit TMultical3EAdapter(TCustomEprom* AOwner);
};

class TECLComfort300 : public TAdapterClass<TECLComfort300, TZem73002SeriesAdapter> {
 public:
  explicit TECLComfort300(TCustomEprom* AOwner);
  // Every value in a request of its own.
  std::string RequestGroups() const override;
};

class TVzljotTSRV : public TAdapterClass<TVzljotTSRV, TZem73002SeriesAdapter> {
 public:
  explicit TVzljotTSRV(TCustomEprom* AOwner);
  // Every value in a request of its own (groups 0 to 37).
  std::string RequestGroups() const override;
};

class TMultical401DAdapter : public TAdapterClass<TMultical401DAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TMultical401DAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// The meter address is settings bytes 0-1 (unsigned, least significant byte
// first), which are also the low half of the serial-number setting (bytes
// 0-3, packed BCD); the Address byte is not used.
class TDymetic4412DAdapter : public TAdapterClass<TDymetic4412DAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TDymetic4412DAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override;
  // Settings bytes 0-1, then UpdateCaption; Address stays.
  void SetAddress(int32_t AAddress) override;
};

class TMalahitTC8Adapter : public TAdapterClass<TMalahitTC8Adapter, TZem73002SeriesAdapter> {
 public:
  explicit TMalahitTC8Adapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

}  // namespace zem
