#pragma once

// The simulated devices' receive buffer: cuts what the line brings into
// whole request frames, packet frames (ESC 01 ... ESC 00) and, for devices
// that speak it, ASCII lines ("/" ... line feed). Bytes before a start are
// dropped, an unfinished frame waits for the next piece, a trailing ESC is
// kept (it may begin a start marker), and a buffer that grows past its limit
// is dropped whole, so that a flood of garbage is not kept.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zem::devsim {

class FrameInput {
 public:
  struct Frame {
    bool packet = false;
    // A packet frame: its bytes from ESC 01 to ESC 00, both included. An
    // ASCII frame: the line from its "/" up to, not including, the line feed.
    std::string text;
  };

  FrameInput(size_t limit, bool ascii) : limit_(limit), ascii_(ascii) {}

  // Appends bytes and returns the whole frames now in the buffer, in order.
  std::vector<Frame> Take(std::string_view bytes);

 private:
  std::string input_;
  size_t limit_;
  bool ascii_;
};

// Length of the packet frame at the start of text (its ESC 01), escaped
// bytes skipped; 0 while its ESC 00 has not arrived.
size_t PacketLength(std::string_view text);

}  // namespace zem::devsim
