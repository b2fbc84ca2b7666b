#pragma once

// ЦЭ6827И electricity meter: a ЦЭ6823 whose every value comes with one
// request, keeping the ЦЭ6823's address and password fields and its poll
// time.

#include <cstdint>
#include <string>

#include "adapters/C68xxAdapters.h"

namespace zem {

class TCE6827I : public TAdapterClass<TCE6827I, TC6823Adapter> {
 public:
  explicit TCE6827I(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // The series base's rule: the ЦЭ6823's factor requests do not exist here.
  std::string BuildRequestMask(uint64_t ASelection) const override;
};

}  // namespace zem
