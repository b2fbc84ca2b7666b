#pragma once

// Vitotronic heating-boiler controllers. Nearly every value is a request
// group of its own, so the controller asks only for what is chosen; the
// last row of each class is the word of request flags.

#include <cstdint>
#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

// The line and timing defaults the three models share.
class TVitotronicBase : public TAdapterClass<TVitotronicBase, TZem73002SeriesAdapter> {
 public:
  explicit TVitotronicBase(TCustomEprom* AOwner);
};

class TVitotronic100 : public TAdapterClass<TVitotronic100, TVitotronicBase> {
 public:
  explicit TVitotronic100(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TVitotronic333 : public TAdapterClass<TVitotronic333, TVitotronicBase> {
 public:
  explicit TVitotronic333(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // The base rule; when the pump state is chosen, the device also needs
  // the requests of groups 33 to 37 (and 32 with the frost danger), so mask
  // byte 4 is replaced whole by 0x3E, or 0x3F when the frost danger is
  // chosen too.
  std::string BuildRequestMask(uint64_t ASelection) const override;
};

class TVitotronic100KC4 : public TAdapterClass<TVitotronic100KC4, TVitotronicBase> {
 public:
  explicit TVitotronic100KC4(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

}  // namespace zem
