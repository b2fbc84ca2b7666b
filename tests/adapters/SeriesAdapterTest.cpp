/*
 * Tests the TZem73002SeriesAdapter base through a test class built like the real ones: a row
 * table, a group string and a small derived class. It covers the build defaults, masks built from
 * the selected rows' groups, storing the mask in settings bytes 16-20 with the flag bit 7 of byte
 * 20, and poll estimates. It also covers the address in the caption, decoding of replies and
 * record data, and settings access held within the 21-byte block. The last tests cover Assign and
 * image cloning, and the type tables that fall back to a plain series adapter for unknown codes.
 */
#include "adapters/SeriesAdapter.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"
#include "core/Zem32.h"

namespace zem {
namespace {

// A device type written the way the adapter classes are: a row table, a
// group table and a small derived class.
constexpr TParameterRow kMeterRows[] = {
    {"Серийный номер", "SN", 3, 1, 0, 2, 1, false, 0, 0, 0, 5, 1, 0},
    {"Дата", "Dt", 3, 0, 2, 3, 0, true, 0, 0, 0, 5, 1, 0},
    {"Активная энергия", "A+", 1, 1, 5, 4, 0, false, 2, 9, 9, 5, 0.01, 4294967296.0},
    {"Мощность", "P", 0, 1, 9, 2, 0, true, 8, 1, 1, 5, 0.1, 0},
    {"Пароль", "", 3, 0, 10, 3, 1, false, 0, 0, 0, 5, 1, 0},
    {"Режим", "", 3, 1, 20, 2, 1, false, 0, 0, 0, 5, 1, 0},
    {"Ток", "I1", 0, 1, 0x10000, 2, 1, false, 0, 0, 0, 5, 1, 0},
};
// Group of each row by index; the seventh row has no entry, so a selection of row 6 or above adds
// no group.
constexpr uint8_t kMeterGroups[] = {0, 0, 1, 2, 2, 30};

// Test device class whose public Groups string lets each test swap the group table without a new
// class.
class TMeterAdapter : public TAdapterClass<TMeterAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TMeterAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
    Attributes.Name = "Эл. сч. СЭБ-2Б";
    SetParameters(kMeterRows);
    SpeedCode = 5;
    PollTimeout = 20;
    PollAttempts = 3;
  }
  // Returns the swappable Groups string, which the base reads for masks, stored masks and
  // estimates.
  std::string RequestGroups() const override { return Groups; }
  std::string Groups = GroupsOf(kMeterGroups);
};

// A class whose address lives in the settings block and whose mask rule is
// its own: the base's operations must reach both through the virtual calls.
class TOwnRulesAdapter : public TAdapterClass<TOwnRulesAdapter, TMeterAdapter> {
 public:
  // The caption starts with "№0" so that a caption update visibly replaces the number.
  explicit TOwnRulesAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) { Attributes.Name = "Модуль №0"; }
  // The address is built from settings bytes 0 and 1: for example bytes 2 and 7 give 2*1000 + 7 =
  // 2007.
  int32_t GetAddress() const override { return SettingsByte(0) * 1000 + SettingsByte(1); }
  // A fixed mask shows whether StoreRequestMask asks the class through the virtual call.
  std::string BuildRequestMask(uint64_t) const override { return "A1B2C3D4E5"; }
  int Extra = 0;
  // Copies Extra only when the source is the same class; the base Assign handles everything else.
  void Assign(const TCustomAdapter& source) override {
    TMeterAdapter::Assign(source);
    if (const auto* o = dynamic_cast<const TOwnRulesAdapter*>(&source)) Extra = o->Extra;
  }
};

class TTestEprom : public TAdaptersEprom {
 public:
  // A fixed image size is enough for the image's Assign to work in these tests.
  int32_t ImageSize() const override { return 4480; }
};

using adapter_spots::SettingsBytes;

TEST(SeriesAdapter, FreshAdapterHoldsTheDefaultsOfItsBuild) {
  auto a = TZem73002SeriesAdapter::Create(nullptr);
  EXPECT_EQ(a->Attributes.Name, "Неизвестный адаптер");
  EXPECT_EQ(a->ParameterCount, 0);
  EXPECT_EQ(a->SettingsText, std::string(42, '0'));
  EXPECT_EQ(a->PollTimeout, 0);
  EXPECT_EQ(a->PollAttempts, kConfiguratorBuild ? 3 : 4);
  // PollTimeout is a 4-byte field in the configurator build and a single byte in the updater
  // build.
  EXPECT_EQ(sizeof(a->PollTimeout), kConfiguratorBuild ? 4u : 1u);
  EXPECT_EQ(a->Address, 1);
  EXPECT_EQ(a->GetAddress(), 1);
  EXPECT_EQ(a->ChannelGroup, 0);
  EXPECT_EQ(a->FrameFormat, 0);
  EXPECT_EQ(a->LineFormat, 2);
  EXPECT_EQ(a->SpeedCode, 0);
  EXPECT_EQ(a->SpeedFlag, 0);
  EXPECT_EQ(a->RouteIndex, -1);
  EXPECT_EQ(a->SubChannel, 0);
  EXPECT_FALSE(a->IsArchive());
  EXPECT_EQ(a->RequestGroups(), "");
  EXPECT_FALSE(a->GetSettingsFlag());
}

// Mask bits come from the groups of the selected rows; group n sets bit n % 8 of byte n / 8 of a
// five-byte mask.
TEST(SeriesAdapter, RequestMaskOfAChoiceOfParameters) {
  struct Case {
    std::string groups;
    uint64_t selection;
    std::string mask;
  } cases[] = {
      {TZem73002SeriesAdapter::GroupsOf(kMeterGroups), 0, "0000000000"},
      {TZem73002SeriesAdapter::GroupsOf(kMeterGroups), 0b1010, "0500000000"},           // groups 0 and 2
      {TZem73002SeriesAdapter::GroupsOf(kMeterGroups), 0b100000, "0000004000"},         // group 30: byte 3 bit 6
      {TZem73002SeriesAdapter::GroupsOf(kMeterGroups), 1ull << 6, "0000000000"},        // past the group string
      {TZem73002SeriesAdapter::GroupsOf(kMeterGroups), ~0ull, "0700004000"},
      {std::string("\x27\x28\x3F", 3), 0b111, "0000000080"},     // 39 is the last bit shown; 40, 63 none
      {std::string("\x40\xFF\x07", 3), 0b111, "8000000000"},     // 64 and 255 have no bit at all
      {"", ~0ull, "0000000000"},
      {std::string(64, '\x11'), 1ull << 63, "0000020000"},       // parameter 63
      {std::string(70, '\x01'), 1ull << 63 | 1, "0200000000"},
  };
  for (const Case& c : cases) {
    TMeterAdapter a(nullptr);
    a.Groups = c.groups;
    // For a class that does not override it, BuildRequestMask gives the same mask as
    // MakeRequestMask.
    EXPECT_EQ(a.MakeRequestMask(c.selection), c.mask) << c.selection;
    EXPECT_EQ(a.BuildRequestMask(c.selection), c.mask) << c.selection;
  }
}

// The mask length decides how many groups fit: a five-byte mask takes groups 0-39 and a three-byte
// mask 0-23; bits outside it are ignored.
TEST(SeriesAdapter, SetRequestGroupBitSetsTheGroupsBitInAHexMask) {
  struct Case {
    std::string mask;
    uint8_t group;
    std::string expected;
  } cases[] = {
      {"0000000000", 0, "0100000000"},
      {"0500000000", 2, "0500000000"},    // already set
      {"0000000000", 30, "0000004000"},   // byte 3 bit 6
      {"0000000000", 39, "0000000080"},   // the last bit of five bytes
      {"0000000000", 40, "0000000000"},   // beyond the mask's bytes
      {"0000000000", 255, "0000000000"},
      {"000000", 23, "000080"},           // a three-byte mask
      {"000000", 24, "000000"},
      {"00ZZ000000", 9, "00ZZ000000"},    // a pair that is not hex
      {"00ab000000", 10, "00AF000000"},   // read in either case, written in upper case
      {"", 0, ""},
  };
  // Each case works on its own copy of the mask, so the cases do not build on each other.
  for (const Case& c : cases) {
    std::string mask = c.mask;
    TZem73002SeriesAdapter::SetRequestGroupBit(mask, c.group);
    EXPECT_EQ(mask, c.expected) << c.mask << " group " << int{c.group};
  }
}

// The stored mask covers the groups of rows whose Selected field is set; bytes 19 and 20 are
// written only when some group in the string is 24 or above.
TEST(SeriesAdapter, StoreRequestMaskWritesTheArchivedParametersGroups) {
  struct Case {
    const char* name;
    std::string groups;
    std::string before;   // settings bytes 16-20
    bool flag;            // set before
    std::string after;
  } cases[] = {
      // Parameters 1 and 3 are kept: groups 0 and 2; a group of 24 or above
      // exists, so all five bytes are written.
      {"wide", std::string("\x00\x00\x01\x02\x02\x1E", 6), "FFFFFFFFFF", false, "0500000000"},
      {"wide, flag kept", std::string("\x00\x00\x01\x02\x02\x1E", 6), "0000000000", true, "0500000080"},
      // Groups all below 24: bytes 19 and 20 keep their content.
      {"narrow", std::string("\x00\x00\x01\x02\x02\x03", 6), "FFFFFFFFFF", false, "050000FF7F"},
      {"narrow, flag kept", std::string("\x00\x00\x01\x02\x02\x03", 6), "0000000080", true, "0500000080"},
      // Flag clear: bit 7 of byte 20 ends as the mask's bit of group 39.
      {"group 39", std::string("\x00\x27\x01\x27\x02\x03", 6), "000000007F", false, "0000000080"},
      {"group 39 unset", std::string("\x00\x00\x01\x02\x02\x27", 6), "00000000FF", false, "0500000000"},
  };
  for (const Case& c : cases) {
    TMeterAdapter a(nullptr);
    a.Groups = c.groups;
    // Hex digits 32-41 hold bytes 16-20, the area the stored mask goes into.
    a.SettingsText.replace(32, 10, c.before);
    // The flag is set or cleared before storing: clearing it turns an FF byte 20 into 7F, as the
    // narrow case shows.
    a.SetSettingsFlag(c.flag);
    // Bytes 0-15 are kept aside to show that storing never touches them.
    const std::string head = a.SettingsText.substr(0, 32);
    a.StoreRequestMask();
    EXPECT_EQ(SettingsBytes(a, 16, 5), c.after) << c.name;
    EXPECT_EQ(a.SettingsText.substr(0, 32), head) << c.name;
    EXPECT_EQ(a.SettingsText.size(), 42u) << c.name;
  }
}

TEST(SeriesAdapter, StoreRequestMaskAsksTheClassForItsMaskAndIgnoresParametersPast63) {
  TOwnRulesAdapter own(nullptr);
  // The class's fixed mask is written as is, because its own BuildRequestMask is used.
  own.StoreRequestMask();  // a group of 30 exists: all ten digits
  EXPECT_EQ(SettingsBytes(own, 16, 5), "A1B2C3D4E5");

  // 70 parameters, only parameter 64 and above kept: no group is needed.
  TMeterAdapter many(nullptr);
  // Seventy identical rows, so selection indexes past 63 can be tried.
  std::vector<TParameterRow> rows(70, TParameterRow{"x", "", 0, 1, 0, 1, 0, false, 0, 0, 0, 5, 1, 0});
  for (size_t i = 64; i < rows.size(); ++i) rows[i].Selected = true;
  many.SetParameters(rows);
  many.Groups = std::string(70, '\x05');
  many.SettingsText.replace(32, 6, "FFFFFF");
  many.StoreRequestMask();
  // Rows 64 and above do not fit the 64-bit selection, so no group is set and the three bytes are
  // written as zeros.
  EXPECT_EQ(SettingsBytes(many, 16, 3), "000000");
}

// Each distinct group costs PollTimeout × PollAttempts × 50 ms and the base is 200; with 20 and 3
// that is 3000 per group, so two groups give 6200.
TEST(SeriesAdapter, PollTimeEstimateCountsDistinctGroups) {
  struct Case {
    std::string groups;
    uint64_t selection;
    uint32_t ms;
  } cases[] = {
      {std::string("\x00\x00\x01\x02", 4), 0, 200},
      {std::string("\x00\x00\x01\x02", 4), 0b0011, 3200},       // one group
      {std::string("\x00\x00\x01\x02", 4), 0b0101, 6200},       // two groups
      {std::string("\x00\x00\x01\x02", 4), 0b110000, 200},      // past the group string
      {std::string("\x00\xC8\xFF\x40", 4), 0b1111, 12200},      // groups of any number count
      {std::string(64, '\x00') , 1ull << 63, 3200},
  };
  for (const Case& c : cases) {
    TMeterAdapter a(nullptr);  // PollTimeout 20, PollAttempts 3
    a.Groups = c.groups;
    EXPECT_EQ(a.PollTimeEstimate(c.selection), c.ms) << c.selection;
  }
}

// Setting the address rewrites the caption's number from the current address.
TEST(SeriesAdapter, CaptionCarriesTheAddress) {
  TMeterAdapter a(nullptr);
  a.SetAddress(5);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. СЭБ-2Б №5");
  a.SetAddress(12);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. СЭБ-2Б №12");
  // Only one byte is kept: 300 mod 256 = 44.
  a.SetAddress(300);  // the address is one byte
  EXPECT_EQ(a.Address, 44);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. СЭБ-2Б №44");

  // The class's own address is what the caption shows.
  TOwnRulesAdapter own(nullptr);
  own.SetSettingsByte(0, 2);
  own.SetSettingsByte(1, 7);
  // The caption uses the virtual GetAddress, so the class's own rule (2*1000 + 7) is what shows.
  own.UpdateCaption();
  EXPECT_EQ(own.Attributes.Name, "Модуль №2007");
}

TEST(SeriesAdapter, DecodeReplyTakesValuesAtTheirOffsetsWhenTheDeviceAnswered) {
  TMeterAdapter a(nullptr);
  // SN 0x1234, date 24.03.07 (BCD), energy 100000, power 0x0102, status 0.
  const std::string reply = "3412" "070324" "A0860100" "0201" "00";
  TResultCode r = rcOK;
  auto b = a.DecodeReply(reply, r);
  ASSERT_TRUE(b);
  EXPECT_EQ(r.Code, 0);
  // The status comes from the last whole byte of the reply.
  EXPECT_EQ(b->Status, 0);
  ASSERT_EQ(b->Values.size(), 7u);
  EXPECT_EQ(b->Values[0].Value, Variant(4660.0));
  EXPECT_EQ(b->Values[0].Caption, "Серийный номер");
  EXPECT_EQ(b->Values[1].Value, Variant(240307.0));
  EXPECT_EQ(b->Values[2].Value, Variant(100000.0));
  EXPECT_EQ(b->Values[3].Value, Variant(258.0));
  EXPECT_EQ(a.Parameters[3].Value, Variant(258.0));
  // Beyond the reply, and beyond any reply, is the marker.
  EXPECT_EQ(b->Values[4].Value, Variant(double(kValueMarker)));
  EXPECT_EQ(b->Values[5].Value, Variant(double(kValueMarker)));
  EXPECT_EQ(b->Values[6].Value, Variant(double(kValueMarker)));
}

// Any failure returns no block; a code that was already an error stays as it was, and every other
// failure becomes code 105.
TEST(SeriesAdapter, DecodeReplyOfAnErrorOrAnUnansweredPollGivesNoBlock) {
  struct Case {
    const char* name;
    std::string data;
    TResultCode before;
    int after;
  } cases[] = {
      {"error on entry", "00", rcNoAnswer, 2},
      {"adapter status", "3412" "01", rcOK, 105},
      {"empty", "", rcOK, 105},
      {"one digit", "0", rcOK, 105},
      {"status not hex", "34ZZ", rcOK, 105},
  };
  for (const Case& c : cases) {
    TMeterAdapter a(nullptr);
    TResultCode r = c.before;
    EXPECT_FALSE(a.DecodeReply(c.data, r)) << c.name;
    EXPECT_EQ(r.Code, c.after) << c.name;
    // A 105 failure also carries its text.
    if (c.after == 105) {
      EXPECT_EQ(r.Text, "нет ответа от адаптера") << c.name;
    }
  }
  // An odd trailing digit is not a byte: the status is the last whole byte.
  TMeterAdapter a(nullptr);
  TResultCode r = rcOK;
  // The lone trailing 7 is dropped, so 00 is the status and the serial still decodes.
  auto b = a.DecodeReply("3412" "00" "7", r);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Values[0].Value, Variant(4660.0));
  // No parameters: a good reply is an empty block.
  TZem73002SeriesAdapter plain(nullptr);
  // Zero parameters and status 00 give a block with no values rather than a failure.
  auto e = plain.DecodeReply("00", r);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->Values.empty());
}

// Only selected rows are read, one after another from the start of the record; the table offsets
// 10, 20 and 30 are not used.
TEST(SeriesAdapter, DecodeRecordDataReadsTheSelectedParametersBackToBack) {
  constexpr TParameterRow rows[] = {
      {"a", "", 0, 1, 10, 3, 0, true, 0, 0, 0, 5, 1, 0},
      {"b", "", 0, 1, 20, 4, 0, false, 0, 0, 0, 5, 1, 0},
      {"c", "", 0, 1, 30, 2, 0, true, 0, 0, 0, 5, 1, 0},
  };
  TZem73002SeriesAdapter a(nullptr);
  a.SetParameters(rows);
  // The result code on entry is not consulted here: a block comes back even with rcNoAnswer.
  TResultCode r = rcNoAnswer;  // not used
  auto b = a.DecodeRecordData("010203" "0405", r);
  ASSERT_TRUE(b);
  ASSERT_EQ(b->Values.size(), 3u);
  // Row a reads its three bytes 01 02 03 as 0x030201, and row c takes the next two, 04 05, as
  // 0x0504.
  EXPECT_EQ(b->Values[0].Value, Variant(double(0x030201)));
  EXPECT_TRUE(b->Values[1].Value.IsEmpty());
  EXPECT_EQ(b->Values[1].Caption, "b");
  EXPECT_EQ(b->Values[2].Value, Variant(double(0x0504)));
  // A record part cut short reads the marker, never past the text.
  auto s = a.DecodeRecordData("0102", r);
  EXPECT_EQ(s->Values[0].Value, Variant(double(kValueMarker)));
  EXPECT_EQ(s->Values[2].Value, Variant(double(kValueMarker)));
}

// Settings reads and writes use rows flagged as settings whose bytes fit within the 21-byte block.
TEST(SeriesAdapter, SettingsReachOnlyTheirOwnBlock) {
  TMeterAdapter a(nullptr);
  a.SettingsText = "0123456789ABCDEF0123456789ABCDEF0123456789";
  const std::string before = a.SettingsText;
  // Row 0 reads bytes 0-1, 01 and 23, little-endian as 0x2301.
  EXPECT_EQ(a.GetSetting(0), 0x2301);
  // Row 4 reads the BCD bytes 45 67 89 in reverse as 896745.
  EXPECT_EQ(a.GetSetting(4), 896745);  // BCD bytes 10-12
  EXPECT_EQ(a.GetSetting(1), -1);      // no setting flag
  EXPECT_EQ(a.GetSetting(5), kValueMarker);  // bytes 20-21: past the block
  EXPECT_EQ(a.GetSetting(6), kValueMarker);  // far beyond
  EXPECT_EQ(a.GetSetting(-1), -1);
  EXPECT_EQ(a.GetSetting(7), -1);
  EXPECT_EQ(a.GetSetting(99), -1);
  // Writes to rows that are not settings, not in the block or not in the table leave the text
  // unchanged.
  for (int i : {1, 5, 6, -1, 7, 99, 1000}) {
    a.SetSetting(i, 77);
    EXPECT_EQ(a.SettingsText, before) << i;
  }
  a.SetSetting(0, 0xBEEF);
  a.SetSetting(4, 123456);
  EXPECT_EQ(a.GetSetting(0), 0xBEEF);
  EXPECT_EQ(a.GetSetting(4), 123456);
  // 0xBEEF goes in as EF BE, and 123456 in BCD as 56 34 12 at bytes 10-12; the rest of the text is
  // kept.
  EXPECT_EQ(a.SettingsText, "EFBE" "456789ABCDEF0123" "563412" "ABCDEF0123456789");
  // However the text was cut or grown, nothing beyond it is touched.
  for (const std::string& text : {std::string(), std::string("01"), std::string(60, '1')}) {
    a.SettingsText = text;
    a.SetSetting(4, 1);
    a.SetSettingsFlag(true);
    a.SetSettingsByte(20, 1);
    a.WriteSettingsBytes(19, "\x01\x02\x03");
    a.StoreRequestMask();
    // Whatever the text's length, the writes never grow or shrink it.
    EXPECT_EQ(a.SettingsText.size(), text.size());
    (void)a.GetSetting(4);
    (void)a.GetSettingsFlag();
  }
}

// The settings flag is bit 7 of byte 20, and the byte helpers work only within bytes 0-20.
TEST(SeriesAdapter, SettingsFlagAndBytes) {
  TZem73002SeriesAdapter a(nullptr);
  a.SettingsText.replace(40, 2, "35");
  a.SetSettingsFlag(true);
  // 0x35 with bit 7 set is 0xB5; clearing it returns 0x35.
  EXPECT_EQ(SettingsBytes(a, 20, 1), "B5");
  EXPECT_TRUE(a.GetSettingsFlag());
  a.SetSettingsFlag(false);
  EXPECT_EQ(SettingsBytes(a, 20, 1), "35");
  EXPECT_FALSE(a.GetSettingsFlag());

  // True when every byte fits in the block.
  EXPECT_TRUE(a.WriteSettingsBytes(8, "\x31\x32\xAB"));
  EXPECT_EQ(SettingsBytes(a, 8, 3), "3132AB");
  EXPECT_EQ(a.SettingsByte(10), 0xAB);
  // The bytes that fit are still written before false is returned.
  EXPECT_FALSE(a.WriteSettingsBytes(19, "\x01\x02\x03"));  // only bytes 19 and 20 fit
  EXPECT_EQ(SettingsBytes(a, 19, 2), "0102");
  EXPECT_EQ(a.SettingsText.size(), 42u);
  // Byte 21 is outside the block: it reads 0 and a write to it is dropped.
  EXPECT_EQ(a.SettingsByte(21), 0);
  a.SetSettingsByte(21, 0xFF);
  EXPECT_EQ(a.SettingsText.size(), 42u);
}

// Cloning an image must keep each adapter's dynamic type and every series field, plus a derived
// class's own field through its Assign override.
TEST(SeriesAdapter, AssignAndImageCloneCopyEverySeriesField) {
  TTestEprom image;
  // The source adapter is owned by the image it is added to below.
  auto src = TOwnRulesAdapter::Create(&image);
  src->Channel = 3;
  src->Attributes.TypeCode = 18;
  src->PollTimeout = 40;
  src->PollAttempts = 7;
  src->Address = 9;
  src->ChannelGroup = 2;
  src->FrameFormat = 1;
  src->LineFormat = 3;
  src->SpeedCode = 6;
  src->SpeedFlag = 1;
  src->RouteIndex = 4;
  src->SubChannel = 5;
  src->SettingsText = "0102030405060708090A0B0C0D0E0F101112131415";
  src->Parameters[3].Selected = false;
  src->Extra = 11;
  image.Adapters.push_back(std::move(src));
  image.Adapters.push_back(TZem73002SeriesAdapter::Create(&image));

  TTestEprom copy;
  // The image's Assign builds new adapters owned by copy, not by image.
  copy.Assign(image);
  ASSERT_EQ(copy.Adapters.size(), 2u);
  const auto& s = static_cast<const TOwnRulesAdapter&>(*image.Adapters[0]);
  auto* c = dynamic_cast<TOwnRulesAdapter*>(copy.Adapters[0].get());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Owner, &copy);
  // The second adapter, a plain series one, stays that type in the copy.
  EXPECT_EQ(testing::DynamicType(*copy.Adapters[1]), typeid(TZem73002SeriesAdapter));
  EXPECT_EQ(c->Channel, 3);
  EXPECT_EQ(c->Attributes, s.Attributes);
  EXPECT_EQ(c->PollTimeout, 40);
  EXPECT_EQ(c->PollAttempts, 7);
  EXPECT_EQ(c->Address, 9);
  EXPECT_EQ(c->ChannelGroup, 2);
  EXPECT_EQ(c->FrameFormat, 1);
  EXPECT_EQ(c->LineFormat, 3);
  EXPECT_EQ(c->SpeedCode, 6);
  EXPECT_EQ(c->SpeedFlag, 1);
  EXPECT_EQ(c->RouteIndex, 4);
  EXPECT_EQ(c->SubChannel, 5);
  EXPECT_EQ(c->SettingsText, s.SettingsText);
  EXPECT_EQ(c->Parameters, s.Parameters);
  // Extra arrives only because TOwnRulesAdapter overrides Assign.
  EXPECT_EQ(c->Extra, 11);

  // From a parameters adapter that is not a series one, the series fields stay.
  TZem73002SeriesAdapter plain(nullptr);
  TMeterAdapter m(nullptr);
  // A series source, even a plain one, replaces the series fields and the parameters: SpeedCode
  // becomes 0.
  m.Assign(plain);
  EXPECT_EQ(m.SpeedCode, 0);  // from the series source
  m.SpeedCode = 5;
  TCustomAdapter bare(nullptr);
  // A source that is not a series adapter leaves the series fields as they were.
  m.Assign(bare);
  EXPECT_EQ(m.SpeedCode, 5);
  EXPECT_EQ(m.ParameterCount, 0);  // taken from plain before
}

// Both type tables list their entries with codes 1, 2, 3 and so on in order, so a code outside 1
// to the table size finds no class.
TEST(AdapterTypes, TablesListTheirCodesInOrderAndUnknownCodesGetASeriesAdapter) {
  const auto t2 = Zem73002AdapterTypeTable();
  const auto rc = AdapterTypeTable();
  EXPECT_EQ(t2.size(), 37u);
  // The second table is longer in the configurator build: 161 against 98 entries.
  EXPECT_EQ(rc.size(), kConfiguratorBuild ? 161u : 98u);
  for (size_t i = 0; i < t2.size(); ++i) EXPECT_EQ(t2[i].TypeCode, i + 1);
  for (size_t i = 0; i < rc.size(); ++i) EXPECT_EQ(rc[i].TypeCode, i + 1);
  EXPECT_EQ(AdapterClassByType(0), nullptr);
  EXPECT_EQ(AdapterClassByType(38), nullptr);
  EXPECT_NE(AdapterClassByType(37), nullptr);
  EXPECT_EQ(RCAdapterClassByType(0), nullptr);
  EXPECT_EQ(RCAdapterClassByType(kConfiguratorBuild ? 162 : 99), nullptr);
  EXPECT_NE(RCAdapterClassByType(98), nullptr);

  TTestEprom image;
  // An unknown code gives no class, and CreateAdapter then builds a plain series adapter owned by
  // the image.
  auto unknown = CreateAdapter(AdapterClassByType(200), &image);
  EXPECT_EQ(testing::DynamicType(*unknown), typeid(TZem73002SeriesAdapter));
  EXPECT_EQ(unknown->Owner, &image);
  EXPECT_EQ(unknown->Attributes.Name, "Неизвестный адаптер");
  // A known class creates its own type, with the caption its constructor sets.
  auto known = CreateAdapter(&AdapterFactory<TMeterAdapter>, &image);
  EXPECT_EQ(testing::DynamicType(*known), typeid(TMeterAdapter));
  EXPECT_EQ(known->Attributes.Name, "Эл. сч. СЭБ-2Б");
}

}  // namespace
}  // namespace zem
