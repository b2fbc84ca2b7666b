#pragma once

// The 30-minute archive of the ПСЧ-3/4ТА.07 meter: the slice, a power
// value and the record's time stamp.

#include <cstdint>
#include <string>

#include "adapters/ArchiveAdapters.h"

namespace zem {

class TPSC3_4_07Arch30mAdapter : public TAdapterClass<TPSC3_4_07Arch30mAdapter, TPSC3_4Arch30mAdapter> {
 public:
  explicit TPSC3_4_07Arch30mAdapter(TCustomEprom* AOwner);
  // Seven groups for eight rows: the last stamp value has none.
  std::string RequestGroups() const override;
  // Settings byte 9: AValue when it lies in 1 to 4, else 2.
  void SetByte9(int32_t AValue);
};

}  // namespace zem
