// The configuration views and the start-up variants.

#include "radio/rm_net_settings.h"

#include <gtest/gtest.h>

#include "radio/FlexTestUtil.h"

namespace zem {
namespace {

using test::Bytes;
using test::Dump;

// Each test starts from its own configuration over a fresh, empty root section, so no test sees
// another's writes.
std::shared_ptr<IRMConfig> EmptyConfig() { return CreateRMConfig(NewFERootSection()); }

TEST(RMConfig, DefaultsOfAnEmptyConfiguration) {
  auto cfg = EmptyConfig();
  auto uart = cfg->GetUart();
  // The UART byte packs the baud index into bits 0-3 and the format into bits 4-5, so baud 4 with
  // format 0 reads back as 4.
  EXPECT_EQ(uart->GetUartByte(), 4);
  EXPECT_EQ(uart->GetBaudIndex(), 4);
  EXPECT_EQ(uart->GetFormat(), 0);
  EXPECT_EQ(uart->GetNetAddress(), 1);
  EXPECT_EQ(uart->GetSerialNumber(), 0);
  // Asking for the view adds its empty section, nothing more.
  std::string image;
  // Only the saved image is compared, byte for byte, with the expected image, so any extra section
  // or item that a getter wrote would change it.
  ASSERT_TRUE(cfg->SaveToString(image));
  EXPECT_EQ(image, Bytes("08 00 00 00 01 01 00 0A 00 0A 04 00 00 00 00 00"));

  EXPECT_EQ(cfg->GetCC1100PHY()->GetByte2(), 0);
  EXPECT_EQ(cfg->GetCC1100PHY()->GetByte3(), 7);
  EXPECT_EQ(cfg->GetModemSettings()->GetRestartsPerDay(), 1);
  // Word1 is 257 = 0x0101, and GetWord1Low and GetWord1High read its low and high bytes, so each
  // is 1.
  EXPECT_EQ(cfg->GetRMNET()->GetWord1(), 257);
  EXPECT_EQ(cfg->GetRMNET()->GetWord1Low(), 1);
  EXPECT_EQ(cfg->GetRMNET()->GetWord1High(), 1);
  EXPECT_EQ(cfg->GetRMNET()->GetWord2(), 100);
  EXPECT_EQ(cfg->GetRMUART()->GetByte1(), 10);
  EXPECT_EQ(cfg->GetRMUART()->GetWord2(), 300);
  EXPECT_EQ(cfg->GetPTP()->GetFlag(), false);
  EXPECT_EQ(cfg->GetPTP()->GetWord1(), 1024);
  EXPECT_EQ(cfg->GetPTP()->GetWord2(), 12800);
  EXPECT_EQ(cfg->GetPTP()->GetByte5(), 3);
  EXPECT_EQ(cfg->GetPTP()->GetTail(), Bytes("00 01 00"));
  EXPECT_EQ(cfg->GetGPRS()->GetParams(), kRMDefaultGPRS);
  EXPECT_EQ(cfg->GetUser()->GetUserText(), "");
  // Getters never write their defaults.
  for (uint8_t id : cfg->GetRoot()->GetSectionIds())
    EXPECT_TRUE(cfg->GetRoot()->FindSection(id, false)->GetItemIds().empty()) << int(id);
}

// Each setter replaces only its own bit field: 0x24 with baud 7 gives 0x27, and format 1 then
// turns bits 4-5 from 10 to 01, giving 0x17.
TEST(RMConfig, UartBitFields) {
  auto uart = EmptyConfig()->GetUart();
  uart->SetUartByte(0x24);
  uart->SetBaudIndex(7);
  EXPECT_EQ(uart->GetUartByte(), 0x27);
  uart->SetFormat(1);
  EXPECT_EQ(uart->GetUartByte(), 0x17);
  // Bits 6-7 survive both field setters: 0xC0 with baud 0x1F (low 4 bits F) and format 6 (low 2
  // bits 2, shifted to 0x20) gives 0xEF.
  uart->SetUartByte(0xC0);
  uart->SetBaudIndex(0x1F);  // only the low 4 bits count
  uart->SetFormat(0x06);     // only the low 2 bits count
  EXPECT_EQ(uart->GetUartByte(), 0xEF);
  EXPECT_STREQ(kRMBaudNames[4], "19200");
  EXPECT_STREQ(kRMFormatNames[3], "8N2");
}

// The PHY and modem views share section 2, and each setter changes only its own item in it, so the
// other view's value stays as it was.
TEST(RMConfig, SharedSectionTwo) {
  auto cfg = EmptyConfig();
  auto phy = cfg->GetCC1100PHY();
  auto modem = cfg->GetModemSettings();
  EXPECT_EQ(cfg->GetRoot()->GetSectionIds(), (FEIds{2}));
  modem->SetRestartsPerDay(3);
  EXPECT_EQ(phy->GetByte3(), 7);
  phy->SetByte2(9);
  EXPECT_EQ(modem->GetRestartsPerDay(), 3);
  // After one setter on each view, section 2 holds exactly items 1 and 2; the views created
  // nothing else.
  EXPECT_EQ(cfg->GetRoot()->FindSection(2, false)->GetItemIds(), (FEIds{1, 2}));
  EXPECT_EQ(cfg->GetModemSettings(), modem);  // views are cached
}

TEST(RMConfig, RMNETWordTwoReadsBackWhatIsSet) {
  auto net = EmptyConfig()->GetRMNET();
  net->SetWord2(1234);
  EXPECT_EQ(net->GetWord2(), 1234);
  net->SetWord2(55);
  EXPECT_EQ(net->GetWord2(), 55);
  // Word1 is built from its two bytes: setting the low byte of 0x0102 to 0xAA gives 0x01AA, and
  // setting the high byte to 0xBB then gives 0xBBAA.
  net->SetWord1(0x0102);
  net->SetWord1Low(0xAA);
  EXPECT_EQ(net->GetWord1(), 0x01AA);
  net->SetWord1High(0xBB);
  EXPECT_EQ(net->GetWord1(), 0xBBAA);
}

// PTP keeps all its fields in one string in item 1 of section 5: byte 0 is the flag, bytes 1-2 and
// 3-4 are little-endian words, byte 5 is a byte, and the tail starts at byte 6.
TEST(RMConfig, PTPString) {
  auto cfg = EmptyConfig();
  auto ptp = cfg->GetPTP();
  ptp->SetTail(Bytes("01 AA 00 00"));
  std::string stored = cfg->GetRoot()->FindSection(5, false)->GetString(1, "");
  // Setting only the tail writes the defaults into the other fields: 1024 appears as "00 04" and
  // 12800 as "00 32".
  EXPECT_EQ(stored, Bytes("00 00 04 00 32 03 01 AA 00 00"));
  EXPECT_EQ(ptp->GetTail(), Bytes("01 AA 00 00"));
  ptp->SetFlag(true);
  ptp->SetWord1(0x1122);
  ptp->SetWord2(0x3344);
  ptp->SetByte5(0x55);
  EXPECT_TRUE(ptp->GetFlag());
  // The flag is stored as 0x04 when true, and 0x1122 is stored low byte first as "22 11".
  EXPECT_EQ(cfg->GetRoot()->FindSection(5, false)->GetString(1, ""),
            Bytes("04 22 11 44 33 55 01 AA 00 00"));
  // A tail whose length byte disagrees with the string is no tail.
  ptp->SetTail(Bytes("05 AA"));
  EXPECT_EQ(ptp->GetTail(), "");

  // A stored string shorter than its layout: absent bytes read 0, setters
  // pad with zero bytes and never touch more.
  auto section = cfg->GetRoot()->FindSection(5, false);
  // With only "04 01" stored, the flag reads true, Word1 reads 0x0001 because byte 2 is absent,
  // and the later fields read 0.
  section->SetString(1, Bytes("04 01"));
  EXPECT_TRUE(ptp->GetFlag());
  EXPECT_EQ(ptp->GetWord1(), 0x0001);
  EXPECT_EQ(ptp->GetWord2(), 0);
  EXPECT_EQ(ptp->GetByte5(), 0);
  EXPECT_EQ(ptp->GetTail(), "");
  ptp->SetWord2(0x0203);
  // SetWord2 pads the missing byte 2 with zero and writes 0x0203 as "03 02", but adds no byte 5 or
  // tail.
  EXPECT_EQ(section->GetString(1, ""), Bytes("04 01 00 03 02"));
  section->SetString(1, "");
  ptp->SetTail(Bytes("00 07 08"));
  // On an empty string, SetTail first fills the six fixed bytes with zeros.
  EXPECT_EQ(section->GetString(1, ""), Bytes("00 00 00 00 00 00 00 07 08"));
}

TEST(RMConfig, UserText) {
  auto cfg = EmptyConfig();
  auto user = cfg->GetUser();
  user->SetUserText("abc");
  EXPECT_EQ(user->GetUserText(), "abc");
  user->SetUserText("");
  EXPECT_EQ(user->GetUserText(), "");
  // Clearing the text keeps item 10 in section 0 but leaves it with type feUnset.
  auto item = cfg->GetRoot()->FindSection(0, false)->FindParameter(10, false);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetItemType(), feUnset);
}

TEST(RMConfig, CopyingSetters) {
  auto src = EmptyConfig();
  src->GetUart()->SetUartByte(0x15);
  src->GetUart()->SetNetAddress(9);
  src->GetUart()->SetSerialNumber(77);
  src->GetUser()->SetUserText("txt");
  src->GetRMUART()->SetByte1(3);
  src->GetRMUART()->SetWord2(4000);
  src->GetRMNET()->SetWord1(0x0A0B);
  src->GetRMNET()->SetWord2(600);
  src->GetCC1100PHY()->SetByte2(1);
  src->GetCC1100PHY()->SetByte3(2);
  src->GetPTP()->SetFlag(true);
  src->GetPTP()->SetWord1(11);
  src->GetPTP()->SetWord2(22);
  src->GetPTP()->SetByte5(33);
  src->GetGPRS()->SetParams(Bytes("02 3C 00 05 01"));
  src->GetModemSettings()->SetRestartsPerDay(4);

  // dst gets a serial number of its own first, so the copy can show that SetUart leaves that field
  // alone.
  auto dst = EmptyConfig();
  dst->GetUart()->SetSerialNumber(5);
  dst->SetUart(src->GetUart());
  dst->SetUser(src->GetUser());
  dst->SetRMUART(src->GetRMUART());
  dst->SetRMNET(src->GetRMNET());
  dst->SetCC1100PHY(src->GetCC1100PHY());
  dst->SetPTP(src->GetPTP());
  dst->SetGPRS(src->GetGPRS());
  dst->SetModemSettings(src->GetModemSettings());

  EXPECT_EQ(dst->GetUart()->GetUartByte(), 0x15);
  EXPECT_EQ(dst->GetUart()->GetNetAddress(), 9);
  EXPECT_EQ(dst->GetUart()->GetSerialNumber(), 5);  // not copied
  EXPECT_EQ(dst->GetUser()->GetUserText(), "txt");
  EXPECT_EQ(dst->GetRMUART()->GetWord2(), 4000);
  EXPECT_EQ(dst->GetRMNET()->GetWord1(), 0x0A0B);
  EXPECT_EQ(dst->GetRMNET()->GetWord2(), 600);
  EXPECT_EQ(dst->GetCC1100PHY()->GetByte3(), 2);
  EXPECT_TRUE(dst->GetPTP()->GetFlag());
  EXPECT_EQ(dst->GetPTP()->GetWord1(), 11);
  EXPECT_EQ(dst->GetPTP()->GetWord2(), 22);
  // PTP Byte5 was set to 33 in src, yet dst still reads the default 3.
  EXPECT_EQ(dst->GetPTP()->GetByte5(), 3);  // byte 5 is not copied: the default stays
  EXPECT_EQ(dst->GetPTP()->GetTail(), Bytes("00 01 00"));
  EXPECT_EQ(dst->GetGPRS()->GetParams(), Bytes("02 3C 00 05 01"));
  EXPECT_EQ(dst->GetModemSettings()->GetRestartsPerDay(), 4);
}

// LoadFromString and LoadFromStream are both called on a configuration that already holds data,
// and its saved image must not change.
TEST(RMConfig, LoadOperationsHaveNoEffect) {
  auto cfg = EmptyConfig();
  cfg->GetUart()->SetNetAddress(3);
  std::string before;
  ASSERT_TRUE(cfg->SaveToString(before));
  auto other = EmptyConfig();
  other->GetUart()->SetNetAddress(8);
  std::string otherImage;
  ASSERT_TRUE(other->SaveToString(otherImage));
  cfg->LoadFromString(otherImage);
  FEStringStream stream(otherImage);
  cfg->LoadFromStream(&stream);
  std::string after;
  ASSERT_TRUE(cfg->SaveToString(after));
  EXPECT_EQ(after, before);
}

TEST(RMConfig, ConfigurationOverALoadedImage) {
  auto cfg = EmptyConfig();
  cfg->GetUart()->SetNetAddress(42);
  cfg->GetGPRS()->SetParams(Bytes("01 2C 01 03 00"));
  std::string image;
  ASSERT_TRUE(cfg->SaveToString(image));
  // Reading data back goes through LoadFERootSection and a new configuration over that root, not
  // through the load methods of an existing configuration.
  auto back = CreateRMConfig(LoadFERootSection(image));
  EXPECT_EQ(back->GetUart()->GetNetAddress(), 42);
  EXPECT_EQ(back->GetGPRS()->GetParams(), Bytes("01 2C 01 03 00"));
}

// ---------------------------------------------------------------- variants

TVariantsFrame Step(const std::string& timings, const std::string& cmd, const std::string& ans) {
  // A step holds its timings as raw bytes parsed from hex, then the command, then the expected
  // answer.
  return {Bytes(timings), cmd, ans};
}

TEST(RMVariant, FreshView) {
  auto cfg = EmptyConfig();
  auto v = cfg->GetGPRSVariant(0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetFrameCount(), 0);
  // Asking for a step past the end gives an empty frame rather than failing.
  EXPECT_EQ(v->GetFrame(0), TVariantsFrame{});
  EXPECT_EQ(v->Count(), 0);
  EXPECT_EQ(cfg->GetGPRSVariant(0), v);
}

TEST(RMVariant, SetFrameGrowsAndWritesOnRequest) {
  auto cfg = EmptyConfig();
  auto v = cfg->GetGPRSVariant(0);
  auto f = Step("01 02 03 00 04 00 05 06", "AT\r", "OK\r\n");
  // SetFrame at index 2 grows the list to three steps, but only inside the view; the section
  // changes only when WriteFrames runs.
  EXPECT_TRUE(v->SetFrame(2, f));
  EXPECT_EQ(v->Count(), 3);
  EXPECT_EQ(v->GetFrame(2), TVariantsFrame{});  // the section is not changed yet
  v->WriteFrames();
  auto s = cfg->GetRoot()->FindSection(7, false);
  // Variant 0 writes into section 7: item 0 holds the step count, and step k uses items 3k+1 to
  // 3k+3, so three steps fill items 1 to 9.
  EXPECT_EQ(s->GetByte(0, 0), 3);
  EXPECT_EQ(s->GetParameterIds(), (FEIds{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(v->GetFrame(0), TVariantsFrame{});
  EXPECT_EQ(v->GetFrame(2), f);
  // The view keeps its steps after writing, so a second WriteFrames writes the same items again.
  v->WriteFrames();  // the steps are kept: written again alike
  EXPECT_EQ(v->GetFrame(2), f);
}

TEST(RMVariant, FewerStepsLeaveOldItems) {
  auto cfg = EmptyConfig();
  auto s = cfg->GetRoot()->FindSection(8, true);
  for (uint8_t id = 1; id <= 18; ++id) s->SetString(id, "old");
  s->SetByte(0, 6);
  auto v = cfg->GetGPRSVariant(1);
  v->SetFrame(0, Step("00", "a", "b"));
  v->SetFrame(1, Step("00", "c", "d"));
  // Only items 1 to 6 and the count are rewritten; items 7 to 18 keep their old strings, and the
  // count byte of 2 hides them from GetFrameCount.
  v->WriteFrames();
  EXPECT_EQ(v->GetFrameCount(), 2);
  // Step 1 of variant 1 keeps its answer in item 3·1+3 = 6 of section 8.
  EXPECT_EQ(s->GetString(6, ""), "d");
  EXPECT_EQ(s->GetString(7, ""), "old");
  EXPECT_EQ(s->GetString(18, ""), "old");
}

TEST(RMVariant, OnlyVariantsAskedForAreWritten) {
  auto cfg = EmptyConfig();
  auto v1 = cfg->GetGPRSVariant(1);
  // Asking for variant 1 creates section 8, and WriteVariants writes only the variants that were
  // asked for, so no other section appears.
  EXPECT_EQ(cfg->GetRoot()->GetSectionIds(), (FEIds{8}));
  v1->SetFrame(0, Step("00", "x", "y"));
  cfg->WriteVariants();
  EXPECT_EQ(cfg->GetRoot()->GetSectionIds(), (FEIds{8}));
  EXPECT_EQ(v1->GetFrameCount(), 1);
}

TEST(RMVariant, IndexesThatWouldWrapAreRefused) {
  auto cfg = EmptyConfig();
  cfg->GetUart()->SetNetAddress(5);
  // Variant 0 maps to section 7, variant 1 to 8, and the last index to 255, so each of these
  // indexes is refused and returns nullptr.
  for (int index : {-1, 249, 250, 255, 256, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(cfg->GetGPRSVariant(index), nullptr);
  }
  auto last = cfg->GetGPRSVariant(kRMMaxVariantIndex);
  ASSERT_NE(last, nullptr);
  last->SetFrame(0, Step("00", "x", "y"));
  cfg->WriteVariants();
  // The last variant's steps land in section 255 and leave section 1 alone.
  EXPECT_TRUE(cfg->GetRoot()->SectionExists(255));
  EXPECT_EQ(cfg->GetUart()->GetNetAddress(), 5);  // section 1 untouched

  // A step whose items would wrap onto item 0 is refused too.
  auto v = cfg->GetGPRSVariant(0);
  // The last step that still fits is accepted, but one more would need item ids past 255, so
  // SetFrame returns false and the count stays at kRMMaxVariantSteps.
  EXPECT_TRUE(v->SetFrame(kRMMaxVariantSteps - 1, Step("00", "x", "y")));
  EXPECT_FALSE(v->SetFrame(kRMMaxVariantSteps, Step("00", "x", "y")));
  v->WriteFrames();
  EXPECT_EQ(v->GetFrameCount(), kRMMaxVariantSteps);
  EXPECT_EQ(v->GetFrame(kRMMaxVariantSteps - 1).Answer, "y");
}

TEST(RMVariant, DefaultScripts) {
  auto cfg = EmptyConfig();
  // WriteDefaults(true) writes the built-in script of variant 0 into section 7: two steps, so
  // items 0 to 6.
  cfg->GetGPRS1()->WriteDefaults(true);
  auto v0 = cfg->GetGPRSVariant(0);
  ASSERT_EQ(v0->GetFrameCount(), 2);
  EXPECT_EQ(v0->GetFrame(0), Step("00 00 64 00 02 00 03 0A", "ZEM7300\r\n", "OK\r\n"));
  EXPECT_EQ(v0->GetFrame(1), Step("00 00 64 00 02 00 03 0A", ".\r\n", "OK\r\n"));
  EXPECT_EQ(cfg->GetRoot()->FindSection(7, false)->GetParameterIds(), (FEIds{0, 1, 2, 3, 4, 5, 6}));

  // The second default script has six steps, and its commands are built from the default APN,
  // user, password and server constants.
  cfg->GetGPRS2()->WriteDefaults(true);
  auto v1 = cfg->GetGPRSVariant(1);
  ASSERT_EQ(v1->GetFrameCount(), 6);
  const TVariantsFrame expected[] = {
      Step("50 C8 14 00 02 00 03 FF", "AT+CIPMODE=1\r", "OK\r\n"),
      Step("00 00 14 00 02 00 03 FF",
           "AT+CSTT=\"" + std::string(kRMDefaultApn) + "\",\"" + std::string(kRMDefaultApnUser) +
               "\",\"" + std::string(kRMDefaultApnPassword) + "\"\r",
           "OK\r\n"),
      Step("00 00 14 00 02 00 03 FF", "AT+CDNSORIP=0\r", "OK\r\n"),
      Step("00 00 5A 02 02 00 03 FF", "AT+CIICR\r", "OK\r\n"),
      Step("00 00 14 00 02 00 03 FF", "AT+CIFSR\r", "10."),
      Step("00 00 A0 00 00 00 03 FF",
           "AT+CIPSTART=\"TCP\",\"" + std::string(kRMDefaultServer) + "\",\"5005\"\r", "CONNECT\r\n"),
  };
  for (int k = 0; k < 6; ++k) EXPECT_EQ(v1->GetFrame(k), expected[k]) << k;

  // The copying setters write the defaults into another configuration.
  auto other = EmptyConfig();
  // The copying setters repeat the default scripts in another configuration item for item, as
  // shown by the equal dumps of section 8.
  other->SetGPRS1(cfg->GetGPRS1());
  other->SetGPRS2(cfg->GetGPRS2());
  EXPECT_EQ(Dump(*other->GetRoot()->FindSection(8, false)),
            Dump(*cfg->GetRoot()->FindSection(8, false)));
  EXPECT_TRUE(other->GetGPRS1()->HasDefaults());

  // The image of section 7 holds item 0 and six strings, the timings 8 bytes.
  std::string image;
  ASSERT_TRUE(other->SaveToString(image));
  auto s7 = LoadFERootSection(image)->FindSection(7, false);
  // After a save and reload, the timings of steps 0 and 1 (items 1 and 4) are 8 bytes each, and
  // item 2 loads back as feArray8Of1.
  EXPECT_EQ(s7->GetValueSize(1), 8u);
  EXPECT_EQ(s7->GetValueSize(4), 8u);
  EXPECT_EQ(s7->FindParameter(2, false)->GetItemType(), feArray8Of1);
}

}  // namespace
}  // namespace zem
