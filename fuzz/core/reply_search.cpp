// Feeds arbitrary bytes, in arbitrary pieces, to both reply searches, as a
// line would deliver them into a growing receive buffer; the searches that
// go on from the last piece must answer as the whole-buffer ones do.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/PacketFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte picks the id the searches expect, the second seeds the
  // piece sizes; the rest is the line.
  const uint8_t id = data[0];
  unsigned seed = data[1];
  std::string_view line(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string buffer;
  zem::PacketReplySearch packetSearch;
  zem::AsciiReplySearch asciiSearch;
  size_t pos = 0;
  while (pos < line.size()) {
    seed = seed * 1103515245u + 12345u;
    size_t piece = 1 + (seed >> 16) % 17;
    buffer.append(line.substr(pos, piece));
    pos += piece;
    const zem::PacketAccept packetAccept = [&](std::string_view d) {
      // A device class reads sender, device id and status.
      return static_cast<uint8_t>(d.at(0)) == id && static_cast<uint8_t>(d.at(1)) != 0 &&
             d.at(2) != 7;
    };
    auto packet = zem::FindPacketReply(buffer, packetAccept);
    auto packetGrowing = packetSearch.Find(buffer, packetAccept);
    if (packet.has_value() != packetGrowing.has_value() ||
        (packet && (packet->start != packetGrowing->start || packet->decoded != packetGrowing->decoded)))
      __builtin_trap();
    if (packet && (packet->decoded.size() < 4 || packet->start >= buffer.size())) __builtin_trap();
    if (packet) (void)zem::BytesToHexUpper(packet->decoded.substr(2, packet->decoded.size() - 3));
    const zem::AsciiAccept asciiAccept = [&](const zem::AsciiMatch& m) {
      return m.senderId == id && m.payload.size() >= 2;
    };
    auto ascii = zem::FindAsciiReply(buffer, asciiAccept);
    auto asciiGrowing = asciiSearch.Find(buffer, asciiAccept);
    if (ascii.has_value() != asciiGrowing.has_value() ||
        (ascii && (ascii->start != asciiGrowing->start || ascii->payload != asciiGrowing->payload)))
      __builtin_trap();
    if (ascii && ascii->start >= buffer.size()) __builtin_trap();
    if (ascii) (void)zem::HexToBytesLoose(ascii->payload);
    (void)zem::FrameChecksum(buffer, buffer.size());
  }
  std::string decoded;
  (void)zem::UnstuffPacket(line, decoded);
  return 0;
}
