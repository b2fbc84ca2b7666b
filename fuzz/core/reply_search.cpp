// Feeds arbitrary bytes, in arbitrary pieces, to both reply searches, as a
// line would deliver them into a growing receive buffer. After every piece,
// the searches that go on from the last piece and the whole-buffer ones
// must answer as a plain reading of the framing rules does: that reading
// is written out here on its own, candidate by candidate over the whole
// buffer, and shares no code with the searches.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/PacketFrame.h"

namespace {

struct Found {
  size_t start = 0;
  std::string bytes;  // packets: the decoded bytes; ASCII: the text from the status to the "!"
};

// Packets: every ESC 01 in turn; from there ESC 01 is skipped, ESC ESC is
// one 1B, ESC k is k zero bytes, ESC 00 ends the packet, which counts when
// 255 XOR all its bytes is 0 and it holds at least 4 bytes.
template <class Accept>
std::optional<Found> PlainPacketSearch(std::string_view b, const Accept& accept) {
  for (size_t at = 0; at + 1 < b.size(); ++at) {
    if (static_cast<uint8_t>(b[at]) != 0x1B || b[at + 1] != 0x01) continue;
    std::string out;
    uint8_t check = 0xFF;
    bool escape = false, ended = false;
    for (size_t i = at + 2; i < b.size() && !ended; ++i) {
      const auto c = static_cast<uint8_t>(b[i]);
      if (!escape) {
        if (c == 0x1B) escape = true;
        else out.push_back(static_cast<char>(c)), check ^= c;
        continue;
      }
      escape = false;
      if (c == 0x00) ended = true;
      else if (c == 0x1B) out.push_back('\x1B'), check ^= c;
      else if (c != 0x01) out.append(c, '\0');
    }
    if (ended && check == 0 && out.size() >= 4 && accept(std::string_view(out))) return Found{at, out};
  }
  return std::nullopt;
}

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int Pair(std::string_view t, size_t at) {
  if (at + 2 > t.size() || Digit(t[at]) < 0 || Digit(t[at + 1]) < 0) return -1;
  return Digit(t[at]) * 16 + Digit(t[at + 1]);
}

// ASCII: every "/" in turn with the first "!" after it and a line feed
// after that; between "/" and "!" an even number, at least six, of hex
// digits; the two characters after "!" the hex of their byte sum.
template <class Accept>
std::optional<Found> PlainAsciiSearch(std::string_view b, const Accept& accept) {
  for (size_t slash = 0; slash < b.size(); ++slash) {
    if (b[slash] != '/') continue;
    const size_t bang = b.find('!', slash + 1);
    if (bang == std::string_view::npos) return std::nullopt;
    const size_t lf = b.find('\n', bang + 1);
    if (lf == std::string_view::npos) return std::nullopt;
    const std::string_view inner = b.substr(slash + 1, bang - slash - 1);
    if (inner.size() % 2 != 0 || inner.size() < 6) continue;
    unsigned sum = 0;
    bool hex = true;
    for (size_t k = 0; k < inner.size(); k += 2) {
      const int v = Pair(inner, k);
      hex = hex && v >= 0;
      sum += v > 0 ? static_cast<unsigned>(v) : 0;
    }
    if (!hex || lf < bang + 3 || Pair(b, bang + 1) != static_cast<int>(sum & 0xFF)) continue;
    if (accept(static_cast<uint8_t>(Pair(inner, 0)), inner.substr(4))) return Found{slash, std::string(inner.substr(4))};
  }
  return std::nullopt;
}

}  // namespace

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
  // A device class reads sender, device id and status.
  auto takesPacket = [&](std::string_view d) {
    return static_cast<uint8_t>(d.at(0)) == id && static_cast<uint8_t>(d.at(1)) != 0 && d.at(2) != 7;
  };
  auto takesAscii = [&](uint8_t sender, std::string_view payload) { return sender == id && payload.size() >= 2; };
  const zem::PacketAccept packetAccept = takesPacket;
  const zem::AsciiAccept asciiAccept = [&](const zem::AsciiMatch& m) { return takesAscii(m.senderId, m.payload); };
  size_t pos = 0;
  while (pos < line.size()) {
    seed = seed * 1103515245u + 12345u;
    size_t piece = 1 + (seed >> 16) % 17;
    buffer.append(line.substr(pos, piece));
    pos += piece;

    // The plain reading costs a decoding per start marker: after every
    // piece while the buffer is small, and for the whole line.
    if (buffer.size() > 256 && pos < line.size()) {
      const auto whole = zem::FindPacketReply(buffer, packetAccept);
      const auto growing = packetSearch.Find(buffer, packetAccept);
      if (whole.has_value() != growing.has_value() ||
          (whole && (whole->start != growing->start || whole->decoded != growing->decoded)))
        __builtin_trap();
      const auto wholeAscii = zem::FindAsciiReply(buffer, asciiAccept);
      const auto growingAscii = asciiSearch.Find(buffer, asciiAccept);
      if (wholeAscii.has_value() != growingAscii.has_value() ||
          (wholeAscii && (wholeAscii->start != growingAscii->start || wholeAscii->payload != growingAscii->payload)))
        __builtin_trap();
      continue;
    }

    const auto packetWant = PlainPacketSearch(buffer, takesPacket);
    for (const auto& got : {zem::FindPacketReply(buffer, packetAccept), packetSearch.Find(buffer, packetAccept)}) {
      if (got.has_value() != packetWant.has_value()) __builtin_trap();
      if (got && (got->start != packetWant->start || got->decoded != packetWant->bytes)) __builtin_trap();
    }

    const auto asciiWant = PlainAsciiSearch(buffer, takesAscii);
    for (const auto& got : {zem::FindAsciiReply(buffer, asciiAccept), asciiSearch.Find(buffer, asciiAccept)}) {
      if (got.has_value() != asciiWant.has_value()) __builtin_trap();
      if (got && (got->start != asciiWant->start || got->payload != asciiWant->bytes)) __builtin_trap();
      if (got && (got->senderId != id || got->deviceId != Pair(buffer, got->start + 3) ||
                  got->status != Pair(buffer, got->start + 5)))
        __builtin_trap();
    }
  }
  std::string decoded;
  (void)zem::UnstuffPacket(line, decoded);
  return 0;
}
