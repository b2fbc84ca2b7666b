// The simulated devices' receive buffer: frames cut at their ends whatever
// the pieces, garbage dropped, an unfinished frame kept for the next piece.

#include "devsim/FrameInput.h"

#include <gtest/gtest.h>

namespace zem::devsim {
namespace {

using namespace std::string_literals;

std::vector<std::string> Texts(const std::vector<FrameInput::Frame>& frames) {
  std::vector<std::string> out;
  for (const auto& f : frames) out.push_back((f.packet ? "P:" : "A:") + f.text);
  return out;
}

TEST(FrameInput, CutsFramesWhateverThePieces) {
  const std::string packet = "\x1B\x01\x05\x1B\x1B\x00\x1B\x00"s;  // an escaped ESC inside
  const std::string stream = "noise" + packet + "xx/0102!03\r\n" + packet;
  // Whole, and one byte at a time: the same frames.
  for (size_t piece : {stream.size(), size_t{1}, size_t{3}}) {
    FrameInput in(1024, true);
    std::vector<std::string> got;
    for (size_t i = 0; i < stream.size(); i += piece) {
      auto t = Texts(in.Take(std::string_view(stream).substr(i, piece)));
      got.insert(got.end(), t.begin(), t.end());
    }
    EXPECT_EQ(got, (std::vector<std::string>{"P:" + packet, "A:/0102!03\r", "P:" + packet})) << piece;
  }
  // A packet-only device takes no ASCII line.
  FrameInput packets(1024, false);
  EXPECT_EQ(Texts(packets.Take(stream)), (std::vector<std::string>{"P:" + packet, "P:" + packet}));
}

TEST(FrameInput, KeepsATrailingEscAndDropsAFlood) {
  FrameInput in(16, true);
  EXPECT_TRUE(in.Take("garbage\x1B"s).empty());
  EXPECT_EQ(Texts(in.Take("\x01\x07\x1B\x00"s)), std::vector<std::string>{"P:\x1B\x01\x07\x1B\x00"s});
  // An unfinished frame longer than the limit is dropped, and the next one
  // is found again.
  EXPECT_TRUE(in.Take("/" + std::string(40, '0')).empty());
  EXPECT_EQ(Texts(in.Take("\n/01!01\n")), std::vector<std::string>{"A:/01!01"});
}

}  // namespace
}  // namespace zem::devsim
