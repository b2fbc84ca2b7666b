#pragma once

// ВТЭ heat meter and heat computers (settings byte 0 the model byte, bytes
// 1-2 the device address) and the ВТД-В(Г) heat computer.

#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TVTE : public TAdapterClass<TVTE, TZem73002SeriesAdapter> {
 public:
  explicit TVTE(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // The device address: settings bytes 1-2, unsigned, least significant
  // first (0 to 65535). The model byte and the Address byte stay.
  int32_t GetAddress() const override;
  void SetAddress(int32_t AAddress) override;
  // Settings byte 0: which device of the line is polled.
  void SetModelByte(uint8_t AValue);
};

class TVTE_1P : public TAdapterClass<TVTE_1P, TVTE> {
 public:
  explicit TVTE_1P(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TVTE_1PM : public TAdapterClass<TVTE_1PM, TVTE> {
 public:
  explicit TVTE_1PM(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TVtd : public TAdapterClass<TVtd, TZem73002SeriesAdapter> {
 public:
  explicit TVtd(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

}  // namespace zem
