#include "core/PacketFrame.h"

namespace zem {

namespace {

std::string Framed(std::string_view inner) {
  std::string frame;
  frame.reserve(inner.size() + 4);
  frame.push_back(static_cast<char>(kPacketEsc));
  frame.push_back(static_cast<char>(kPacketStart));
  frame.append(inner);
  frame.push_back(static_cast<char>(kPacketEsc));
  frame.push_back(static_cast<char>(kPacketEnd));
  return frame;
}

}  // namespace

uint8_t PacketCheckByte(const uint8_t* data, uint16_t count) {
  uint8_t check = 0xFF;
  for (uint16_t i = 0; i < count; ++i) check ^= data[i];
  return check;
}

uint8_t PacketCheckByte(std::string_view bytes) {
  uint8_t check = 0xFF;
  for (char c : bytes) check ^= static_cast<uint8_t>(c);
  return check;
}

std::string PacketEscape(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 4);
  for (char c : bytes) {
    out.push_back(c);
    if (static_cast<uint8_t>(c) == kPacketEsc) out.push_back(c);
  }
  return out;
}

std::string BuildPacketFrame(std::string_view body) {
  std::string withCheck(body);
  withCheck.push_back(static_cast<char>(PacketCheckByte(body)));
  return Framed(PacketEscape(withCheck));
}

std::string BuildPacketFrameZeroRuns(std::string_view body) {
  std::string withCheck(body);
  withCheck.push_back(static_cast<char>(PacketCheckByte(body)));
  std::string inner;
  size_t i = 0;
  while (i < withCheck.size()) {
    uint8_t b = static_cast<uint8_t>(withCheck[i]);
    if (b != 0) {
      inner.push_back(static_cast<char>(b));
      if (b == kPacketEsc) inner.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    size_t run = 0;
    while (i + run < withCheck.size() && withCheck[i + run] == 0) ++run;
    i += run;
    while (run >= 2) {
      // ESC k stands for k zeros for every k from 2 to 255 except ESC itself.
      size_t k = run > 255 ? 255 : run;
      if (k == kPacketEsc) k = kPacketEsc - 1;
      inner.push_back(static_cast<char>(kPacketEsc));
      inner.push_back(static_cast<char>(k));
      run -= k;
    }
    if (run == 1) inner.push_back('\0');
  }
  return Framed(inner);
}

bool UnstuffPacket(std::string_view text, std::string& decoded) {
  decoded.clear();
  uint8_t check = 0xFF;
  bool escape = false;
  for (char c : text) {
    uint8_t b = static_cast<uint8_t>(c);
    if (!escape) {
      if (b == kPacketEsc) {
        escape = true;
      } else {
        decoded.push_back(c);
        check ^= b;
      }
      continue;
    }
    escape = false;
    if (b == kPacketEnd) {
      // Sender id, device id, status and check byte at least; anything
      // shorter would be read past its end by the reply tests.
      return check == 0 && decoded.size() >= 4;
    }
    if (b == kPacketStart) continue;
    if (b == kPacketEsc) {
      decoded.push_back(c);
      check ^= b;
      continue;
    }
    decoded.append(b, '\0');  // zeros do not change the check value
  }
  return false;
}

std::optional<PacketMatch> FindPacketReply(std::string_view buffer, const PacketAccept& accept) {
  size_t pos = 0;
  std::string decoded;
  while (pos + 1 < buffer.size()) {
    size_t at = buffer.find("\x1B\x01", pos, 2);
    if (at == std::string_view::npos) break;
    if (UnstuffPacket(buffer.substr(at), decoded) && (!accept || accept(decoded))) {
      return PacketMatch{at, std::move(decoded)};
    }
    pos = at + 2;
  }
  return std::nullopt;
}

uint8_t FrameChecksum(std::string_view text, size_t pairCount) {
  unsigned sum = 0;
  for (size_t i = 0; i < pairCount && 2 * i + 2 <= text.size(); ++i) {
    int v = HexPairValue(text, 2 * i);
    if (v > 0) sum += static_cast<unsigned>(v);
  }
  return static_cast<uint8_t>(sum & 0xFF);
}

std::string BuildAsciiFrame(uint8_t deviceId, uint8_t senderId, std::string_view request) {
  std::string text = "/";
  AppendHexByte(text, deviceId);
  AppendHexByte(text, senderId);
  for (char c : request) {
    text.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  uint8_t sum = FrameChecksum(std::string_view(text).substr(1), (text.size() - 1) / 2);
  text.push_back('!');
  AppendHexByte(text, sum);
  text += "\r\n";
  return text;
}

std::optional<AsciiMatch> FindAsciiReply(std::string_view buffer, const AsciiAccept& accept) {
  for (size_t slash = buffer.find('/'); slash != std::string_view::npos;
       slash = buffer.find('/', slash + 1)) {
    size_t bang = buffer.find('!', slash + 1);
    if (bang == std::string_view::npos) break;  // no later "/" has one either
    size_t lf = buffer.find('\n', bang + 1);
    if (lf == std::string_view::npos) break;  // nor a line feed after it
    std::string_view inner = buffer.substr(slash + 1, bang - slash - 1);
    // Sender id, device id and status at least, in whole pairs.
    if (inner.size() % 2 != 0 || inner.size() < 6) continue;
    // The check byte must lie between "!" and the line feed.
    if (lf < bang + 3) continue;
    int stored = HexPairValue(buffer, bang + 1);
    if (stored < 0 || stored != FrameChecksum(inner, inner.size() / 2)) continue;
    // Every byte must be hex: a digit garbled into another character counts
    // 0 in the checksum, so "00" garbled into "0G" would pass it.
    bool hex = true;
    for (char c : inner) hex = hex && HexDigitValue(c) >= 0;
    if (!hex) continue;
    int sender = HexPairValue(inner, 0);
    int device = HexPairValue(inner, 2);
    int status = HexPairValue(inner, 4);
    AsciiMatch m;
    m.start = slash;
    m.senderId = static_cast<uint8_t>(sender);
    m.deviceId = static_cast<uint8_t>(device);
    m.status = static_cast<uint8_t>(status);
    m.payload = std::string(inner.substr(4));
    if (!accept || accept(m)) return m;
  }
  return std::nullopt;
}

}  // namespace zem
