#pragma once

// Магика heat computers: the Магика D2, and the Магика reached through its
// gateway, which takes the device number in its settings block.

#include <cstdint>
#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TMagikaD2 : public TAdapterClass<TMagikaD2, TZem73002SeriesAdapter> {
 public:
  explicit TMagikaD2(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TMagika232 : public TAdapterClass<TMagika232, TZem73002SeriesAdapter> {
 public:
  explicit TMagika232(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // Settings byte 0, unsigned: the low byte of the "Номер прибора" field.
  void SetDeviceNumber(int32_t ANumber);
};

}  // namespace zem
