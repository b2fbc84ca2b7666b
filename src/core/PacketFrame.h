#pragma once

// Framing of the controller wire protocol, as pure byte-string functions.
//
// Packet framing: a frame is ESC 01, the body and its check byte with every
// ESC doubled, then ESC 00. A device may also shorten runs of zero bytes in
// its replies to ESC k (k zeros). The check byte makes 255 XOR all decoded
// bytes, check byte included, come out as 0.
//
// ASCII framing: "/" + hex of device id, sender id and request + "!" + two hex
// digits of the byte sum + CR LF.
//
// The device classes (controllers, the radio module) and the terminal frame
// and search through these functions; the device simulator uses them too.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/HexText.h"

namespace zem {

inline constexpr uint8_t kPacketEsc = 0x1B;
inline constexpr uint8_t kPacketStart = 0x01;  // after ESC
inline constexpr uint8_t kPacketEnd = 0x00;    // after ESC

// 255 XOR each of the first count bytes of data; 255 when count is 0.
uint8_t PacketCheckByte(const uint8_t* data, uint16_t count);
// 255 XOR every byte of bytes.
uint8_t PacketCheckByte(std::string_view bytes);

// Doubles every ESC byte.
std::string PacketEscape(std::string_view bytes);

// ESC 01, escape(body + check byte), ESC 00: a request as the program sends it.
std::string BuildPacketFrame(std::string_view body);

// A frame as a device may send it: like BuildPacketFrame, but every run of
// two or more zero bytes travels as ESC k (k zeros). A single zero goes plain.
std::string BuildPacketFrameZeroRuns(std::string_view body);

// Decodes one packet from text, which starts at (or before) a start marker and
// may run past its end. ESC 01 is skipped, ESC ESC is one 1B, ESC k is k zero
// bytes, ESC 00 ends the packet. True when the end marker was reached, the
// check value came out 0, and at least sender id, device id, status and check
// byte (4 bytes) were decoded; decoded then holds the bytes, check included.
bool UnstuffPacket(std::string_view text, std::string& decoded);

// A packet reply that a device class accepted.
struct PacketMatch {
  size_t start = 0;      // position of its ESC 01 in the buffer
  std::string decoded;   // the decoded bytes, check byte included (>= 4)
};

// Tests every start marker of buffer in turn, from the first on: decodes the
// packet that begins there and asks accept. The first accepted packet is the
// result; none when no start marker yields one.
using PacketAccept = std::function<bool(std::string_view decoded)>;
std::optional<PacketMatch> FindPacketReply(std::string_view buffer, const PacketAccept& accept);

// The same search over a receive buffer that only grows, in time linear in
// the bytes received: each call goes on from the bytes the last one saw, and
// every byte is decoded once for all the start markers before it (a packet's
// candidates share its bytes up to its end marker; zero runs are counted,
// not written out). At an end marker, the bytes from the first candidate
// with a sound check value are decoded in full once; the packets of the
// later ones are tails of that decoding. They are offered to accept in
// order, each of at least 4 bytes. Find returns what
// FindPacketReply returns for the whole buffer, given the same accept for
// the life of the search; Reset when the buffer is emptied or replaced (a
// shorter buffer resets it too). Reset keeps the room the search has taken,
// so a search that is kept for the life of a device allocates nothing once
// it has seen a buffer as large as the next one. Positions past 4 GB are not
// searched.
class PacketReplySearch {
 public:
  std::optional<PacketMatch> Find(std::string_view buffer, const PacketAccept& accept);
  void Reset();

 private:
  // A start marker whose packet is still open: where it began, and the
  // stream's check value just before it. Small, as noise may hold a start
  // marker every few bytes.
  struct Candidate {
    uint32_t start;
    uint8_t check;
  };
  // The candidates that read the rest of the bytes alike. Parses from two
  // markers agree from the first byte where both are in the same escape
  // state, so at most two streams are open at any byte.
  struct Stream {
    bool escape = false;
    uint8_t check = 0;  // XOR of the decoded bytes so far
    std::vector<Candidate> candidates;
  };
  void Step(Stream& s, uint8_t b, bool& ended);
  void Close(std::string_view buffer, Stream& s, size_t end, const PacketAccept& accept);
  Stream& OpenStream();
  void DropStream(size_t k);

  size_t scanned_ = 0;
  // Room for the decoding of a closed stream and where its candidates'
  // packets begin in it.
  std::string decoded_;
  std::vector<std::pair<uint32_t, size_t>> offsets_;
  // The open streams are the first open_; the others keep their room.
  std::vector<Stream> streams_;
  size_t open_ = 0;
  std::optional<PacketMatch> best_;
};

// The position just past the end marker of the packet whose ESC 01 is at
// start; npos while the end marker has not arrived.
size_t PacketFrameEnd(std::string_view buffer, size_t start);

// ---- ASCII framing ----

// Sum of the values of the first pairCount hex pairs of text, modulo 256; a
// pair that is not hex counts 0; pairs past the end of text count nothing.
uint8_t FrameChecksum(std::string_view text, size_t pairCount);

// "/" + two hex digits of deviceId and senderId + request + "!" + checksum +
// CR LF. Digits upper case; the checksum covers the whole pairs after "/" (a
// trailing odd character of request is not counted).
std::string BuildAsciiFrame(uint8_t deviceId, uint8_t senderId, std::string_view request);

// An ASCII reply found in a receive buffer.
struct AsciiMatch {
  size_t start = 0;       // position of its "/"
  uint8_t senderId = 0;   // byte 0
  uint8_t deviceId = 0;   // byte 1
  uint8_t status = 0;     // byte 2
  std::string payload;    // text from byte 2 (the status) up to the "!"
};

// Tests every "/" of buffer in turn. A candidate is well formed when a "!"
// follows, a line feed follows that "!", an even number of at least six
// characters (three bytes) lies between, all of them hex digits, and
// the two digits after "!" give FrameChecksum of the pairs in between. The
// first well-formed candidate that accept takes is the result.
using AsciiAccept = std::function<bool(const AsciiMatch&)>;
std::optional<AsciiMatch> FindAsciiReply(std::string_view buffer, const AsciiAccept& accept);

// The position just past the line feed that ends the reply whose "/" is at
// start (the first line feed after its "!"); npos while it has not arrived.
size_t AsciiFrameEnd(std::string_view buffer, size_t start);

// The same search over a receive buffer that only grows, in time linear in
// the bytes received: each call goes on from the bytes the last one saw.
// Everything between a candidate's "/" and its "!" must be hex digits, so
// of the "/"s before one "!" only the last can start a reply: one candidate
// per "!", and no two share a byte. A candidate is decided at the first
// line feed after its "!". Find returns what FindAsciiReply returns for the
// whole buffer, given the same accept for the life of the search; Reset
// when the buffer is emptied or replaced (a shorter buffer resets it too).
class AsciiReplySearch {
 public:
  std::optional<AsciiMatch> Find(std::string_view buffer, const AsciiAccept& accept);
  void Reset();

 private:
  // A "/" and the first "!" after it, all hex in between: awaits its line
  // feed.
  struct Candidate {
    size_t start;
    size_t bang;
  };
  size_t scanned_ = 0;
  size_t slash_ = std::string_view::npos;  // the last "/" not yet followed by a "!"
  std::vector<Candidate> pending_;
  std::optional<AsciiMatch> best_;
};

}  // namespace zem
