#pragma once

// Adapters of the Меркурий electricity meters that a 7300.2 controller
// polls: the Меркурий 200, 200.02 and 200.02W, and the 230AR, 230ART and
// 230ART with firmware above 1.5.2. The 200 line keeps the meter address in
// the settings block (the Address byte is 0); the 230 line keeps its access
// password there and takes its address from the Address byte.

#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/SeriesAdapter.h"

namespace zem {

// Меркурий 200: meter address in settings bytes 0-5 (unsigned, least
// significant byte first).
class TMercury : public TAdapterClass<TMercury, TZem73002SeriesAdapter> {
 public:
  explicit TMercury(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override { return ReadAddress(); }
  // StoreAddress, then UpdateCaption.
  void SetAddress(int32_t AValue) override;
  // The base mask; a chosen total also fetches the four tariffs, since the
  // meter sums them from their own requests.
  std::string BuildRequestMask(uint64_t ASelection) const override;

  int32_t ReadAddress() const;
  // Writes the address without touching the caption.
  void StoreAddress(int32_t AValue);
};

// Меркурий 200.02: meter address in settings bytes 0-7.
class TMercury200M : public TAdapterClass<TMercury200M, TZem73002SeriesAdapter> {
 public:
  explicit TMercury200M(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override { return ReadAddress(); }
  // StoreAddress (through the virtual call), then UpdateCaption.
  void SetAddress(int32_t AValue) override;
  // Writes the address without touching the caption.
  virtual void StoreAddress(int32_t AValue);

  int32_t ReadAddress() const;
};

// Меркурий 200.02W: the 200.02's address handling over a table of its own.
class TMercury200W : public TAdapterClass<TMercury200W, TMercury200M> {
 public:
  explicit TMercury200W(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// The Меркурий 230 line: poll defaults, the access password in settings
// bytes 4-9 and a poll time with two more exchanges per attempt (the
// meter's session opening and closing).
class TMercury230Base : public TAdapterClass<TMercury230Base, TZem73002SeriesAdapter> {
 public:
  explicit TMercury230Base(TCustomEprom* AOwner);
  uint32_t PollTimeEstimate(uint64_t ASelection) const override;

  // The password as 12 hex digits (six bytes, in order) into settings bytes
  // 4-9; longer text is cut to its first 12 characters. Text that does not
  // give 12 hex digits is refused and nothing changes; answers whether the
  // password was stored.
  bool SetPassword(std::string_view AText);

  static constexpr std::string_view kDefaultPassword = "472638950427";
};

class TMercury230 : public TAdapterClass<TMercury230, TMercury230Base> {
 public:
  explicit TMercury230(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TMercury230ART : public TAdapterClass<TMercury230ART, TMercury230Base> {
 public:
  explicit TMercury230ART(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// The 230ART with firmware above 1.5.2: a 5-byte status code.
class TMercury230ART2 : public TAdapterClass<TMercury230ART2, TMercury230Base> {
 public:
  explicit TMercury230ART2(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

}  // namespace zem
