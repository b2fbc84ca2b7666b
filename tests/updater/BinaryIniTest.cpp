/*
 * Tests the binary section store: a tree of sections and typed values keyed by integer IDs, saved
 * as "JBIN" followed by records. A record holds the section and value ID counts, the IDs, a header
 * check, the data size D, the data block and a data check. Child section records follow their
 * parent's record, depth first. Helpers build streams byte by byte to pin the exact layout, then
 * damage them to check that loading keeps only what reads soundly. Other tests cover typed values,
 * slot reuse after deletion, hex and stream input and output, the depth limit and children that
 * outlive their root.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "updater/jx_BinaryIni.h"

namespace zem {
namespace {

// Bytes from hex digits; blanks are ignored.
std::string Bytes(const std::string& hex) {
  // Blanks are removed first so grouped hex parses as continuous pairs; the i + 1 bound drops an
  // odd last digit.
  std::string digits;
  for (char c : hex)
    if (c != ' ') digits.push_back(c);
  std::string out;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// Little-endian: least significant byte first, so 0x11223344 becomes 44 33 22 11.
std::string U32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// A section record written by hand, with correct checks unless overridden.
struct Record {
  std::vector<std::uint32_t> sectionIds, valueIds;
  std::string data;  // the data block as it is to be stored
  bool breakHeaderCheck = false;
  bool breakDataCheck = false;

  std::string Encode() const {
    // The header check starts from kJBinHeaderKey XOR both counts, and each ID is XORed in below.
    // A record with no IDs stores the key itself.
    std::uint32_t check = kJBinHeaderKey ^ static_cast<std::uint32_t>(sectionIds.size()) ^
                          static_cast<std::uint32_t>(valueIds.size());
    std::string s =
        U32(static_cast<std::uint32_t>(sectionIds.size())) + U32(static_cast<std::uint32_t>(valueIds.size()));
    for (auto id : sectionIds) s += U32(id), check ^= id;
    for (auto id : valueIds) s += U32(id), check ^= id;
    // Adding 1 breaks only the check and leaves the counts and IDs as written.
    s += U32(breakHeaderCheck ? check + 1 : check);
    std::uint32_t sum = 0;
    // The byte sum is reduced modulo 0x0FFFFFFF after each byte. For data U32(4) + U32(5) the sum
    // is 4 + 5 = 9.
    for (unsigned char c : data) sum = (sum + c) % 0x0FFFFFFF;
    s += U32(static_cast<std::uint32_t>(data.size())) + data + U32(breakDataCheck ? sum + 1 : sum);
    return s;
  }
};

// The log column widths as the window stores them: subsection 100 holding
// Integer 0 = 344 and Integer 1 = 200.
const std::string kWidthsStream = Bytes(
    "4A42494E"                             // "JBIN"
    "01000000 00000000 64000000 3BB1584A"  // root: one section (100), no values, header check
    "00000000 00000000"                    // D = 0, data check 0
    "00000000 02000000 00000000 01000000 5DB1584A"  // section 100: two values (0, 1), header check
    "10000000 04000000 58010000 04000000 C8000000"  // D = 16: 344 and 200
    "29010000");                                    // data check 297

// Magic, two zero counts, header check, D = 0 and data check 0: six 4-byte words, 24 bytes, 48
// upper-case hex digits.
TEST(BinaryStore, EmptyRootIsTwentyFourBytes) {
  auto root = NewBinaryRoot();
  const std::string expected = Bytes("4A42494E 00000000 00000000 5EB1584A 00000000 00000000");
  EXPECT_EQ(root->SaveToString(), expected);
  EXPECT_EQ(root->SaveToHex(), "4A42494E00000000000000005EB1584A0000000000000000");
  EXPECT_EQ(root->SaveToHex().size(), 48u);
}

TEST(BinaryStore, OneIntegerValueLayoutAndChecks) {
  auto root = NewBinaryRoot();
  // In the data block each value is a 4-byte size word followed by its bytes, so integer 5 gives D
  // = 8 and a data check of 9.
  root->WriteInteger(1, 5);
  EXPECT_EQ(root->SaveToString(), Bytes("4A42494E 00000000 01000000 01000000 5EB1584A"
                                        "08000000 04000000 05000000 09000000"));
}

TEST(BinaryStore, NestedSectionLayoutAndRoundTrip) {
  auto root = NewBinaryRoot();
  auto s = root->GetSection(100, true);
  s->WriteInteger(0, 344);
  s->WriteInteger(1, 200);
  EXPECT_EQ(root->SaveToString(), kWidthsStream);

  // A round trip through hex gives back the same section and values, and the same bytes again.
  auto back = BinaryRootFromHex(root->SaveToHex());
  auto bs = back->GetSection(100, false);
  ASSERT_NE(bs, nullptr);
  EXPECT_EQ(bs->ReadInteger(0, -1), 344);
  EXPECT_EQ(bs->ReadInteger(1, -1), 200);
  EXPECT_EQ(back->SaveToString(), kWidthsStream);
  // Lower-case hex reads the same.
  std::string lower = root->SaveToHex();
  // Hex digits are read without regard to case.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(BinaryRootFromHex(lower)->SaveToString(), kWidthsStream);
}

TEST(BinaryStore, TypedValuesRoundTrip) {
  auto root = NewBinaryRoot();
  // Section IDs may be negative.
  auto sub = root->GetSection(-7, true)->GetSection(3, true);
  sub->WriteByte(1, 0xAB);
  sub->WriteBoolean(2, true);
  sub->WriteInteger(3, -123456789);
  sub->WriteInt64(4, -0x123456789ABCDEFLL);
  // The explicit length keeps the embedded NUL and the bytes after it.
  sub->WriteString(5, std::string("bytes\0and \xC0\xFF", 12));
  sub->WriteWideString(6, u"Порт");
  sub->WriteSingle(7, 1.5f);
  sub->WriteDouble(8, -2.25e300);
  sub->WriteExtended(9, -1.0e-4000L);
  sub->WriteBuffer(10, "\x01\x02\x03", 3);
  sub->WriteString(11, "");

  auto back = BinaryRootFromString(root->SaveToString());
  auto s = back->GetSection(-7, false)->GetSection(3, false);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ReadByte(1, 0), 0xAB);
  EXPECT_TRUE(s->ReadBoolean(2, false));
  EXPECT_EQ(s->ReadInteger(3, 0), -123456789);
  EXPECT_EQ(s->ReadInt64(4, 0), -0x123456789ABCDEFLL);
  EXPECT_EQ(s->ReadString(5, ""), std::string("bytes\0and \xC0\xFF", 12));
  EXPECT_EQ(s->ReadWideString(6, u""), u"Порт");
  // Two bytes per UTF-16 unit: four characters take 8 bytes.
  EXPECT_EQ(s->ValueSize(6), 8u);
  EXPECT_EQ(s->ReadSingle(7, 0), 1.5f);
  EXPECT_EQ(s->ReadDouble(8, 0), -2.25e300);
  // The 10-byte form holds long double exactly only when it has a 64-bit mantissa, as x87 does.
  if (LDBL_MANT_DIG == 64) {
    EXPECT_EQ(s->ReadExtended(9, 0), -1.0e-4000L);
  }
  std::string buf;
  EXPECT_TRUE(s->ReadBuffer(10, buf));
  EXPECT_EQ(buf, "\x01\x02\x03");
  EXPECT_TRUE(s->ValueExists(11));
  // A value written as an empty string still exists, with no bytes.
  EXPECT_TRUE(s->GetValue(11, false)->IsEmpty());
  // IDs come back in the order they were written.
  EXPECT_EQ(s->GetValueIDs(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// ReadBuffer shows the raw stored bytes: a 64-bit mantissa with an explicit integer bit, then a
// 16-bit sign and exponent word, both little-endian.
TEST(BinaryStore, ExtendedIsTheTenByteX87Format) {
  struct Case {
    long double v;
    const char* bytes;
  };
  const Case cases[] = {{1.0L, "0000000000000080 FF3F"},
                        {-2.0L, "0000000000000080 00C0"},
                        {0.0L, "0000000000000000 0000"},
                        {3.5L, "00000000000000E0 0040"}};
  for (const auto& c : cases) {
    auto root = NewBinaryRoot();
    root->WriteExtended(1, c.v);
    std::string raw;
    ASSERT_TRUE(root->ReadBuffer(1, raw));
    EXPECT_EQ(raw, Bytes(c.bytes)) << static_cast<double>(c.v);
    EXPECT_EQ(root->ReadExtended(1, 99), c.v);
  }
}

TEST(BinaryStore, ReadsOfAbsentValuesCreateNothing) {
  auto root = NewBinaryRoot();
  // A read of an absent ID returns the given default and adds nothing. On an empty root MaxValueID
  // and MaxSectionID give -1.
  EXPECT_EQ(root->ReadInteger(4, 77), 77);
  EXPECT_EQ(root->ReadString(4, "d"), "d");
  EXPECT_EQ(root->ValueSize(4), 0u);
  std::string untouched = "keep";
  EXPECT_FALSE(root->ReadBuffer(4, untouched));
  EXPECT_EQ(untouched, "keep");
  EXPECT_EQ(root->GetValue(4, false), nullptr);
  EXPECT_EQ(root->GetSection(4, false), nullptr);
  EXPECT_FALSE(root->ValueExists(4));
  EXPECT_EQ(root->MaxValueID(), -1);
  EXPECT_EQ(root->MaxSectionID(), -1);

  root->WriteInteger(4, 1);
  // Writing the same ID again replaces the value, so there is still only one ID.
  root->WriteInteger(4, 2);
  EXPECT_EQ(root->ReadInteger(4, 0), 2);
  EXPECT_EQ(root->GetValueIDs().size(), 1u);
}

TEST(BinaryStore, TypedReadsStayWithinTheStoredBytes) {
  auto root = NewBinaryRoot();
  root->WriteByte(1, 0x7F);
  root->WriteInt64(2, 0x1122334455667788LL);
  // A typed read copies at most the stored bytes. Shorter values are zero-filled, and longer ones
  // are cut to the low bytes, so 0x1122334455667788 read as 32 bits gives 0x55667788.
  EXPECT_EQ(root->ReadInteger(1, 0), 0x7F);              // short value: zero-filled
  EXPECT_EQ(root->ReadInt64(1, 0), 0x7F);
  EXPECT_EQ(root->ReadInteger(2, 0), 0x55667788);        // long value: cut
  EXPECT_EQ(root->ReadWideString(1, u"x"), u"");         // one byte: no whole unit
  // A nonzero byte reads as true.
  EXPECT_EQ(root->ReadBoolean(1, false), true);
}

TEST(BinaryStore, DeletedEntriesAreReusedAndNotSaved) {
  auto root = NewBinaryRoot();
  for (int id : {1, 2, 3}) root->WriteInteger(id, id * 10);
  // Deleting an ID that is already gone returns false.
  EXPECT_TRUE(root->DeleteValue(2));
  EXPECT_FALSE(root->DeleteValue(2));
  EXPECT_EQ(root->GetValueIDs(), (std::vector<std::int32_t>{1, 3}));
  root->WriteInteger(9, 90);
  // A new value takes the first emptied slot, not the end, which is why 9 sits between 1 and 3.
  EXPECT_EQ(root->GetValueIDs(), (std::vector<std::int32_t>{1, 9, 3}));  // took the emptied slot
  EXPECT_EQ(root->MaxValueID(), 9);

  root->GetSection(5, true)->WriteInteger(1, 1);
  root->GetSection(6, true);
  // Deleted sections and values are left out of the saved stream, as the reload below shows.
  root->GetSection(5, false)->Delete();
  EXPECT_FALSE(root->SectionExists(5));
  root->GetValue(1, false)->Delete();

  auto back = BinaryRootFromString(root->SaveToString());
  EXPECT_EQ(back->GetValueIDs(), (std::vector<std::int32_t>{9, 3}));
  EXPECT_EQ(back->GetSectionIDs(), (std::vector<std::int32_t>{6}));
  EXPECT_EQ(back->ReadInteger(3, 0), 30);

  back->Clear();
  // Clear brings the root back to the 24-byte empty form.
  EXPECT_EQ(back->SaveToString(), NewBinaryRoot()->SaveToString());
}

TEST(BinaryStore, CorruptStreamsLoadAsFarAsTheyCanBeRead) {
  const std::string magic = "JBIN";
  Record good{{}, {1}, U32(4) + U32(5)};
  ASSERT_EQ(BinaryRootFromString(magic + good.Encode())->ReadInteger(1, 0), 5);

  std::string changedData = magic + good.Encode();
  // The last 4 bytes are the data check, so size - 5 is the last data byte; flipping it changes
  // the byte sum to 10, which no longer matches the stored 9.
  changedData[changedData.size() - 5] ^= 1;  // a byte of the value
  std::string changedId = magic + good.Encode();
  // Magic plus the two counts take 12 bytes and there are no section IDs, so offset 12 is the
  // value ID, which the header check covers.
  changedId[12] ^= 1;  // the value's ID
  Record badHeader = good;
  badHeader.breakHeaderCheck = true;

  struct Case {
    const char* what;
    std::string stream;
  };
  const Case cases[] = {
      {"empty", ""},
      {"short magic", "JBI"},
      {"other magic", "JBIX" + good.Encode()},
      {"cut after the counts", (magic + good.Encode()).substr(0, 12)},
      {"cut inside the data", (magic + good.Encode()).substr(0, 30)},
      {"changed data byte", changedData},
      {"changed ID", changedId},
      {"header check", magic + badHeader.Encode()},
      {"negative count", magic + U32(0xFFFFFFFF) + U32(0)},
      {"too many IDs", magic + U32(524288) + U32(1)},
      {"D above the limit", magic + U32(0) + U32(0) + U32(kJBinHeaderKey) + U32(134217729)},
      {"D promises more than is there", magic + U32(0) + U32(1) + U32(1) + U32(kJBinHeaderKey) + U32(0x07FFFFFF)},
  };
  for (const auto& c : cases) {
    // In every case the root comes back with no values and no sections.
    auto root = BinaryRootFromString(c.stream);
    EXPECT_TRUE(root->GetValueIDs().empty()) << c.what;
    EXPECT_TRUE(root->GetSectionIDs().empty()) << c.what;
  }
}

TEST(BinaryStore, ABadDataCheckDropsTheSectionsValuesAndSubsections) {
  // The data check of section 100's record (sub) is broken. Records follow depth first: the
  // root's, then section 100's, then its section 7's (leaf).
  Record root{{100}, {}, ""};
  Record sub{{7}, {0}, U32(4) + U32(344), false, true};
  Record leaf{{}, {0}, U32(4) + U32(1)};
  auto r = BinaryRootFromString("JBIN" + root.Encode() + sub.Encode() + leaf.Encode());
  auto s = r->GetSection(100, false);
  // Section 100's values and its section 7 are dropped, and leaf's record is not loaded in their
  // place.
  ASSERT_NE(s, nullptr);  // the root's own record was sound
  EXPECT_TRUE(s->GetValueIDs().empty());
  EXPECT_TRUE(s->GetSectionIDs().empty());
}

TEST(BinaryStore, ValueSizesAreCheckedAgainstTheDataBlock) {
  // D and both checks are right, but the size words inside the block claim
  // more than the block holds.
  struct Case {
    const char* what;
    std::string block;
    std::uint32_t firstSize;  // expected
  };
  // In "second value cut" the first value (size 4 plus 4 bytes) fits, but the second claims 9
  // bytes when only 3 remain. The first keeps size 4 and the second gets 0.
  const Case cases[] = {
      {"huge size", U32(0x7FFFFFF0) + U32(5), 0},
      {"negative size", U32(0xFFFFFFFF) + U32(5), 0},
      {"one byte too many", U32(5) + U32(5), 0},
      {"size word cut", std::string("\x04\x00", 2), 0},
      {"second value cut", U32(4) + U32(5) + U32(9) + "abc", 4},
  };
  for (const auto& c : cases) {
    Record rec{{}, {1, 2}, c.block};
    auto root = BinaryRootFromString("JBIN" + rec.Encode());
    // A value whose data is rejected still exists as an ID, with size 0.
    ASSERT_TRUE(root->ValueExists(1)) << c.what;
    EXPECT_EQ(root->ValueSize(1), c.firstSize) << c.what;
    EXPECT_EQ(root->ValueSize(2), 0u) << c.what;
  }
}

TEST(BinaryStore, DeeplyNestedStreamDoesNotExhaustTheStack) {
  const int depth = 200000;
  std::string s = "JBIN";
  // Each level is a record with one subsection 1 and no values, so the stream nests 200000 deep.
  const std::string level = Record{{1}, {}, ""}.Encode();
  s.reserve(4 + level.size() * depth);
  for (int i = 0; i < depth; ++i) s += level;
  auto root = BinaryRootFromString(s);
  int levels = 0;
  // Walks down through section 1 until GetSection returns null, counting the root too.
  for (auto sec = std::shared_ptr<IJXBinarySection>(root); sec; sec = sec->GetSection(1, false)) ++levels;
  EXPECT_EQ(levels, kJBinMaxDepth + 2);  // root, then kJBinMaxDepth + 1 loaded records' children
}

TEST(BinaryStore, ASiblingAfterATooDeepBranchStillLoads) {
  // Root with sections 1 and 2; section 1 nests 100 deep, section 2 holds a
  // value. The too-deep records are read past, not left in the way.
  std::string s = "JBIN" + Record{{1, 2}, {}, ""}.Encode();
  // These 100 records, plus the empty one after them, fill section 1's chain past the depth limit
  // before section 2's record comes.
  for (int i = 0; i < 100; ++i) s += Record{{1}, {}, ""}.Encode();
  s += Record{{}, {}, ""}.Encode();
  // Section 2's record: value 7 holding integer 42.
  s += Record{{}, {7}, U32(4) + U32(42)}.Encode();
  auto root = BinaryRootFromString(s);
  ASSERT_TRUE(root->SectionExists(2));
  EXPECT_EQ(root->GetSection(2, false)->ReadInteger(7, 0), 42);
  // What was loaded saves and loads back to the same bytes.
  const std::string saved = root->SaveToString();
  EXPECT_EQ(BinaryRootFromString(saved)->SaveToString(), saved);
}

TEST(BinaryStore, HexTextConversion) {
  // Empty hex gives an empty root.
  EXPECT_EQ(BinaryRootFromHex("")->SaveToString(), NewBinaryRoot()->SaveToString());
  const std::string hex = NewBinaryRoot()->SaveToHex();
  // An odd trailing digit is ignored; a pair that is not hex ends the bytes.
  EXPECT_EQ(BinaryRootFromHex(hex + "F")->SaveToHex(), hex);
  // "ZZ" ends the bytes right after the magic; a magic with no records loads as an empty root.
  auto cut = BinaryRootFromHex("4A42494EZZ");
  EXPECT_TRUE(cut->GetValueIDs().empty());
}

TEST(BinaryStore, ReadingLeavesTheStreamWhereItStopped) {
  std::istringstream in(kWidthsStream + "tail");
  // Loading reads exactly the stored records and leaves the stream positioned at the trailing
  // text.
  auto root = BinaryRootFromStream(in);
  EXPECT_EQ(root->GetSection(100, false)->ReadInteger(1, 0), 200);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "tail");
}

TEST(BinaryStore, ABoundStreamReceivesTheRootWhenItIsReleased) {
  auto stream = std::make_shared<std::stringstream>(kWidthsStream + "old tail that must go");
  {
    // A bound root writes itself to the stream when it is released at the end of this block,
    // replacing the whole content, so the old tail is gone.
    auto root = BinaryRootFromStream(stream, true);
    root->GetSection(100, false)->WriteInteger(1, 0);
  }
  auto again = BinaryRootFromString(stream->str());
  EXPECT_EQ(again->GetSection(100, false)->ReadInteger(1, -1), 0);
  EXPECT_EQ(stream->str(), again->SaveToString());

  auto unbound = std::make_shared<std::stringstream>(kWidthsStream);
  // The temporary root is released at the end of this statement; because it is unbound, the stream
  // is left as it was.
  BinaryRootFromStream(unbound, false)->WriteInteger(5, 5);
  EXPECT_EQ(unbound->str(), kWidthsStream);
}

// A section or value kept alive after its owner is released reports no parent or section, yet
// still holds and accepts data.
TEST(BinaryStore, ChildrenOutlivingTheirParentSeeNoParent) {
  std::shared_ptr<IJXBinarySection> sub;
  std::shared_ptr<IJXSectionValue> value;
  {
    auto root = NewBinaryRoot();
    sub = root->GetSection(1, true);
    value = sub->GetValue(2, true);
    EXPECT_EQ(sub->GetParent(), std::static_pointer_cast<IJXBinarySection>(root));
    EXPECT_EQ(value->GetSection(), sub);
  }
  EXPECT_EQ(sub->GetParent(), nullptr);
  sub->Delete();  // nothing to remove it from
  sub.reset();
  EXPECT_EQ(value->GetSection(), nullptr);
  // With no section left, Delete has nothing to remove the value from, and the value can still be
  // set and read.
  value->Delete();
  value->SetInteger(3);
  EXPECT_EQ(value->AsInteger(), 3);
}

}  // namespace
}  // namespace zem
