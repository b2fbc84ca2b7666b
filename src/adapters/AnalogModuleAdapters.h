#pragma once

// The family's analogue-input, measuring-channel, temperature and heater
// modules of series .5 and of the .2RC line.

#include <cstdint>
#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

class THeaterRCModuleAdapter : public TAdapterClass<THeaterRCModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit THeaterRCModuleAdapter(TCustomEprom* AOwner);
  // Four groups for the one parameter: the module's answer is read as such.
  std::string RequestGroups() const override;
  // Settings bytes 0, 1 and 2, one unsigned byte each.
  void SetByte0(int32_t AValue);
  void SetByte1(int32_t AValue);
  void SetByte2(int32_t AValue);
};

class THeaterTempRCModuleAdapter : public TAdapterClass<THeaterTempRCModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit THeaterTempRCModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // Bit 1 of settings byte 2: cleared for true, set for false; the other
  // bits stay.
  void SetHeaterFlag(bool AValue);
};

class TThermometerRCModuleAdapter : public TAdapterClass<TThermometerRCModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TThermometerRCModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// The group string stops one short of the table: the last channel asks
// for nothing by itself.
class TAnalogInput6ModuleAdapter : public TAdapterClass<TAnalogInput6ModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TAnalogInput6ModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TAnalogInput8RCModuleAdapter : public TAdapterClass<TAnalogInput8RCModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TAnalogInput8RCModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TMeasuringChannelModuleAdapter
    : public TAdapterClass<TMeasuringChannelModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TMeasuringChannelModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// Four modules where the .5 series module has three.
class TMeasuringChannelRCModuleAdapter
    : public TAdapterClass<TMeasuringChannelRCModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TMeasuringChannelRCModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

}  // namespace zem
