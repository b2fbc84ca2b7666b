#pragma once

// Гран-Электро СС301 electricity meter and its archives. The family keeps a
// flag in settings byte 0 and the meter password, 8 bytes given as 16 hex
// digits, in bytes 1-8; the meter address is the Address byte.

#include <string>
#include <string_view>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TGranElectroBase : public TAdapterClass<TGranElectroBase, TZem73002SeriesAdapter> {
 public:
  explicit TGranElectroBase(TCustomEprom* AOwner);

  // The first 16 hex digits of the text become settings bytes 1-8 as they
  // stand. A text of fewer than 16 digits, or with anything but hex digits
  // among its first 16 characters, is refused and nothing changes.
  // Answers whether the password was stored.
  bool SetPassword(std::string_view AHexText);
  // The 16 hex digits of settings bytes 1-8.
  std::string GetPassword() const;
  // Settings byte 0: 01 for true, 00 for false.
  void SetByte0Flag(bool AFlag);

  static constexpr std::string_view kDefaultPassword = "8152649370815264";
};

// The first form of the reply: energy registers per tariff.
class TGranElectro : public TAdapterClass<TGranElectro, TGranElectroBase> {
 public:
  explicit TGranElectro(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// The second form: totals, powers, phase values and status bytes.
class TGranElectro2 : public TAdapterClass<TGranElectro2, TGranElectroBase> {
 public:
  explicit TGranElectro2(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// A record of the month archive.
class TGranElectroMonth : public TAdapterClass<TGranElectroMonth, TGranElectroBase> {
 public:
  explicit TGranElectroMonth(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  bool IsArchive() const override { return true; }
};

// A 30-minute slice.
class TGranElectroHH : public TAdapterClass<TGranElectroHH, TGranElectroBase> {
 public:
  explicit TGranElectroHH(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  bool IsArchive() const override { return true; }
};

}  // namespace zem
