// The terminal's buffer conversions and checksums over arbitrary text, as
// a user may type or paste it, in both formats, and the byte view's
// selections.
#include <cstddef>
#include <cstdint>
#include <string>

#include "configurator/TermLogic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto format = (data[0] & 1) ? zem::TermFormat::Bin : zem::TermFormat::Ascii;
  (void)zem::BufferToSend(text, format);
  const std::string other = zem::ConvertBuffer(text, format);
  // There and back again must not fail either.
  (void)zem::ConvertBuffer(other, format == zem::TermFormat::Bin ? zem::TermFormat::Ascii : zem::TermFormat::Bin);
  const size_t cut = data[0] % (text.size() + 1);
  (void)zem::ChecksumMessage(zem::ChecksumSource(text.substr(0, cut), text, text.substr(cut)), format);
  (void)zem::ViewSelectionForBuffer(text, format);
  // The table CRC is the bitwise one with its bytes swapped.
  const uint16_t crc = zem::Crc16ModbusBitwise(text);
  if (zem::Crc16Modbus(text) != static_cast<uint16_t>((crc << 8) | (crc >> 8))) __builtin_trap();
  (void)zem::Ce68Checksum(text);
  (void)zem::ByteSumHex(text);
  (void)zem::TTermMacros::TextOfCaption(text);
  zem::TTermView view;
  view.Append(text, (data[0] & 2) != 0);
  (void)view.Range(cut, text.size() + 3);
  return 0;
}
