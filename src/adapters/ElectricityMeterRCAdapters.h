#pragma once

// Electricity meters whose current values the 7300.2RC controller polls:
// the ПСЧ-3, ПСЧ-4, ПСЧ-3ТА.07, ПСЧ-4ТМ and СЭБ-2А, the Меркурий 200.02, the
// СОЭТ.М and СЭТАМ-М, the ЕвроАльфа and the ЦЭ6822. Several are the
// 7300.2-generation classes with another caption, poll default or a few
// rows; their address, password and mask handling is the parent's.

#include <cstdint>
#include <string>

#include "adapters/C68xxAdapters.h"
#include "adapters/MercuryAdapters.h"
#include "adapters/PSCAdapters.h"
#include "adapters/SETAdapters.h"

namespace zem {

class TSEB2AAdapter : public TAdapterClass<TSEB2AAdapter, TPSC3_4Adapter> {
 public:
  explicit TSEB2AAdapter(TCustomEprom* AOwner);
};

class TPSC3Adapter : public TAdapterClass<TPSC3Adapter, TPSC3_4Adapter1> {
 public:
  explicit TPSC3Adapter(TCustomEprom* AOwner);
};

class TPSC4Adapter : public TAdapterClass<TPSC4Adapter, TPSC3_4Adapter1> {
 public:
  explicit TPSC4Adapter(TCustomEprom* AOwner);
};

// The ПСЧ-3ТА.07: the tariffs and their sum as 5-byte packed BCD.
class TSEB2A07Adapter : public TAdapterClass<TSEB2A07Adapter, TPSC3_4Adapter> {
 public:
  explicit TSEB2A07Adapter(TCustomEprom* AOwner);
};

// The Меркурий 200.02 with the serial number fetched on its own (group 0)
// and every other group one higher.
class TMercury200M_RC : public TAdapterClass<TMercury200M_RC, TMercury200M> {
 public:
  explicit TMercury200M_RC(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TSOET_MAdapter : public TAdapterClass<TSOET_MAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TSOET_MAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TSETAM_MAdapter : public TAdapterClass<TSETAM_MAdapter, TSOET_MAdapter> {
 public:
  explicit TSETAM_MAdapter(TCustomEprom* AOwner);
};

class TPSC_4TM : public TAdapterClass<TPSC_4TM, TSET2BaseAdapter> {
 public:
  explicit TPSC_4TM(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TEuroAlphaAdapter : public TAdapterClass<TEuroAlphaAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TEuroAlphaAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// The ЦЭ6822: the ЦЭ6827М1 table. In the configurator's build the serial
// number (row 1, packed BCD) reads each of its first eight hex characters
// that is not a decimal digit as 0, where the packed BCD reader would drop
// the whole value; the caller's text is left as it is. The updater's build
// reads it by the plain rule.
class TC6822Adapter : public TAdapterClass<TC6822Adapter, TC6827M1Adapter> {
 public:
  explicit TC6822Adapter(TCustomEprom* AOwner);
  Variant GetValue(const std::string& data, uint8_t index, uint16_t offset) const override;
};

}  // namespace zem
