#pragma once

// Month archives of the Меркурий 20x and 230ART meters and the 30-minute
// slices of the Меркурий 233ART, on the RC generation's Меркурий classes.

#include <string>

#include "adapters/ArchiveAdapters.h"
#include "adapters/ElectricityMeterRCAdapters.h"

namespace zem {

class TMercury20x_Month : public TAdapterClass<TMercury20x_Month, TMercury200M_RC> {
 public:
  explicit TMercury20x_Month(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  bool IsArchive() const override { return true; }
};

// The day archive's table; each value group is one higher than the day's.
class TMercury230ARTArchMonth : public TAdapterClass<TMercury230ARTArchMonth, TMercury230ARTDayArch> {
 public:
  explicit TMercury230ARTArchMonth(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TMercury233ARTArch30m : public TAdapterClass<TMercury233ARTArch30m, TMercury230ARTArch30m> {
 public:
  explicit TMercury233ARTArch30m(TCustomEprom* AOwner);
};

}  // namespace zem
