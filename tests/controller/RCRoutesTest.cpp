/*
 * Tests TZemRoutes, which parses a routes section from a hex-text image at its Position and writes
 * it back. Parse reads a route count, a little-endian table of block positions, route blocks of
 * variant bytes, end bytes and 2-byte frame references, and the frames those references name. Each
 * reference becomes its own FrameList record. Serialize writes blocks, frames and a check byte so
 * the section's bytes sum to 255 mod 256, and leaves the image unchanged when it refuses. The
 * tests cover a hand-built section, round trips, truncated or inconsistent input, states that
 * cannot be written, and deep copies.
 */
#include "controller/RCRoutes.h"

#include <gtest/gtest.h>

#include <string>

#include "common/ByteText.h"

namespace zem {
namespace {

// Builds a stored frame whose fixed fields fit their widths. Only the low bits and the two texts
// vary, so tests can tell frames apart and vary text lengths.
TFrameStore Frame(int bits0to3, const std::string& send = "", const std::string& answer = "") {
  TFrameStore s;
  s.Frame.Bits4to5 = 2;
  s.Frame.Bits0to3 = bits0to3;
  s.Frame.Word1 = 0x1234;
  s.Frame.Word3 = 0xFFFF;
  s.Frame.Byte5 = 5;
  s.Frame.Byte6 = 6;
  s.Frame.Byte7 = 7;
  s.Frame.SendText = send;
  s.Frame.AnswerText = answer;
  return s;
}

// A section at byte 2 of a 4-byte-prefixed text, written out by hand:
//   1 route at 5 with 2 variants: variant 0 (channel 3, sub-channel 1) has
//   lists of 1, 0, 0 frames; variant 1 (channel 0x3F, sub-channel 2) has
//   0, 0, 1 frames, naming the same frame position 16 again.
//   Route block: 1 + 4*2 + 2*2 = 13 bytes (5-17); frame at 18 (10 + 2 bytes).
//   Check byte at 30.
std::string HandSection() {
  std::string s = "AAAA";                      // bytes 0-1
  s += "01" "0500";                            // 2: one route, block at 5
  // 0x43 gives channel 3 in bits 0-5 and sub-channel 1 in bits 6-7. 0xBF gives channel 0x3F and
  // sub-channel 2.
  s += "02" "43" "BF";                         // 5: R = 2; variant bytes
  // Each end byte is the route's running reference count minus one. So lengths 1, 0, 0 give ends
  // 1, 1, 1, written as 00 00 00.
  s += "00" "00" "00";                         // variant 0 ends: 1, 1, 1 references
  s += "00" "00" "01";                         // variant 1 ends: 1, 1, 2
  s += "1200" "1200";                          // references: frame at 18 twice
  // A type byte, then Word1 and Word3 little-endian, three single bytes, two one-byte text
  // lengths, and then the send and answer texts.
  s += "F7" "3412" "FFFF" "05" "06" "07" "01" "01" "41" "4F";  // 18: the frame
  // Sums the 28 bytes 2-29. The check byte 255 - sum % 256 then makes bytes 2-30 total 255 mod
  // 256.
  const int sum = ImageByteSum(s + "00", 2, 28);
  return s + HexByte(static_cast<unsigned>(255 - sum % 256)) + "BBBB";
}

TEST(RCRoutes, HandWrittenSectionParses) {
  const std::string image = HandSection();
  TZemRoutes routes(2);
  ASSERT_TRUE(routes.Parse(image));
  ASSERT_EQ(routes.RouteCount(), 1);
  const TZemRouteWithVariants& r = routes.Routes[0];
  EXPECT_EQ(r.Position, 5);
  ASSERT_EQ(r.Variants.size(), 2u);
  EXPECT_EQ(r.Variants[0].Channel, 3);
  EXPECT_EQ(r.Variants[0].SubChannel, 1);
  EXPECT_EQ(r.Variants[1].Channel, 0x3F);
  EXPECT_EQ(r.Variants[1].SubChannel, 2);
  EXPECT_EQ(r.Variants[0].Frames[0], TIntArray{0});
  EXPECT_TRUE(r.Variants[0].Frames[1].empty());
  EXPECT_EQ(r.Variants[1].Frames[2], TIntArray{1});
  // The second reference to one position is a record of its own.
  ASSERT_EQ(routes.FrameList.Count(), 2);
  const TZemRouteFrame& f = routes.FrameList.GetFrame(0)->Frame;
  // (0xF7 >> 4) & 3 = 3 and 0xF7 & 0xF = 7.
  EXPECT_EQ(f.Bits4to5, 3);  // 0xF7: bits 6-7 ignored
  EXPECT_EQ(f.Bits0to3, 7);
  EXPECT_EQ(f.Word1, 0x1234);
  EXPECT_EQ(f.Word3, 0xFFFF);
  EXPECT_EQ(f.Byte5, 5);
  EXPECT_EQ(f.Byte6, 6);
  EXPECT_EQ(f.Byte7, 7);
  EXPECT_EQ(f.SendText, "41");
  EXPECT_EQ(f.AnswerText, "4F");
  EXPECT_EQ(routes.FrameList.GetFrame(1)->Frame, f);

  // Written again: both records take bytes, the first byte loses bits 6-7.
  std::string out(2 * 64, '0');
  ASSERT_TRUE(routes.Serialize(out));
  // One count byte, a 2-byte table entry, the 13-byte block, two 12-byte records and the check
  // byte: 41 bytes.
  EXPECT_EQ(routes.Size(), 1 + 2 + 13 + 2 * 12 + 1);
  // Written back as (3 << 4) | 7 = 0x37.
  EXPECT_EQ(ReadImageByte(out, routes.FrameList.GetFrame(0)->Id), 0x37);
  EXPECT_EQ(ImageByteSum(out, 2, routes.Size()) % 256, 255);
  TZemRoutes back(2);
  ASSERT_TRUE(back.Parse(out));
  EXPECT_EQ(back.FrameList.Count(), 2);
  // References are FrameList indices, so the two records keep indices 0 and 1 and the variants
  // compare equal.
  EXPECT_EQ(back.Routes[0].Variants, routes.Routes[0].Variants);
}

TEST(RCRoutes, RoundTripsAndEndBytes) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::array<int, 3>>> lists;  // per route, per variant: list lengths
    std::vector<std::string> endBytes;                   // of route 0, as written
  } cases[] = {
      {"lists 2, 0, 1", {{{2, 0, 1}}}, {"01", "01", "02"}},
      {"empty variant first", {{{0, 0, 0}, {1, 0, 0}}}, {"FF", "FF", "FF", "00", "00", "00"}},
      {"two routes count from 0 each", {{{1, 1, 0}}, {{0, 2, 0}}}, {"00", "01", "01"}},
      {"route without variants", {{}}, {}},
  };
  for (const Case& c : cases) {
    TZemRoutes routes(3);
    int frame = 0;
    for (const auto& route : c.lists) {
      TZemRouteWithVariants r;
      for (const auto& lengths : route) {
        TZemRoute v;
        // Channel stays within 1-60 and sub-channel within 0-3, inside their 6 and 2 bits. Send
        // texts alternate between empty and two bytes, so record sizes differ.
        v.Channel = 1 + frame % 60;
        v.SubChannel = frame % 4;
        for (int j = 0; j < 3; ++j)
          for (int k = 0; k < lengths[j]; ++k)
          {
            // AddCopy's return value is stored as the reference, making each reference an index
            // into FrameList.
            v.Frames[j].push_back(routes.FrameList.AddCopy(Frame(frame % 16, frame % 2 ? "AABB" : "", "01")));
            ++frame;
          }
        r.Variants.push_back(v);
      }
      routes.Routes.push_back(r);
    }
    std::string image(2 * 300, 'E');
    ASSERT_TRUE(routes.Serialize(image)) << c.name;
    // With Position 3, the count byte is at 3 and route 0's table word at 4. The block starts with
    // its variant count r, then r variant bytes, then the end bytes. Each byte takes two hex
    // characters, hence the factor 2.
    const int q = ReadImageWord(image, 4);
    const int r = ReadImageByte(image, q);
    for (size_t i = 0; i < c.endBytes.size(); ++i)
      EXPECT_EQ(image.substr(2 * (q + 1 + r + i), 2), c.endBytes[i]) << c.name << " " << i;
    // Route blocks follow each other without gaps.
    for (int g = 1; g < routes.RouteCount(); ++g)
      EXPECT_EQ(routes.Routes[g].Position, routes.Routes[g - 1].Position + routes.Routes[g - 1].Size) << c.name;
    EXPECT_EQ(ImageByteSum(image, 3, routes.Size()) % 256, 255) << c.name;

    TZemRoutes back(3);
    ASSERT_TRUE(back.Parse(image)) << c.name;
    ASSERT_EQ(back.RouteCount(), routes.RouteCount()) << c.name;
    for (int g = 0; g < routes.RouteCount(); ++g)
      EXPECT_EQ(back.Routes[g].Variants, routes.Routes[g].Variants) << c.name;
    ASSERT_EQ(back.FrameList.Count(), routes.FrameList.Count()) << c.name;
    for (int i = 0; i < back.FrameList.Count(); ++i)
      EXPECT_EQ(back.FrameList.GetFrame(i)->Frame, routes.FrameList.GetFrame(i)->Frame) << c.name;
    std::string again(2 * 300, 'E');
    ASSERT_TRUE(back.Serialize(again));
    // Serializing the parsed copy must reproduce the image exactly, including the untouched 'E'
    // filler.
    EXPECT_EQ(again, image) << c.name;
  }
}

TEST(RCRoutes, SectionsThatClaimTooMuchDoNotParse) {
  const std::string good = HandSection();
  struct Case {
    const char* name;
    std::string image;
  } cases[] = {
      {"no routes", "AAAA00"},
      {"route table past the end", "AAAA02" "0500"},
      {"block past the end", "AAAA01" "FF00"},
      {"references past the end", good.substr(0, 2 * 16)},
      {"frame past the end", good.substr(0, 2 * 22)},
      {"send text past the end", good.substr(0, 2 * 28)},
      {"not hex", "AAAA01" "0500" "0G"},
      {"negative list", "AAAA01" "0500" "01" "00" "05" "02" "05"},
  };
  // Cuts at 16, 22 and 28 bytes stop inside the references (14-17), the frame (from 18) and the
  // send text (28). The negative case has ends 5, 2, 5, so its second list would hold -3
  // references.
  for (const Case& c : cases) {
    TZemRoutes routes(2);
    // The frame added first means each Parse starts from a non-empty FrameList.
    routes.FrameList.AddCopy(Frame(1));
    EXPECT_FALSE(routes.Parse(c.image)) << c.name;
  }
  TZemRoutes empty(2);
  EXPECT_FALSE(empty.Parse("AAAA00"));
  // A failed Parse on a fresh object leaves its FrameList empty.
  EXPECT_EQ(empty.FrameList.Count(), 0);
  // Image words are little-endian: "3412" reads as 0x1234.
  EXPECT_EQ(ReadImageWord("3412", 0), 0x1234);
}

TEST(RCRoutes, SerializeRefusesWhatTheFormatCannotHold) {
  // One route, one variant and one frame with a 1-byte send text take 1 + 2 + 7 + 11 + 1 = 22
  // bytes. At position 90 they overrun the 100-byte image, and at 65530 they pass 65535.
  const auto base = [] {
    auto r = std::make_unique<TZemRoutes>(0);
    TZemRouteWithVariants route;
    TZemRoute v;
    v.Frames[0].push_back(r->FrameList.AddCopy(Frame(1, "AA")));
    route.Variants.push_back(v);
    r->Routes.push_back(route);
    return r;
  };
  struct Case {
    const char* name;
    void (*spoil)(TZemRoutes&);
  } cases[] = {
      {"reference to no frame", [](TZemRoutes& r) { r.Routes[0].Variants[0].Frames[1].push_back(7); }},
      {"reference to a deleted frame", [](TZemRoutes& r) { r.FrameList.GetFrame(0)->Deleted = -1; }},
      {"256 routes", [](TZemRoutes& r) { r.Routes.resize(256); }},
      {"256 variants", [](TZemRoutes& r) { r.Routes[0].Variants.resize(256); }},
      {"256 references in a route",
       [](TZemRoutes& r) { r.Routes[0].Variants[0].Frames[2].assign(255, 0); }},
      {"channel of 7 bits", [](TZemRoutes& r) { r.Routes[0].Variants[0].Channel = 64; }},
      {"sub-channel of 3 bits", [](TZemRoutes& r) { r.Routes[0].Variants[0].SubChannel = 4; }},
      {"text of 256 bytes", [](TZemRoutes& r) { r.FrameList.GetFrame(0)->Frame.SendText = std::string(512, 'A'); }},
      {"odd text", [](TZemRoutes& r) { r.FrameList.GetFrame(0)->Frame.AnswerText = "ABC"; }},
      {"word of 17 bits", [](TZemRoutes& r) { r.FrameList.GetFrame(0)->Frame.Word3 = 0x10000; }},
      {"image too short", [](TZemRoutes& r) { r.Position = 90; }},
      {"past position 65535", [](TZemRoutes& r) { r.Position = 65530; }},
  };
  for (const Case& c : cases) {
    auto r = base();
    std::string image(2 * 100, '0');
    // Shows the base state is writable, so each failure comes from its own spoil.
    ASSERT_TRUE(r->CanSerialize(image)) << c.name;
    c.spoil(*r);
    const std::string before = image;
    EXPECT_FALSE(r->Serialize(image)) << c.name;
    // A refused Serialize writes nothing into the image.
    EXPECT_EQ(image, before) << c.name;
  }
}

TEST(RCRoutes, CopiesShareNothing) {
  TZemRoutes source(9);
  TZemRouteWithVariants route;
  TZemRoute v;
  v.Frames[0].push_back(source.FrameList.AddCopy(Frame(1, "AA")));
  route.Variants.push_back(v);
  source.Routes.push_back(route);
  // CreateCopy keeps Position and duplicates both routes and frames, so the edits below reach only
  // the copy.
  auto copy = TZemRoutes::CreateCopy(source);
  EXPECT_EQ(copy->Position, 9);
  copy->Routes[0].Variants[0].Frames[0].push_back(0);
  copy->FrameList.GetFrame(0)->Frame.SendText = "BB";
  EXPECT_EQ(source.Routes[0].Variants[0].Frames[0].size(), 1u);
  EXPECT_EQ(source.FrameList.GetFrame(0)->Frame.SendText, "AA");
  // GetFrame returns null for an index past the last record.
  EXPECT_EQ(source.FrameList.GetFrame(1), nullptr);
  // A deleted frame is not found by its position.
  source.FrameList.GetFrame(0)->Id = 40;
  EXPECT_NE(source.FrameList.FindById(40), nullptr);
  source.FrameList.GetFrame(0)->Deleted = 1;
  EXPECT_EQ(source.FrameList.FindById(40), nullptr);
  // A deleted frame adds nothing to TotalSize.
  EXPECT_EQ(source.FrameList.TotalSize(), 0);
}

}  // namespace
}  // namespace zem
