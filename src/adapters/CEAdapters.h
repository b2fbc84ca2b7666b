#pragma once

// Adapters of the CE-series electricity meters: the CE102 and the CE30x line
// (CE303, CE301 and the three halves of the CE304). The CE30x line keeps the
// ЦЭ6823's settings fields (address and password as text) and its poll time,
// but requests only the groups of the chosen rows.

#include <cstdint>
#include <string>

#include "adapters/C68xxAdapters.h"
#include "adapters/SeriesAdapter.h"

namespace zem {

// CE102: address as a two-byte binary number in settings bytes 0-1.
class TCE102 : public TAdapterClass<TCE102, TZem73002SeriesAdapter> {
 public:
  explicit TCE102(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override;
  // Writes the address over settings bytes 0-1, then UpdateCaption. An
  // address outside 0..65535 does not fit the field: it is refused and
  // nothing changes.
  void SetAddress(int32_t AValue) override;
};

// Family base of the CE30x meters: the series base's request mask, without
// the ЦЭ6823's factor requests.
class TCE30X_Base : public TAdapterClass<TCE30X_Base, TC6823Adapter> {
 public:
  using TAdapterClass::TAdapterClass;
  std::string BuildRequestMask(uint64_t ASelection) const override;
};

// CE303. The updater's build counts the reactive energies in КВтч.
class TCE303 : public TAdapterClass<TCE303, TCE30X_Base> {
 public:
  explicit TCE303(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TCE301 : public TAdapterClass<TCE301, TCE30X_Base> {
 public:
  explicit TCE301(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// CE304: status, channel totals and phase values.
class TCE304_1 : public TAdapterClass<TCE304_1, TCE30X_Base> {
 public:
  explicit TCE304_1(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// CE304: tariffs 1 to 4 of the six channels.
class TCE304_2 : public TAdapterClass<TCE304_2, TCE30X_Base> {
 public:
  explicit TCE304_2(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// CE304: tariffs 5 to 7 of the six channels.
class TCE304_3 : public TAdapterClass<TCE304_3, TCE30X_Base> {
 public:
  explicit TCE304_3(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

}  // namespace zem
