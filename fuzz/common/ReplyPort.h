#pragma once

// A line for the fuzz targets that answers each request at once, inside
// Send (as a datagram port does), from the addressed device: sender and
// device id swapped back, then the next piece of the fuzz input as status
// and data. Once the input is used up it stays silent, so the request runs
// out its (short) time-out.
//
// In packet framing every reply is a well-formed packet. In ASCII framing
// (a "/" line with a check byte) the piece's length byte also says how the
// line arrives: bit 6 sends the piece's bytes as they are instead of a line
// (line noise, half a line, a forged one), bit 7 sends the line in two
// deliveries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/HexText.h"
#include "core/PacketFrame.h"
#include "core/Port.h"

namespace zem::fuzz {

class ReplyPort : public TCustomPort {
 public:
  enum class Framing { kPacket, kAscii };
  explicit ReplyPort(std::string_view input, Framing framing = Framing::kPacket) : in_(input), framing_(framing) {}
  void SetActive(bool) override {}
  bool GetActive() const override { return true; }
  void Flush() override {}
  void Send(const std::string& AData) override {
    TCustomPort::Send(AData);
    if (in_.empty()) return;
    if (framing_ == Framing::kAscii) return AnswerAscii(AData);
    std::string decoded;
    if (!UnstuffPacket(AData, decoded) || decoded.size() < 2) return;
    std::string body;
    body.push_back(decoded[1]);
    body.push_back(decoded[0]);
    body += NextPiece();
    // Every other reply shortens its zero runs, as devices may.
    const std::string frame = (++replies_ & 1) ? BuildPacketFrame(body) : BuildPacketFrameZeroRuns(body);
    DoReceive(frame);
  }
  bool Exhausted() const { return in_.empty(); }

 private:
  void AnswerAscii(const std::string& request) {
    // "/", the device id and the sender id of the request, as hex.
    if (request.empty() || request[0] != '/') return;
    const int device = HexPairValue(request, 1), sender = HexPairValue(request, 3);
    if (device < 0 || sender < 0) return;
    const uint8_t how = static_cast<uint8_t>(in_[0]);
    const std::string piece = NextPiece();
    if (how & 0x40) return DoReceive(piece);
    const std::string line = BuildAsciiFrame(static_cast<uint8_t>(sender), static_cast<uint8_t>(device), BytesToHexUpper(piece));
    if (!(how & 0x80)) return DoReceive(line);
    const size_t half = line.size() / 2;
    DoReceive(line.substr(0, half));
    DoReceive(line.substr(half));
  }
  // A length byte (0..63 in its low bits), then that many bytes (status
  // first).
  std::string NextPiece() {
    const size_t n = static_cast<uint8_t>(in_[0]) & 0x3F;
    in_.remove_prefix(1);
    const std::string_view piece = in_.substr(0, n);
    in_.remove_prefix(piece.size());
    return std::string(piece.empty() ? std::string_view("\0", 1) : piece);
  }
  std::string_view in_;
  Framing framing_;
  unsigned replies_ = 0;
};

}  // namespace zem::fuzz
