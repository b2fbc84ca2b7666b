#pragma once

// The Меркурий 230 meters as the 7300.2RC controller polls them: the 230AR,
// the 230ART, the 230ART2 (import and export energies apart) and the 230
// M220. Their base also carries the line's archive and journal adapters.
// The meter's access level sits in settings byte 4 and its six-byte
// password in bytes 5-10; the meter address is the Address byte.

#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TMercury230BaseRC : public TAdapterClass<TMercury230BaseRC, TZem73002SeriesAdapter> {
 public:
  static constexpr std::string_view kDefaultPassword = "472638950427";
  static constexpr size_t kAccessLevelByte = 4;
  static constexpr size_t kPasswordByte = 5;
  static constexpr size_t kPasswordDigits = 12;

  explicit TMercury230BaseRC(TCustomEprom* AOwner);

  // The series estimate plus two exchanges more per attempt: the meter's
  // session is opened and closed around the requests.
  uint32_t PollTimeEstimate(uint64_t ASelection) const override;

  // The password as 12 hex digits (the six bytes in order) into settings
  // bytes 5-10; of a longer text the first 12 characters. A text whose
  // first 12 characters (in Windows-1251) are not hex digits is refused and
  // nothing changes, so the block never holds anything but its own bytes;
  // answers whether the password was stored.
  bool SetPassword(std::string_view AText);
  // The level modulo 256 into settings byte 4.
  void SetAccessLevel(int32_t ALevel);
};

class TMercury230AR : public TAdapterClass<TMercury230AR, TMercury230BaseRC> {
 public:
  explicit TMercury230AR(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TMercury230M220 : public TAdapterClass<TMercury230M220, TMercury230AR> {
 public:
  explicit TMercury230M220(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TMercury230ART_RC : public TAdapterClass<TMercury230ART_RC, TMercury230BaseRC> {
 public:
  explicit TMercury230ART_RC(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TMercury230ART2_RC : public TAdapterClass<TMercury230ART2_RC, TMercury230ART_RC> {
 public:
  explicit TMercury230ART2_RC(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

}  // namespace zem
