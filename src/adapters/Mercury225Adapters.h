#pragma once

// Day records of the Меркурий power-line meters and the Меркурий-225
// concentrator that reads them.

#include <string>

#include "adapters/MercuryPLCAdapters.h"
#include "adapters/SeriesAdapter.h"
#include "platform/BuildConfig.h"

namespace zem {

// Per tariff block a slice value, its level and its time, then the stamp.
// Only the configurator's build treats it as an archive record.
class TMercury225Day : public TAdapterClass<TMercury225Day, TMercuryPLCBase> {
 public:
  explicit TMercury225Day(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  bool IsArchive() const override { return kConfiguratorBuild; }
};

// Per tariff block an energy, its level and its time. Bit 0 of the Address
// byte is set; the meter address stays in settings bytes 2-3.
class TMercury225Day2 : public TAdapterClass<TMercury225Day2, TMercury225Day> {
 public:
  explicit TMercury225Day2(TCustomEprom* AOwner);
  // Sets (true) or clears (false) bit 0 of the Address byte; the other bits stay.
  void SetFlag(bool AValue);
};

class TMercury225 : public TAdapterClass<TMercury225, TZem73002SeriesAdapter> {
 public:
  explicit TMercury225(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

}  // namespace zem
