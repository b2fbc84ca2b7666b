#pragma once

// Adapters of the CE-series electricity meters: the CE102 and the CE30x line
// (CE303, CE301 and the three halves of the CE304). The CE30x line keeps the
// ЦЭ6823's settings fields (address and password as text) and its poll time,
// but requests only the groups of the chosen rows.

#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/C68xxAdapters.h"
#include "adapters/SeriesAdapter.h"
#include "platform/BuildConfig.h"

namespace zem {

// CE102: address as a two-byte binary number in settings bytes 0-1.
class TCE102 : public TAdapterClass<TCE102, TZem73002SeriesAdapter> {
 public:
  explicit TCE102(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override;
  // Writes the address over settings bytes 0-1, then UpdateCaption. An
  // address outside 0..65535 does not fit the field: it is refused and
  // nothing changes.
  void SetAddress(int32_t AValue) override;
};

// Family base of the CE30x meters: the series base's request mask, without
// the ЦЭ6823's factor requests.
class TCE30X_Base : public TAdapterClass<TCE30X_Base, TC6823Adapter> {
 public:
  using TAdapterClass::TAdapterClass;
  std::string BuildRequestMask(uint64_t ASelection) const override;
};

// CE303. The updater's build counts the reactive energies in КВтч.
class TCE303 : public TAdapterClass<TCE303, TCE30X_Base> {
 public:
  explicit TCE303(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TCE301 : public TAdapterClass<TCE301, TCE30X_Base> {
 public:
  explicit TCE301(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// CE304: status, channel totals and phase values.
class TCE304_1 : public TAdapterClass<TCE304_1, TCE30X_Base> {
 public:
  explicit TCE304_1(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// CE304: tariffs 1 to 4 of the six channels.
class TCE304_2 : public TAdapterClass<TCE304_2, TCE30X_Base> {
 public:
  explicit TCE304_2(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// CE304: tariffs 5 to 7 of the six channels.
class TCE304_3 : public TAdapterClass<TCE304_3, TCE30X_Base> {
 public:
  explicit TCE304_3(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

namespace ce_detail {

// The archives' password field: six Windows-1251 characters over settings
// bytes 8-13, cut to six or followed by zero bytes up to six.
class TCE30XArchPasswordField : public TCE30X_Base {
 public:
  using TCE30X_Base::TCE30X_Base;

 protected:
  void WriteArchPassword(std::string_view AText);
  // All six characters of settings bytes 8-13, zero bytes included.
  std::string ReadArchPassword() const;
};

// Only the build's own variant is instantiated: the line's password
// operations are virtual in the configurator's build alone.
template <bool AConfiguratorBuild, class TBase = TCE30XArchPasswordField>
class TCE30XArchPassword;

// The configurator's build: overrides of the line's virtual operations.
template <class TBase>
class TCE30XArchPassword<true, TBase> : public TBase {
 public:
  using TBase::TBase;
  std::string GetPassword() const override { return this->ReadArchPassword(); }
  void SetPassword(std::string_view AText) override { this->WriteArchPassword(AText); }
};

// The updater's build: plain methods in place of the line's.
template <class TBase>
class TCE30XArchPassword<false, TBase> : public TBase {
 public:
  using TBase::TBase;
  std::string GetPassword() const { return this->ReadArchPassword(); }
  void SetPassword(std::string_view AText) { this->WriteArchPassword(AText); }
};

}  // namespace ce_detail

// Family base of the CE303 and CE301 archives: records of the controller's
// archive, with a six-character password in settings bytes 8-13. The line's
// constructor cannot reach this class's SetPassword, so this constructor
// writes the default password into the shorter field itself.
class TCE30XBaseArch : public TAdapterClass<TCE30XBaseArch, ce_detail::TCE30XArchPassword<kConfiguratorBuild>> {
 public:
  explicit TCE30XBaseArch(TCustomEprom* AOwner);
  bool IsArchive() const override { return true; }
};

class TCE303Day : public TAdapterClass<TCE303Day, TCE30XBaseArch> {
 public:
  explicit TCE303Day(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TCE303Month : public TAdapterClass<TCE303Month, TCE303Day> {
 public:
  explicit TCE303Month(TCustomEprom* AOwner);
};

class TCE303HH : public TAdapterClass<TCE303HH, TCE30XBaseArch> {
 public:
  explicit TCE303HH(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TCE301Day : public TAdapterClass<TCE301Day, TCE30XBaseArch> {
 public:
  explicit TCE301Day(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TCE301Month : public TAdapterClass<TCE301Month, TCE301Day> {
 public:
  explicit TCE301Month(TCustomEprom* AOwner);
};

class TCE301HH : public TAdapterClass<TCE301HH, TCE30XBaseArch> {
 public:
  explicit TCE301HH(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

}  // namespace zem
