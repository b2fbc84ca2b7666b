#include "core/PacketFrame.h"

#include <algorithm>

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

namespace {

// Reads one byte of a stuffed packet, other than the 02 of its end marker,
// into decoded: the one rule of unstuffing, for the whole-packet decoder and
// the reply search alike.
void ReadStuffedByte(uint8_t b, bool& escape, std::string& decoded) {
  if (!escape) {
    if (b == kPacketEsc) escape = true;
    else decoded.push_back(static_cast<char>(b));
    return;
  }
  escape = false;
  if (b == kPacketEsc) decoded.push_back(static_cast<char>(b));
  else if (b != kPacketStart) decoded.append(b, '\0');  // a run of zeros
}

}  // namespace

bool UnstuffPacket(std::string_view text, std::string& decoded) {
  decoded.clear();
  bool escape = false;
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (escape && b == kPacketEnd) {
      // Zeros do not change the check value.
      uint8_t check = 0xFF;
      for (char d : decoded) check ^= static_cast<uint8_t>(d);
      // Sender id, device id, status and check byte at least; anything
      // shorter would be read past its end by the reply tests.
      return check == 0 && decoded.size() >= 4;
    }
    ReadStuffedByte(b, escape, decoded);
  }
  return false;
}

size_t PacketFrameEnd(std::string_view buffer, size_t start) {
  bool escape = false;
  for (size_t i = start + 2; i < buffer.size(); ++i) {
    const auto b = static_cast<uint8_t>(buffer[i]);
    if (escape) {
      if (b == kPacketEnd) return i + 1;
      escape = false;
    } else if (b == kPacketEsc) {
      escape = true;
    }
  }
  return std::string_view::npos;
}

std::optional<PacketMatch> FindPacketReply(std::string_view buffer, const PacketAccept& accept) {
  PacketReplySearch search;
  return search.Find(buffer, accept);
}

void PacketReplySearch::Reset() {
  scanned_ = 0;
  while (open_ > 0) DropStream(open_ - 1);
  best_.reset();
}

PacketReplySearch::Stream& PacketReplySearch::OpenStream() {
  if (open_ == streams_.size()) streams_.emplace_back();
  Stream& s = streams_[open_++];
  s.escape = false;
  s.check = 0;
  return s;
}

void PacketReplySearch::DropStream(size_t k) {
  std::swap(streams_[k], streams_[open_ - 1]);
  streams_[--open_].candidates.clear();
}

void PacketReplySearch::Step(Stream& s, uint8_t b, bool& ended) {
  ended = false;
  if (!s.escape) {
    if (b == kPacketEsc) {
      s.escape = true;
    } else {
      s.check ^= b;
    }
    return;
  }
  s.escape = false;
  if (b == kPacketEnd) ended = true;
  else if (b == kPacketEsc) s.check ^= b;
  // Any other byte is a start marker or a run of zeros: the check value stays.
}

void PacketReplySearch::Close(std::string_view buffer, Stream& s, size_t end, const PacketAccept& accept) {
  // Earlier markers first: the first one accepted is the stream's answer.
  std::sort(s.candidates.begin(), s.candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.start < b.start; });
  // Only a sound check value is worth decoding.
  auto sound = [&](const Candidate& c) { return (0xFF ^ s.check ^ c.check) == 0; };
  auto first = std::find_if(s.candidates.begin(), s.candidates.end(), sound);
  if (first == s.candidates.end() || (best_ && best_->start < first->start)) return;
  // One decoding for all: every parse reads the bytes after a start marker
  // alike (ESC 01 leaves a parse in its plain state, whether it was read as
  // a marker or as an escaped ESC and a 01), so each later candidate's
  // packet is the tail of the first one's from where the first one stood
  // after that marker.
  std::string& decoded = decoded_;
  decoded.clear();
  offsets_.clear();
  bool escape = false;
  auto next = first;
  for (size_t i = first->start; i < end; ++i) {
    ReadStuffedByte(static_cast<uint8_t>(buffer[i]), escape, decoded);
    // The marker's 01 read: the candidate's packet begins here.
    if (next != s.candidates.end() && next->start + 1 == i) {
      if (sound(*next)) offsets_.push_back({next->start, decoded.size()});
      ++next;
    }
  }
  for (const auto& [start, offset] : offsets_) {
    if (best_ && best_->start < start) return;
    if (decoded.size() - offset < 4) continue;  // too short to be a reply
    const std::string_view packet = std::string_view(decoded).substr(offset);
    if (accept && !accept(packet)) continue;
    if (!best_ || start < best_->start) best_ = PacketMatch{start, std::string(packet)};
    return;
  }
}

std::optional<PacketMatch> PacketReplySearch::Find(std::string_view buffer, const PacketAccept& accept) {
  if (buffer.size() < scanned_) Reset();
  const size_t size = std::min<size_t>(buffer.size(), UINT32_MAX);
  size_t i = scanned_;
  for (; i < size; ++i) {
    const auto b = static_cast<uint8_t>(buffer[i]);
    if (b == kPacketEsc) {
      // Whether a packet starts here shows with the next byte.
      if (i + 1 == size) break;
      if (static_cast<uint8_t>(buffer[i + 1]) == kPacketStart) {
        // The new parse reads ESC 01 from a plain state: it joins the stream
        // that is in that state here, or opens one.
        Stream* plain = nullptr;
        for (size_t k = 0; k < open_ && !plain; ++k) {
          if (!streams_[k].escape) plain = &streams_[k];
        }
        if (!plain) plain = &OpenStream();
        plain->candidates.push_back({static_cast<uint32_t>(i), plain->check});
      }
    }
    for (size_t k = 0; k < open_;) {
      bool ended = false;
      Step(streams_[k], b, ended);
      if (ended) {
        Close(buffer, streams_[k], i, accept);
        DropStream(k);  // the last stream moves to k, and is stepped next
      } else {
        ++k;
      }
    }
    if (open_ == 2 && streams_[0].escape == streams_[1].escape) {
      // Both parses read alike from here on: one stream. The shorter list
      // joins the longer, its check values measured against the survivor's,
      // so that no candidate moves more than a few times however the
      // streams part and join.
      if (streams_[0].candidates.size() < streams_[1].candidates.size()) std::swap(streams_[0], streams_[1]);
      Stream& keep = streams_[0];
      const Stream& gone = streams_[1];
      for (Candidate c : gone.candidates) {
        c.check = keep.check ^ gone.check ^ c.check;
        keep.candidates.push_back(c);
      }
      DropStream(1);
    }
  }
  scanned_ = i;
  return best_;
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

size_t AsciiFrameEnd(std::string_view buffer, size_t start) {
  const size_t bang = buffer.find('!', start);
  if (bang == std::string_view::npos) return bang;
  const size_t lf = buffer.find('\n', bang);
  return lf == std::string_view::npos ? lf : lf + 1;
}

std::optional<AsciiMatch> FindAsciiReply(std::string_view buffer, const AsciiAccept& accept) {
  AsciiReplySearch search;
  return search.Find(buffer, accept);
}

void AsciiReplySearch::Reset() {
  scanned_ = 0;
  slash_ = std::string_view::npos;
  pending_.clear();
  best_.reset();
}

std::optional<AsciiMatch> AsciiReplySearch::Find(std::string_view buffer, const AsciiAccept& accept) {
  if (buffer.size() < scanned_) Reset();
  if (best_) return best_;
  for (size_t i = scanned_; i < buffer.size(); ++i) {
    const char c = buffer[i];
    if (c == '/') {
      slash_ = i;
    } else if (c == '!') {
      if (slash_ == std::string_view::npos) continue;
      const std::string_view inner = buffer.substr(slash_ + 1, i - slash_ - 1);
      // Sender id, device id and status at least, in whole pairs. Every
      // byte must be hex: a digit garbled into another character counts 0
      // in the checksum, so "00" garbled into "0G" would pass it.
      bool hex = inner.size() % 2 == 0 && inner.size() >= 6;
      for (size_t k = 0; hex && k < inner.size(); ++k) hex = IsHexDigit(inner[k]);
      if (hex) pending_.push_back({slash_, i});
      slash_ = std::string_view::npos;
    } else if (c == '\n' && !pending_.empty()) {
      // Every candidate waiting has a line feed after its "!" now; earlier
      // ones first.
      for (const Candidate& k : pending_) {
        const std::string_view inner = buffer.substr(k.start + 1, k.bang - k.start - 1);
        // Two hex digits after "!": a line feed among them is no check byte.
        const int stored = HexPairValue(buffer, k.bang + 1);
        if (stored < 0 || stored != FrameChecksum(inner, inner.size() / 2)) continue;
        AsciiMatch m;
        m.start = k.start;
        m.senderId = static_cast<uint8_t>(HexPairValue(inner, 0));
        m.deviceId = static_cast<uint8_t>(HexPairValue(inner, 2));
        m.status = static_cast<uint8_t>(HexPairValue(inner, 4));
        m.payload = std::string(inner.substr(4));
        if (!accept || accept(m)) {
          best_ = std::move(m);
          break;
        }
      }
      pending_.clear();
      if (best_) break;
    }
  }
  scanned_ = buffer.size();
  return best_;
}

}  // namespace zem
