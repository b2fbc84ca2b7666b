#pragma once

// Гамма-3 and Гамма-1, МС1000, Барс and Барс 3 electricity meters. Each
// keeps the meter address in settings bytes from 0 on, not in the Address
// byte.

#include <cstdint>
#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

// Address in settings bytes 0-2 as a binary number.
class TGamma3 : public TAdapterClass<TGamma3, TZem73002SeriesAdapter> {
 public:
  explicit TGamma3(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override;
  void SetAddress(int32_t AValue) override;
};

class TGamma1 : public TAdapterClass<TGamma1, TGamma3> {
 public:
  explicit TGamma1(TCustomEprom* AOwner);
};

// Address in settings bytes 0-5 as twelve BCD digits, read as the low 32
// bits of that number. It changes only with the settings block: SetAddress
// does nothing.
class TMS1000 : public TAdapterClass<TMS1000, TZem73002SeriesAdapter> {
 public:
  explicit TMS1000(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override;
  void SetAddress(int32_t AValue) override;
};

// Address in settings bytes 0-2 as six BCD digits. An address outside
// 0..999999 is written as the value encoder writes it (the leading digits).
class TBars : public TAdapterClass<TBars, TZem73002SeriesAdapter> {
 public:
  explicit TBars(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override;
  void SetAddress(int32_t AValue) override;
};

// Address in settings bytes 0-2 as a binary number, unlike the Барс.
class TBars3 : public TAdapterClass<TBars3, TBars> {
 public:
  explicit TBars3(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override;
  void SetAddress(int32_t AValue) override;
};

}  // namespace zem
