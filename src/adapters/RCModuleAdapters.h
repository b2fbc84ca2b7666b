#pragma once

// The family's own input/output modules that the 7300.2RC controller polls:
// the 8-line input/output register, the relay output, the 8-input discrete
// input module and the four small modules of the RC line (temperature,
// discrete inputs, discrete outputs, register with identifier). Every value
// of these modules is fetched in one request (group 0).

#include <cstdint>
#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TInputOutput8ModuleAdapter : public TAdapterClass<TInputOutput8ModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TInputOutput8ModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TRelayOutputModuleAdapter : public TAdapterClass<TRelayOutputModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TRelayOutputModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // Settings bytes 0-3, unsigned, least significant byte first.
  void SetDword0(int32_t AValue);
};

class TDiscreteInput8ModuleAdapter : public TAdapterClass<TDiscreteInput8ModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TDiscreteInput8ModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TTemperatureRCModuleAdapter : public TAdapterClass<TTemperatureRCModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TTemperatureRCModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TDiscreteInputRCModuleAdapter
    : public TAdapterClass<TDiscreteInputRCModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TDiscreteInputRCModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // Settings byte 0.
  void SetByte0(int32_t AValue);
};

class TDiscreteOutputRCModuleAdapter
    : public TAdapterClass<TDiscreteOutputRCModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TDiscreteOutputRCModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // Settings byte 0.
  void SetByte0(int32_t AValue);
  // Settings bytes 1-2, unsigned, least significant byte first.
  void SetWord1(int32_t AValue);
};

class TRegisterIdRCModuleAdapter : public TAdapterClass<TRegisterIdRCModuleAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TRegisterIdRCModuleAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

}  // namespace zem
