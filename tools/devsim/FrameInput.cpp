/*
 * Cuts incoming bytes into request frames. Each pass looks for the earliest start marker (ESC 01,
 * or a slash in ASCII mode), drops whatever comes before it, and takes whole frames until one is
 * still unfinished.
 */
#include "devsim/FrameInput.h"

#include <algorithm>

#include "core/PacketFrame.h"

namespace zem::devsim {

size_t PacketLength(std::string_view text) {
  // The scan starts past the ESC 01 marker. An ESC followed by any nonzero byte escapes that byte,
  // so in 1B 01 41 1B 1B 1B 00 the escaped pair is skipped and the length is 7.
  for (size_t i = 2; i + 1 < text.size(); ++i) {
    if (static_cast<uint8_t>(text[i]) != kPacketEsc) continue;
    if (text[i + 1] == 0) return i + 2;
    ++i;  // the escaped byte
  }
  return 0;
}

std::vector<FrameInput::Frame> FrameInput::Take(std::string_view bytes) {
  std::vector<Frame> frames;
  input_.append(bytes);
  for (;;) {
    const size_t esc = input_.find("\x1B\x01", 0, 2);
    const size_t start = ascii_ ? std::min(esc, input_.find('/')) : esc;
    if (start == std::string::npos) {
      // A lone trailing ESC may be the first half of an ESC 01 split across two pieces.
      const bool keepEsc = !input_.empty() && static_cast<uint8_t>(input_.back()) == kPacketEsc;
      input_.erase(0, keepEsc ? input_.size() - 1 : input_.size());
      break;
    }
    input_.erase(0, start);
    if (input_[0] == '/') {
      const size_t lf = input_.find('\n');
      if (lf == std::string::npos) break;
      frames.push_back({false, input_.substr(0, lf)});
      input_.erase(0, lf + 1);
    } else {
      const size_t len = PacketLength(input_);
      if (len == 0) break;
      frames.push_back({true, input_.substr(0, len)});
      input_.erase(0, len);
    }
  }
  // The limit is checked after frames are taken out, so only an unfinished remainder is ever
  // dropped.
  if (input_.size() > limit_) input_.clear();
  return frames;
}

}  // namespace zem::devsim
