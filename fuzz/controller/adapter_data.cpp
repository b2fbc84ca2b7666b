// Feeds arbitrary poll replies and archive records to a series adapter
// whose row table and request groups come from the input as well, and to the
// 7300.2 controller's record decoder: nothing may be read or written outside
// the data, the settings block or the table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "adapters/SeriesAdapter.h"
#include "controller/Zem_73002.h"
#include "core/PacketFrame.h"

namespace {

class TFuzzAdapter : public zem::TAdapterClass<TFuzzAdapter, zem::TZem73002SeriesAdapter> {
 public:
  using TAdapterClass::TAdapterClass;
  std::string RequestGroups() const override { return Groups; }
  std::string Groups;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Byte 0: number of rows (5 bytes each: offset, size, format, flags,
  // group); the rest is the reply as hex text.
  const size_t rows = data[0] % 80;
  size_t pos = 1;
  TFuzzAdapter a(nullptr);
  for (size_t i = 0; i < rows && pos + 5 <= size; ++i, pos += 5) {
    zem::TAdapterParameter& p = a.Parameters[i];
    p.Offset = data[pos] | (data[pos + 3] & 0x80 ? 0x10000u : 0u);
    p.Size = data[pos + 1] % 10;
    p.Format = data[pos + 2] % 10;
    p.SettingFlag = data[pos + 3] & 1;
    p.Selected = (data[pos + 3] & 2) != 0;
    p.DisplayFormat = (data[pos + 3] & 4) ? 3 : 5;
    a.Groups.push_back(static_cast<char>(data[pos + 4]));
    a.ParameterCount = static_cast<int32_t>(i + 1);
  }
  const std::string reply = zem::BytesToHexUpper(
      std::string_view(reinterpret_cast<const char*>(data + pos), size - pos));
  // The reply, and the reply with a dangling half byte.
  for (const std::string& text : {reply, reply.substr(0, reply.empty() ? 0 : reply.size() - 1)}) {
    zem::TResultCode r = zem::rcOK;
    (void)a.DecodeReply(text, r);
    (void)a.DecodeRecordData(text, r);
  }
  uint64_t selection = ~0ull;
  if (size >= 9) std::memcpy(&selection, data + size - 8, sizeof selection);
  (void)a.MakeRequestMask(selection);
  (void)a.PollTimeEstimate(selection);
  for (int i = -1; i <= a.ParameterCount; ++i) {
    a.SetSetting(i, static_cast<zem::Extended>(selection & 0xFFFFFFFF));
    (void)a.GetSetting(i);
  }
  a.StoreRequestMask();
  a.SetAddress(static_cast<int32_t>(selection));
  if (a.SettingsText.size() != zem::kSettingsTextLength) __builtin_trap();

  zem::TZem73002 z;
  z.Eprom()->Adapters.push_back(TFuzzAdapter::Create(z.Eprom()));
  auto& copy = static_cast<TFuzzAdapter&>(*z.Eprom()->Adapters[0]);
  copy.Assign(a);
  copy.Groups = a.Groups;
  (void)z.DecodeRecord(reply);
  const int32_t len = z.Eprom()->RecordLength();
  if (len > 0 && reply.size() >= static_cast<size_t>(2 * len)) (void)z.DecodeRecord(reply.substr(0, 2 * len));
  return 0;
}
