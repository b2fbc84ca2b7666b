#pragma once

// Archive and journal adapters of the 7300.2RC controller: 30-minute energy
// slices, daily and monthly totals and journal entries of the ПСЧ-3/4ТА,
// СЭБ, ПСЧ-3ТА.07, СЭТ-4ТМ, ПСЧ-4ТМ and Меркурий 230 meters. Every record
// ends in (or, with a memory address after it, holds) a stamp of year,
// month, day, hour, minute and second fetched as request group 37.

#include <cstdint>
#include <string>
#include <type_traits>

#include "adapters/Mercury230RCAdapters.h"
#include "adapters/PSCAdapters.h"
#include "adapters/SETAdapters.h"

namespace zem {

// The request group of every record stamp.
inline constexpr uint8_t kStampGroup = 37;

class TPSC3_4Arch30mAdapter : public TAdapterClass<TPSC3_4Arch30mAdapter, TPSC3_4Adapter> {
 public:
  explicit TPSC3_4Arch30mAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // The series rule: an archive has no sum of tariffs to complete.
  std::string BuildRequestMask(uint64_t ASelection) const override { return MakeRequestMask(ASelection); }
  bool IsArchive() const override { return true; }
};

class TPSC3_4ArchMonthAdapter : public TAdapterClass<TPSC3_4ArchMonthAdapter, TPSC3_4Adapter> {
 public:
  explicit TPSC3_4ArchMonthAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  std::string BuildRequestMask(uint64_t ASelection) const override { return MakeRequestMask(ASelection); }
  bool IsArchive() const override { return true; }
};

// The month archive with the sum of the tariffs (row 5) before the stamp.
class TPSC3_4ArchMonthPAdapter : public TAdapterClass<TPSC3_4ArchMonthPAdapter, TPSC3_4ArchMonthAdapter> {
 public:
  explicit TPSC3_4ArchMonthPAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // The series mask; a chosen sum also fetches the four tariffs.
  std::string BuildRequestMask(uint64_t ASelection) const override;
};

class TSEB2A100AMonthAdapter : public TAdapterClass<TSEB2A100AMonthAdapter, TPSC3_4ArchMonthPAdapter> {
 public:
  explicit TSEB2A100AMonthAdapter(TCustomEprom* AOwner);
};

// The СЭТ-4ТМ/ПСЧ-4ТМ archives: the СЭТ line's password and variant flag.
class TSET4TMArchBaseAdapter : public TAdapterClass<TSET4TMArchBaseAdapter, TSET2BaseAdapter> {
 public:
  explicit TSET4TMArchBaseAdapter(TCustomEprom* AOwner);
  bool IsArchive() const override { return true; }
};

class TSET4TMArch30mAdapter : public TAdapterClass<TSET4TMArch30mAdapter, TSET4TMArchBaseAdapter> {
 public:
  explicit TSET4TMArch30mAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TSET4TMJournalArchAdapter : public TAdapterClass<TSET4TMJournalArchAdapter, TSET4TMArchBaseAdapter> {
 public:
  explicit TSET4TMJournalArchAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // Settings byte 10 (unsigned).
  void SetSettingsByte10(int32_t AValue);
};

// Daily and monthly totals of codes 62 and 63. The updater's build gives
// the two codes to the СЭТ-4ТМ, with the same table under its own caption
// and name (TSET4TMArchDayAdapter, TSET4TMArchMonthAdapter below).
class TPSC4TMArchDayAdapter : public TAdapterClass<TPSC4TMArchDayAdapter, TSET4TMArchBaseAdapter> {
 public:
  explicit TPSC4TMArchDayAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TPSC4TMArchMonthAdapter : public TAdapterClass<TPSC4TMArchMonthAdapter, TSET4TMArchBaseAdapter> {
 public:
  explicit TPSC4TMArchMonthAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// In the configurator's build the СЭТ-4ТМ names belong to the 38-value
// archives of codes 127 and 128, declared here and built with the later
// СЭТ-4ТМ classes; in the updater's build they name the classes of codes
// 62 and 63.
class TSET4TMArchDay127Adapter;
class TSET4TMArchMonth128Adapter;
using TSET4TMArchDayAdapter = std::conditional_t<kConfiguratorBuild, TSET4TMArchDay127Adapter, TPSC4TMArchDayAdapter>;
using TSET4TMArchMonthAdapter =
    std::conditional_t<kConfiguratorBuild, TSET4TMArchMonth128Adapter, TPSC4TMArchMonthAdapter>;

class TMercury230ARTArch30m : public TAdapterClass<TMercury230ARTArch30m, TMercury230BaseRC> {
 public:
  explicit TMercury230ARTArch30m(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  bool IsArchive() const override { return true; }
  // Settings byte 11 (unsigned).
  void SetSettingsByte11(int32_t AValue);
};

class TMercury230ARTJournalArch : public TAdapterClass<TMercury230ARTJournalArch, TMercury230BaseRC> {
 public:
  explicit TMercury230ARTJournalArch(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  bool IsArchive() const override { return true; }
  void SetSettingsByte11(int32_t AValue);
};

class TMercury230ARTDayArch : public TAdapterClass<TMercury230ARTDayArch, TMercury230BaseRC> {
 public:
  explicit TMercury230ARTDayArch(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  bool IsArchive() const override { return true; }
};

// No password and no access level: the series base directly.
class TMercury230M220DayArch : public TAdapterClass<TMercury230M220DayArch, TZem73002SeriesAdapter> {
 public:
  explicit TMercury230M220DayArch(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  bool IsArchive() const override { return true; }
};

}  // namespace zem
