#pragma once

// A line for the fuzz targets that answers each packet request at once,
// inside Send (as a datagram port does), with a well-formed packet from the
// addressed device: sender and device id swapped back, then the next piece
// of the fuzz input as status and data. Once the input is used up it stays
// silent, so the request runs out its (short) time-out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/PacketFrame.h"
#include "core/Port.h"

namespace zem::fuzz {

class ReplyPort : public TCustomPort {
 public:
  explicit ReplyPort(std::string_view input) : in_(input) {}
  void SetActive(bool) override {}
  bool GetActive() const override { return true; }
  void Flush() override {}
  void Send(const std::string& AData) override {
    TCustomPort::Send(AData);
    std::string decoded;
    if (in_.empty() || !UnstuffPacket(AData, decoded) || decoded.size() < 2) return;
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
  // A length byte (0..63), then that many bytes (status first).
  std::string NextPiece() {
    const size_t n = static_cast<uint8_t>(in_[0]) & 0x3F;
    in_.remove_prefix(1);
    const std::string_view piece = in_.substr(0, n);
    in_.remove_prefix(piece.size());
    return std::string(piece.empty() ? std::string_view("\0", 1) : piece);
  }
  std::string_view in_;
  unsigned replies_ = 0;
};

}  // namespace zem::fuzz
