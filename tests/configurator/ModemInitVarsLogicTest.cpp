// The start-up variant editor's logic: cells and their checks, the variant
// and frame operations, the templates, stored column widths, and the hand-off
// to and from a radio module's configuration.

#include "configurator/ModemInitVarsLogic.h"

#include <gtest/gtest.h>

#include "configurator/TestConfigs.h"
#include "core/Mathem.h"

namespace zem {
namespace {

// Builds a frame whose Timeout is counted in 50 ms steps, as the displayed texts below show, with
// one repeat, a limit of 255, and both texts converted through TextToHex; the other timings keep
// their defaults.
TModemInitFrame Frame(int32_t timeout, std::string send, std::string answer = "") {
  TModemInitFrame f;
  f.Timeout = timeout;
  f.Repeats = 1;
  f.Limit = 255;
  f.SendText = TextToHex(send);
  f.AnswerText = TextToHex(answer);
  return f;
}

TEST(FrameCells, EntriesAreTakenOrRefusedVisibly) {
  struct Case {
    int column;
    const char* text;
    bool taken;
    int32_t stored;  // when taken
  };
  // Times are typed in milliseconds and stored in 50 ms steps: "100" becomes 2, " 3276750 " is
  // trimmed and gives 65535, the top, while "3276800" would need 65536 and is refused. Disconnect
  // tops out at 255 steps, 12750 ms. The limit is hex, with or without a leading "$": "FF" is 255,
  // "$1a" is 26 and "100" (256) is refused.
  const Case cases[] = {
      {fcTimeout, "100", true, 2},       {fcTimeout, " 3276750 ", true, 65535},
      {fcTimeout, "30", false, 0},       {fcTimeout, "75", false, 0},  // not whole 50 ms steps
      {fcTimeout, "3276800", false, 0},  {fcDisconnect, "12750", true, 255},
      {fcDisconnect, "15000", false, 0}, {fcPauseOn, "-50", false, 0},
      {fcPause, "abc", false, 0},        {fcPause, "", false, 0},
      {fcRepeats, "255", true, 255},     {fcRepeats, "256", false, 0},
      {fcLimit, "FF", true, 255},        {fcLimit, "$1a", true, 26},
      {fcLimit, "100", false, 0},        {fcLimit, "G1", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kFrameColumnCaptions[c.column]) + " <- " + c.text);
    // Each case starts from a fresh frame, so a refused entry can be checked against an untouched
    // copy.
    TModemInitFrame f = Frame(7, "AT");
    const TModemInitFrame before = f;
    std::string error;
    ASSERT_EQ(SetFrameCell(f, c.column, c.text, error), c.taken) << error;
    if (c.taken) {
      // Indexed by column number, so this relies on the first six column constants running 0 to 5
      // in this field order.
      const int32_t* fields[] = {&f.Disconnect, &f.PauseOn, &f.Timeout, &f.Pause, &f.Repeats, &f.Limit};
      EXPECT_EQ(*fields[c.column], c.stored);
    } else {
      EXPECT_EQ(f, before);
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(FrameCells, TextsShowAndTakeDisplayText) {
  TModemInitFrame f = Frame(3, "AT$\r", "OK\r\n");
  f.Disconnect = 4;
  f.Limit = 10;
  // Four disconnect steps show as 200 ms and three timeout steps as 150 ms. The limit shows as two
  // hex digits. In the texts a "$" and the control characters show as "$" plus two hex digits, so
  // "$" reads back as "$24" and "\r" as "$0D".
  EXPECT_EQ(FrameCellText(f, fcDisconnect), "200");
  EXPECT_EQ(FrameCellText(f, fcTimeout), "150");
  EXPECT_EQ(FrameCellText(f, fcRepeats), "1");
  EXPECT_EQ(FrameCellText(f, fcLimit), "0A");
  EXPECT_EQ(FrameCellText(f, fcText), "AT$24$0D");
  EXPECT_EQ(FrameCellText(f, fcAnswer), "OK$0D$0A");

  std::string error;
  ASSERT_TRUE(SetFrameCell(f, fcText, "AT+X=1$0D", error));
  EXPECT_EQ(f.SendText, TextToHex("AT+X=1\r"));
  // A 256-character answer is refused and the previous answer stays in place.
  EXPECT_FALSE(SetFrameCell(f, fcAnswer, std::string(256, 'a'), error));
  EXPECT_EQ(f.AnswerText, TextToHex("OK\r\n"));
}

TEST(ColumnsWidth, BadStoredWidthsAreIgnored) {
  const std::vector<int> design(kFrameColumnWidths, kFrameColumnWidths + kFrameColumnCount);
  // Each width is followed by a ";", the last one too.
  EXPECT_EQ(FormatColumnsWidth(design), "70;64;48;40;50;50;160;169;");
  auto all = ParseColumnsWidth("70;64;48;40;50;50;160;169;", kFrameColumnCount);
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[7], 169);

  // Entries that are not numbers, are empty, are negative or are too large keep their position as
  // empty values. A last entry without a closing ";" is still read.
  auto mixed = ParseColumnsWidth("71;abc;;-5;99999;12", kFrameColumnCount);
  ASSERT_EQ(mixed.size(), 6u);
  EXPECT_EQ(mixed[0], 71);
  for (int i : {1, 2, 3, 4}) EXPECT_FALSE(mixed[static_cast<size_t>(i)].has_value()) << i;
  EXPECT_EQ(mixed[5], 12);
  // Entries beyond the column count are dropped. An empty string gives no widths at all.
  EXPECT_EQ(ParseColumnsWidth("1;2;3;4;5;6;7;8;9;10;", kFrameColumnCount).size(), 8u);
  EXPECT_TRUE(ParseColumnsWidth("", kFrameColumnCount).empty());
}

TEST(VarsModel, VariantOperations) {
  TModemInitVarsModel m;
  // Loading nothing still gives the one variant the editor needs.
  m.LoadVariants({}, TModemInitFrameList());
  ASSERT_EQ(m.Variants.size(), 1u);
  m.SetChannelItem(1);
  // SIM card item 3 is stored as the value 15 and maps back to item 3.
  m.SetSimCardItem(3);
  EXPECT_EQ(m.Current().SimCard, 15);
  EXPECT_EQ(m.SimCardItem(), 3);
  // With a single variant, deleting and moving are refused.
  EXPECT_FALSE(m.DeleteVariant());
  EXPECT_FALSE(m.MoveVariantLeft());
  EXPECT_FALSE(m.MoveVariantRight());

  m.AddFrame(-1);
  m.AddVariant();  // takes channel and SIM card of the first variant
  EXPECT_EQ(m.CurrentVariant, 1);
  EXPECT_EQ(m.Current().Channel, 1);
  EXPECT_EQ(m.Current().SimCard, 15);
  EXPECT_EQ(m.RowCount(), 0);
  m.SetChannelItem(0);
  // The move swaps the two variants. The selected variant, now on channel 0, goes to index 0, and
  // the first variant, with its one frame, goes to index 1.
  EXPECT_TRUE(m.MoveVariantLeft());
  EXPECT_EQ(m.CurrentVariant, 0);
  EXPECT_EQ(m.Current().Channel, 0);
  EXPECT_EQ(m.Variants[1].Frames.size(), 1u);
  m.CurrentVariant = 1;
  // Deleting the selected last variant selects the one before it.
  EXPECT_TRUE(m.DeleteVariant());
  EXPECT_EQ(m.CurrentVariant, 0);
  EXPECT_EQ(m.Variants.size(), 1u);
  EXPECT_EQ(m.FrameList.Count(), 1);  // its frame stays in the list, unreferenced
}

TEST(VarsModel, FrameOperationsKeepOtherIndexes) {
  TModemInitVarsModel m;
  m.LoadVariants({}, TModemInitFrameList());
  // AddFrame returns the row to select. With -1 it appends, so the first two frames get list
  // indexes 0 and 1.
  EXPECT_EQ(m.AddFrame(-1), 0);
  EXPECT_EQ(m.AddFrame(-1), 1);
  EXPECT_EQ(m.AddFrame(0), 1);  // after the selected row
  EXPECT_EQ(m.Current().Frames, (TIntArray{0, 2, 1}));
  EXPECT_EQ(*m.RowFrame(0), DefaultFrameStore().Frame);
  m.RowFrame(2)->SendText = TextToHex("last");

  // DeleteFrame marks the list entry with Deleted = -1 instead of removing it. Because of that,
  // the list indexes the other rows refer to stay valid.
  EXPECT_EQ(m.DeleteFrame(1), 1);  // the row that followed it
  EXPECT_EQ(m.Current().Frames, (TIntArray{0, 1}));
  EXPECT_EQ(m.FrameList.Items(2).Deleted, -1);
  EXPECT_EQ(m.RowFrame(1)->SendText, TextToHex("last"));
  // A move returns the row where the frame ends up. Moving the top row up, or the bottom row down,
  // leaves it where it is.
  EXPECT_EQ(m.MoveFrameUp(1), 0);
  EXPECT_EQ(m.Current().Frames, (TIntArray{1, 0}));
  EXPECT_EQ(m.MoveFrameUp(0), 0);
  EXPECT_EQ(m.MoveFrameDown(0), 1);
  EXPECT_EQ(m.MoveFrameDown(1), 1);
  // Deleting the last row selects the row above it. Deleting the only row gives -1.
  EXPECT_EQ(m.DeleteFrame(1), 0);
  EXPECT_EQ(m.DeleteFrame(0), -1);
  EXPECT_EQ(m.RowCount(), 0);

  m.Current().Frames.push_back(77);  // an index with no frame behind it
  // A row whose index has no entry in the list yields a null frame rather than failing.
  EXPECT_EQ(m.RowFrame(0), nullptr);
}

TEST(VarsModel, Templates) {
  const auto& t = ModemInitTemplates();
  ASSERT_EQ(t.size(), 6u);
  // The frame count each template adds to the first variant. Template 4 also adds a second variant
  // with nine frames and selects it.
  const size_t first[] = {10, 6, 11, 1, 1, 9};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(t[i].Name);
    TModemInitVarsModel m;
    m.LoadVariants({}, TModemInitFrameList());
    m.AddFrame(-1);  // existing frames stay
    m.ApplyTemplate(static_cast<int>(i));
    EXPECT_EQ(m.Variants[0].Frames.size(), first[i] + 1);
    EXPECT_EQ(m.Variants.size(), i == 4 ? 2u : 1u);
    if (i == 4) {
      EXPECT_EQ(m.CurrentVariant, 1);
      EXPECT_EQ(m.Variants[1].Frames.size(), 9u);
    }
  }
  EXPECT_EQ(t[3].Caption, "Проверка подкючения к программе \"Норвис\"");
  TModemInitVarsModel m;
  m.LoadVariants({}, TModemInitFrameList());
  m.ApplyTemplate(0);
  // Row 9 of template 0 has a Timeout of 200 steps, which is 10000 ms.
  const TModemInitFrame& f = *m.RowFrame(9);
  EXPECT_EQ(f.Timeout, 200);
  EXPECT_EQ(f.SendText, TextToHex("AT+WIPDATA=2,1,2\r"));
  EXPECT_EQ(f.AnswerText, TextToHex("CONNECT\r\n"));
  EXPECT_EQ(m.RowFrame(1)->Limit, 10);
}

// ---------------------------------------------------------------- hand-off

std::shared_ptr<IRMConfig> ConfigWithVariants(int variants) {
  // Fills sections the variant editor never shows with distinct values, so the tests below can
  // prove those values survive a write-back.
  auto c = NewConfig();
  c->GetUser()->SetUserText("user");
  c->GetRMNET()->SetWord2(555);
  c->GetRMUART()->SetWord2(444);
  c->GetPTP()->SetWord1(4242);
  c->GetCC1100PHY()->SetByte3(3);
  c->GetUart()->SetNetAddress(21);
  c->GetModemSettings()->SetRestartsPerDay(4);
  // The first GPRS parameter byte is the variant count. The six bytes after it carry the main
  // fields and two trailing bytes that ApplyVariantsToConfig must keep.
  c->GetGPRS()->SetParams(std::string(1, static_cast<char>(variants)) + std::string("\x84\x03\x0A\x00\xAB\xCD", 6));
  for (int i = 0; i < variants; ++i) {
    auto v = c->GetGPRSVariant(i);
    // A frame is given as eight timing bytes, the text to send and the expected answer.
    v->SetFrame(0, {std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), "AT$" + std::to_string(i) + "\r", "OK"});
    v->SetFrame(1, {std::string("\x00\x00\x10", 3), "X", ""});  // short timings
  }
  // Writes the variants set above into the configuration, one section per variant.
  c->WriteVariants();
  return c;
}

TEST(VariantsHandOff, ConfigurationToVariants) {
  auto c = ConfigWithVariants(2);
  const std::string before = ImageOf(*c);
  TModemInitVariantArray variants;
  TModemInitFrameList frames;
  ConfigToVariants(c.get(), variants, frames);
  EXPECT_EQ(ImageOf(*c), before);  // reading changes nothing
  ASSERT_EQ(variants.size(), 2u);
  // Frames are numbered across all variants in order, so the second variant's two frames are list
  // entries 2 and 3.
  EXPECT_EQ(variants[1].Frames, (TIntArray{2, 3}));
  // Timing byte 1 is Disconnect and byte 2 is PauseOn. Bytes 3 and 4 form Timeout low byte first
  // (0x0403), bytes 5 and 6 form Pause, byte 7 is Repeats and byte 8 is Limit.
  const TModemInitFrame& f = frames.Items(0).Frame;
  EXPECT_EQ(f.Disconnect, 1);
  EXPECT_EQ(f.PauseOn, 2);
  EXPECT_EQ(f.Timeout, 0x0403);
  EXPECT_EQ(f.Pause, 0x0605);
  EXPECT_EQ(f.Repeats, 7);
  EXPECT_EQ(f.Limit, 8);
  EXPECT_EQ(f.SendText, TextToHex("AT$0\r"));
  EXPECT_EQ(frames.Items(1).Frame.Timeout, 0x10);  // missing timing bytes are 0
  EXPECT_EQ(frames.Items(1).Frame.Limit, 0);

  // A null configuration empties both outputs.
  ConfigToVariants(nullptr, variants, frames);
  EXPECT_TRUE(variants.empty());
  EXPECT_EQ(frames.Count(), 0);

  // A count byte beyond the last variant section gives the variants there
  // are room for (section ids would wrap onto the user and UART sections),
  // so the editor's result can be confirmed.
  c->GetGPRS()->SetParams(std::string("\xFF\x84\x03\x0A\x00", 5));
  ConfigToVariants(c.get(), variants, frames);
  ASSERT_EQ(variants.size(), static_cast<size_t>(kRMMaxVariantIndex + 1));
  EXPECT_EQ(variants[0].Frames.size(), 2u);
  std::string error;
  // The capped variants still write back, so the count is kept within the section range.
  EXPECT_TRUE(ApplyVariantsToConfig(variants, frames, ConfigToFields(*c), c, error)) << error;
}

TEST(VariantsHandOff, ConfirmingKeepsTheRestOfTheConfiguration) {
  auto c = ConfigWithVariants(3);
  TModemInitVarsModel m;
  TModemInitVariantArray variants;
  TModemInitFrameList frames;
  ConfigToVariants(c.get(), variants, frames);
  m.LoadVariants(variants, frames);
  // Removes the third variant, then takes the second frame out of the first variant, and template
  // 3 appends one frame to it.
  m.CurrentVariant = 2;
  EXPECT_TRUE(m.DeleteVariant());  // down to two variants
  m.CurrentVariant = 0;
  m.DeleteFrame(1);
  m.ApplyTemplate(3);

  TMainFields fields;
  fields.Rein = 600;
  fields.BytePause = 5;
  fields.IgnoreCD = true;
  std::string error;
  ASSERT_TRUE(ApplyVariantsToConfig(m.Variants, m.FrameList, fields, c, error)) << error;

  // The image reads back whole and holds everything the window does not show.
  std::shared_ptr<IFERootSection> root;
  // The written image is parsed again from bytes, so the checks below see only what was actually
  // stored.
  ASSERT_TRUE(LoadFERootSectionChecked(ImageOf(*c), root));
  auto back = CreateRMConfig(root);
  EXPECT_EQ(back->GetUser()->GetUserText(), "user");
  EXPECT_EQ(back->GetRMNET()->GetWord2(), 555);
  EXPECT_EQ(back->GetRMUART()->GetWord2(), 444);
  EXPECT_EQ(back->GetPTP()->GetWord1(), 4242);
  EXPECT_EQ(back->GetCC1100PHY()->GetByte3(), 3);
  EXPECT_EQ(back->GetUart()->GetNetAddress(), 21);
  EXPECT_EQ(back->GetModemSettings()->GetRestartsPerDay(), 4);
  // Count 2, then Rein 600 as 0x0258 low byte first (58 02), BytePause 5 and IgnoreCD 1. The
  // original trailing AB CD are kept.
  EXPECT_EQ(back->GetGPRS()->GetParams(), std::string("\x02\x58\x02\x05\x01\xAB\xCD", 7));
  // Variant sections have ids 7 plus the variant index, so the third variant's section is 9.
  EXPECT_FALSE(root->SectionExists(7 + 2));  // the removed variant's section is gone

  TModemInitVariantArray again;
  TModemInitFrameList againFrames;
  ConfigToVariants(back.get(), again, againFrames);
  ASSERT_EQ(again.size(), 2u);
  ASSERT_EQ(again[0].Frames.size(), 2u);  // step 1, then the template's frame
  EXPECT_EQ(againFrames.Items(again[0].Frames[0]).Frame.SendText, TextToHex("AT$0\r"));
  EXPECT_EQ(againFrames.Items(again[0].Frames[1]).Frame.SendText, TextToHex("TEST\r\n"));
  EXPECT_EQ(again[1].Frames.size(), 2u);
}

TEST(VariantsHandOff, UnchangedVariantsWriteBackTheSameBytes) {
  auto c = ConfigWithVariants(2);
  TModemInitVariantArray variants;
  TModemInitFrameList frames;
  ConfigToVariants(c.get(), variants, frames);
  std::string error;
  TMainFields fields = ConfigToFields(*c);
  ASSERT_TRUE(ApplyVariantsToConfig(variants, frames, fields, c, error)) << error;
  for (int i = 0; i < 2; ++i) {
    // Within a variant section, fields 1, 2 and 4 hold the first frame's timings, the first
    // frame's send text and the second frame's timings.
    auto section = c->GetRoot()->FindSection(static_cast<uint8_t>(7 + i), false);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->GetString(2, ""), "AT$" + std::to_string(i) + "\r");  // "$" written back unchanged
    EXPECT_EQ(section->GetString(1, ""), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    // Short timings come back completed with zeros.
    EXPECT_EQ(section->GetString(4, ""), std::string("\0\0\x10\0\0\0\0\0", 8));
  }
}

TEST(VariantsHandOff, NoConfigurationAndLimits) {
  std::shared_ptr<IRMConfig> none;
  std::string error;
  TModemInitVarsModel m;
  m.LoadVariants({}, TModemInitFrameList());
  // An empty pointer is replaced by a newly created configuration.
  ASSERT_TRUE(ApplyVariantsToConfig(m.Variants, m.FrameList, TMainFields{}, none, error)) << error;
  ASSERT_TRUE(none);
  // The count byte holds the one variant even though that variant gets no section.
  EXPECT_EQ(GprsParamByte(none->GetGPRS()->GetParams(), 0), 1);
  EXPECT_FALSE(none->GetRoot()->SectionExists(7));  // a variant without steps gets no section

  auto c = ConfigWithVariants(1);
  auto kept = c;
  const std::string before = ImageOf(*c);
  TModemInitVariantArray tooLong(1);
  TModemInitFrameList frames;
  // One step more than kRMMaxVariantSteps is refused, with an error message set.
  for (int i = 0; i < kRMMaxVariantSteps + 1; ++i) tooLong[0].Frames.push_back(frames.AddCopy(DefaultFrameStore()));
  EXPECT_FALSE(ApplyVariantsToConfig(tooLong, frames, TMainFields{}, c, error));
  EXPECT_FALSE(error.empty());
  TModemInitVariantArray dangling(1);
  // A frame index that has no list entry is refused as well.
  dangling[0].Frames = {0, 1000};
  EXPECT_FALSE(ApplyVariantsToConfig(dangling, frames, TMainFields{}, c, error));
  // After a refused write, the caller's pointer and the image are both unchanged.
  EXPECT_EQ(c, kept);
  EXPECT_EQ(ImageOf(*c), before);
}

}  // namespace
}  // namespace zem
