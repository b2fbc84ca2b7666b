// The flexible EEPROM tree, its image writer and its reader.

#include "radio/tz_FlexEEPROM.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/HexText.h"
#include "radio/FlexTestUtil.h"

namespace zem {
namespace {

using test::Bytes;
using test::Dump;
using test::Entry;
using test::Header;

// ---------------------------------------------------------------- the tree

TEST(FESection, FindCreateAndReplace) {
  auto root = NewFERootSection();
  EXPECT_EQ(root->FindSection(3, false), nullptr);
  auto s3 = root->FindSection(3, true);
  ASSERT_NE(s3, nullptr);
  EXPECT_EQ(root->GetDirectoryLength(), 4u);
  EXPECT_EQ(root->FindSection(3, true), s3);  // an existing section is kept
  EXPECT_EQ(s3->GetParent(), root);
  EXPECT_EQ(s3->GetRoot(), root);

  // A setter replaces a sub-section by a parameter; the old section, still
  // held here, no longer reaches its former parent.
  EXPECT_TRUE(root->SetByte(3, 7));
  EXPECT_TRUE(root->ParameterExists(3));
  EXPECT_FALSE(root->SectionExists(3));
  EXPECT_EQ(s3->GetParent(), nullptr);
  EXPECT_THROW(s3->GetRoot(), EIntfCastError);

  // And a section replaces a parameter.
  auto p = root->FindParameter(3, false);
  ASSERT_NE(p, nullptr);
  root->FindSection(3, true);
  EXPECT_EQ(p->GetParent(), nullptr);

  // An existing parameter is returned whatever its type; a new one takes the
  // type asked for, 0 and unknown types meaning unset.
  root->SetWord(4, 9);
  EXPECT_EQ(root->FindParameter(4, true, feByte)->GetItemType(), feWord);
  EXPECT_EQ(root->FindParameter(5, true, 0)->GetItemType(), feUnset);
  EXPECT_EQ(root->FindParameter(6, true, 4)->GetItemType(), feUnset);
  EXPECT_EQ(root->FindParameter(7, true, feLongWord)->GetItemType(), feLongWord);
  EXPECT_TRUE(root->FindParameter(7, false)->IsEmpty());
}

TEST(FESection, Paths) {
  auto root = NewFERootSection();
  EXPECT_EQ(root->FindSectionByPath({}, false), root);
  EXPECT_EQ(root->FindParameterByPath({}, true), nullptr);
  EXPECT_EQ(root->GetItemByPath({}), nullptr);
  EXPECT_EQ(root->FindSectionByPath({1, 2}, false), nullptr);
  EXPECT_EQ(root->GetDirectoryLength(), 0u);

  auto p = root->FindParameterByPath({1, 2, 3}, true, feByte);
  ASSERT_NE(p, nullptr);
  p->SetByte(42);
  EXPECT_TRUE(root->SectionExistsByPath({1, 2}));
  EXPECT_TRUE(root->ParameterExistsByPath({1, 2, 3}));
  EXPECT_FALSE(root->ParameterExistsByPath({1, 2}));
  EXPECT_EQ(root->GetItemByPath({1, 2, 3}), p);
  EXPECT_TRUE(root->ItemExistsByPath({1}));
  EXPECT_FALSE(root->ItemExistsByPath({1, 5}));
  // A parameter has nothing below it.
  EXPECT_EQ(root->GetItemByPath({1, 2, 3, 0}), nullptr);
  EXPECT_EQ(p->GetRoot(), root);
}

TEST(FESection, DeleteAndEnumerate) {
  auto root = NewFERootSection();
  for (uint8_t id = 0; id <= 5; ++id) {
    if (id % 2) root->FindSection(id, true);
    else root->SetByte(id, id);
  }
  root->DeleteItem(200);  // beyond the directory: nothing
  EXPECT_EQ(root->GetDirectoryLength(), 6u);
  root->DeleteItem(3);
  EXPECT_EQ(root->GetDirectoryLength(), 6u);  // ids are freed, never shrunk
  EXPECT_EQ(root->GetItemIds(), (FEIds{0, 1, 2, 4, 5}));
  EXPECT_EQ(root->GetSectionIds(), (FEIds{1, 5}));
  EXPECT_EQ(root->GetParameterIds(), (FEIds{0, 2, 4}));
  EXPECT_EQ(root->GetSections().size(), 2u);
  EXPECT_EQ(root->GetParameters().size(), 3u);
  EXPECT_EQ(root->GetItems().size(), 5u);

  auto s5 = root->FindSection(5, false);
  root->DeleteSections();
  EXPECT_EQ(root->GetItemIds(), (FEIds{0, 2, 4}));
  EXPECT_EQ(s5->GetParent(), nullptr);
  root->DeleteParameters();
  EXPECT_TRUE(root->GetItemIds().empty());

  // Detach removes an item from its parent; Clear empties the directory.
  auto s = root->FindSection(9, true);
  auto child = s->FindSection(1, true);
  child->Detach();
  EXPECT_FALSE(s->ItemExists(1));
  EXPECT_EQ(child->GetParent(), nullptr);
  child->Detach();  // no parent: nothing
  s->SetByte(2, 1);
  auto param = s->FindParameter(2, false);
  s->Clear();
  EXPECT_EQ(s->GetDirectoryLength(), 0u);
  EXPECT_EQ(param->GetParent(), nullptr);
}

TEST(FESection, ParentLinkDoesNotKeepParentAlive) {
  std::shared_ptr<IFESection> kept;
  {
    auto root = NewFERootSection();
    kept = root->FindSectionByPath({1, 2}, true);
  }
  EXPECT_EQ(kept->GetParent(), nullptr);
  EXPECT_THROW(kept->GetRoot(), EIntfCastError);
}

TEST(FEParam, SettersTypesAndSizes) {
  auto root = NewFERootSection();
  struct Case {
    const char* what;
    std::function<void(IFESection&)> set;
    uint8_t type;
    uint32_t size;
  };
  const Case cases[] = {
      {"byte", [](IFESection& s) { s.SetByte(1, 0xAB); }, feByte, 1},
      {"char", [](IFESection& s) { s.SetChar(1, 'x'); }, feByte, 1},
      {"shortint", [](IFESection& s) { s.SetShortInt(1, -2); }, feByte, 1},
      {"word", [](IFESection& s) { s.SetWord(1, 0x1234); }, feWord, 2},
      {"longword", [](IFESection& s) { s.SetLongWord(1, 0x01020304); }, feLongWord, 4},
      {"integer", [](IFESection& s) { s.SetInteger(1, -5); }, feLongWord, 4},
      {"int64", [](IFESection& s) { s.SetInt64(1, -7); }, feArray8Of1, 8},
      {"single", [](IFESection& s) { s.SetSingle(1, 1.5f); }, feArray8Of1, 4},
      {"double", [](IFESection& s) { s.SetDouble(1, 2.5); }, feArray8Of1, 8},
      {"extended", [](IFESection& s) { s.SetExtended(1, FEExtended::FromLongDouble(3.25L)); }, feArray8Of1, 10},
      {"string 255", [](IFESection& s) { s.SetString(1, std::string(255, 'a')); }, feArray8Of1, 255},
      {"string 300", [](IFESection& s) { s.SetString(1, std::string(300, 'a')); }, feArray16Of1, 300},
      {"string 5000", [](IFESection& s) { s.SetString(1, std::string(5000, 'a')); }, feArray16Of1, 4096},
      {"wide 200", [](IFESection& s) { s.SetWideString(1, std::u16string(200, u'ж')); }, feArray8Of2, 400},
      {"wide 300", [](IFESection& s) { s.SetWideString(1, std::u16string(300, u'ж')); }, feArray16Of2, 600},
      {"wide 3000", [](IFESection& s) { s.SetWideString(1, std::u16string(3000, u'ж')); }, feArray16Of2, 4096},
      {"empty string", [](IFESection& s) { s.SetString(1, ""); }, feArray8Of1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    root->FindSection(1, true);  // every setter replaces whatever held the id
    c.set(*root);
    auto p = root->FindParameter(1, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetItemType(), c.type);
    EXPECT_EQ(p->GetDataSize(), c.size);
    EXPECT_EQ(root->GetValueSize(1), c.size);
  }
}

TEST(FEParam, GettersLookOnlyAtTheSize) {
  auto root = NewFERootSection();
  root->SetByte(2, 0x12);
  EXPECT_EQ(root->GetWord(2, 100), 100);  // too short for a word
  uint16_t w = 7;
  EXPECT_FALSE(root->TryGetWord(2, w));
  EXPECT_EQ(w, 7);  // a failing try-getter leaves the value alone
  root->SetWord(2, 0x1234);
  EXPECT_EQ(root->GetByte(2, 0), 0x34);  // the first byte of a longer value
  EXPECT_EQ(root->GetLongWord(2, 9), 9u);
  EXPECT_EQ(root->GetByte(99, 5), 5);    // no parameter at all

  root->SetLongWord(3, 0xFFFFFFFE);
  EXPECT_EQ(root->GetInteger(3, 0), -2);
  root->SetInt64(4, -3);
  EXPECT_EQ(root->GetInt64(4, 0), -3);
  root->SetDouble(5, 0.125);
  EXPECT_EQ(root->GetDouble(5, 0), 0.125);
  root->SetSingle(6, 0.5f);
  EXPECT_EQ(root->GetSingle(6, 0), 0.5f);
  EXPECT_EQ(root->GetDouble(6, 9.0), 9.0);

  std::string s = "junk";
  EXPECT_FALSE(root->TryGetString(50, s));
  EXPECT_EQ(s, "");  // a string out value is emptied first
  EXPECT_EQ(root->GetString(50, "dflt"), "dflt");
  root->SetWideString(7, u"Привет");
  EXPECT_EQ(root->GetWideString(7, u""), u"Привет");
  EXPECT_EQ(root->GetArrayCount(7), 6u);
  EXPECT_TRUE(root->IsArray(7));
  EXPECT_FALSE(root->IsArray(5 + 100));

  char buf[16] = {};
  EXPECT_TRUE(root->ReadValue(2, buf));
  EXPECT_EQ(std::memcmp(buf, "\x34\x12", 2), 0);
  EXPECT_FALSE(root->ReadValue(60, buf));

  auto p = root->FindParameter(2, false);
  p->Clear();
  EXPECT_TRUE(p->IsEmpty());
  EXPECT_EQ(p->GetItemType(), feUnset);
  EXPECT_EQ(p->GetWord(), 0);
}

TEST(FEParam, ExtendedKeepsItsBytes) {
  for (long double v : {0.0L, 1.0L, -2.5L, 1e-4000L, 3.4e4000L, 1.0L / 3}) {
    FEExtended e = FEExtended::FromLongDouble(v);
    EXPECT_EQ(e.ToLongDouble(), v);
  }
  // Bytes that are not a normal value come back unchanged.
  FEExtended odd;
  for (int i = 0; i < 10; ++i) odd.Bytes[i] = static_cast<uint8_t>(0x11 * i + 3);
  auto root = NewFERootSection();
  root->SetExtended(1, odd);
  EXPECT_EQ(root->GetExtended(1, {}), odd);
  std::string image;
  ASSERT_TRUE(root->SaveToString(image));
  EXPECT_EQ(LoadFERootSection(image)->GetExtended(1, {}), odd);
}

TEST(FEParam, ArrayTypeFollowsElementSizeAndCount) {
  auto root = NewFERootSection();
  std::vector<uint8_t> data(4 * 300, 0x5A);
  struct Case {
    uint32_t count;
    uint8_t sizeClass;
    bool ok;
    uint8_t type;
  };
  const Case cases[] = {
      {3, 1, true, feArray8Of1},    {3, 2, true, feArray8Of2},   {3, 3, true, feArray8Of4},
      {255, 2, true, feArray8Of2},  {256, 1, true, feArray16Of1}, {300, 3, true, feArray16Of4},
      {0, 1, true, feArray8Of1},    {3, 0, false, 0},            {3, 4, false, 0},
      {70000, 1, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " x class " << int(c.sizeClass));
    root->DeleteItem(1);
    root->SetByte(2, 1);  // an existing parameter of another type
    const void* src = c.count > data.size() ? nullptr : data.data();
    EXPECT_EQ(root->SetArray(1, src, c.count, c.sizeClass), c.ok);
    EXPECT_EQ(root->ParameterExists(1), c.ok);  // refused: nothing created
    if (!c.ok) continue;
    EXPECT_EQ(root->FindParameter(1, false)->GetItemType(), c.type);
    EXPECT_EQ(root->GetArrayCount(1), c.count);
    EXPECT_TRUE(root->SetArray(2, data.data(), c.count, c.sizeClass));
    EXPECT_EQ(root->FindParameter(2, false)->GetItemType(), c.type);
  }
}

// ---------------------------------------------------------------- the image

TEST(FEImage, WorkedImages) {
  auto root = NewFERootSection();
  std::string image;
  ASSERT_TRUE(root->SaveToString(image));
  EXPECT_EQ(image, Bytes("04 00 00 00 00 00"));

  root->FindSection(0, true)->SetString(10, "AB");
  ASSERT_TRUE(root->SaveToString(image));
  const std::string expected =
      Bytes("08 00 00 00 01 00 00 0A 00 0B 0B 00 00 00 01 0A 09 13 00 02 41 42 10");
  EXPECT_EQ(image, expected);

  std::shared_ptr<IFERootSection> back;
  ASSERT_TRUE(LoadFERootSectionChecked(expected, back));
  EXPECT_EQ(back->FindSection(0, false)->GetString(10, ""), "AB");
  EXPECT_EQ(Dump(*back), Dump(*root));
}

// A tree of every item type, nested sections and unset parameters.
std::shared_ptr<IFERootSection> EveryKindTree() {
  auto root = NewFERootSection();
  root->SetByte(1, 0xFE);
  root->SetWord(2, 0xBEEF);
  root->SetLongWord(3, 0x04030201);
  root->FindParameter(4, true, feUnset);
  auto a = root->FindSection(5, true);
  a->SetString(0, "short");
  a->SetString(1, std::string(300, 'x'));
  a->SetString(2, std::string(4096, 'y'));
  a->SetWideString(3, std::u16string(200, u'Ю'));
  a->SetWideString(4, std::u16string(2048, u'q'));
  std::vector<uint32_t> quads(300);
  for (size_t i = 0; i < quads.size(); ++i) quads[i] = static_cast<uint32_t>(i * 7919);
  a->SetArray(5, quads.data(), 7, 3);
  a->SetArray(6, quads.data(), 300, 3);
  a->SetArray(7, quads.data(), 9, 2);
  a->SetArray(8, quads.data(), 260, 2);
  a->SetString(9, "");
  auto deep = a->FindSectionByPath({20, 21, 22}, true);
  deep->SetInt64(1, -1);
  deep->SetExtended(2, FEExtended::FromLongDouble(-0.75L));
  deep->FindParameter(3, true, feUnset);
  a->FindSection(30, true);  // an empty section
  root->FindSection(6, true)->SetByte(255, 1);
  return root;
}

TEST(FEImage, EveryItemTypeRoundTrips) {
  auto root = EveryKindTree();
  std::string image;
  ASSERT_TRUE(root->SaveToString(image));
  std::shared_ptr<IFERootSection> back;
  ASSERT_TRUE(LoadFERootSectionChecked(image, back));
  EXPECT_EQ(Dump(*back), Dump(*root));
  std::string again;
  ASSERT_TRUE(back->SaveToString(again));
  EXPECT_EQ(again, image);

  auto a = back->FindSection(5, false);
  EXPECT_EQ(a->GetString(2, ""), std::string(4096, 'y'));
  EXPECT_EQ(a->GetWideString(4, u"").size(), 2048u);
  EXPECT_EQ(a->GetArrayCount(6), 300u);
  EXPECT_EQ(back->FindParameterByPath({5, 20, 21, 22, 3}, false)->GetItemType(), feUnset);
  EXPECT_EQ(back->FindSectionByPath({5, 30}, false)->GetItemIds().size(), 0u);
}

// The encodings of single values: the root holds one parameter 7.
TEST(FEImage, ValueEncodings) {
  struct Case {
    const char* what;
    std::function<void(IFESection&)> set;
    std::string entry;   // type and Field
    std::string values;  // the value area
  };
  const Case cases[] = {
      {"byte inline", [](IFESection& s) { s.SetByte(7, 0x9C); }, Bytes("01 9C 00"), ""},
      {"word inline", [](IFESection& s) { s.SetWord(7, 0x1234); }, Bytes("02 34 12"), ""},
      {"unset", [](IFESection& s) { s.FindParameter(7, true); }, Bytes("FF 00 00"), ""},
      {"four bytes", [](IFESection& s) { s.SetLongWord(7, 0xA1B2C3D4); }, Bytes("03 09 00"),
       Bytes("D4 C3 B2 A1")},
      {"wide 2", [](IFESection& s) { s.SetWideString(7, u"Ab"); }, Bytes("0A 09 00"),
       Bytes("02 41 00 62 00")},
      {"array of 4", [](IFESection& s) { uint32_t v = 0x11223344; s.SetArray(7, &v, 1, 3); },
       Bytes("0B 09 00"), Bytes("01 44 33 22 11")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto root = NewFERootSection();
    c.set(*root);
    std::string image;
    ASSERT_TRUE(root->SaveToString(image));
    EXPECT_EQ(image, Header(0, {Bytes("07") + c.entry}, c.values));
    std::shared_ptr<IFERootSection> back;
    ASSERT_TRUE(LoadFERootSectionChecked(image, back));
    EXPECT_EQ(Dump(*back), Dump(*root));
  }

  // Long arrays carry a two-byte count: 300 bytes as type 17, count 300;
  // 200 wide characters as type 10, count byte 200 and 400 bytes.
  auto root = NewFERootSection();
  root->SetString(7, std::string(300, 'z'));
  std::string image;
  ASSERT_TRUE(root->SaveToString(image));
  EXPECT_EQ(image.substr(0, 13), Bytes("36 01 00 00 01 07 11 09 00 2C 01 7A 7A"));
  root->SetWideString(7, std::u16string(200, u'z'));
  ASSERT_TRUE(root->SaveToString(image));
  EXPECT_EQ(image.size(), 2u + 3 + 4 + 1 + 400 + 1);
  EXPECT_EQ(image.substr(5, 5), Bytes("07 0A 09 00 C8"));
}

TEST(FEImage, EmptySectionIsSixBytes) {
  auto root = NewFERootSection();
  root->FindSection(1, true);
  std::string image;
  ASSERT_TRUE(root->SaveToString(image));
  EXPECT_EQ(image, Bytes("08 00 00 00 01 01 00 0A 00 0A 04 00 00 00 00 00"));
}

TEST(FEImage, ReadsAtAnyStreamPosition) {
  std::string image;
  ASSERT_TRUE(EveryKindTree()->SaveToString(image));
  FEStringStream stream(std::string(37, '\x55') + image + "trailing");
  stream.Seek(37);
  auto back = LoadFERootSection(&stream);
  EXPECT_EQ(Dump(*back), Dump(*EveryKindTree()));
}

// Damage to one header byte: that section and everything in it read back
// empty; its siblings and its parent's values are kept.
TEST(FEImage, DamagedHeaders) {
  auto root = NewFERootSection();
  root->SetByte(1, 11);
  auto a = root->FindSection(2, true);
  a->SetString(1, "in a");
  a->FindSection(1 + 100, true)->SetByte(1, 5);
  root->FindSection(3, true)->SetWord(1, 33);
  std::string image;
  ASSERT_TRUE(root->SaveToString(image));
  // Layout: root at 0 (header 2 + 3 + 12 + 1 = 18 bytes), section 2 at 18.
  const size_t sectionA = 18;
  ASSERT_EQ(static_cast<uint8_t>(image[sectionA]), 3 + 8 + 5 + 1);

  for (size_t offset = 0; offset < 2 + 17; ++offset) {
    SCOPED_TRACE(testing::Message() << "section 2 byte " << offset);
    std::string bad = image;
    bad[sectionA + offset] ^= 0x40;
    std::shared_ptr<IFERootSection> back;
    EXPECT_FALSE(LoadFERootSectionChecked(bad, back));
    EXPECT_EQ(back->GetByte(1, 0), 11);
    EXPECT_EQ(back->FindSection(3, false)->GetWord(1, 0), 33);
    auto s = back->FindSection(2, false);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->GetItemIds().empty());
  }
  for (size_t offset = 0; offset < 18; ++offset) {
    SCOPED_TRACE(testing::Message() << "root byte " << offset);
    std::string bad = image;
    bad[offset] ^= 0x01;
    std::shared_ptr<IFERootSection> back;
    EXPECT_FALSE(LoadFERootSectionChecked(bad, back));
    EXPECT_TRUE(back->GetItemIds().empty());
  }
}

// Hand-made images the reader must take apart carefully.
TEST(FEImage, Corrupt) {
  const std::string emptyChild = Header(0, {}, "");
  struct Case {
    const char* what;
    std::string image;
    std::string tree;  // Dump of what is read
  };
  const Case cases[] = {
      {"unknown types are skipped, later entries read",
       Header(0, {Entry(1, 4, 0), Entry(2, 12, 0), Entry(3, 1, 0x77)}, ""), "3=b:77\n"},
      {"entry count beyond the header",
       Header(0, {Entry(1, 1, 5)}, "", /*countOverride=*/9), ""},
      {"array count beyond the header",
       Header(0, {Entry(1, 1, 5), Entry(2, 9, 13)}, Bytes("05 41 42")), "1=b:05\n2=unset\n"},
      {"wide array elements past the check byte",
       Header(0, {Entry(2, 10, 9)}, Bytes("02 41 00 42")), "2=unset\n"},
      {"16-bit count does not fit",
       Header(0, {Entry(2, 17, 9)}, Bytes("01")), "2=unset\n"},
      {"four-byte value reaching the check byte",
       Header(0, {Entry(2, 3, 10)}, Bytes("00 01 02 03")), "2=unset\n"},
      {"value inside the directory",
       Header(0, {Entry(2, 3, 5), Entry(3, 1, 1)}, Bytes("AA BB CC DD")), "2=unset\n3=b:01\n"},
      {"two values sharing bytes",
       Header(0, {Entry(2, 9, 13), Entry(3, 9, 13)}, Bytes("01 41")), "2=s:41\n3=unset\n"},
      {"unset parameter",
       Header(0, {Entry(9, 255, 0)}, ""), "9=unset\n"},
      {"sub-section inside the header stops the section",
       Header(0, {Entry(1, 1, 1), Entry(2, 0, 4), Entry(3, 1, 3)}, ""), "1=b:01\n"},
      {"sub-section at the end of the data reads empty",
       Header(0, {Entry(2, 0, 0x100)}, ""), "2={\n}\n"},
      {"length below 4", Bytes("03 00 00 00 00"), ""},
      {"missing header bytes", Bytes("08 00 00 00"), ""},
      {"nothing at all", "", ""},
      {"wrong parent position of the root", Header(5, {}, ""), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<IFERootSection> back;
    bool whole = LoadFERootSectionChecked(c.image, back);
    EXPECT_EQ(Dump(*back), c.tree);
    EXPECT_EQ(whole, c.what == std::string("unset parameter"));
  }
}

// What reading leaves out is named by path: where a sub-section starts
// inside its parent's header, every entry from there on; a sub-section too
// deep to keep, by its own path.
TEST(FEImage, SkippedPartsAreNamedByPath) {
  std::vector<FESkipped> skipped;
  std::shared_ptr<IFERootSection> back;
  const std::string stops = Header(0, {Entry(1, 1, 1), Entry(2, 0, 4), Entry(3, 1, 3), Entry(4, 0, 0x200)}, "");
  EXPECT_FALSE(LoadFERootSectionChecked(stops, back, &skipped));
  EXPECT_EQ(skipped, (std::vector<FESkipped>{{{2}, false, 0}, {{}, true, 3}, {{4}, false, 0}}));

  // Each section holds one sub-section (id 1) right after its header.
  std::string chain;
  const int levels = kFEMaxDepth + 2;
  for (int i = 0; i < levels; ++i) {
    const auto pos = static_cast<uint16_t>(10 * i);
    const auto parent = static_cast<uint16_t>(i <= 1 ? 0 : 10 * (i - 1));
    chain += i == levels - 1 ? Header(parent, {}, "") : Header(parent, {Entry(1, 0, pos + 10)}, "");
  }
  EXPECT_FALSE(LoadFERootSectionChecked(chain, back, &skipped));
  EXPECT_EQ(skipped, (std::vector<FESkipped>{{FEPath(kFEMaxDepth + 1, 1), false, 0}}));
}

// An image counts as whole only where writing it back gives its own bytes.
// Where the reader takes something otherwise (its rule stays: a later entry
// of an id replaces the earlier one), what differs is named as a skipped
// part is.
TEST(FEImage, WhatDoesNotWriteBackAsReadIsNamed) {
  const std::string emptyChild = Header(0, {}, "");
  struct Case {
    const char* what;
    std::string image;
    std::string tree;  // Dump of what is read
    std::vector<FESkipped> skipped;
  };
  const Case cases[] = {
      {"a section and then a byte under id 0",
       Bytes("0C 00 00 00 02 00 00 0E 00 00 01 33 00 3E 08 00 00 00 01 0A 01 44 00 4E"), "0=b:33\n",
       {{{0}, false, 0, 0, true}}},
      {"a byte given twice", Header(0, {Entry(1, 1, 5), Entry(1, 1, 6)}, ""), "1=b:06\n", {{{}, true, 1, 0, true}}},
      {"a byte given twice in a sub-section",
       Header(0, {Entry(3, 0, 10)}, "") + Header(0, {Entry(7, 2, 5), Entry(7, 1, 6)}, ""), "3={\n7=b:06\n}\n",
       {{{3}, true, 7, 0, true}}},
      {"a byte with a high byte", Header(0, {Entry(1, 1, 0x0105)}, ""), "1=b:05\n", {{{}, true, 1}}},
      {"an unset parameter with a field", Header(0, {Entry(9, 255, 0x1200)}, ""), "9=unset\n", {{{}, true, 9}}},
      {"bytes after the root's end", Header(0, {Entry(1, 1, 5)}, "") + Bytes("FF FF"), "1=b:05\n",
       {{{}, false, 0, 2}}},
      {"entries not in id order", Header(0, {Entry(2, 1, 5), Entry(1, 1, 6)}, ""), "1=b:06\n2=b:05\n",
       {{{}, false, 0}}},
      {"a spare byte in the value area", Header(0, {Entry(1, 3, 9)}, Bytes("01 02 03 04 EE")), "1=l:01020304\n",
       {{{}, false, 0}}},
      {"values not in entry order",
       Header(0, {Entry(1, 3, 17), Entry(2, 3, 13)}, Bytes("01 01 01 01 02 02 02 02")),
       "1=l:02020202\n2=l:01010101\n", {{{}, false, 0}}},
      {"a gap before a sub-section", Header(0, {Entry(1, 0, 11)}, "") + Bytes("00") + emptyChild, "1={\n}\n",
       {{{}, false, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<IFERootSection> back;
    std::vector<FESkipped> skipped;
    EXPECT_FALSE(LoadFERootSectionChecked(c.image, back, &skipped));
    EXPECT_EQ(Dump(*back), c.tree);
    EXPECT_EQ(skipped, c.skipped);
    std::string again;
    ASSERT_TRUE(back->SaveToString(again));
    EXPECT_NE(again, c.image);
  }
}

// Items of types this program cannot interpret go back where they were.
TEST(FEImage, UnknownTypesAreKeptAsRawItems) {
  const std::string image = test::ImageWithUnknownTypes();
  std::shared_ptr<IFERootSection> root;
  ASSERT_TRUE(LoadFERootSectionChecked(image, root));
  EXPECT_EQ(Dump(*root), "0={\n10=s:4142\n11=t4:0102030405060708\n"
                         "12=t12:020102030405060708F1F2F3F4F5F6F7F8\n13=b:5A\n}\n");
  std::string again;
  ASSERT_TRUE(root->SaveToString(again));
  EXPECT_EQ(BytesToHexUpper(again), BytesToHexUpper(image));

  // Values before them grow: the raw items move with the value area and
  // read back the same.
  root->FindSection(0, false)->SetString(10, "ABCDEFGH");
  ASSERT_TRUE(root->SaveToString(again));
  std::shared_ptr<IFERootSection> moved;
  ASSERT_TRUE(LoadFERootSectionChecked(again, moved));
  EXPECT_EQ(Dump(*moved), "0={\n10=s:4142434445464748\n11=t4:0102030405060708\n"
                          "12=t12:020102030405060708F1F2F3F4F5F6F7F8\n13=b:5A\n}\n");
  std::string third;
  ASSERT_TRUE(moved->SaveToString(third));
  EXPECT_EQ(third, again);

  // Entries that point nowhere they could own are dropped, as damage is.
  // (Values start at 13 in these one-section images of two entries.)
  struct Case {
    const char* what;
    std::string image;
    std::string tree;
  };
  const Case cases[] = {
      {"points into the directory", Header(0, {Entry(1, 4, 5), Entry(2, 1, 7)}, Bytes("AA BB")), "2=b:07\n"},
      {"points at the check byte", Header(0, {Entry(1, 4, 13), Entry(2, 1, 7)}, ""), "2=b:07\n"},
      {"points at another value's bytes",
       Header(0, {Entry(1, 9, 13), Entry(2, 12, 14)}, Bytes("02 41 42")), "1=s:4142\n"},
      {"two at one place: the first keeps it",
       Header(0, {Entry(1, 4, 13), Entry(2, 12, 13)}, Bytes("AA BB")), "1=t4:AABB\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<IFERootSection> back;
    EXPECT_FALSE(LoadFERootSectionChecked(c.image, back));
    EXPECT_EQ(Dump(*back), c.tree);
  }
}

// Two sub-sections claiming the same bytes (each would read the same nested
// tree again): the second ends the reading of the parent.
TEST(FEImage, OverlappingSiblingsAreNotReadTwice) {
  std::string child = Header(0, {Entry(1, 1, 1)}, "");
  const uint16_t at = 2 + 3 + 8 + 1;
  std::string image = Header(0, {Entry(1, 0, at), Entry(2, 0, at)}, "") + child;
  std::shared_ptr<IFERootSection> back;
  EXPECT_FALSE(LoadFERootSectionChecked(image, back));
  EXPECT_EQ(Dump(*back), "1={\n1=b:01\n}\n");
}

TEST(FEImage, NestingIsBounded) {
  // Each section holds one sub-section right after its 8-byte header.
  auto chain = [](int levels) {
    std::string image;
    for (int i = 0; i < levels; ++i) {
      uint16_t pos = static_cast<uint16_t>(10 * i);
      uint16_t parent = i <= 1 ? 0 : static_cast<uint16_t>(10 * (i - 1));
      bool last = i == levels - 1;
      image += last ? Header(parent, {}, "") : Header(parent, {Entry(1, 0, pos + 10)}, "");
    }
    return image;
  };
  std::shared_ptr<IFERootSection> back;
  EXPECT_TRUE(LoadFERootSectionChecked(chain(kFEMaxDepth + 1), back));
  EXPECT_NE(back->FindSectionByPath(FEPath(kFEMaxDepth, 1), false), nullptr);
  EXPECT_FALSE(LoadFERootSectionChecked(chain(kFEMaxDepth + 2), back));
  // The section below the bound is dropped with its entry, so that what was
  // read can be written and read back alike.
  auto deepest = back->FindSectionByPath(FEPath(kFEMaxDepth, 1), false);
  ASSERT_NE(deepest, nullptr);
  EXPECT_TRUE(deepest->GetItemIds().empty());
  std::string again;
  ASSERT_TRUE(back->SaveToString(again));
  EXPECT_EQ(again, chain(kFEMaxDepth + 1));

  // The writer refuses what the reader would not take.
  auto root = NewFERootSection();
  root->FindSectionByPath(FEPath(kFEMaxDepth, 1), true);
  std::string image;
  EXPECT_TRUE(root->SaveToString(image));
  root->FindSectionByPath(FEPath(kFEMaxDepth + 1, 1), true);
  EXPECT_FALSE(root->SaveToString(image));
  EXPECT_TRUE(image.empty());
}

// An image that does not fit is not written at all, and the caller is told.
TEST(FEImage, WriterRefusesWhatDoesNotFit) {
  struct Case {
    const char* what;
    std::function<void(IFERootSection&)> build;
  };
  const Case cases[] = {
      {"sixteen 4096-byte strings in one header",
       [](IFERootSection& r) { for (uint8_t i = 0; i < 16; ++i) r.SetString(i, std::string(4096, 'a')); }},
      {"a sub-section that no longer fits",
       [](IFERootSection& r) {
         for (uint8_t i = 0; i < 15; ++i) r.SetString(i, std::string(4096, 'a'));
         r.FindSection(20, true)->SetString(1, std::string(4096, 'b'));
       }},
      {"all 256 ids in use",
       [](IFERootSection& r) { for (int i = 0; i < 256; ++i) r.SetByte(static_cast<uint8_t>(i), 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto root = NewFERootSection();
    c.build(*root);
    std::string image = "old";
    EXPECT_FALSE(root->SaveToString(image));
    EXPECT_TRUE(image.empty());
    FEStringStream stream("kept");
    stream.Seek(4);
    EXPECT_FALSE(root->SaveToStream(&stream));
    EXPECT_EQ(stream.DataString(), "kept");
  }
  // Just below the limit it is written, and reads back.
  auto root = NewFERootSection();
  for (uint8_t i = 0; i < 15; ++i) root->SetString(i, std::string(4096, 'a'));
  root->FindSection(20, true)->SetString(1, std::string(3900, 'b'));
  std::string image;
  ASSERT_TRUE(root->SaveToString(image));
  EXPECT_GT(image.size(), 65000u);
  std::shared_ptr<IFERootSection> back;
  ASSERT_TRUE(LoadFERootSectionChecked(image, back));
  EXPECT_EQ(Dump(*back), Dump(*root));
  // Positions and sizes are 2-byte words: an image of 65,535 bytes is the
  // largest there is, one of 65,536 does not fit.
  const auto build = [](size_t last) {
    auto r = NewFERootSection();
    for (uint8_t i = 0; i < 14; ++i) r->SetString(i, std::string(4096, 'a'));
    r->SetString(14, std::string(last, 'a'));
    r->FindSection(20, true)->SetString(1, std::string(4096, 'b'));
    return r;
  };
  ASSERT_TRUE(build(1000)->SaveToString(image));
  ASSERT_LT(image.size(), 65535u);
  const size_t last = 1000 + (65535 - image.size());
  ASSERT_LE(last, kFEMaxString);
  ASSERT_TRUE(build(last)->SaveToString(image));
  EXPECT_EQ(image.size(), 65535u);
  ASSERT_TRUE(LoadFERootSectionChecked(image, back));
  EXPECT_EQ(back->GetString(14, "").size(), last);
  image = "old";
  EXPECT_FALSE(build(last + 1)->SaveToString(image));
  EXPECT_TRUE(image.empty());
  // 255 ids are fine.
  root = NewFERootSection();
  for (int i = 0; i < 255; ++i) root->SetByte(static_cast<uint8_t>(i), 1);
  EXPECT_TRUE(root->SaveToString(image));
  EXPECT_FALSE(root->SaveToStream(nullptr));
}

TEST(FEImage, BoundStreamIsWrittenBackOnRelease) {
  std::string image;
  ASSERT_TRUE(EveryKindTree()->SaveToString(image));
  FEStringStream stream("xyz" + image);
  stream.Seek(3);
  {
    auto root = LoadFERootSection(&stream, true, false);
    root->SetByte(1, 0x01);
  }
  auto back = LoadFERootSection(stream.DataString());
  EXPECT_EQ(back->GetByte(1, 0), 0x01);
  EXPECT_EQ(stream.DataString().size(), image.size());  // rewritten from position 0

  // A tree that cannot be written leaves the stream as it was.
  const std::string before = stream.DataString();
  stream.Seek(0);
  {
    auto root = LoadFERootSection(&stream, true, false);
    for (int i = 0; i < 256; ++i) root->SetByte(static_cast<uint8_t>(i), 1);
  }
  EXPECT_EQ(stream.DataString(), before);

  // An owned stream goes with the root (ASan would report a leak otherwise).
  auto* owned = new FEStringStream(image);
  { auto root = LoadFERootSection(owned, true, true); }
}

}  // namespace
}  // namespace zem
