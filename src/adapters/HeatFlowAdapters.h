#pragma once

// ТЭРМ-02.3/4/5 and Multical-III 66R heat meters, the US800 two-channel
// flow meter and the Пульсар-24М radio module with its 24 volume counters.

#include <string>

#include "adapters/SeriesAdapter.h"
#include "core/Mathem.h"

namespace zem {

class TTERM02Adapter : public TAdapterClass<TTERM02Adapter, TZem73002SeriesAdapter> {
 public:
  explicit TTERM02Adapter(TCustomEprom* AOwner);
  // Every value comes with the one request.
  std::string RequestGroups() const override;
  // The device address: settings bytes 0-1, unsigned, least significant
  // first (0 to 65535). The Address byte is not used.
  int32_t GetAddress() const override;
  void SetAddress(int32_t AAddress) override;
};

class TMultical3_66RAdapter : public TAdapterClass<TMultical3_66RAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TMultical3_66RAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TUS800 : public TAdapterClass<TUS800, TZem73002SeriesAdapter> {
 public:
  explicit TUS800(TCustomEprom* AOwner);
  // Every value is a request of its own.
  std::string RequestGroups() const override;
  // The device's factor at settings bytes 0-5 as a 6-byte decimal float.
  void SetFactor(Extended AFactor);
};

class TPulsar24M : public TAdapterClass<TPulsar24M, TZem73002SeriesAdapter> {
 public:
  explicit TPulsar24M(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // The device address: settings bytes 0-3, packed BCD, least significant
  // byte first (0 to 99999999). The Address byte is not used.
  int32_t GetAddress() const override;
  void SetAddress(int32_t AAddress) override;
};

}  // namespace zem
