/*
 * Checks the modem initialization section kept as hex text inside an image: a header of a variant
 * count, two bytes per variant and a table of two-byte frame positions, followed by the frame
 * records and a check byte. Parse reads a section at its Position into Variants and the frame
 * list, appending one record per reference. Serialize lays the list out after the header, writes
 * positions, count bytes and the check byte, and refuses without touching the text. Variants refer
 * to records by index; deleted records keep their index but take no bytes.
 */
#include "controller/ModemInit.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "common/ByteText.h"

namespace zem {
namespace {

// A section at byte position 3 of an image, written out by hand:
//   2 variants; variant 0: channel 1, SIM card 2, frames A and B;
//   variant 1: channel 0, next SIM card (15), frame A again.
//   Header 1 + 2*2 + 2*3 = 11 bytes, so A sits at 14 and B at 29.
//   A: Disconnect 1, PauseOn 2, Timeout 258, Pause 3, Repeats 1, Limit FF,
//      send "AT\r", expect "OK" (15 bytes). B: all zero, empty texts (10 bytes).
//   Check byte at 39: 255 - (921 mod 256) = 0x66.
const std::string kPrefix = "AABBCC";
// Variant bytes carry the SIM card in the high nibble and the channel in the low one (21, F0).
// Each is followed by its count byte, the running frame total minus one: 2 - 1 = 01, then 3 - 1 =
// 02. Positions are image byte positions, low byte first.
const std::string kSection =
    "02" "21" "01" "F0" "02"
    "0E00" "1D00" "0E00"
    "01" "02" "0201" "0300" "01" "FF" "03" "02" "41540D" "4F4B"
    "00" "00" "0000" "0000" "00" "00" "00" "00"
    "66";
const std::string kImage = kPrefix + kSection + "DDEE";

// The record that frame A of kSection parses to; Position is left for the test to set.
TModemInitFrameStore FrameA() {
  TModemInitFrameStore s;
  s.Frame.Disconnect = 1;
  s.Frame.PauseOn = 2;
  s.Frame.Timeout = 258;
  s.Frame.Pause = 3;
  s.Frame.Repeats = 1;
  s.Frame.Limit = 255;
  s.Frame.SendText = "41540D";
  s.Frame.AnswerText = "4F4B";
  return s;
}

template <class List>
void MarkDeletedIn(List& list, int index) {
  if constexpr (requires { list.MarkDeleted(index); }) {
    list.MarkDeleted(index);
  } else {
    if (auto* s = list.GetFrame(index)) s->Deleted = -1;
  }
}

TEST(ModemInitImageHex, ReadsBytesAndWordsAndRefusesBadPairs) {
  // Indexes count bytes, not characters: index 1 is the pair at characters 2 and 3. Lower-case
  // digits are accepted.
  EXPECT_EQ(ReadImageByte("00fF7a", 1), 0xFF);
  // Words are read low byte first.
  EXPECT_EQ(ReadImageWord("0034127A", 1), 0x1234);
  EXPECT_THROW(ReadImageByte("00G1", 1), EImageConvertError);
  // Index 2 of a four-character text is past the end.
  EXPECT_THROW(ReadImageByte("0012", 2), EImageConvertError);
  EXPECT_THROW(ReadImageByte("001", 1), EImageConvertError);  // half a pair
  std::string text = "0000";
  // Only the low 16 bits are written, low byte first.
  EXPECT_TRUE(WriteImageWord(text, 0, 0x1ABCD));  // cut to 16 bits
  EXPECT_EQ(text, "CDAB");
  // Refused because index 2 is past the end, and the text is left as it was.
  EXPECT_FALSE(WriteImageByte(text, 2, 1));
  EXPECT_EQ(text, "CDAB");
}

TEST(ModemInitParse, HandWrittenSectionGivesOneRecordPerReference) {
  // The section's 37 bytes from position 3, check byte included, sum to 255 mod 256.
  ASSERT_EQ(ImageByteSum(kImage, 3, 37) % 256, 255);  // the vector's own check byte
  TModemInitialization section(3);
  ASSERT_EQ(section.Parse(kImage), TModemInitialization::TParseResult::Parsed);
  ASSERT_EQ(section.Variants.size(), 2u);
  EXPECT_EQ(section.Variants[0].Channel, 1);
  EXPECT_EQ(section.Variants[0].SimCard, 2);
  EXPECT_EQ(section.Variants[0].Frames, (TIntArray{0, 1}));
  EXPECT_EQ(section.Variants[1].Channel, 0);
  EXPECT_EQ(section.Variants[1].SimCard, 15);
  EXPECT_EQ(section.Variants[1].Frames, (TIntArray{2}));

  ASSERT_EQ(section.FrameList.Count(), 3);
  TModemInitFrameStore a = FrameA();
  a.Position = 14;
  EXPECT_EQ(*section.FrameList.GetFrame(0), a);
  // Frame A is referenced twice, so there are two records with equal contents at different
  // addresses.
  EXPECT_EQ(*section.FrameList.GetFrame(2), a);  // the same position, a record of its own
  EXPECT_NE(section.FrameList.GetFrame(0), section.FrameList.GetFrame(2));
  const TModemInitFrameStore* b = section.FrameList.GetFrame(1);
  EXPECT_EQ(b->Position, 29);
  EXPECT_EQ(b->Frame, TModemInitFrame{});
  // A frame is 10 header bytes plus its texts: 10 for B, 15 for A.
  EXPECT_EQ(TModemInitFrameList::FrameSize(*b), 10);

  EXPECT_EQ(section.HeaderSize(), 11);
  // Three records replace the two distinct frames, so the size grows from 37 to 52.
  EXPECT_EQ(section.Size(), 11 + 15 + 10 + 15 + 1);  // three records now
}

TEST(ModemInitParse, ZeroVariantsLeavesTheListAlone) {
  TModemInitialization section(0);
  section.FrameList.AddCopy(FrameA());
  // With a count of zero, Parse keeps the list it already had.
  EXPECT_EQ(section.Parse("00FF"), TModemInitialization::TParseResult::NoVariants);
  EXPECT_TRUE(section.Variants.empty());
  EXPECT_EQ(section.FrameList.Count(), 1);
}

TEST(ModemInitParse, CountByteFFMeansNoFramesWhateverTheRunningCount) {
  // Variant 0: one frame (count 00); variant 1: FF; variant 2: one more (01).
  // Header 1 + 6 + 4 = 11; two empty frames at 11 and 21.
  const std::string image =
      "03" "00" "00" "00" "FF" "00" "01" "0B00" "1500" + std::string(40, '0') + "00";
  // 00 gives a total of 1, FF gives variant 1 no frames, and 01 raises the total to 2, so variant
  // 2 gets the second frame.
  TModemInitialization section(0);
  ASSERT_EQ(section.Parse(image), TModemInitialization::TParseResult::Parsed);
  ASSERT_EQ(section.Variants.size(), 3u);
  EXPECT_EQ(section.Variants[0].Frames, (TIntArray{0}));
  EXPECT_TRUE(section.Variants[1].Frames.empty());
  EXPECT_EQ(section.Variants[2].Frames, (TIntArray{1}));
  EXPECT_EQ(section.FrameList.GetFrame(1)->Position, 21);
}

TEST(ModemInitParse, DamagedSectionsFailWithoutThrowing) {
  struct Case {
    const char* name;
    std::string image;
    size_t variants;  // entries made before the failure
    int frames;       // records appended before the failure
  };
  const std::vector<Case> cases = {
      {"count byte not hex", "0Z", 0, 0},
      {"variant byte not hex", "0100G0", 1, 0},
      {"negative frame count", "02" "00" "02" "00" "00", 2, 0},
      {"reference table past the end", "01" "00" "00" "05", 1, 0},
      {"frame header past the end", "01" "00" "00" "0500" "0000", 1, 0},
      // One good frame at 7, then one at 17 whose send text (5 bytes) runs
      // past the end.
      {"text past the end",
       "01" "00" "01" "0700" "1100" + std::string(20, '0') + "00000000000000000500" + "4142", 1, 1},
      {"section past the end", "", 0, 0},
  };
  // Variants and frames count what Parse had made when it stopped; a failure leaves them in place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TModemInitialization section(0);
    EXPECT_EQ(section.Parse(c.image), TModemInitialization::TParseResult::Damaged);
    EXPECT_EQ(section.Variants.size(), c.variants);
    EXPECT_EQ(section.FrameList.Count(), c.frames);
  }
}

TEST(ModemInitSerialize, WritesTheLayoutAndReadsBack) {
  TModemInitialization parsed(3);
  ASSERT_EQ(parsed.Parse(kImage), TModemInitialization::TParseResult::Parsed);

  // Zeros for the 52-byte section, between the same prefix and suffix.
  std::string image = kPrefix + std::string(2 * 52, '0') + "DDEE";
  TModemInitialization section(3);
  section.Assign(parsed);
  ASSERT_EQ(section.Size(), 52);
  ASSERT_TRUE(section.Serialize(image));

  // Records laid out after the header in list order: A at 14, B at 29, A' at 39.
  const std::string expected =
      "02" "21" "01" "F0" "02"
      "0E00" "1D00" "2700"
      "01" "02" "0201" "0300" "01" "FF" "03" "02" "41540D" "4F4B"
      "00" "00" "0000" "0000" "00" "00" "00" "00"
      "01" "02" "0201" "0300" "01" "FF" "03" "02" "41540D" "4F4B";
  EXPECT_EQ(image.substr(kPrefix.size(), expected.size()), expected);
  EXPECT_EQ(image.substr(0, kPrefix.size()), kPrefix);
  EXPECT_EQ(image.substr(image.size() - 4), "DDEE");
  // Serialize wrote a check byte that makes the 52 bytes sum to 255 mod 256.
  EXPECT_EQ(ImageByteSum(image, 3, section.Size()) % 256, 255);

  TModemInitialization again(3);
  ASSERT_EQ(again.Parse(image), TModemInitialization::TParseResult::Parsed);
  EXPECT_EQ(again.Variants, parsed.Variants);
  ASSERT_EQ(again.FrameList.Count(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(again.FrameList.GetFrame(i)->Frame, parsed.FrameList.GetFrame(i)->Frame);
}

TEST(ModemInitSerialize, CountBytesAreRunningTotalsMinusOne) {
  const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases = {
      {{2, 0, 3}, {0x01, 0x01, 0x04}},
      {{0, 0, 1}, {0xFF, 0xFF, 0x00}},
      {{0}, {0xFF}},
  };
  for (const auto& [lengths, bytes] : cases) {
    TModemInitialization section(0);
    for (int n : lengths) {
      TModemInitVariant v;
      // Each variant gets n fresh empty records.
      for (int k = 0; k < n; ++k) v.Frames.push_back(section.FrameList.AddCopy({}));
      section.Variants.push_back(v);
    }
    // Size is in bytes, so the text needs twice as many hex characters.
    std::string image(2 * section.Size(), '0');
    ASSERT_TRUE(section.Serialize(image));
    // Count bytes sit at bytes 2, 4 and 6, each after its variant byte. Totals 2, 2, 5 give 01,
    // 01, 04; totals 0, 0, 1 give FF, FF, 00.
    for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(ReadImageByte(image, 2 + 2 * i), bytes[i]) << i;
    TModemInitialization back(0);
    // Reading back gives each variant its own length, so a total that does not change reads as no
    // frames.
    ASSERT_EQ(back.Parse(image), TModemInitialization::TParseResult::Parsed);
    for (size_t i = 0; i < lengths.size(); ++i)
      EXPECT_EQ(back.Variants[i].Frames.size(), static_cast<size_t>(lengths[i]));
  }
}

TEST(ModemInitSerialize, DeletedFramesKeepIndexAndPositionAndTakeNoBytes) {
  TModemInitialization section(0);
  TModemInitFrameStore gone = FrameA();
  gone.Position = 1234;
  const int first = section.FrameList.AddCopy(FrameA());
  const int deleted = section.FrameList.AddCopy(gone);
  TModemInitFrameStore last;
  last.Frame.SendText = "41";
  const int third = section.FrameList.AddCopy(last);
  MarkDeletedIn(section.FrameList, deleted);
  EXPECT_NE(section.FrameList.GetFrame(deleted)->Deleted, 0);
  section.Variants.push_back({0, 0, {first, third}});

  // The deleted record takes no bytes: 15 for A and 10 + 1 for the last record.
  EXPECT_EQ(section.FrameList.TotalSize(), 15 + 11);
  EXPECT_EQ(section.Size(), 1 + 2 + 4 + 26 + 1);
  std::string image(2 * section.Size(), '0');
  ASSERT_TRUE(section.Serialize(image));
  EXPECT_EQ(section.FrameList.GetFrame(deleted)->Position, 1234);
  EXPECT_EQ(section.FrameList.GetFrame(first)->Position, 7);
  // The header is 1 + 2 + 4 = 7 bytes, so the first record sits at 7 and the third at 7 + 15 = 22,
  // while the deleted one keeps 1234.
  EXPECT_EQ(section.FrameList.GetFrame(third)->Position, 22);
  EXPECT_EQ(ImageByteSum(image, 0, section.Size()) % 256, 255);

  TModemInitialization back(0);
  ASSERT_EQ(back.Parse(image), TModemInitialization::TParseResult::Parsed);
  // Only the referenced, undeleted records come back.
  ASSERT_EQ(back.FrameList.Count(), 2);
  EXPECT_EQ(back.FrameList.GetFrame(0)->Frame, FrameA().Frame);
  EXPECT_EQ(back.FrameList.GetFrame(1)->Frame, last.Frame);
}

TEST(ModemInitSerialize, NumbersAreCutToTheirWidths) {
  TModemInitialization section(0);
  TModemInitFrameStore s;
  s.Frame.Disconnect = 300;   // 0x12C -> 2C
  s.Frame.Timeout = 0x11170;  // -> 70 11
  s.Frame.Limit = -1;         // -> FF
  section.Variants.push_back({1, 15, {section.FrameList.AddCopy(s)}});
  std::string image(2 * section.Size(), '0');
  ASSERT_TRUE(section.Serialize(image));
  // One variant with SIM 15 and channel 1, count 00, and the frame at 5 after the 5-byte header.
  EXPECT_EQ(image.substr(0, 2 * 15), "01" "F1" "00" "0500" "2C" "00" "7011" "0000" "00" "FF" "00" "00");
}

TEST(ModemInitSerialize, RefusesWhatTheFormatCannotHoldAndWritesNothing) {
  struct Case {
    const char* name;
    std::function<void(TModemInitialization&)> damage;
  };
  // Variant and reference counts, text lengths and the channel each have to fit their byte or
  // nibble. Positions are 16 bits, so the section may not reach 65536.
  const std::vector<Case> cases = {
      {"index past the list", [](TModemInitialization& s) { s.Variants[0].Frames.push_back(7); }},
      {"negative index", [](TModemInitialization& s) { s.Variants[0].Frames.push_back(-1); }},
      {"deleted frame referenced", [](TModemInitialization& s) { s.FrameList.GetFrame(0)->Deleted = -1; }},
      {"odd text", [](TModemInitialization& s) { s.FrameList.GetFrame(0)->Frame.SendText += "4"; }},
      {"text not hex", [](TModemInitialization& s) { s.FrameList.GetFrame(0)->Frame.AnswerText = "ZZ"; }},
      {"text of 256 bytes",
       [](TModemInitialization& s) { s.FrameList.GetFrame(0)->Frame.SendText = std::string(512, '4'); }},
      {"channel above 15", [](TModemInitialization& s) { s.Variants[0].Channel = 16; }},
      {"256 variants", [](TModemInitialization& s) { s.Variants.resize(256); }},
      {"256 references",
       [](TModemInitialization& s) { s.Variants[0].Frames.assign(256, 0); }},
      {"section reaching 65536", [](TModemInitialization& s) { s.Position = 65536 - 20; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TModemInitialization section(0);
    section.Variants.push_back({0, 0, {section.FrameList.AddCopy(FrameA())}});
    c.damage(section);
    // 140000 characters give ample room, so only the damage can cause the refusal, and the text
    // must come back unchanged.
    std::string image(2 * 70000, '0');
    const std::string before = image;
    EXPECT_FALSE(section.Serialize(image));
    EXPECT_EQ(image, before);
  }
  TModemInitialization section(2);
  section.Variants.push_back({0, 0, {section.FrameList.AddCopy(FrameA())}});
  // A section at position 2 needs 2 + Size bytes. One byte less is refused and the exact length is
  // accepted.
  std::string shortImage(2 * (2 + section.Size()) - 2, '0');
  EXPECT_FALSE(section.Serialize(shortImage));
  shortImage += "00";
  EXPECT_TRUE(section.Serialize(shortImage));
}

TEST(ModemInitFrameList, CopiesAccessAndDeletes) {
  TModemInitFrameList list;
  EXPECT_EQ(list.TotalSize(), 0);
  TModemInitFrameStore marked = FrameA();
  marked.Deleted = -1;
  marked.Position = 77;
  list.AddCopy(FrameA());
  list.AddCopy(marked);
  // GetFrame returns null for an index out of range, while Items throws.
  EXPECT_EQ(list.GetFrame(list.Count()), nullptr);
  EXPECT_EQ(list.GetFrame(-1), nullptr);
  EXPECT_THROW(list.Items(2), std::out_of_range);

  TModemInitFrameList copy;
  copy.AddCopy({});
  // CopyFrom replaces what the copy held: one record before, two after.
  copy.CopyFrom(list);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Items(1), marked);  // marks and positions come along
  copy.Items(0).Frame.SendText = "00";
  EXPECT_EQ(list.Items(0).Frame.SendText, "41540D");  // no text shared

  list.Delete(0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0), marked);
  EXPECT_THROW(list.Delete(1), std::out_of_range);

  // Starting positions at 100 leaves the marked record at 77.
  list.AssignPositions(100);
  EXPECT_EQ(list.Items(0).Position, 77);  // marked records keep theirs
}

TEST(ModemInitFrameList, MarkDeletedSetsAllBitsAndIgnoresMissingIndexes) {
  TModemInitFrameList list;
  list.AddCopy(FrameA());
  MarkDeletedIn(list, 0);
  MarkDeletedIn(list, 1);
  // Index 1, past the end, and -3 are ignored.
  MarkDeletedIn(list, -3);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0).Deleted, -1);
}

TEST(ModemInitSection, AssignCopiesIndependentlyAndClearKeepsPosition) {
  TModemInitialization source(3);
  ASSERT_EQ(source.Parse(kImage), TModemInitialization::TParseResult::Parsed);
  // CreateCopy takes the position, the variants and the records.
  auto copy = TModemInitialization::CreateCopy(source);
  EXPECT_EQ(copy->Position, 3);
  EXPECT_EQ(copy->Variants, source.Variants);
  // Changing the copy leaves the source as it was.
  copy->Variants[0].Frames[0] = 2;
  EXPECT_EQ(source.Variants[0].Frames[0], 0);
  EXPECT_EQ(copy->FrameList.Count(), 3);

  // From a section without variants: no variants, a copy of its frame list.
  TModemInitialization empty(9);
  empty.FrameList.AddCopy(FrameA());
  // Assign takes position 9 and the frame list, and empties the variants.
  copy->Assign(empty);
  EXPECT_TRUE(copy->Variants.empty());
  EXPECT_EQ(copy->Position, 9);
  ASSERT_EQ(copy->FrameList.Count(), 1);
  EXPECT_EQ(copy->FrameList.Items(0), FrameA());

  copy->Clear();
  EXPECT_EQ(copy->Position, 9);
  EXPECT_EQ(copy->FrameList.Count(), 0);
  // A cleared section is its count byte and its check byte: 2 bytes.
  EXPECT_EQ(copy->Size(), 2);
}

}  // namespace
}  // namespace zem
