/*
 * Stores a record's blocks by index, where empty entries hold null and a replaced block is handed
 * back to the caller, and copies the base fields of a configuration image.
 */
#include "core/DataRecords.h"

namespace zem {

TDataBlock* TDataRecord::GetDataBlock(uint16_t index) const {
  return index < blocks_.size() ? blocks_[index].get() : nullptr;
}

std::unique_ptr<TDataBlock> TDataRecord::SetDataBlock(uint16_t index, std::unique_ptr<TDataBlock> block) {
  // The size is computed in size_t, so index 65535 yields 65536 entries without wrapping.
  if (index >= blocks_.size()) blocks_.resize(static_cast<size_t>(index) + 1);
  std::unique_ptr<TDataBlock> old = std::move(blocks_[index]);
  blocks_[index] = std::move(block);
  return old;
}

void TDataRecord::Clear(uint16_t count) {
  blocks_.clear();
  blocks_.resize(count);
}

void TCustomEprom::Assign(const TCustomEprom& source) {
  if (&source == this) return;
  SerialNumber = source.SerialNumber;
  NetworkNumber = source.NetworkNumber;
}

}  // namespace zem
