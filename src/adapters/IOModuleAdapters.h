#pragma once

// The family's counter and discrete input/output modules of series .5 and
// the 16-line input/output module of the .2RC line, with the record form of
// the two-counter module.

#include <cstdint>
#include <string>

#include "adapters/ModuleAdapters.h"
#include "adapters/SeriesAdapter.h"

namespace zem {

// Fifteen 4-byte counters; replaces every row of the eight-counter module.
class TPulseCounter15ModuleAdapter
    : public TAdapterClass<TPulseCounter15ModuleAdapter, TPulseCounter8V2ModuleAdapter> {
 public:
  explicit TPulseCounter15ModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TDiscreteInput256ModuleAdapter
    : public TAdapterClass<TDiscreteInput256ModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TDiscreteInput256ModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TDiscreteInOut16RCModuleAdapter
    : public TAdapterClass<TDiscreteInOut16RCModuleAdapter, TZem73002SeriesAdapter> {
 public:
  static constexpr uint16_t kDefaultControlWord = 8192;
  explicit TDiscreteInOut16RCModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // Settings bytes 2-3, least significant first.
  void SetControlWord(int32_t AValue);
};

class TDiscreteInOut12ModuleAdapter
    : public TAdapterClass<TDiscreteInOut12ModuleAdapter, TDiscreteInOut16RCModuleAdapter> {
 public:
  explicit TDiscreteInOut12ModuleAdapter(TCustomEprom* AOwner);
};

// The second model of the 12-line module: only its caption differs.
class TDiscreteInOut12AltModuleAdapter
    : public TAdapterClass<TDiscreteInOut12AltModuleAdapter, TDiscreteInOut12ModuleAdapter> {
 public:
  explicit TDiscreteInOut12AltModuleAdapter(TCustomEprom* AOwner);
};

// Two 3-byte packed BCD counters.
class TPulseCounter2ModuleAdapter : public TAdapterClass<TPulseCounter2ModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TPulseCounter2ModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// One record of the two-counter module's archive: the counters, the record
// number and the record's time stamp.
class TPulseCounter2ModuleArchAdapter
    : public TAdapterClass<TPulseCounter2ModuleArchAdapter, TPulseCounter2ModuleAdapter> {
 public:
  explicit TPulseCounter2ModuleArchAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  bool IsArchive() const override { return true; }
};

}  // namespace zem
