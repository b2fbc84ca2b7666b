/*
 * Copies adapters, keeps each parameters adapter's table of parameter records, and manages the
 * list of adapters an EPROM image owns. Only the first ParameterCount entries of a table count,
 * with the count clamped to 0..kMaxAdapterParameters. SetParameters fills records from rows and
 * sets the count. Lookup, sizing and value access read those counted entries by index.
 * TAdaptersEprom::Assign deep-copies adapters by cloning each one, and replaces its own list only
 * after every clone has succeeded.
 */
#include "core/Adapters.h"

#include <stdexcept>
#include <typeinfo>

#include "platform/CodePage.h"

namespace zem {

void TCustomAdapter::Assign(const TCustomAdapter& source) {
  if (&source == this) return;
  Channel = source.Channel;
  Attributes = source.Attributes;
}

// The base fields are always copied, but the parameter table and count are copied only when the
// source is also a parameters adapter; otherwise they keep their current contents.
void TParametersAdapter::Assign(const TCustomAdapter& source) {
  if (&source == this) return;
  TCustomAdapter::Assign(source);
  if (const auto* p = dynamic_cast<const TParametersAdapter*>(&source)) {
    Parameters = p->Parameters;
    ParameterCount = p->ParameterCount;
  }
}

namespace {
// Clamps a stored count so that a negative or oversized ParameterCount never drives a loop past
// the table; for example -3 gives 0 and 150 gives kMaxAdapterParameters.
int32_t UsedCount(int32_t count) {
  return count < 0 ? 0 : (count > kMaxAdapterParameters ? kMaxAdapterParameters : count);
}
}  // namespace

// A record matches only when both its Offset and its Size agree. The first match wins, and a zero
// size is rejected before any search.
int32_t TParametersAdapter::FindParameter(uint16_t key, uint16_t size) const {
  if (size == 0) return -1;
  for (int32_t i = 0; i < UsedCount(ParameterCount); ++i)
    if (Parameters[i].Size == size && Parameters[i].Offset == key) return i;
  return -1;
}

uint16_t TParametersAdapter::TotalSize(bool onlySelected) const {
  // Sizes are summed in 32 bits and then narrowed, so a total above 65535 wraps in the returned
  // value.
  uint32_t sum = 0;
  for (int32_t i = 0; i < UsedCount(ParameterCount); ++i)
    if (!onlySelected || Parameters[i].Selected) sum += Parameters[i].Size;
  return static_cast<uint16_t>(sum);
}

Variant TParametersAdapter::GetValue(const std::string& data, uint8_t index, uint16_t offset) const {
  // An index beyond the counted entries yields kValueMarker as the value instead of failing.
  if (index >= UsedCount(ParameterCount)) return Variant(static_cast<double>(kValueMarker));
  const TAdapterParameter& p = Parameters[index];
  return Variant(static_cast<double>(ReadValueAt(data, offset, p.Format, p.Size)));
}

void TParametersAdapter::FillParameter(std::string_view caption, std::string_view code, uint8_t kind,
                                       uint8_t format, uint32_t offset, uint8_t size, uint8_t settingFlag,
                                       bool selected, uint8_t measureGroup, uint8_t measureUnit,
                                       uint8_t measureUnit2, uint32_t displayFormat, double scale, double range,
                                       TAdapterParameter& record) {
  // Utf8Left caps the caption at 255 and the code at 2.
  record.Caption = Utf8Left(caption, 255);
  record.Code = Utf8Left(code, 2);
  record.Kind = kind;
  record.Format = format;
  record.Offset = offset;
  record.Size = size;
  record.SettingFlag = settingFlag;
  record.Selected = selected;
  record.MeasureGroup = measureGroup;
  record.MeasureUnit = measureUnit;
  record.MeasureUnit2 = measureUnit2;
  record.DisplayFormat = displayFormat;
  record.Scale = scale;
  record.Range = range;
}

void TParametersAdapter::FillParameter(const TParameterRow& r, TAdapterParameter& record) {
  FillParameter(r.Caption, r.Code, r.Kind, r.Format, r.Offset, r.Size, r.SettingFlag, r.Selected, r.MeasureGroup,
                r.MeasureUnit, r.MeasureUnit2, r.DisplayFormat, r.Scale, r.Range, record);
}

void TParametersAdapter::SetParameters(std::span<const TParameterRow> rows, int32_t first) {
  // The limit is checked as a subtraction so that first plus the row count is never formed; with
  // first 98, at most 2 rows fit.
  if (first < 0 || rows.size() > static_cast<size_t>(kMaxAdapterParameters - first))
    throw std::length_error("an adapter holds at most 100 parameters");
  for (size_t i = 0; i < rows.size(); ++i) {
    TAdapterParameter record;
    FillParameter(rows[i], record);
    Parameters[first + i] = std::move(record);
  }
  // Entries below first are kept, and the new count drops any entries after the last written row.
  ParameterCount = first + static_cast<int32_t>(rows.size());
}

bool TParametersAdapter::SetValue(uint8_t index, const Variant& v, TDataValue& dv) {
  if (index >= UsedCount(ParameterCount)) return false;
  TAdapterParameter& p = Parameters[index];
  if (v.IsEmpty()) {
    p.Value = Variant();
  } else if (auto converted = v.CastTo(p.DisplayFormat)) {
    p.Value = std::move(*converted);
  } else if (p.DisplayFormat == static_cast<uint32_t>(VarType::Integer)) {
    if (auto wide = v.CastTo(VarType::Int64))
      p.Value = Variant(static_cast<int32_t>(static_cast<uint32_t>(*wide->Peek<int64_t>())));
  } else if (p.DisplayFormat == static_cast<uint32_t>(VarType::LongWord)) {
    if (auto narrow = v.CastTo(VarType::Integer))
      p.Value = Variant(static_cast<uint32_t>(*narrow->Peek<int32_t>()));
  }
  // When every conversion fails, Value keeps its old content, yet dv is still filled and true is
  // returned.
  dv.Caption = p.Caption;
  dv.Value = p.Value;
  return true;
}

void TParametersAdapter::UnselectAll() {
  for (int32_t i = 0; i < UsedCount(ParameterCount); ++i) Parameters[i].Selected = false;
}

void TAdaptersEprom::Assign(const TCustomEprom& source) {
  if (&source == this) return;
  TCustomEprom::Assign(source);
  const auto* src = dynamic_cast<const TAdaptersEprom*>(&source);
  if (!src) return;
  // The clones are made first, so that a failure leaves this image as it was.
  std::vector<std::unique_ptr<TCustomAdapter>> clones;
  clones.reserve(src->Adapters.size());
  for (const auto& a : src->Adapters) {
    // Null entries are skipped, so the copy can hold fewer adapters than the source.
    if (!a) continue;
    std::unique_ptr<TCustomAdapter> clone = a->NewInstance(this);
    // A class that derives from an adapter class without going through
    // TAdapterClass inherits its parent's factory; its clone would silently
    // be of the parent's class and answer the virtual operations otherwise.
    const TCustomAdapter* made = clone.get();
    const TCustomAdapter& original = *a;
    if (!made || typeid(*made) != typeid(original))
      throw std::logic_error("adapter class without its own factory: " + a->Attributes.Name);
    clone->Assign(*a);
    clones.push_back(std::move(clone));
  }
  // The old adapters are freed only after all clones exist.
  ClearAdapters();
  Adapters = std::move(clones);
  PollsPerHour = src->PollsPerHour;
  PollsFlag = src->PollsFlag;
}

TCustomAdapter* TAdaptersEprom::GetAdapter(uint8_t index) const {
  // An index past the end gives nullptr rather than failing.
  return index < Adapters.size() ? Adapters[index].get() : nullptr;
}

void TAdaptersEprom::ClearAdapters() {
  // Front to back, each freed as it leaves the list.
  while (!Adapters.empty()) Adapters.erase(Adapters.begin());
}

}  // namespace zem
