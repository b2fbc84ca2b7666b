#pragma once

// ISKRAEMECO ME163 and СЭЭО1/СЭЭТx meters, which keep the meter address as
// decimal digits in the settings block, and the СЭА-102 and СЭА-32 meters.

#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

// The address field of the family's settings block: the low digit of
// settings byte 0 is the number of address digits L (0 to 15); the L
// decimal digits follow from settings byte 1 on, one per hex digit, most
// significant first. No operation writes it: it comes with the controller's
// adapter entry.
class TISKRABase : public TAdapterClass<TISKRABase, TZem73002SeriesAdapter> {
 public:
  using TAdapterClass::TAdapterClass;
  // The L digits of the address field (fewer when the text ends first);
  // empty when L is 0 or not a hex digit.
  std::string GetAddressText() const;
  // The address field as a decimal number; 0 when it is empty, holds
  // anything but decimal digits or exceeds the signed 32-bit range.
  int32_t GetAddress() const override;
};

class TISKRAEMECO_ME163 : public TAdapterClass<TISKRAEMECO_ME163, TISKRABase> {
 public:
  explicit TISKRAEMECO_ME163(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TCEEO : public TAdapterClass<TCEEO, TISKRABase> {
 public:
  explicit TCEEO(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TCEA_102 : public TAdapterClass<TCEA_102, TZem73002SeriesAdapter> {
 public:
  explicit TCEA_102(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // Settings bytes 0-2, unsigned, least significant first: the field of
  // the "Серийный номер" row. The caption stays.
  void SetSerialNumber(int32_t ANumber);
};

class TCEA_32 : public TAdapterClass<TCEA_32, TCEA_102> {
 public:
  explicit TCEA_32(TCustomEprom* AOwner);
};

}  // namespace zem
