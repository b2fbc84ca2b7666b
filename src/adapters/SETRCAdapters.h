#pragma once

// СЭТ1-4А, СЭТ3 (and the СОЭ-04-К), СЭБ-1ТМ and СЭТ-4ТМ2-Q2 electricity
// meters of the RC generation. The СЭТ1-4А and СЭТ3 keep the meter address
// as a binary number in the settings block; the СЭБ-1ТМ and СЭТ-4ТМ2-Q2 take
// the СЭТ-4ТМ2 line's password and flag and the Address byte.

#include <cstdint>
#include <string>

#include "adapters/ArchiveAdapters.h"
#include "adapters/SETAdapters.h"
#include "adapters/SeriesAdapter.h"

namespace zem {

// Address in settings bytes 0-3 (unsigned, least significant byte first);
// an address of 2^31 or more reads back negative.
class TSET1_4A : public TAdapterClass<TSET1_4A, TZem73002SeriesAdapter> {
 public:
  explicit TSET1_4A(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override;
  void SetAddress(int32_t AValue) override;
};

// Address in settings bytes 0-2.
class TSET3 : public TAdapterClass<TSET3, TZem73002SeriesAdapter> {
 public:
  explicit TSET3(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override;
  void SetAddress(int32_t AValue) override;
};

// СОЭ-04-К: the СЭТ3 under its own caption.
class TSOE04 : public TAdapterClass<TSOE04, TSET3> {
 public:
  explicit TSOE04(TCustomEprom* AOwner);
};

class TSEB_1TM : public TAdapterClass<TSEB_1TM, TSET2BaseAdapter> {
 public:
  explicit TSEB_1TM(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// Network quality values; the decoders are the instantaneous-values
// table's, and every apparent-power row here is a 3-byte row.
class TSET4TMQ2 : public TAdapterClass<TSET4TMQ2, TSet2AdapterQ> {
 public:
  explicit TSET4TMQ2(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// Day and month archives of the СЭТ-4ТМ: eight tariffs and a 3-byte time
// and date. The configurator's build names them TSET4TMArchDayAdapter and
// TSET4TMArchMonthAdapter.
class TSET4TMArchDay127Adapter : public TAdapterClass<TSET4TMArchDay127Adapter, TPSC4TMArchDayAdapter> {
 public:
  explicit TSET4TMArchDay127Adapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TSET4TMArchMonth128Adapter : public TAdapterClass<TSET4TMArchMonth128Adapter, TPSC4TMArchMonthAdapter> {
 public:
  explicit TSET4TMArchMonth128Adapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

}  // namespace zem
