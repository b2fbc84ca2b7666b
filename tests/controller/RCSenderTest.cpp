/*
 * Checks how a TZemSender is written into an image and read back from it. The image is kept as hex
 * text, two characters per byte, so a 4000-byte image is a string of 8000 '0's. DecodeSender reads
 * only the header bytes 657 to 667 and sets Enabled. DecodeSenderBlock must follow it: it reads
 * the block at the header's position and the 64-byte alarm records placed right after the block.
 * EncodeSender writes the header, block and alarm records together, and refuses whatever the
 * format cannot hold, leaving the image unchanged.
 */
#include "controller/RCSender.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ImageHex.h"

namespace zem {
namespace {

// Block position used throughout. It lies inside the accepted 768 to 32768 range, and a full block
// plus three alarm records still ends far below byte 4000.
constexpr int kBlock = 800;

// An image text of 4000 zero bytes whose header turns the sender on.
std::string HeaderImage(int blockPosition = kBlock, int blockLength = 80, int p661 = 64, int p662 = 100,
                        int p663 = 127) {
  // The defaults sit on or inside every header limit the range test checks, so the result is
  // enabled: length 80 is the lower limit, and byte 663 at 127 is its upper one.
  std::string image(2 * 4000, '0');
  // A non-zero byte 657 switches the sender on; at zero, DecodeSender reads nothing further.
  WriteImageByte(image, 657, 1);
  WriteImageByte(image, 661, p661);
  WriteImageByte(image, 662, p662);
  WriteImageByte(image, 663, p663);
  // Block position goes in the header word at 664 and block length in the word at 666.
  WriteImageWord(image, 664, blockPosition);
  WriteImageWord(image, 666, blockLength);
  return image;
}

// Fills every kind of field, many at their limits: 0xFFFF words, a byte of 255, a 60-byte alarm
// text, channel number 63 and a non-ASCII text byte.
TZemSender FullSender() {
  TZemSender s;
  s.Enabled = 3;
  s.Mode = 1;
  s.Option2 = s.Option5 = s.Option7 = true;
  s.Param658 = 0x58;
  s.Flag659 = 1;
  s.Number659 = 17;
  s.Flag659High = true;
  s.Param660 = 0x60;
  s.Param661 = 64;
  s.Param662 = 90;
  s.Param663 = 127;
  s.BlockPosition = kBlock;
  s.TimeEntries[0] = {0x1234, 0xFFFF, EncodeTime(23, 59, 0), EncodeTime(0, 1, 0)};
  s.TimeEntries[7] = {1, 2, EncodeTime(12, 30, 0), 0};
  // Texts are hex, so "AABBCC" is 3 bytes and "01" is 1 byte, giving 9+3+1 and 9 block bytes for
  // the two frames of list 0.
  s.Frames[0] = {{1, 2, 3, 4, 5, "AABBCC", "01"}, {0xFFFF, 0, 0, 0, 255, "", ""}};
  s.Frames[2] = {{7, 7, 7, 7, 7, "41", "4F4B"}};
  // Channel entries are {kind, number}; entry 1 becomes byte 676 = 0x45, that is kind 1 shifted
  // left by six above the six-bit number 5.
  s.Channels[1] = {1, 5};
  s.Channels[7] = {3, 63};
  s.HasAlarms = true;
  // A sub-entry with value 0 and empty text gives no record, so only (5, 0), (5, 2) and (9, 1) are
  // written, and AlarmCount is 3.
  s.Alarms[5].Values = {10, 0, 12, 0};
  s.Alarms[5].Texts = {"Alarm", "", "Door \xCE", ""};
  s.Alarms[9].Values = {0, 255, 0, 0};
  s.Alarms[9].Texts = {"", std::string(60, 'x'), "", ""};
  return s;
}

TEST(RCSender, RoundTripsThroughTheImage) {
  TZemSender s = FullSender();
  std::string image(2 * 4000, '0');
  ASSERT_TRUE(EncodeSender(image, s));
  // Block: 76 header bytes, list 0 (2-word table, 9+3+1 and 9 bytes),
  // list 2 (1-word table, 9+1+2 bytes).
  EXPECT_EQ(s.BlockLength, 76 + 4 + 13 + 9 + 2 + 12);
  // SenderBlockSize computes the same length without writing anything.
  EXPECT_EQ(SenderBlockSize(s), s.BlockLength);
  // Alarm records follow the block directly: 800 + 116 = 916.
  EXPECT_EQ(s.AlarmPosition, kBlock + s.BlockLength);
  EXPECT_EQ(s.AlarmCount, 3);
  EXPECT_EQ(ReadImageWord(image, 666), s.BlockLength);
  EXPECT_EQ(ReadImageByte(image, 676), 0x45);  // kind 1, number 5

  // Alarm records in entry order, then sub-entry order: (5, 0), (5, 2), (9, 1).
  const int a = s.AlarmPosition;
  // Each record is 64 bytes and starts with entry number, selector, value and text length: entry
  // 5, selector 00 for sub-entry 0, value 10, and length 5.
  EXPECT_EQ(image.substr(2 * a, 8), "0500" "0A" "05");
  // Sub-entry 2 sets selector bit 7 (0x80); the value is 12, and the text "Door \xCE" is 6 bytes.
  EXPECT_EQ(image.substr(2 * (a + 64), 8), "0580" "0C" "06");
  // Sub-entry 1 sets bit 0. The 60-byte text gives length 0x3C, the most a 64-byte record holds
  // after its 4-byte head.
  EXPECT_EQ(image.substr(2 * (a + 128), 8), "0901" "FF" "3C");

  TZemSender back;
  DecodeSender(image, back);
  EXPECT_EQ(back.Enabled, 3);
  ASSERT_TRUE(DecodeSenderBlock(image, back));
  // Decoded alarm entries are marked defined; otherwise the records agree.
  for (int e : {5, 9}) {
    // Decoding sets Defined to -1 on each entry that had a record; clearing it lets the whole
    // sender be compared.
    EXPECT_EQ(back.Alarms[e].Defined, -1);
    back.Alarms[e].Defined = 0;
  }
  EXPECT_EQ(back, s);
}

// Each header limit is tried on both sides of its edge: block position 768 to 32768, length 80 to
// 8192, byte 661 at least 64, byte 662 at most 127, and byte 663 from 64 to 127.
TEST(RCSender, HeaderRangesTurnTheSenderOff) {
  struct Case {
    const char* name;
    std::string image;
    int enabled;
  } cases[] = {
      {"block at 767", HeaderImage(767), 0},
      {"block at 768", HeaderImage(768), 1},
      {"block at 32768", HeaderImage(32768), 1},
      {"block at 32769", HeaderImage(32769), 0},
      {"length 79", HeaderImage(kBlock, 79), 0},
      {"length 8192", HeaderImage(kBlock, 8192), 1},
      {"length 8193", HeaderImage(kBlock, 8193), 0},
      {"661 at 63", HeaderImage(kBlock, 80, 63), 0},
      {"662 at 128", HeaderImage(kBlock, 80, 64, 128), 0},
      {"663 at 128", HeaderImage(kBlock, 80, 64, 64, 128), 0},
      {"663 at 64", HeaderImage(kBlock, 80, 64, 64, 64), 1},
  };
  for (const Case& c : cases) {
    TZemSender s;
    DecodeSender(c.image, s);
    EXPECT_EQ(s.Enabled, c.enabled) << c.name;
  }
  // Byte 657 = 0 reads nothing else.
  TZemSender s;
  // A value set beforehand shows that DecodeSender leaves the fields alone when byte 657 is zero.
  s.Param658 = 99;
  std::string image = HeaderImage();
  WriteImageByte(image, 657, 0);
  WriteImageByte(image, 658, 7);
  DecodeSender(image, s);
  EXPECT_EQ(s.Enabled, 0);
  EXPECT_EQ(s.Param658, 99);
}

TEST(RCSender, FieldEdgesAsWrittenAndRead) {
  TZemSender s = FullSender();
  s.HasAlarms = false;
  s.Channels[2] = {2, 0};                  // number 0 is written as 0x00
  s.TimeEntries[1].Time1 = EncodeTime(23, 59, 0);
  s.Frames[1] = {{0, 0, 0, 0, 0, std::string(400, 'A'), std::string(200, 'B')}};
  std::string image(2 * 4000, '0');
  ASSERT_TRUE(EncodeSender(image, s));
  EXPECT_EQ(ReadImageByte(image, 677), 0x00);
  // Time entries are 8 bytes each from the block start. Time1 sits as BCD at entry offsets 4
  // (minute) and 5 (hour), so 23:59 in entry 1 gives 0x59 and 0x23.
  EXPECT_EQ(ReadImageByte(image, kBlock + 8 + 5), 0x23);
  EXPECT_EQ(ReadImageByte(image, kBlock + 8 + 4), 0x59);
  // Long texts are shortened to 128 and 64 bytes, in the record too.
  EXPECT_EQ(s.Frames[1][0].SendText.size(), 256u);
  EXPECT_EQ(s.Frames[1][0].AnswerText.size(), 128u);
  EXPECT_EQ(s.AlarmPosition, 0);
  // With HasAlarms false, the header words at 668 and 670 are written as zero, along with
  // AlarmPosition.
  EXPECT_EQ(ReadImageWord(image, 668), 0);
  EXPECT_EQ(ReadImageWord(image, 670), 0);

  // Hour 0x24 is no time of day; it is written back as 00 00.
  WriteImageByte(image, kBlock + 8 + 5, 0x24);
  TZemSender back;
  DecodeSender(image, back);
  ASSERT_TRUE(DecodeSenderBlock(image, back));
  EXPECT_EQ(back.TimeEntries[1].Time1, 0);
  // The channel byte was 0x00, so number 0 comes back whatever kind was set.
  EXPECT_EQ(back.Channels[2].Number, 0);
  std::string again(2 * 4000, '0');
  ASSERT_TRUE(EncodeSender(again, back));
  // Entry 1's bytes 4 and 5 start at kBlock + 12; the zero time writes both as 00.
  EXPECT_EQ(again.substr(2 * (kBlock + 12), 4), "0000");

  // Empty lists give a 76-byte block, which reads back as off.
  TZemSender bare = FullSender();
  bare.HasAlarms = false;
  bare.Frames = {};
  std::string small(2 * 4000, '0');
  ASSERT_TRUE(EncodeSender(small, bare));
  // Only the 76 fixed bytes remain, below the length 80 that DecodeSender requires.
  EXPECT_EQ(bare.BlockLength, 76);
  TZemSender off;
  DecodeSender(small, off);
  EXPECT_EQ(off.Enabled, 0);
}

// Each field is decoded on its own. A digit A to F zeroes only its own field (0x1A:0x30 is 0:30),
// while an hour above 23 or a minute above 59 makes the whole time 0.
TEST(RCSender, TimeBytesReadAsBcdValuesWhereADigitAToFMakesThatValue0) {
  struct Case {
    int hour, minute;  // the bytes at entry offsets 5 and 4
    int h, m;          // the time of day read; -1: none (the zero time)
  } cases[] = {
      {0x12, 0x30, 12, 30}, {0x1A, 0x30, 0, 30}, {0x08, 0x5F, 8, 0}, {0xAB, 0xCD, 0, 0},
      {0x24, 0x00, -1, -1}, {0x23, 0x60, -1, -1}, {0x23, 0x59, 23, 59},
  };
  for (const Case& c : cases) {
    std::string image = HeaderImage();
    WriteImageByte(image, kBlock + 5, c.hour);
    WriteImageByte(image, kBlock + 4, c.minute);
    // Entry 8 (index 7) stores Time2 at offsets 6 and 7, so Time1 and Time2 are decoded from the
    // same bytes.
    WriteImageByte(image, kBlock + 8 * 7 + 7, c.hour);  // Time2 of entry 8
    WriteImageByte(image, kBlock + 8 * 7 + 6, c.minute);
    TZemSender s;
    DecodeSender(image, s);
    ASSERT_TRUE(DecodeSenderBlock(image, s));
    const TDateTime want = c.h < 0 ? 0 : EncodeTime(c.h, c.m, 0);
    EXPECT_DOUBLE_EQ(s.TimeEntries[0].Time1, want) << std::hex << c.hour << " " << c.minute;
    EXPECT_DOUBLE_EQ(s.TimeEntries[7].Time2, want) << std::hex << c.hour << " " << c.minute;
  }
}

TEST(RCSender, AlarmSelectorsAndATableThatHoldsOnlyWhatTheImageSays) {
  TZemSender s = FullSender();
  std::string image(2 * 4000, '0');
  ASSERT_TRUE(EncodeSender(image, s));
  const int a = s.AlarmPosition;
  struct Case {
    int selector;
    int subEntry;
  } cases[] = {{0x81, 3}, {0x01, 1}, {0x80, 2}, {0x00, 0}};
  WriteImageByte(image, a, 7);  // the first record names entry 7 instead of 5
  for (const Case& c : cases) {
    WriteImageByte(image, a + 1, c.selector);
    TZemSender back;
    // A text put in before decoding must be gone after it, because DecodeSenderBlock rebuilds the
    // alarm table from the records alone.
    back.Alarms[200].Texts[0] = "stale";
    DecodeSender(image, back);
    ASSERT_TRUE(DecodeSenderBlock(image, back));
    EXPECT_EQ(back.Alarms[7].Texts[c.subEntry], "Alarm") << c.selector;
    EXPECT_EQ(back.Alarms[7].Values[c.subEntry], 10) << c.selector;
    EXPECT_TRUE(back.Alarms[200].Texts[0].empty()) << c.selector;
  }
  // The second record's text length: one that is not hex ends the table
  // there; one longer than the record (61 bytes) would run into the next
  // record, and the block does not decode.
  WriteImageByte(image, a + 1, 0);
  // "G0" is not hex and ends the table at the second record, so it and the third stay empty. "3D"
  // (61) exceeds the 60 text bytes and fails the block. "3C" reads 60 bytes: the 6 text bytes plus
  // the zero fill.
  struct Spoil {
    const char* length;
    bool decodes;
    size_t secondText;  // bytes of the second record's text as read
  } spoils[] = {{"G0", true, 0}, {"3D", false, 0}, {"3C", true, 60}};
  for (const Spoil& c : spoils) {
    std::string bad = image;
    // Overwrites the text-length byte, head byte 3 of the second record, with the two characters
    // given.
    bad.replace(2 * (a + 64 + 3), 2, c.length);
    TZemSender back;
    DecodeSender(bad, back);
    ASSERT_EQ(DecodeSenderBlock(bad, back), c.decodes) << c.length;
    if (!c.decodes) continue;
    EXPECT_EQ(back.Alarms[7].Texts[0], "Alarm") << c.length;
    EXPECT_EQ(back.Alarms[5].Texts[2].size(), c.secondText) << c.length;
    // The third record is read unless the table ended before it.
    EXPECT_EQ(back.Alarms[9].Texts[1].size(), c.secondText > 0 ? 60u : 0u) << c.length;
  }
  // A record is written whole: nothing of a longer old text stays behind.
  std::string over(2 * 4000, 'F');
  TZemSender one = FullSender();
  ASSERT_TRUE(EncodeSender(over, one));
  // From an all-F image, record bytes 9 to 63, the bytes after "Alarm", come out zero.
  EXPECT_EQ(over.substr(2 * (a + 4 + 5), 2 * 55), std::string(2 * 55, '0'));
}

TEST(RCSender, BlocksThatClaimMoreThanTheImageHoldsDoNotDecode) {
  TZemSender s = FullSender();
  std::string image(2 * 4000, '0');
  ASSERT_TRUE(EncodeSender(image, s));
  // The end of the last alarm record; the image must reach it for the block to decode.
  const int end = s.AlarmPosition + 64 * s.AlarmCount;
  struct Case {
    const char* name;
    std::string image;
  } cases[] = {
      {"alarm records cut", image.substr(0, 2 * (end - 1))},
      {"frames cut", image.substr(0, 2 * (kBlock + 90))},
      {"time entries cut", image.substr(0, 2 * (kBlock + 10))},
      {"table points past the end", [&] {
         std::string t = image;
         // Writes 3999 into the block word at offset 68, the reference this case names as pointing
         // past the end of the image.
         WriteImageWord(t, kBlock + 68, 3999);
         return t;
       }()},
  };
  for (const Case& c : cases) {
    TZemSender back;
    // The header comes from the whole image, so only the shortened copy's block decides the
    // result.
    DecodeSender(image, back);
    EXPECT_FALSE(DecodeSenderBlock(c.image, back)) << c.name;
  }
}

// Each case breaks one limit of a sender that otherwise encodes. The block at 3950 leaves only 50
// bytes for a 116-byte block.
TEST(RCSender, EncodeRefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* name;
    void (*spoil)(TZemSender&);
  } cases[] = {
      {"block over the header", [](TZemSender& s) { s.BlockPosition = 0; }},
      {"block at 767", [](TZemSender& s) { s.BlockPosition = 767; }},
      {"alarm text of 61 bytes", [](TZemSender& s) { s.Alarms[9].Texts[1] = std::string(61, 'y'); }},
      {"alarm value of 9 bits", [](TZemSender& s) { s.Alarms[5].Values[0] = 256; }},
      {"256 frames in a list", [](TZemSender& s) { s.Frames[3].resize(256); }},
      {"frame byte of 9 bits", [](TZemSender& s) { s.Frames[0][0].Byte5 = 256; }},
      {"odd frame text", [](TZemSender& s) { s.Frames[0][0].SendText = "ABC"; }},
      {"channel number of 7 bits", [](TZemSender& s) { s.Channels[0] = {0, 64}; }},
      {"number659 of 6 bits", [](TZemSender& s) { s.Number659 = 32; }},
      {"block past the image", [](TZemSender& s) { s.BlockPosition = 3950; }},
  };
  for (const Case& c : cases) {
    TZemSender s = FullSender();
    std::string image(2 * 4000, '0');
    // Confirms that the unspoiled sender fits, so each refusal comes from that case's own change.
    ASSERT_TRUE(CanEncodeSender(image, s)) << c.name;
    c.spoil(s);
    EXPECT_FALSE(EncodeSender(image, s)) << c.name;
    // A refused encode leaves every character of the image as it was.
    EXPECT_EQ(image, std::string(2 * 4000, '0')) << c.name;
  }
}

TEST(RCSender, CopiesShareNoFrames) {
  TZemSender source = FullSender();
  TZemSender copy;
  // CopySender must duplicate the frame texts, so editing the copy cannot reach the source.
  CopySender(source, copy);
  EXPECT_EQ(copy, source);
  copy.Frames[0][0].SendText = "00";
  EXPECT_EQ(source.Frames[0][0].SendText, "AABBCC");
}

}  // namespace
}  // namespace zem
