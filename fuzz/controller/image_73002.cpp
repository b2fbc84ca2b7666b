// The 7300.2 configuration image: any bytes, of any length up to and past
// the image size, must decode without a fault. A refused image leaves the
// image object alone; a decoded one encodes, and what it encodes to decodes
// and encodes again to the same bytes.
//
// Input: one option byte, then the image bytes. With bit 0 of the option
// byte set both check bytes are made right first, so that the decoding goes
// past them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "controller/Zem_73002.h"
#include "core/HexText.h"

namespace {

constexpr size_t kImageBytes = 4480;

void Seal(std::string& b) {
  if (b.size() < kImageBytes) return;
  unsigned sum = 0;
  for (size_t i = 0; i < 255; ++i) sum += static_cast<uint8_t>(b[i]);
  b[255] = static_cast<char>(255 - sum % 256);
  sum = 0;
  for (size_t i = 256; i <= 4350; ++i) sum += static_cast<uint8_t>(b[i]);
  b[4352] = static_cast<char>(255 - sum % 256);
}

bool Decoded(const zem::TZem73002& z) {
  const zem::TResultCode r = z.LastResult();
  return r.Code == 0 || r.Text == "Неверная контрольная сумма конфигурации!";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) Seal(bytes);

  zem::TZem73002 z;
  z.DecodeImage(zem::BytesToHexUpper(bytes));
  const zem::TZem73002Eprom& e = *z.Eprom();
  if (!Decoded(z)) {
    if (!e.Adapters.empty() || e.SerialNumber != 0 || e.AdapterCount != 0) __builtin_trap();
    return 0;
  }
  if (e.AdapterCount != e.Adapters.size() || e.Adapters.size() > z.MaxAdapters()) __builtin_trap();

  std::string first;
  z.EncodeImage(first);
  if (z.LastResult().Code != 0 || first.size() != 2 * kImageBytes) __builtin_trap();
  zem::TZem73002 back;
  back.DecodeImage(first);
  if (back.LastResult().Code != 0) __builtin_trap();
  std::string second;
  back.EncodeImage(second);
  if (second != first) __builtin_trap();
  return 0;
}
