#pragma once

// The СЭО-1 electricity meter as the 7300.2 controller polls it.

#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TSEOAdapter : public TAdapterClass<TSEOAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TSEOAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

}  // namespace zem
