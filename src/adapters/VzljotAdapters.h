#pragma once

// Взлет devices: the ТСРВ-024 heat meter and the ЭМ Профи and ЭРСВ-410
// flow meters.

#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TTSRV024 : public TAdapterClass<TTSRV024, TZem73002SeriesAdapter> {
 public:
  explicit TTSRV024(TCustomEprom* AOwner);
  // A channel's totals come in one request, its minute averages in another.
  std::string RequestGroups() const override;
};

class TVzljotEMProfi : public TAdapterClass<TVzljotEMProfi, TZem73002SeriesAdapter> {
 public:
  explicit TVzljotEMProfi(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TVzljotERSV410 : public TAdapterClass<TVzljotERSV410, TZem73002SeriesAdapter> {
 public:
  explicit TVzljotERSV410(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

}  // namespace zem
