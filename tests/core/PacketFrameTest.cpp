#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/ByteText.h"
#include "core/PacketFrame.h"

namespace zem {
namespace {

std::string Hex(std::string_view s) { return BytesToHexUpper(s); }

// Frames written out by hand, each in the direction it travels.
struct FrameVector {
  const char* name;
  std::string body;      // bytes before the check byte
  bool zeroRuns;         // built as a device builds its replies
  std::string wire;
};

class PacketFrameVectors : public ::testing::TestWithParam<FrameVector> {};

TEST_P(PacketFrameVectors, BuildsTheWireBytesAndDecodesThemBack) {
  const FrameVector& v = GetParam();
  std::string wire = v.zeroRuns ? BuildPacketFrameZeroRuns(v.body) : BuildPacketFrame(v.body);
  EXPECT_EQ(Hex(wire), Hex(v.wire));
  std::string decoded;
  ASSERT_TRUE(UnstuffPacket(v.wire, decoded));
  std::string expected = v.body;
  expected.push_back(static_cast<char>(PacketCheckByte(v.body)));
  EXPECT_EQ(Hex(decoded), Hex(expected));
}

INSTANTIATE_TEST_SUITE_P(
    HandWritten, PacketFrameVectors,
    ::testing::Values(
        // Version request to any device, sender 1.
        FrameVector{"Request", Bytes({0xFF, 0x01, 0x0A}), false,
                    Bytes({0x1B, 0x01, 0xFF, 0x01, 0x0A, 0x0B, 0x1B, 0x00})},
        // An ESC in the body goes doubled.
        FrameVector{"EscapedBody", Bytes({0x05, 0x01, 0x1B}), false,
                    Bytes({0x1B, 0x01, 0x05, 0x01, 0x1B, 0x1B, 0xE0, 0x1B, 0x00})},
        // A check byte of 1B is doubled too: 255 ^ 05 ^ 01 ^ E0 = 1B.
        FrameVector{"EscapedCheck", Bytes({0x05, 0x01, 0xE0}), false,
                    Bytes({0x1B, 0x01, 0x05, 0x01, 0xE0, 0x1B, 0x1B, 0x1B, 0x00})},
        // The reply example: two data zeros as ESC 02, the single status zero plain.
        FrameVector{"ReplyZeroRun", Bytes({0x01, 0x05, 0x00, 0x12, 0x00, 0x00, 0x34}), true,
                    Bytes({0x1B, 0x01, 0x01, 0x05, 0x00, 0x12, 0x1B, 0x02, 0x34, 0xDD, 0x1B, 0x00})},
        // Three zeros are ESC 03; 27 zeros cannot be ESC 1B, so 26 + 1.
        FrameVector{"ThreeZeros", Bytes({0x01, 0x05, 0x00, 0x00, 0x00}), true,
                    Bytes({0x1B, 0x01, 0x01, 0x05, 0x1B, 0x03, 0xFB, 0x1B, 0x00})},
        FrameVector{"TwentySevenZeros", Bytes({0x01, 0x05}) + std::string(27, '\0'), true,
                    Bytes({0x1B, 0x01, 0x01, 0x05, 0x1B, 0x1A, 0x00, 0xFB, 0x1B, 0x00})},
        FrameVector{"LongRun", Bytes({0x01, 0x05}) + std::string(300, '\0'), true,
                    Bytes({0x1B, 0x01, 0x01, 0x05, 0x1B, 0xFF, 0x1B, 0x2D, 0xFB, 0x1B, 0x00})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PacketCheckByte, EmptyIs255AndFFIs0) {
  EXPECT_EQ(PacketCheckByte(nullptr, 0), 0xFF);
  EXPECT_EQ(PacketCheckByte(std::string_view()), 0xFF);
  uint8_t ff = 0xFF;
  EXPECT_EQ(PacketCheckByte(&ff, 1), 0x00);
  const uint8_t body[] = {0xFF, 0x01, 0x0A, 0x77};
  EXPECT_EQ(PacketCheckByte(body, 3), 0x0B);  // only count bytes
}

TEST(UnstuffPacket, EscapesAndRejections) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    std::string decoded;
  };
  std::vector<Case> cases = {
      {"escaped ESC counts once in the check",
       Bytes({0x1B, 0x01, 0x01, 0x05, 0x00, 0x1B, 0x1B, 0xE0, 0x1B, 0x00}), true,
       Bytes({0x01, 0x05, 0x00, 0x1B, 0xE0})},
      {"stray start marker inside is skipped",
       Bytes({0x1B, 0x01, 0x01, 0x05, 0x1B, 0x01, 0x00, 0xFB, 0x1B, 0x00}), true,
       Bytes({0x01, 0x05, 0x00, 0xFB})},
      {"bytes after the end marker are not read",
       Bytes({0x1B, 0x01, 0x01, 0x05, 0x00, 0xFB, 0x1B, 0x00, 0x55, 0x1B}), true,
       Bytes({0x01, 0x05, 0x00, 0xFB})},
      {"no end marker", Bytes({0x1B, 0x01, 0x01, 0x05, 0x00, 0xFB}), false, ""},
      {"ends on a lone ESC", Bytes({0x1B, 0x01, 0x01, 0x05, 0x00, 0xFB, 0x1B}), false, ""},
      {"wrong check byte", Bytes({0x1B, 0x01, 0x01, 0x05, 0x00, 0xFA, 0x1B, 0x00}), false, ""},
      // Three decoded bytes whose check passes have no status byte.
      {"too short to hold a status", Bytes({0x1B, 0x01, 0x01, 0x05, 0xFB, 0x1B, 0x00}), false, ""},
      {"empty packet", Bytes({0x1B, 0x01, 0x1B, 0x00}), false, ""},
      {"only the check byte", Bytes({0x1B, 0x01, 0xFF, 0x1B, 0x00}), false, ""},
  };
  for (const Case& c : cases) {
    std::string decoded;
    EXPECT_EQ(UnstuffPacket(c.text, decoded), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(Hex(decoded), Hex(c.decoded)) << c.what;
    }
  }
}

// The reply example of the protocol, as a device sends it.
const std::string kReply = Bytes({0x1B, 0x01, 0x01, 0x05, 0x00, 0x12, 0x1B, 0x02, 0x34, 0xDD, 0x1B, 0x00});

bool FromSender1Device5(std::string_view d) {
  return static_cast<uint8_t>(d[0]) == 0x01 && static_cast<uint8_t>(d[1]) == 0x05;
}

TEST(FindPacketReply, FindsTheReplyInEverySplit) {
  // Fed in two pieces at every byte, as a line may deliver it: nothing is
  // found before the last byte, and the whole reply after it.
  for (size_t cut = 0; cut <= kReply.size(); ++cut) {
    std::string buffer = kReply.substr(0, cut);
    auto early = FindPacketReply(buffer, FromSender1Device5);
    EXPECT_EQ(early.has_value(), cut == kReply.size()) << "cut " << cut;
    buffer += kReply.substr(cut);
    auto m = FindPacketReply(buffer, FromSender1Device5);
    ASSERT_TRUE(m.has_value()) << "cut " << cut;
    EXPECT_EQ(Hex(m->decoded), "0105001200003" "4DD");
  }
}

TEST(FindPacketReply, SkipsGarbageCorruptAndForeignPackets) {
  std::string corrupt = kReply;
  corrupt[9] = static_cast<char>(0xDC);
  std::string foreign = BuildPacketFrameZeroRuns(Bytes({0x00, 0x05, 0x00, 0x12}));  // stale sender id
  std::string truncated = kReply.substr(0, 7);
  struct Case {
    const char* what;
    std::string buffer;
    bool found;
    size_t start;
  };
  std::vector<Case> cases = {
      {"garbage before", Bytes({0x33, 0x1B, 0x1B}) + kReply, true, 3},
      {"unfinished packet before", Bytes({0x1B, 0x01, 0x44}) + kReply, true, 3},
      {"corrupt first", corrupt + kReply, true, corrupt.size()},
      {"stale first", foreign + kReply, true, foreign.size()},
      {"truncated first", truncated + kReply, true, truncated.size()},
      {"corrupt only", corrupt, false, 0},
      {"stale only", foreign, false, 0},
      {"ASCII reply", "/01050012000034!4C\r\n", false, 0},
      {"empty", "", false, 0},
  };
  for (const Case& c : cases) {
    auto m = FindPacketReply(c.buffer, FromSender1Device5);
    ASSERT_EQ(m.has_value(), c.found) << c.what;
    if (c.found) {
      EXPECT_EQ(m->start, c.start) << c.what;
    }
  }
}

// The search as the protocol defines it: every start marker in turn,
// decoded on its own to the end of the buffer.
std::optional<PacketMatch> NaiveSearch(std::string_view buffer, const PacketAccept& accept) {
  std::string decoded;
  for (size_t at = buffer.find("\x1B\x01", 0, 2); at != std::string_view::npos;
       at = buffer.find("\x1B\x01", at + 2, 2)) {
    if (UnstuffPacket(buffer.substr(at), decoded) && (!accept || accept(decoded))) return PacketMatch{at, decoded};
  }
  return std::nullopt;
}

// Buffers made of the pieces that matter to the decoder: markers, escapes,
// zero runs, whole frames (some foreign, some corrupt) and plain bytes.
std::string RandomLine(std::mt19937& rng) {
  std::string s;
  const int pieces = std::uniform_int_distribution<int>(0, 40)(rng);
  for (int i = 0; i < pieces; ++i) {
    switch (std::uniform_int_distribution<int>(0, 8)(rng)) {
      case 0: s += Bytes({0x1B, 0x01}); break;
      case 1: s += Bytes({0x1B, 0x00}); break;
      case 2: s += Bytes({0x1B, 0x1B}); break;
      case 3: s += Bytes({0x1B, std::uniform_int_distribution<int>(2, 255)(rng)}); break;
      case 4: s += Bytes({0x1B}); break;
      case 5: s += kReply; break;
      case 6:
        s += BuildPacketFrameZeroRuns(Bytes({std::uniform_int_distribution<int>(0, 2)(rng), 0x05, 0, 0, 0x1B}));
        break;
      case 7: {
        std::string bad = kReply;
        bad[std::uniform_int_distribution<size_t>(2, bad.size() - 3)(rng)] ^= 0x40;
        s += bad;
        break;
      }
      default: s.push_back(static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng))); break;
    }
  }
  return s;
}

TEST(FindPacketReply, GrowingSearchAgreesWithTheDefinitionAtEveryPiece) {
  std::mt19937 rng(7);
  const PacketAccept accepts[] = {FromSender1Device5, nullptr, [](std::string_view d) { return d.size() > 5; }};
  // One search for all lines, as a device keeps it: Reset must leave
  // nothing of the last line behind but the room it took.
  PacketReplySearch search;
  for (int round = 0; round < 3000; ++round) {
    const std::string line = RandomLine(rng);
    const PacketAccept& accept = accepts[round % 3];
    auto expected = NaiveSearch(line, accept);
    auto whole = FindPacketReply(line, accept);
    ASSERT_EQ(whole.has_value(), expected.has_value()) << Hex(line);
    if (expected) {
      EXPECT_EQ(whole->start, expected->start) << Hex(line);
      EXPECT_EQ(Hex(whole->decoded), Hex(expected->decoded)) << Hex(line);
    }
    // The same bytes arriving in pieces: after each one the search answers
    // as the definition does for what has arrived.
    search.Reset();
    for (size_t end = 0; end < line.size();) {
      end = std::min(line.size(), end + std::uniform_int_distribution<size_t>(1, 9)(rng));
      const std::string_view part = std::string_view(line).substr(0, end);
      auto want = NaiveSearch(part, accept);
      auto got = search.Find(part, accept);
      ASSERT_EQ(got.has_value(), want.has_value()) << Hex(part);
      if (want) {
        ASSERT_EQ(got->start, want->start) << Hex(part);
        ASSERT_EQ(Hex(got->decoded), Hex(want->decoded)) << Hex(part);
      }
    }
  }
}

// Many start markers whose packets all end at the reply's end marker with a
// sound check value, refused but for the last: each is a tail of one
// decoding, also where an earlier parse reads the marker as an escaped ESC
// and a 01 (1A 1B 1B 01).
TEST(FindPacketReply, ManySoundCandidatesEndingTogether) {
  const std::string plain = Bytes({0x1B, 0x01, 0x41, 0x41});
  const std::string escaped = Bytes({0x1A, 0x1B, 0x1B, 0x01});
  enum Where { kTheReply, kTheFirst, kBetween };
  struct Case {
    const char* what;
    PacketAccept accept;
    Where where;
  };
  const Case cases[] = {
      {"only the reply is taken", FromSender1Device5, kTheReply},
      {"the first is taken", nullptr, kTheFirst},
      {"the first of at most 40 bytes is taken", [](std::string_view d) { return d.size() <= 40; }, kBetween},
  };
  for (const std::string& prefix : {plain, escaped, plain + escaped}) {
    std::string line;
    for (int i = 0; i < 300; ++i) line += prefix;
    line += "AA";  // the last marker's packet is not the reply's body
    const size_t replyAt = line.size();
    line += kReply;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " after " + Hex(prefix));
      const auto want = NaiveSearch(line, c.accept);
      ASSERT_TRUE(want.has_value());
      const size_t first = line.find(Bytes({0x1B, 0x01}));
      const size_t expected = c.where == kTheReply ? replyAt : first;
      if (c.where == kBetween) {
        EXPECT_GT(want->start, first);
        EXPECT_LT(want->start, replyAt);
      } else {
        EXPECT_EQ(want->start, expected);
      }
      const auto got = FindPacketReply(line, c.accept);
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->start, want->start);
      EXPECT_EQ(Hex(got->decoded), Hex(want->decoded));
    }
  }
}

TEST(FindPacketReply, ResetAndAShorterBufferStartAfresh) {
  PacketReplySearch search;
  EXPECT_TRUE(search.Find(kReply, FromSender1Device5).has_value());
  // The buffer was emptied and a stale reply came: not the old answer.
  EXPECT_FALSE(search.Find(kReply.substr(0, 5), FromSender1Device5).has_value());
  search.Reset();
  const std::string twice = kReply + kReply;
  auto m = search.Find(twice, FromSender1Device5);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->start, 0u);
}

TEST(FrameChecksum, SumsHexPairsAndCountsOthersAsZero) {
  EXPECT_EQ(FrameChecksum("0100030", 3), 0x04);
  EXPECT_EQ(FrameChecksum("FF02", 2), 0x01);
  EXPECT_EQ(FrameChecksum("01zz02", 3), 0x03);
  EXPECT_EQ(FrameChecksum("01", 5), 0x01);  // no pairs past the end
}

TEST(BuildAsciiFrame, HandWrittenFrames) {
  struct Case {
    uint8_t device, sender;
    std::string request, frame;
  };
  std::vector<Case> cases = {
      {1, 0, "03", "/010003!04\r\n"},
      {0xFF, 0x0C, "0a", "/FF0C0A!15\r\n"},
      {0, 0, "071234", "/0000071234!4D\r\n"},
      {0, 1, "0", "/00010!01\r\n"},  // an odd last digit is sent, not summed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildAsciiFrame(c.device, c.sender, c.request), c.frame) << c.request;
  }
}

// Sender 00, device 05, status 00, data 12 34; sum 4B.
const std::string kAscii = "/0005001234!4B\r\n";

TEST(FindAsciiReply, FindsTheReplyInEverySplit) {
  auto any = [](const AsciiMatch&) { return true; };
  for (size_t cut = 0; cut <= kAscii.size(); ++cut) {
    std::string buffer = kAscii.substr(0, cut);
    // Complete once the line feed is there; the carriage return is optional.
    EXPECT_EQ(FindAsciiReply(buffer, any).has_value(), cut == kAscii.size()) << cut;
    buffer += kAscii.substr(cut);
    auto m = FindAsciiReply(buffer, any);
    ASSERT_TRUE(m.has_value()) << cut;
    EXPECT_EQ(m->payload, "001234");
    EXPECT_EQ(m->senderId, 0);
    EXPECT_EQ(m->deviceId, 5);
    EXPECT_EQ(m->status, 0);
  }
}

TEST(FindAsciiReply, SkipsMalformedCandidates) {
  auto sender0 = [](const AsciiMatch& m) { return m.senderId == 0; };
  struct Case {
    const char* what;
    std::string buffer;
    bool found;
    size_t start;
  };
  std::vector<Case> cases = {
      {"noise and a stray slash before", "x/zz" + kAscii, true, 4},
      {"wrong checksum first", "/0005001234!4C\r\n" + kAscii, true, 16},
      {"stale sender first", "/0105001234!4C\r\n" + kAscii, true, 16},
      {"odd count", "/0005001234F!00\r\n", false, 0},
      // Two bytes between "/" and "!" pass the checksum but hold no status.
      {"two bytes only", "/0005!05\r\n", false, 0},
      {"empty frame", "/!00\r\n", false, 0},
      {"no check digits", "/000500!\n", false, 0},
      {"line feed inside the check", "/000500!0\n5", false, 0},
      {"no line feed", "/0005001234!4B\r", false, 0},
      {"trailing slash", "/0005001234!4B\r\n" "/", true, 0},
      {"non-hex header", "/0G05001234!4B\r\n", false, 0},
      // A data byte 00 garbled into "0G" keeps the checksum (a non-hex pair
      // counts 0): still not a reply, the good copy after it is.
      {"garbled data digit", "/0005000G34!39\r\n/0005000034!39\r\n", true, 16},
      {"packet frame", Bytes({0x1B, 0x01, 0x00, 0x05, 0x00, 0xFA, 0x1B, 0x00}), false, 0},
  };
  for (const Case& c : cases) {
    auto m = FindAsciiReply(c.buffer, sender0);
    ASSERT_EQ(m.has_value(), c.found) << c.what;
    if (c.found) {
      EXPECT_EQ(m->start, c.start) << c.what;
    }
  }
}

// The definition, candidate by candidate: every "/" with the first "!"
// after it and the first line feed after that.
std::optional<AsciiMatch> NaiveAsciiSearch(std::string_view buffer, const AsciiAccept& accept) {
  for (size_t slash = buffer.find('/'); slash != std::string_view::npos; slash = buffer.find('/', slash + 1)) {
    const size_t bang = buffer.find('!', slash + 1);
    if (bang == std::string_view::npos) break;
    const size_t lf = buffer.find('\n', bang + 1);
    if (lf == std::string_view::npos) break;
    const std::string_view inner = buffer.substr(slash + 1, bang - slash - 1);
    if (inner.size() % 2 != 0 || inner.size() < 6 || lf < bang + 3) continue;
    bool hex = true;
    for (char c : inner) hex = hex && IsHexDigit(c);
    if (!hex || HexPairValue(buffer, bang + 1) != FrameChecksum(inner, inner.size() / 2)) continue;
    AsciiMatch m;
    m.start = slash;
    m.senderId = static_cast<uint8_t>(HexPairValue(inner, 0));
    m.deviceId = static_cast<uint8_t>(HexPairValue(inner, 2));
    m.status = static_cast<uint8_t>(HexPairValue(inner, 4));
    m.payload = std::string(inner.substr(4));
    if (!accept || accept(m)) return m;
  }
  return std::nullopt;
}

TEST(FindAsciiReply, AgreesWithTheDefinitionOverRandomLines) {
  std::mt19937 rng(11);
  // Few symbols, so that slashes, bangs, line feeds and sound checksums meet
  // often; whole frames are mixed in so that accepted replies occur.
  const std::string symbols = "/!\n\r0123G";
  const AsciiAccept accepts[] = {[](const AsciiMatch& m) { return m.senderId == 0; }, nullptr,
                                 [](const AsciiMatch& m) { return m.payload.size() > 6; }};
  int found = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string line;
    const size_t length = std::uniform_int_distribution<size_t>(0, 60)(rng);
    while (line.size() < length) {
      if (rng() % 8 == 0) {
        line += BuildAsciiFrame(static_cast<uint8_t>(rng() % 3), static_cast<uint8_t>(rng() % 2), "0012");
        if (rng() % 2) line.pop_back();  // sometimes without its line feed
      } else {
        line.push_back(symbols[rng() % symbols.size()]);
      }
    }
    const AsciiAccept& accept = accepts[round % 3];
    auto want = NaiveAsciiSearch(line, accept);
    auto got = FindAsciiReply(line, accept);
    ASSERT_EQ(got.has_value(), want.has_value()) << line;
    if (want) {
      ++found;
      EXPECT_EQ(got->start, want->start) << line;
      EXPECT_EQ(got->payload, want->payload) << line;
      EXPECT_EQ(got->senderId, want->senderId) << line;
    }
    // The same bytes arriving in pieces: after each one the growing search
    // answers as the definition does for what has arrived.
    AsciiReplySearch search;
    for (size_t end = 0; end < line.size();) {
      end = std::min(line.size(), end + std::uniform_int_distribution<size_t>(1, 7)(rng));
      const std::string_view part = std::string_view(line).substr(0, end);
      auto partWant = NaiveAsciiSearch(part, accept);
      auto partGot = search.Find(part, accept);
      ASSERT_EQ(partGot.has_value(), partWant.has_value()) << part;
      if (partWant) {
        ASSERT_EQ(partGot->start, partWant->start) << part;
        ASSERT_EQ(partGot->payload, partWant->payload) << part;
      }
    }
  }
  EXPECT_GT(found, 100);
}

TEST(FindAsciiReply, ResetAndAShorterBufferStartAfresh) {
  auto any = [](const AsciiMatch&) { return true; };
  AsciiReplySearch search;
  // A candidate waiting for its line feed, then the buffer is emptied and
  // another reply comes: the old candidate is gone with it.
  EXPECT_FALSE(search.Find("/0005001234!4B", any).has_value());
  EXPECT_FALSE(search.Find("\n", any).has_value());
  search.Reset();
  const std::string twice = "zz" + kAscii + kAscii;
  auto m = search.Find(twice, any);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->start, 2u);
  // The buffer was emptied and a piece of a reply came: not the old answer.
  EXPECT_FALSE(search.Find(kAscii.substr(0, 5), any).has_value());
}

}  // namespace
}  // namespace zem
