#pragma once

// Adapters of the family's own extension modules and auxiliary devices for
// the 7300.2 controller: pulse-counter modules (24 counters, 8 counters in
// two versions, 8 inputs with decimal counters), the analogue input module,
// the temperature adapter, two pulse registers, the power-supply controller
// and the flowmeter. Each is a caption, the layout of the record that the
// controller returns for the module, request groups and poll defaults. The
// RC controller registers several of them too.

#include <cstdint>
#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TPulseCounter24ModuleAdapter : public TAdapterClass<TPulseCounter24ModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TPulseCounter24ModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TPulseCounter8ModuleAdapter : public TAdapterClass<TPulseCounter8ModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TPulseCounter8ModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TAnalogInput5ModuleAdapter : public TAdapterClass<TAnalogInput5ModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TAnalogInput5ModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TTemperatureSensorModuleAdapter
    : public TAdapterClass<TTemperatureSensorModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TTemperatureSensorModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TPulseCounter8V2ModuleAdapter : public TAdapterClass<TPulseCounter8V2ModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TPulseCounter8V2ModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TPulseInput8ModuleAdapter : public TAdapterClass<TPulseInput8ModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TPulseInput8ModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TFlowmeterAdapter : public TAdapterClass<TFlowmeterAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TFlowmeterAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// The pulse registers keep the module's address in settings bytes 0-3
// (unsigned, least significant byte first); the Address byte stays 0.
class TPulseRegister1ModuleAdapter : public TAdapterClass<TPulseRegister1ModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TPulseRegister1ModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override;
  // Writes the address into settings bytes 0-3, then UpdateCaption.
  void SetAddress(int32_t AAddress) override;
};

class TPulseRegister2ModuleAdapter : public TAdapterClass<TPulseRegister2ModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TPulseRegister2ModuleAdapter(TCustomEprom* AOwner);
  // One group for both registers: the module answers them in one request.
  std::string RequestGroups() const override;
  int32_t GetAddress() const override;
  void SetAddress(int32_t AAddress) override;
};

class TPowerSupplyModuleAdapter : public TAdapterClass<TPowerSupplyModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TPowerSupplyModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

}  // namespace zem
