#pragma once

// Adapters of the ЦЭ6823, ЦЭ6850, ЦЭ6827 and ПЦ-6806 electricity meters, for
// both controller generations. The ЦЭ6823 line keeps the meter address as
// decimal text in settings bytes 0-7 and the meter password as text in
// bytes 8-15 (one Windows-1251 character a byte, zero bytes after the text);
// its Address byte is not the meter address. Adapters of the RC generation
// (the CE30x line, the ЦЭ6827И) derive from TC6823Adapter.

#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/SeriesAdapter.h"
#include "platform/BuildConfig.h"

namespace zem {

namespace c6823_detail {

// The password field as both builds keep it.
class TC6823PasswordField : public TZem73002SeriesAdapter {
 public:
  using TZem73002SeriesAdapter::TZem73002SeriesAdapter;

 protected:
  // The text in Windows-1251, cut to 8 characters or followed by zero
  // bytes up to 8, over settings bytes 8-15.
  void WritePassword(std::string_view AText);
  // Settings bytes 8-15 up to the first zero byte.
  std::string ReadPassword() const;
};

template <bool AConfiguratorBuild>
class TC6823Operations;

// The configurator's build: reading and writing the password are virtual
// operations that the RC generation's children may override, and bit 7 of
// the Address byte can be set.
template <>
class TC6823Operations<true> : public TC6823PasswordField {
 public:
  using TC6823PasswordField::TC6823PasswordField;
  virtual std::string GetPassword() const { return ReadPassword(); }
  virtual void SetPassword(std::string_view AText) { WritePassword(AText); }
  // Sets (true) or clears (false) bit 7 of the Address byte; bits 0-6 stay.
  void SetAddressByteBit7(bool AFlag);
};

// The updater's build: writing the password is a plain method.
template <>
class TC6823Operations<false> : public TC6823PasswordField {
 public:
  using TC6823PasswordField::TC6823PasswordField;
  void SetPassword(std::string_view AText) { WritePassword(AText); }
};

}  // namespace c6823_detail

// ЦЭ6823. Its constructor writes the default password through SetPassword;
// a constructor never reaches a subclass's override, so a child whose
// password field differs writes its default again in its own constructor.
class TC6823Adapter : public TAdapterClass<TC6823Adapter, c6823_detail::TC6823Operations<kConfiguratorBuild>> {
 public:
  explicit TC6823Adapter(TCustomEprom* AOwner);

  std::string RequestGroups() const override;
  // The address text as a decimal number up to its first zero byte; 0 when
  // it is empty or not a number.
  int32_t GetAddress() const override;
  // SetAddressText with the decimal text of AValue.
  void SetAddress(int32_t AValue) override;
  // The base mask; an energy chosen from parameter 5 on also fetches the
  // factors "Ki" and "Ku" the meter's energies are scaled with.
  std::string BuildRequestMask(uint64_t ASelection) const override;
  // Every request of every attempt costs 550 ms more than the base rule
  // counts: n x PollAttempts x (550 + 50 x PollTimeout) + 200.
  uint32_t PollTimeEstimate(uint64_t ASelection) const override;

  // The 8 characters of settings bytes 0-7, zero bytes included.
  std::string GetAddressText() const;
  // The text in Windows-1251 followed by zero bytes up to 8 characters
  // over settings bytes 0-7, then UpdateCaption. A text of more than 8
  // characters would run into the password: it is refused and nothing
  // changes. Answers whether the text was stored.
  bool SetAddressText(std::string_view AText);

  static constexpr std::string_view kDefaultPassword = "318264";

 protected:
  // Adds the request groups of "Ki" and "Ku" (parameters 3 and 4) to the
  // mask when a parameter from 5 to ALast is chosen.
  std::string AddFactorGroups(std::string AMask, uint64_t ASelection, int ALast) const;
};

// ЦЭ6850: rows 0-4 of the ЦЭ6823, then 24 energies in four requests.
class TC6850Adapter : public TAdapterClass<TC6850Adapter, TC6823Adapter> {
 public:
  explicit TC6850Adapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  std::string BuildRequestMask(uint64_t ASelection) const override;
};

// ЦЭ6850Q: rows 0-4 of the ЦЭ6823, then energies and the network values.
// The configurator's build names the three phases before the sum in the
// powers (rows 9-20).
class TC6850QAdapter : public TAdapterClass<TC6850QAdapter, TC6823Adapter> {
 public:
  explicit TC6850QAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  std::string BuildRequestMask(uint64_t ASelection) const override;
};

// ЦЭ6823M: a 3-byte status code and 8-byte energies; the base mask rule.
class TC6823MAdapter : public TAdapterClass<TC6823MAdapter, TC6823Adapter> {
 public:
  explicit TC6823MAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  std::string BuildRequestMask(uint64_t ASelection) const override;
};

// ЦЭ6827И: one request group, for parameter 0; the other parameters come
// with it and have no group of their own.
class TC6827Adapter : public TAdapterClass<TC6827Adapter, TC6823Adapter> {
 public:
  explicit TC6827Adapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// ЦЭ6827М1: address in the Address byte, settings bytes used for the mask only.
class TC6827M1Adapter : public TAdapterClass<TC6827M1Adapter, TZem73002SeriesAdapter> {
 public:
  explicit TC6827M1Adapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// ПЦ-6806: meter address in settings bytes 0-3 (unsigned, least
// significant byte first).
class TPC6806 : public TAdapterClass<TPC6806, TZem73002SeriesAdapter> {
 public:
  explicit TPC6806(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override;
  // Writes the address into settings bytes 0-3, then UpdateCaption.
  void SetAddress(int32_t AValue) override;
};

}  // namespace zem
