#include "adapters/AdapterTypes.h"

#include <array>
#include <utility>

namespace zem {

namespace {

// Codes 1 to N, each held by the series adapter until its device class is
// written; a class replaces its row's placeholder.
template <size_t N>
constexpr std::array<TAdapterTypeRow, N> SeriesRows() {
  std::array<TAdapterTypeRow, N> rows{};
  for (size_t i = 0; i < N; ++i) rows[i] = {static_cast<uint32_t>(i + 1), &AdapterFactory<TZem73002SeriesAdapter>};
  return rows;
}

constexpr auto kZem73002Rows = SeriesRows<37>();
constexpr auto kRCRows = SeriesRows<kConfiguratorBuild ? 161 : 98>();

TAdapterClassRef ClassByType(std::span<const TAdapterTypeRow> rows, uint8_t ACode) {
  for (const TAdapterTypeRow& r : rows) {
    if (static_cast<uint8_t>(r.TypeCode) == ACode) return r.Class;
  }
  return nullptr;
}

}  // namespace

std::span<const TAdapterTypeRow> Zem73002AdapterTypeTable() { return kZem73002Rows; }
std::span<const TAdapterTypeRow> AdapterTypeTable() { return kRCRows; }

TAdapterClassRef AdapterClassByType(uint8_t ACode) { return ClassByType(kZem73002Rows, ACode); }
TAdapterClassRef RCAdapterClassByType(uint8_t ACode) { return ClassByType(kRCRows, ACode); }

std::unique_ptr<TCustomAdapter> CreateAdapter(TAdapterClassRef AClass, TCustomEprom* AOwner) {
  if (AClass) return AClass(AOwner);
  return TZem73002SeriesAdapter::Create(AOwner);
}

}  // namespace zem
