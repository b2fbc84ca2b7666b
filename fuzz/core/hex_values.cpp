// Arbitrary text through the value readers, the text field decoders and the
// display-text conversions: none may crash or read out of bounds, and the
// in-place writers must keep the buffer's length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/Mathem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zem;
  if (size < 3) return 0;
  const uint8_t format = data[0] % 10;
  const uint8_t fieldSize = data[1] % 10;
  const uint16_t offset = data[2] % 16;
  const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);

  const Variant v = HexToValue(text, format, fieldSize);
  const Extended x = ReadValueAt(text, offset, format, fieldSize);
  const std::string hex = ValueToHex(format, fieldSize, v.AsExtended());
  if (!hex.empty() && hex.size() != 2u * fieldSize) std::abort();
  (void)ValueToHex(format, fieldSize, x);

  std::string buffer = text;
  WriteValueAt(buffer, offset, format, fieldSize, x);
  TextToHexAt(text.substr(0, 4), offset, buffer);
  if (buffer.size() != text.size()) std::abort();

  for (int n = 0; n < 9; ++n) {
    (void)ReverseHexBytes(text, n);
    (void)TenComplement(text, n);
    (void)PadHex(text, n, n & 1);
    (void)BcdLEToInt64(text, n);
    (void)SignedLEToInt64(text, n);
    (void)SignedBinBEToInt64(text, n);
  }
  (void)TrimZeros(text, data[0] % 3);
  (void)HexToRawText(text, offset, fieldSize);
  (void)HexToText(text, fieldSize * 4u, data[1] & 1);
  const std::string display = HexToDisplayText(text);
  (void)DisplayTextToHex(display);
  (void)DisplayTextToHex(text);
  return 0;
}
