#pragma once

// The САЭ1 electricity meter on an RC controller's channel, with the
// records of its month archive and its journal. The meter address is kept
// in settings bytes 0-3 as an unsigned binary number, least significant
// byte first.

#include <cstdint>
#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TSAE1 : public TAdapterClass<TSAE1, TZem73002SeriesAdapter> {
 public:
  explicit TSAE1(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override;
  // The address into settings bytes 0-3, then UpdateCaption; Address stays.
  void SetAddress(int32_t AAddress) override;
};

class TSAE1Month : public TAdapterClass<TSAE1Month, TSAE1> {
 public:
  explicit TSAE1Month(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  bool IsArchive() const override { return true; }
};

// A journal record: the event code and its time stamp.
class TSAE1Jour : public TAdapterClass<TSAE1Jour, TSAE1> {
 public:
  explicit TSAE1Jour(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  bool IsArchive() const override { return true; }
};

}  // namespace zem
