#pragma once

// The ЭЭ-8005 electricity meter on an RC controller's channel, and the
// record of its month archive. The meter address is kept in settings bytes
// 0-2 as six packed BCD digits, least significant byte first.

#include <cstdint>
#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TEE8005 : public TAdapterClass<TEE8005, TZem73002SeriesAdapter> {
 public:
  static constexpr int32_t kMaxField = 999999;
  static constexpr int32_t kDefaultField6 = 273948;

  explicit TEE8005(TCustomEprom* AOwner);

  std::string RequestGroups() const override;
  int32_t GetAddress() const override;
  // The address into settings bytes 0-2, then UpdateCaption; Address
  // stays. An address without six BCD digits (negative or above 999999)
  // is refused: nothing changes.
  void SetAddress(int32_t AAddress) override;
  // The base mask; a chosen total of the month, the year, the running
  // total or the export also asks for the groups of its four tariffs.
  std::string BuildRequestMask(uint64_t ASelection) const override;

  // Six packed BCD digits into settings bytes 3-5 and 6-8; a value outside
  // 0 to 999999 writes nothing.
  void SetBcdField3(int32_t AValue);
  void SetBcdField6(int32_t AValue);

 protected:
  // Sets in AMask the group of each of rows AFirst to ALast that the group
  // string covers.
  void AddRequestGroups(std::string& AMask, size_t AFirst, size_t ALast) const;
};

// One record of the month archive: the four tariffs, their sum and the
// record's time stamp.
class TEE8005Month : public TAdapterClass<TEE8005Month, TEE8005> {
 public:
  explicit TEE8005Month(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // The meter's rule; the chosen sum also asks for the four tariffs.
  std::string BuildRequestMask(uint64_t ASelection) const override;
  bool IsArchive() const override { return true; }
};

}  // namespace zem
