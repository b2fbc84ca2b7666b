// Feeds arbitrary poll replies, archive records, choices and settings to
// every adapter class of both type tables: no class may read or write
// outside its data, its settings block or its tables.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "adapters/AdapterTypes.h"
#include "core/Devices32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 11) return 0;
  // Byte 0: table and row; bytes 1-8: the choice of parameters; byte 9: a
  // parameter index; byte 10: which operation; the rest is the data as
  // hex text (or, for setters, as raw text).
  const bool rc = data[0] & 0x80;
  const std::span<const zem::TAdapterTypeRow> rows = rc ? zem::AdapterTypeTable() : zem::Zem73002AdapterTypeTable();
  const zem::TAdapterTypeRow& row = rows[(data[0] & 0x7F) % rows.size()];
  uint64_t choice = 0;
  std::memcpy(&choice, data + 1, sizeof choice);
  const int index = static_cast<int8_t>(data[9]);
  const std::string raw(reinterpret_cast<const char*>(data + 11), size - 11);
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : raw) {
    hex.push_back(kHex[c >> 4]);
    hex.push_back(kHex[c & 15]);
  }

  std::unique_ptr<zem::TCustomAdapter> made = row.Class(nullptr);
  auto* a = dynamic_cast<zem::TZem73002SeriesAdapter*>(made.get());
  if (!a) __builtin_trap();
  for (int r = 0; r < a->ParameterCount; ++r) a->Parameters[r].Selected = (choice >> (r % 64)) & 1;
  zem::TResultCode result = zem::rcOK;
  switch (data[10] % 6) {
    case 0: a->DecodeReply(hex, result); break;
    case 1: a->DecodeRecordData(hex, result); break;
    case 2:
      a->BuildRequestMask(choice);
      a->PollTimeEstimate(choice);
      a->StoreRequestMask();
      break;
    case 3:
      a->SetSetting(index, static_cast<double>(choice % 1000000007));
      a->GetSetting(index);
      break;
    case 4: a->SetAddress(static_cast<int32_t>(choice)); break;
    case 5:
      a->SettingsText = (hex + std::string(zem::kSettingsTextLength, '0')).substr(0, zem::kSettingsTextLength);
      a->GetAddress();
      a->UpdateCaption();
      break;
  }
  if (a->SettingsText.size() != zem::kSettingsTextLength) __builtin_trap();
  return 0;
}
