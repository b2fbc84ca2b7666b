/*
 * Exercises the pure terminal helpers, which need no window: checksums, the test frames each
 * device type expects, the number limits per device kind, conversion of the send buffer between
 * text and hex, the macro captions, the bounded view and inbox of received bytes, the atomic file
 * save, and the calculator lookup. Each test calls free functions or small value types directly
 * and checks bytes through BytesToHex, so a mismatch prints readable hex. The file tests share a
 * fixture that gives each test its own temporary folder and counts what is left in it.
 */
#include "common/ByteText.h"
#include "common/TempDir.h"
#include "configurator/TermLogic.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zem {
namespace {

TEST(TermChecksums, KnownVectors) {
  // 0x4B37 for "123456789" is the standard CRC-16/MODBUS check value; the bitwise form returns it
  // as a number, and the table form returns the same two bytes swapped into wire order.
  EXPECT_EQ(Crc16ModbusBitwise("abc"), 0x5749);
  EXPECT_EQ(Crc16Modbus("abc"), 0x4957);  // bytes swapped: wire order
  EXPECT_EQ(Crc16ModbusBitwise("123456789"), 0x4B37);
  EXPECT_EQ(Crc16Modbus("123456789"), 0x374B);
  EXPECT_EQ(Crc16ModbusBitwise(""), 0xFFFF);
  // The table form agrees with the bitwise one on every single byte value.
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const uint16_t bitwise = Crc16ModbusBitwise(one);
    // For each single byte the table result must equal the bitwise result with its high and low
    // bytes swapped, so both forms are checked against each other over the whole table.
    EXPECT_EQ(Crc16Modbus(one), static_cast<uint16_t>((bitwise << 8) | (bitwise >> 8))) << b;
  }
  EXPECT_EQ(ByteSumHex("#00700000R"), "FC");
  // Only the low byte of the sum is kept: 0xFF + 0x01 + 0x0A = 0x10A, printed as "0A".
  EXPECT_EQ(ByteSumHex(Bytes({0xFF, 0x01, 0x0A})), "0A");
  EXPECT_EQ(ByteSumHex(""), "00");
  // Only the inner bytes count and the sum is cut to 7 bits: 0x7F + 0x02 = 0x81, and 0x81 & 0x7F =
  // 0x01; with two bytes nothing is inside, so the result is 0.
  EXPECT_EQ(Ce68Checksum(Bytes({0x01, 0x7F, 0x02, 0x03})), 0x01);  // first and last left out, 7 bits
  EXPECT_EQ(Ce68Checksum(Bytes({0x01, 0x7F})), 0);
}

TEST(TermTestFrames, BytesAsTheDevicesExpectThem) {
  struct Case {
    const char* name;
    std::string got;
    std::string want;
  };
  // An ESC (0x1B) byte in the address or check position is sent twice. SET CS keeps only the low
  // byte of the number, so 261 (0x105) gives the same frame as 5.
  const std::vector<Case> cases = {
      {"Zem ASCII 1", TestZemAscii(1), "/01000A!0B"},
      {"Zem ASCII 255", TestZemAscii(255), "/FF000A!09"},
      {"Zem BIN 1", TestZemBin(1), Bytes({0x1B, 0x01, 0x01, 0x00, 0x0A, 0xF4})},
      {"Zem BIN ESC as address", TestZemBin(0x1B), Bytes({0x1B, 0x01, 0x1B, 0x1B, 0x00, 0x0A, 0xEE})},
      {"Zem BIN ESC as check byte", TestZemBin(0xEE), Bytes({0x1B, 0x01, 0xEE, 0x00, 0x0A, 0x1B, 0x1B})},
      {"Mercury 200.02 5", TestMerc200(5), Bytes({0x00, 0x00, 0x00, 0x05, 0x28, 0x27, 0x4E})},
      {"Mercury 200.02 big", TestMerc200(0x12345678), Bytes({0x12, 0x34, 0x56, 0x78, 0x28, 0x50, 0x3D})},
      {"Mercury 230 1", TestMerc230(1), Bytes({0x01, 0x00, 0x00, 0x20})},
      {"Mercury 230 5", TestMerc230(5), Bytes({0x05, 0x00, 0x02, 0xE0})},
      {"PSC 7", TestPSC(7), "#00700000RFC\r"},
      {"PSC 999", TestPSC(999), "#99900000R" + ByteSumHex("#99900000R") + "\r"},
      {"SET CS 5", TestSET_CS(5), Bytes({0x05, 0x00, 0xFA})},
      {"SET CS 261", TestSET_CS(261), Bytes({0x05, 0x00, 0xFA})},
      {"SET CRC 1", TestSET_CRC(1), Bytes({0x01, 0x00, 0x20, 0x00})},
      {"SET CRC 5", TestSET_CRC(5), Bytes({0x05, 0x00, 0xE0, 0x02})},
      {"CE68", CE68Test(2147483647), "/?2147483647!"},
  };
  for (const Case& c : cases) EXPECT_EQ(BytesToHex(c.got), BytesToHex(c.want)) << c.name;
}

TEST(TermTestFrames, NumberDialogLimits) {
  const std::vector<std::pair<int, int32_t>> cases = {
      {0, 255}, {1, 2147483647}, {2, 255}, {3, 999}, {4, 2147483647}, {5, 2147483647}};
  // Kinds 1, 4 and 5 allow the full positive int32 range; kind 3 stops at 999 and kinds 0 and 2 at
  // one byte.
  for (const auto& [kind, max] : cases) EXPECT_EQ(NetNumMaximum(kind), max) << kind;
}

TEST(TermBuffer, SendingAndSwitchingFormats) {
  EXPECT_EQ(BufferToSend("AT", TermFormat::Ascii), "AT\r\n");
  EXPECT_EQ(BufferToSend("", TermFormat::Ascii), "\r\n");
  EXPECT_EQ(BufferToSend("1b01ff", TermFormat::Bin), Bytes({0x1B, 0x01, 0xFF}));
  // Hex pairs are parsed until the first pair that is not hex; "X3" ends the parse, so only 01 and
  // 02 are sent.
  EXPECT_EQ(BufferToSend("0102X30405", TermFormat::Bin), Bytes({0x01, 0x02}));  // stops at the bad pair
  // A trailing odd digit is dropped, not padded.
  EXPECT_EQ(BufferToSend("010", TermFormat::Bin), Bytes({0x01}));

  struct Case {
    std::string buffer;
    TermFormat to;
    std::string want;
  };
  // Converting to Bin gives uppercase hex; converting to Ascii decodes pairs up to the first bad
  // one, and where no pair decodes the buffer is returned unchanged.
  const std::vector<Case> cases = {
      {"AB\r", TermFormat::Bin, "41420D"},
      {"41420d", TermFormat::Ascii, "AB\r"},
      {"4142ZZ43", TermFormat::Ascii, "AB"},
      {"ZZ", TermFormat::Ascii, "ZZ"},  // nothing converts: the buffer stays
      {"", TermFormat::Bin, ""},
      {"", TermFormat::Ascii, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertBuffer(c.buffer, c.to), c.want) << c.buffer;

  EXPECT_EQ(ViewSelectionForBuffer(Bytes({0x01, 0x41}), TermFormat::Bin), "0141");
  EXPECT_EQ(ViewSelectionForBuffer("OK", TermFormat::Ascii), "OK");
}

TEST(TermBuffer, ChecksumMessages) {
  // The checksum source is the selection if there is one, then the buffer, then the whole view.
  EXPECT_EQ(ChecksumSource("sel", "buffer", "view"), "sel");
  EXPECT_EQ(ChecksumSource("", "buffer", "view"), "buffer");
  EXPECT_EQ(ChecksumSource("", "", "view"), "view");
  EXPECT_EQ(ChecksumMessage("", TermFormat::Bin), "");

  // The same checksum as the Zem ASCII test frame: "/01000A!0B" carries 0B for the body 01000A.
  EXPECT_EQ(ChecksumMessage("01000A", TermFormat::Ascii), "CS Zem ASCII 0B");
  // The odd last digit is ignored, so this matches the "/FF000A!09" frame for address 255.
  EXPECT_EQ(ChecksumMessage("FF000A1", TermFormat::Ascii), "CS Zem ASCII 09");  // whole pairs only
  EXPECT_EQ(ChecksumMessage("61626364", TermFormat::Bin),
            "CS СЭТ-4ТМ/Zem BIN\t: FB\r\n"
            "CRC A001/FFFF \t: 971D \r\n"
            "CS ПСЧ \t\t: 8A\r\n"
            "CS ЦЭ68** (7 бит)\t: 45\r\n");
}

TEST(TermMacros, CaptionsAndChoices) {
  TTermMacros macros;
  // A caption is the macro's number, a space and its text, so an empty macro still shows "1 ".
  EXPECT_EQ(macros.Caption(1), "1 ");
  macros.SetValue(10, "AT+CSQ the signal");
  EXPECT_EQ(macros.Caption(10), "10 AT+CSQ the signal");
  EXPECT_EQ(TTermMacros::TextOfCaption(macros.Caption(10)), "AT+CSQ the signal");
  EXPECT_EQ(TTermMacros::TextOfCaption(macros.Caption(1)), "");
  // Index 11 is out of range: the value is not stored, and both 11 and 0 read back empty.
  macros.SetValue(11, "ignored");
  EXPECT_EQ(macros.Value(11), "");
  EXPECT_EQ(macros.Value(0), "");
}

TEST(TermView, MarksSentBytesAndStaysBounded) {
  TTermView view;
  view.Append("ab", false);
  view.Append("cd", true);
  // An empty append adds nothing and does not move the caret.
  view.Append("", true);
  EXPECT_EQ(view.Bytes(), "abcd");
  EXPECT_FALSE(view.IsSent(1));
  EXPECT_TRUE(view.IsSent(2));
  // The caret is the index of the last byte: 3 for "abcd", 1 for "fg".
  EXPECT_EQ(view.CaretPosition(), 3u);
  EXPECT_EQ(view.Range(1, 3), "bc");
  // An end past the data is clamped, and a start past it gives an empty range.
  EXPECT_EQ(view.Range(3, 100), "d");
  EXPECT_EQ(view.Range(9, 10), "");

  view.Clear();
  // The limit is checked before each append: the view is cleared only when it is already above
  // kLimit, so one append may take it past the limit.
  view.Append(std::string(TTermView::kLimit - 4, 'x'), false);
  view.Append("abcd", true);  // exactly the limit: kept
  EXPECT_EQ(view.Size(), TTermView::kLimit);
  view.Append("e", false);  // not above the limit before: appended
  EXPECT_EQ(view.Size(), TTermView::kLimit + 1);
  view.Append("fg", true);  // above it: cleared first
  EXPECT_EQ(view.Bytes(), "fg");
  EXPECT_TRUE(view.IsSent(0));
  EXPECT_EQ(view.CaretPosition(), 1u);
}

// A peer streaming at an idle window: one delivery is asked for however
// many blocks come, what waits stays within the limit (the newest bytes
// kept), and the order of received and sent blocks holds.
TEST(TermInbox, AsksOnceKeepsOrderAndStaysBounded) {
  TTermInbox inbox;
  EXPECT_FALSE(inbox.Put("", false));  // nothing to show, nothing asked
  // Put returns true only for the first non-empty block after a Take, telling the caller to
  // schedule one delivery.
  EXPECT_TRUE(inbox.Put("ab", false));
  EXPECT_FALSE(inbox.Put("cd", false));
  EXPECT_FALSE(inbox.Put("OK", true));
  EXPECT_FALSE(inbox.Put("e", false));
  auto blocks = inbox.Take();
  ASSERT_EQ(blocks.size(), 3u);
  // Adjacent blocks with the same Sent flag are merged ("ab" + "cd"); a change of flag starts a
  // new block.
  EXPECT_EQ(blocks[0].Data, "abcd");
  EXPECT_FALSE(blocks[0].Sent);
  EXPECT_EQ(blocks[1].Data, "OK");
  EXPECT_TRUE(blocks[1].Sent);
  EXPECT_EQ(blocks[2].Data, "e");
  EXPECT_EQ(inbox.Size(), 0u);
  EXPECT_TRUE(inbox.Put("f", false));  // asked again after a take

  // 64 MiB in blocks of 16 KiB (and single bytes) while nothing is taken.
  inbox.Take();
  const std::string block(16384, 'x');
  int asked = 0;
  for (int i = 0; i < 4096; ++i) {
    asked += inbox.Put(block, false);
    // Sent alternates with i, so every single byte forms its own block between the large unsent
    // ones.
    asked += inbox.Put(std::string(1, static_cast<char>('0' + i % 10)), i % 2 == 0);
    ASSERT_LE(inbox.Size(), TTermInbox::kLimit);
  }
  // No Take happens in the loop, so only the first Put asks for a delivery.
  EXPECT_EQ(asked, 1);
  // About 64 MiB went in; the oldest bytes were dropped so that exactly kLimit remain.
  EXPECT_EQ(inbox.Size(), TTermInbox::kLimit);
  blocks = inbox.Take();
  size_t total = 0;
  for (const auto& b : blocks) total += b.Data.size();
  EXPECT_EQ(total, TTermInbox::kLimit);
  EXPECT_EQ(blocks.back().Data, "5");  // the newest byte (i = 4095) is kept
  EXPECT_TRUE(!blocks.back().Sent);
}

class TermFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.Path().empty());
    dir_ = tmp_.Path();
  }
  testing::TempDir tmp_;
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Counts the entries in the test folder, so a temporary file left behind by a save shows up as
  // an extra entry.
  size_t Entries() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
  }
  std::string dir_;
};

TEST_F(TermFiles, SaveReplacesTheFileWholeOrLeavesItAlone) {
  const std::string path = dir_ + "/view.bin";
  const std::string data = Bytes({0x00, 0x1B, 0xFF, 'A'});
  EXPECT_EQ(SaveFileAtomically(path, "old contents"), "");
  EXPECT_EQ(SaveFileAtomically(path, data), "");
  EXPECT_EQ(Read(path), data);
  // One entry: the replaced file only, with no temporary file beside it.
  EXPECT_EQ(Entries(), 1u);

  // A folder in the way: the rename fails, the error is told, nothing is left behind.
  const std::string folder = dir_ + "/taken";
  std::filesystem::create_directory(folder);
  EXPECT_NE(SaveFileAtomically(folder, data), "");
  // Two entries: view.bin and the folder, so the failed save left no temporary file.
  EXPECT_EQ(Entries(), 2u);
  // A folder that does not exist.
  EXPECT_NE(SaveFileAtomically(dir_ + "/missing/view.bin", data), "");
  // Neither failed save touched the file written before.
  EXPECT_EQ(Read(path), data);
}

TEST_F(TermFiles, CalculatorIsFoundOnlyWhereItCanRun) {
  auto make = [&](const std::string& sub, const std::string& name, mode_t mode) {
    std::filesystem::create_directories(dir_ + "/" + sub);
    const std::string p = dir_ + "/" + sub + "/" + name;
    std::ofstream(p) << "#!/bin/sh\n";
    chmod(p.c_str(), mode);
    return p;
  };
  make("a", "gnome-calculator", 0644);  // not executable
  const std::string kcalc = make("b", "kcalc", 0755);
  std::filesystem::create_directories(dir_ + "/c/xcalc");  // a folder, not a program

  // The first directory in the colon-separated list that holds an executable regular file wins; a
  // non-executable file and a folder with a calculator's name are passed over.
  EXPECT_EQ(FindCalculator(dir_ + "/a:" + dir_ + "/b:" + dir_ + "/c"), kcalc);
  EXPECT_EQ(FindCalculator(dir_ + "/a:" + dir_ + "/c"), "");
  EXPECT_EQ(FindCalculator(""), "");
  // An empty list or relative entries give no result.
  EXPECT_EQ(FindCalculator("relative:b"), "");
}

}  // namespace
}  // namespace zem
