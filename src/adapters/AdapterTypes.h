#pragma once

// The adapter type tables: the device-type code of each adapter entry of a
// controller's configuration image and the adapter class that describes the
// device. A code without a row gives a plain series adapter.

#include <cstdint>
#include <memory>
#include <span>

#include "adapters/SeriesAdapter.h"
#include "core/Zem32.h"

namespace zem {

// One row of an adapter type table.
struct TAdapterTypeRow {
  uint32_t TypeCode;  // 8 bits used
  TAdapterClassRef Class;
};

// The 7300.2 controller's 37 device types, codes 1 to 37 in order.
std::span<const TAdapterTypeRow> Zem73002AdapterTypeTable();
// The 7300.2RC controller's device types, codes from 1 in order: 98 rows in
// the updater's build, 161 in the configurator's.
std::span<const TAdapterTypeRow> AdapterTypeTable();

// Names kept beside the RC table, index from 0: the kinds of the
// controller's bases, the units of time and the labels. (The memory kinds
// are the controller's, beside its memory read.)
inline constexpr const char* kRCBaseKindNames[] = {"Не используется", "Периодическая", "Аварийная",
                                                   "Журнал",          "Архивная",      "По изменению"};
inline constexpr const char* kRCTimeUnitNames[] = {"год", "месяц", "сутки", "час", "минута"};
inline constexpr const char* kRCLabelNames[] = {"1", "2", "3", "", "", "", "Доп.", "Осн."};

// The class of the first row whose code's low byte is ACode; none when no
// row has it.
TAdapterClassRef AdapterClassByType(uint8_t ACode);
TAdapterClassRef RCAdapterClassByType(uint8_t ACode);

// A new adapter of AClass, or a plain series adapter when there is none.
std::unique_ptr<TCustomAdapter> CreateAdapter(TAdapterClassRef AClass, TCustomEprom* AOwner);

}  // namespace zem
