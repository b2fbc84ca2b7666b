/*
 * Tests the codec between TZem73002RC's image object and the RC configuration image. The image is
 * a 768-byte header plus an adapter list, base descriptors and sections that the header places and
 * checks by check bytes. ImageBytes edits raw bytes and remakes the check bytes, and the Add*
 * helpers fill the image object. The tests check round trips, header fields, poll times, modem
 * start-up, adapter entries and section placement. They also check which decode errors stop and
 * leave the object unchanged, and which drop only one part. Further cases cover encode refusals,
 * files, Assign and size conversions. The controller tests check that a simulated controller's
 * memory is read and written in 32-byte blocks, covering only the ranges the header names.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "controller/ControllerRig.h"
#include "controller/Zem_73002RC.h"
#include "core/HexText.h"
#include "core/ImageHex.h"
#include "devsim/ControllerDevice.h"
#include "common/DynamicType.h"

namespace zem {
namespace {

using devsim::ControllerDevice;

// An RC image as bytes, with the check bytes made right on demand.
struct ImageBytes {
  // Raw image bytes, one char per byte, not hex.
  std::string b;

  explicit ImageBytes(size_t size = 768) : b(size, '\0') {}
  void Set(size_t at, std::initializer_list<int> bytes) {
    for (int v : bytes) b[at++] = static_cast<char>(v);
  }
  int At(size_t n) const { return static_cast<uint8_t>(b[n]); }
  // Writes at `at` the byte that brings bytes from..from+count-1 plus itself to 255 modulo 256,
  // the rule Sealed follows for records.
  void Check(size_t from, size_t count, size_t at) {
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i) sum += static_cast<uint8_t>(b[from + i]);
    b[at] = static_cast<char>(255 - sum % 256);
  }
  // Header, adapter list, every base block and KC3.
  ImageBytes& Fix() {
    // The header check covers bytes 0..254 and sits at 255.
    Check(0, 255, 255);
    // Byte 14 is the adapter count. The list takes 32 bytes per adapter from 768, with its check
    // byte right after, at 768 + 32n.
    const size_t n = At(14);
    if (n > 0) Check(768, 32 * n, 768 + 32 * n);
    // Eight 48-byte base blocks start at 256. Each one's last byte, at 303 + 48k, checks its first
    // 47.
    for (size_t k = 0; k < 8; ++k) Check(256 + 48 * k, 47, 303 + 48 * k);
    // The overall check at 687 covers 256..686, which includes every base check byte, so it must
    // be made after them.
    Check(256, 431, 687);
    return *this;
  }
  std::string Hex() const { return BytesToHexUpper(b); }
};

// 768 bytes written out by hand: no adapters, sections, bases or modem.
ImageBytes Minimal() {
  ImageBytes m;
  m.Set(0, {0x34, 0x12, 0x07});             // serial 0x1234, network 7
  m.Set(3, {0xFF, 0x01, 0x47, 0x00, 0xFF, 0x0F});  // 128 KB, 18 KB, 1024 KB
  m.Set(10, {0x23, 0x01});                  // code 3, time 0x12 x 800
  m.Set(12, {0x95, 0xA2});                  // link 5/1/flag; RC dealer 2/2/flag
  m.Set(15, {0x08, 0x30});                  // poll time 0: 08:30
  // The other 119 poll-time entries, up to byte 254, are FF FF, so only entry 0 is a time.
  for (size_t i = 1; i < 120; ++i) m.Set(15 + 2 * i, {0xFF, 0xFF});
  m.Set(654, {0x01});                       // Tech output
  m.Set(672, {0x34, 0x12, 0x01});           // watchdog, no daily restart
  // The password is stored in its encoded form, 7 bytes from 688.
  const std::string password = TZem73002Eprom::EncodeAccessPassword(TextToHex("1234567"));
  for (size_t i = 0; i < 7; ++i) m.b[688 + i] = password[i];
  m.Set(695, {0x03, 0x25, 0x02, 0x10, 0x25, 0x03});  // clock changes
  m.Set(701, {0x80, 0x99});                 // correction 9980 = -20
  m.Set(703, {0x95});                       // dealer 5, format 1, flag
  // Fix runs last so the check bytes match every byte set above.
  return m.Fix();
}

std::string Encoded(TZem73002RC& z) {
  std::string image;
  z.EncodeImage(image);
  EXPECT_EQ(z.LastResult().Code, 0) << z.LastResult().Text;
  return image;
}

// The pointer is taken before the adapter is moved into the list, so the returned reference stays
// valid. AdapterCount is kept equal to the list size.
TZem73002SeriesAdapter& AddAdapter(TZem73002RCEprom& e, uint8_t code, uint8_t address) {
  auto a = TZem73002SeriesAdapter::Create(&e);
  a->Attributes.TypeCode = code;
  a->Address = address;
  a->SpeedCode = 3;
  a->FrameFormat = 1;
  a->LineFormat = 2;
  a->PollTimeout = 20;
  a->PollAttempts = 4;
  a->SettingsText = "0102030405060708090A0B0C0D0E0F10000000000" "0";
  auto* raw = a.get();
  e.Adapters.push_back(std::move(a));
  e.AdapterCount = static_cast<uint8_t>(e.Adapters.size());
  return *raw;
}

// Replaces any routes with `count` routes of one variant each, with channel g % 64 and sub-channel
// g % 4. Only route 1 gets a frame, added to the shared frame list and referenced from the
// variant's frame slot 1.
void AddRoutes(TZem73002RCEprom& e, int count) {
  e.Routes = std::make_unique<TZemRoutes>(0);
  for (int g = 0; g < count; ++g) {
    TZemRouteWithVariants r;
    TZemRoute v;
    v.Channel = g % 64;
    v.SubChannel = g % 4;
    if (g == 1) {
      TFrameStore f;
      f.Frame.SendText = "0102";
      f.Frame.AnswerText = "03";
      v.Frames[1].push_back(e.Routes->FrameList.AddCopy(f));
    }
    r.Variants.push_back(v);
    e.Routes->Routes.push_back(r);
  }
}

// One start-up variant for SIM card 15 that plays a single frame, stored in the start-up section's
// own frame list.
void AddModemStartup(TZem73002RCEprom& e) {
  e.ModemPresent = true;
  e.ModemInitPresent = true;
  e.ModemMode = 2;
  e.ModemOption10 = true;
  e.ModemParam705 = 5;
  e.ModemParam714 = 0x71;
  e.ModemTime707 = 350;
  e.ModemStartup = std::make_unique<TModemInitialization>(0);
  TModemInitFrameStore f;
  f.Frame.SendText = "41540D";
  f.Frame.AnswerText = "4F4B";
  f.Frame.Timeout = 300;
  TModemInitVariant v;
  v.SimCard = 15;
  v.Frames = {e.ModemStartup->FrameList.AddCopy(f)};
  e.ModemStartup->Variants = {v};
}

// `at` becomes the sender block position in the image. With `alarms`, entries (1, 0) and (200, 3)
// are filled, so alarm records for codes 1 and 200 are written.
void AddSender(TZem73002RCEprom& e, int at, bool alarms) {
  TZemSender& s = e.Sender;
  s.Enabled = 1;
  s.Param661 = s.Param662 = s.Param663 = 100;
  s.BlockPosition = at;
  s.Frames[0] = {{1, 2, 3, 4, 5, "AABB", "CC"}};
  s.TimeEntries[2].Time1 = EncodeTime(6, 15, 0);
  s.Channels[3] = {2, 9};
  s.HasAlarms = alarms;
  if (alarms) {
    s.Alarms[1].Texts[0] = "Power";
    s.Alarms[1].Values[0] = 3;
    s.Alarms[200].Texts[3] = "Door";
  }
}

// Two bases that differ only in type and the events base's 4-byte extra field. Only bit 0 and bit
// 2 are set in the adapter set.
void AddBases(TZem73002RCEprom& e) {
  TArchiveBaseDesc d;
  d.BaseType = kBasePeriodic;
  d.MemoryType = mkFlash;
  d.StartAddress = 0x012345;
  d.DateEnd = 5;
  d.RecordLength = 40;
  d.MaxRecords = 1000;
  d.BufferAddress = 0x4000;
  d.PollCount = 2;
  d.PeriodCode = 3;
  d.AdapterCount = 3;
  d.AdapterSet[0] = 0x05;
  e.Bases[0] = d;
  d.BaseType = kBaseEvents;
  d.ExtraSize = 4;
  e.Bases[1] = d;
}

// Builds an image object, encodes it and answers the bytes.
using Builder = std::function<void(TZem73002RCEprom&)>;

// Each case is encoded by one codec, decoded by a fresh one and encoded again, and the two byte
// strings must match. A size of 0 skips the length check, and lengths are doubled because the
// image is hex.
TEST(RCImage, BytesDecodeAndEncodeToTheSameBytes) {
  struct Case {
    const char* name;
    Builder build;  // empty: the hand-written minimal image
    size_t size;    // expected image length in bytes
  } cases[] = {
      {"minimal", nullptr, 768},
      {"start-up text in the header",
       [](TZem73002RCEprom& e) {
         e.ModemPresent = true;
         e.ModemOption02 = true;
         e.InitParam = 7;
         e.InitTime = 150;
         e.InitText = "AT&F\r";
       },
       768},
      {"every section",
       [](TZem73002RCEprom& e) {
         for (uint8_t a : {1, 2, 3}) AddAdapter(e, a, a);
         AddRoutes(e, 2);
         AddModemStartup(e);
         AddSender(e, 2000, true);
         AddBases(e);
         e.Programm.ProgMode = 2;
         e.Programm.ProgAddress = 3000;
         e.Programm.ProgLength = 10;
         e.Programm.ProgText = "00112233445566778899";
         e.Programm.ProgFlag90 = e.Programm.ProgFlag2 = true;
         e.Programm.Param651 = 0xBEEF;
       },
       3010},
      {"routed adapters",
       [](TZem73002RCEprom& e) {
         AddRoutes(e, 200);
         // Three adapters take routes 0, 37 and 197 of the 200, and one takes none (-1).
         for (int route : {0, 37, 197, -1}) AddAdapter(e, 10, 1).RouteIndex = route;
       },
       0},
      {"alarm records",
       [](TZem73002RCEprom& e) {
         AddAdapter(e, 200, 9);
         AddSender(e, 900, true);
       },
       900 + 76 + 2 + 9 + 2 + 1 + 2 * 64},
  };
  for (const Case& c : cases) {
    std::string bytes;
    if (c.build) {
      TZem73002RC maker;
      c.build(*maker.Eprom());
      bytes = Encoded(maker);
    } else {
      // With no builder the test starts from the hand-written bytes, so the decoder meets an image
      // the encoder did not make.
      bytes = Minimal().Hex();
    }
    if (c.size) {
      EXPECT_EQ(bytes.size(), 2 * c.size) << c.name;
    }
    TZem73002RC z;
    z.DecodeImage(bytes);
    ASSERT_EQ(z.LastResult().Code, 0) << c.name << ": " << z.LastResult().Text;
    EXPECT_EQ(Encoded(z), bytes) << c.name;
  }
}

TEST(RCImage, HandWrittenImageDecodesIntoItsFields) {
  TZem73002RC z;
  z.DecodeImage(Minimal().Hex());
  ASSERT_EQ(z.LastResult().Code, 0) << z.LastResult().Text;
  const TZem73002RCEprom& e = *z.Eprom();
  EXPECT_EQ(e.SerialNumber, 0x1234);
  EXPECT_EQ(e.NetworkNumber, 7);
  EXPECT_EQ(e.RAMSize, 128);
  EXPECT_EQ(e.EPROMSize, 18);
  EXPECT_EQ(e.FlashSize, 1024);
  EXPECT_EQ(e.Field10Code, 3);
  // The time byte is multiplied by 800: 0x12 * 800 = 14400.
  EXPECT_EQ(e.Field10Time, 0x12 * 800);
  EXPECT_EQ(e.LinkSpeed, 5);
  EXPECT_EQ(e.LinkFormat, 1);
  EXPECT_EQ(e.LinkFlag, 1);
  EXPECT_EQ(e.RCDealerCode, 2);
  EXPECT_EQ(e.RCDealerFormat, 2);
  EXPECT_EQ(e.RCDealerFlag, 1);
  EXPECT_EQ(e.DealerCode, 5);
  EXPECT_EQ(e.DealerFormat, 1);
  EXPECT_EQ(e.DealerFlag, 1);
  // Poll times are fractions of a day: 08:30 is 510 / 1440.
  EXPECT_NEAR(e.PollTimes[0], (8 * 60 + 30) / 1440.0, 1e-6);
  // An FF FF entry decodes as -1, and the count covers only entry 0.
  EXPECT_EQ(e.PollTimes[1], -1);
  EXPECT_EQ(e.PollTimeCount, 1);
  EXPECT_TRUE(e.TechOutput);
  EXPECT_EQ(e.WatchDog, 0x1234);
  EXPECT_FALSE(e.DailyRestart);
  EXPECT_EQ(e.Password, TextToHex("1234567"));
  // The clock-change bytes 03 25 02 and 10 25 03 decode to these dates in 1999.
  EXPECT_EQ(e.SummerTime, EncodeDateTime(1999, 3, 25, 2, 0, 0));
  EXPECT_EQ(e.WinterTime, EncodeDateTime(1999, 10, 25, 3, 0, 0));
  // The correction bytes 80 99 hold 9980, which decodes as -20.
  EXPECT_EQ(e.ClockCorrection, -20);
  EXPECT_FALSE(e.ModemPresent);
  EXPECT_FALSE(e.HasRoutes());
  EXPECT_EQ(e.AdapterCount, 0);
  for (const TArchiveBaseDesc& d : e.Bases) EXPECT_EQ(d.BaseType, kBaseUnused);
  // Bit 6 of byte 703 stands for dealer 5 with no format or flag.
  ImageBytes m = Minimal();
  m.Set(703, {0xC3});
  z.DecodeImage(m.Fix().Hex());
  EXPECT_EQ(z.Eprom()->DealerCode, 5);
  EXPECT_EQ(z.Eprom()->DealerFlag, 0);
}

// Whatever byte 704 holds, bytes 709 and 710 read as InitParam 3 and InitTime 200, and the text is
// taken from 712. Its length byte at 711 is capped at 56, the room left before 768: lengths 60 and
// 255 both give 56 bytes. Flags 0x0D turn ModemPresent on, and 0x00 leaves it off.
TEST(RCImage, StartUpBytesOfTheHeaderReadOneWayWhateverTheModemFlags) {
  struct Case {
    int flags;  // byte 704
    int length;  // byte 711
    bool present;
    size_t text;
  } cases[] = {{0x00, 5, false, 5}, {0x0D, 5, true, 5}, {0x00, 60, false, 56}, {0x0D, 255, true, 56}};
  for (const Case& c : cases) {
    ImageBytes m = Minimal();
    m.Set(704, {c.flags, 0, 0, 0, 0, 3, 4, c.length});
    // The text area is filled with letters so a wrong start or length shows in the compared
    // substring.
    for (size_t i = 712; i < 768; ++i) m.b[i] = static_cast<char>('a' + i % 26);
    TZem73002RC z;
    z.DecodeImage(m.Fix().Hex());
    ASSERT_EQ(z.LastResult().Code, 0) << c.flags;
    EXPECT_EQ(z.Eprom()->ModemPresent, c.present);
    EXPECT_EQ(z.Eprom()->InitParam, 3) << c.flags;
    EXPECT_EQ(z.Eprom()->InitTime, 200) << c.flags;
    EXPECT_EQ(z.Eprom()->InitText, m.b.substr(712, c.text)) << c.flags << " " << c.length;
  }
}

TEST(RCImage, PollTimesDecodeOrMarkTheEntry) {
  // Entries of BCD digits are times, also past a day, and go back as they
  // came while their minutes are below 60; 60 minutes or more carry into the
  // hours (23 60 goes back as 24 00). Entries that are not BCD are none, and
  // go back, as 00 00 past entry 0 does, as FF FF.
  struct Case {
    int hour, minute;
    double value;     // -1: did not decode
    const char* out;  // the entry as written back
  } cases[] = {
      {0x08, 0x30, (8 * 60 + 30) / 1440.0, "0830"},   {0xFF, 0xFF, -1, "FFFF"},
      {0x00, 0x00, 0, "FFFF"},                        {0x1A, 0x00, -1, "FFFF"},
      {0x24, 0x00, 24 * 60 / 1440.0, "2400"},         {0x25, 0x00, 25 * 60 / 1440.0, "2500"},
      {0x99, 0x59, (99 * 60 + 59) / 1440.0, "9959"},  {0x23, 0x60, 24 * 60 / 1440.0, "2400"},
      {0x23, 0x59, (23 * 60 + 59) / 1440.0, "2359"},
  };
  ImageBytes m = Minimal();
  // Entry i sits at bytes 15 + 2i, so the cases fill entries 0 to 8.
  for (size_t i = 0; i < std::size(cases); ++i) m.Set(15 + 2 * i, {cases[i].hour, cases[i].minute});
  TZem73002RC z;
  z.DecodeImage(m.Fix().Hex());
  ASSERT_EQ(z.LastResult().Code, 0);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_NEAR(z.Eprom()->PollTimes[i], cases[i].value, 1e-6) << i;
  EXPECT_EQ(z.Eprom()->PollTimeCount, 9);
  // Entry 0 of 0 or less goes as 00 00, the others as FF FF.
  const std::string out = Encoded(z);
  // In hex each entry starts at character 30 + 4i.
  for (size_t i = 1; i < std::size(cases); ++i) EXPECT_EQ(out.substr(30 + 4 * i, 4), cases[i].out) << i;
  EXPECT_EQ(out.substr(30, 4), "0830");

  // Hours of more than two digits cannot be written.
  z.Eprom()->PollTimes[3] = 100 / 24.0;
  // A refused encode leaves the output string empty, so the old bytes in m.b are gone.
  z.EncodeImage(m.b);
  EXPECT_TRUE(m.b.empty());
  EXPECT_EQ(z.LastResult().Text, "Время опроса не помещается в конфигурацию");
}

// Bytes 710-711 hold the section position 0x0300 = 768 and 712-713 its length 2, and 714 is read
// into ModemParam714. The section at 768 is a zero byte and FF, whose sum of 255 makes FF its
// check byte.
TEST(RCImage, StartUpSectionOfNoVariantsIsReadAndWrittenAsItStands) {
  // The modem flagged with a start-up section of no variants at 768: 00 FF.
  ImageBytes m = Minimal();
  m.b.resize(770, '\0');
  m.Set(704, {0x2D});
  m.Set(710, {0x00, 0x03, 0x02, 0x00, 0x71});
  m.Set(768, {0x00, 0xFF});
  TZem73002RC z;
  z.DecodeImage(m.Fix().Hex());
  ASSERT_EQ(z.LastResult().Code, 0) << z.LastResult().Text;
  const TZem73002RCEprom& e = *z.Eprom();
  EXPECT_TRUE(e.ModemPresent);
  EXPECT_TRUE(e.ModemInitPresent);
  ASSERT_TRUE(e.ModemStartup);
  EXPECT_TRUE(e.ModemStartup->Variants.empty());
  EXPECT_EQ(e.ModemParam714, 0x71);
  EXPECT_EQ(Encoded(z), m.Hex());

  // The start-up flag on and nothing to play writes the same section.
  TZem73002RC y;
  y.Eprom()->ModemPresent = true;
  y.Eprom()->ModemInitPresent = true;
  const std::string out = Encoded(y);
  EXPECT_EQ(out.substr(2 * 704, 2), "2D");
  EXPECT_EQ(out.substr(2 * 710, 8), "00030200");
  EXPECT_EQ(out.substr(2 * 768), "00FF");
}

// Entry bytes: type code, address 42, channel byte, 0x13, 20 and attempts byte. Direct channel
// bytes split into channel, group and sub-channel (0xCA gives 2, 1 and 3). Routed entries take
// channel and sub-channel from the route's first variant (9 and 2 for route 0), and a route not
// present leaves -1. Attempts byte 0x83 gives 3 attempts with speed flag 1, and 0x43 gives 3 with
// flag 0.
TEST(RCImage, AdapterEntriesDecodeTheirChannelAndRoute) {
  struct Case {
    const char* name;
    int code, channel, attempts;
    int wantChannel, wantGroup, wantSub, wantRoute, wantAttempts, wantSpeedFlag;
    bool suffix;
  } cases[] = {
      {"direct", 5, 0xCA, 0x43, 2, 1, 3, -1, 3, 0, true},
      {"group channel", 5, 0x0E, 0x02, 6, 1, 0, -1, 2, 0, true},
      {"route 0", 5, 0x04, 0x83, 9, 0, 2, 0, 3, 1, true},
      {"route without variants", 5, 0x0C, 0x01, 0, 0, 0, 1, 1, 0, true},
      {"route 197 not there", 5, 0x2D, 0x43, 0, 0, 0, -1, 3, 0, true},
      {"code without a row", 200, 0x01, 0x01, 1, 0, 0, -1, 1, 0, false},
  };
  for (const Case& c : cases) {
    TZem73002RC maker;
    TZem73002RCEprom& e = *maker.Eprom();
    AddAdapter(e, 1, 1);
    e.Routes = std::make_unique<TZemRoutes>(0);
    e.Routes->Routes.resize(2);
    // Route 0 gets one variant of channel 9 and sub-channel 2, while route 1 has no variants.
    e.Routes->Routes[0].Variants.push_back({9, 2, {}});
    const std::string good = Encoded(maker);
    ImageBytes m;
    // The encoded image of one adapter is the starting point, so the headers, routes and checks
    // are valid before the entry is rewritten.
    m.b = HexToBytesLoose(good);
    // The entry is overwritten in place and Fix remakes the adapter list check at 800 and the
    // other check bytes.
    m.Set(768, {c.code, 42, c.channel, 0x13, 20, c.attempts});
    m.Fix();
    TZem73002RC z;
    z.DecodeImage(m.Hex());
    ASSERT_EQ(z.LastResult().Code, 0) << c.name << ": " << z.LastResult().Text;
    auto* a = dynamic_cast<TZem73002SeriesAdapter*>(z.Eprom()->GetAdapter(0));
    ASSERT_TRUE(a) << c.name;
    EXPECT_EQ(a->Attributes.TypeCode, c.code) << c.name;
    EXPECT_EQ(a->Channel, c.wantChannel) << c.name;
    EXPECT_EQ(a->ChannelGroup, c.wantGroup) << c.name;
    EXPECT_EQ(a->SubChannel, c.wantSub) << c.name;
    EXPECT_EQ(a->RouteIndex, c.wantRoute) << c.name;
    EXPECT_EQ(a->PollAttempts, c.wantAttempts) << c.name;
    EXPECT_EQ(a->SpeedFlag, c.wantSpeedFlag) << c.name;
    EXPECT_EQ(a->Address, 42) << c.name;
    EXPECT_EQ(a->SpeedCode, 3) << c.name;
    EXPECT_EQ(a->FrameFormat, 1) << c.name;
    const std::string plainName =
        CreateAdapter(RCAdapterClassByType(static_cast<uint8_t>(c.code)), nullptr)->Attributes.Name;
    // Codes with a class row get " №" and the address appended to the class name, and code 200,
    // with no row, keeps the plain name.
    EXPECT_EQ(a->Attributes.Name, plainName + (c.suffix ? " №42" : "")) << c.name;
    // Skips only the case where no route was found and the channel decoded as 0.
    if (c.wantRoute != -1 || c.wantChannel != 0) {
      // What decoded encodes to the same channel byte.
      const std::string out = Encoded(z);
      EXPECT_EQ(ReadImageByte(out, 770), c.channel) << c.name;
    }
  }
}

TEST(RCImage, EveryTypeCodeDecodesIntoItsOwnClass) {
  TZem73002RC maker;
  AddAdapter(*maker.Eprom(), 1, 1);
  ImageBytes m;
  m.b = HexToBytesLoose(Encoded(maker));
  const size_t rows = AdapterTypeTable().size();
  // Codes 1..rows map to row code - 1 of the type table. Code 0 and codes past the table fall back
  // to the plain series adapter class.
  for (int code = 0; code < 256; ++code) {
    m.Set(768, {code, 42, 0x01, 0x13, 20, 0x01});
    m.Fix();
    TZem73002RC z;
    z.DecodeImage(m.Hex());
    ASSERT_EQ(z.LastResult().Code, 0) << code << ": " << z.LastResult().Text;
    const TCustomAdapter* a = z.Eprom()->GetAdapter(0);
    ASSERT_TRUE(a) << code;
    if (code == 0 || static_cast<size_t>(code) > rows) {
      EXPECT_EQ(testing::DynamicType(*a), typeid(TZem73002SeriesAdapter)) << code;
    } else {
      const std::unique_ptr<TCustomAdapter> own = AdapterTypeTable()[code - 1].Class(nullptr);
      EXPECT_EQ(testing::DynamicType(*a), testing::DynamicType(*own)) << code;
      EXPECT_NE(testing::DynamicType(*a), typeid(TZem73002SeriesAdapter)) << code;
    }
  }
}

// Each case first decodes a good image and sets CurrentBase to 3, then decodes a bad one. Code 1
// must then leave the serial number, both adapters, the enabled sender and CurrentBase as they
// were.
TEST(RCImage, ChecksThatStopLeaveTheImageObjectAsItWas) {
  const auto withAdapters = [] {
    TZem73002RC maker;
    AddAdapter(*maker.Eprom(), 3, 4);
    AddAdapter(*maker.Eprom(), 3, 5);
    AddModemStartup(*maker.Eprom());
    AddSender(*maker.Eprom(), 1500, true);
    maker.Eprom()->SerialNumber = 0x5555;
    return HexToBytesLoose(Encoded(maker));
  };
  const std::string good = withAdapters();
  struct Case {
    const char* name;
    std::function<std::string()> image;
    std::string text;
  } cases[] = {
      {"768 zero bytes", [] { return std::string(2 * 768, '0'); }, "Неверная контрольная сумма конфигурации"},
      {"shorter than the header", [] { return Minimal().Hex().substr(0, 2 * 767); }, "Неверный размер конфигурации"},
      {"adapter list check byte",
       [&] {
         ImageBytes m;
         m.b = good;
         // Byte 800 lies inside the two-entry adapter list (768..831), so only that list's check
         // fails.
         m.b[800] ^= 1;
         return m.Hex();
       },
       "Неверная контрольная сумма списка адаптеров"},
      {"adapter list past the text", [&] { return BytesToHexUpper(good.substr(0, 800)); },
       "Неверная контрольная сумма списка адаптеров"},
      {"base descriptors check byte",
       [&] {
         ImageBytes m;
         m.b = good;
         // 687 is the overall check byte over the base blocks.
         m.b[687] ^= 1;
         return m.Hex();
       },
       "Неверная контрольная сумма описателей баз"},
      {"start-up section that does not parse",
       [&] {
         ImageBytes m;
         m.b = good;
         // Position and length of the start-up section come from header words 710 and 712. The
         // section's last byte is remade as its check byte, so the check passes and the parse
         // fails.
         const int p = m.At(710) + 256 * m.At(711), l = m.At(712) + 256 * m.At(713);
         m.Set(p + 3, {0xFF, 0xFF});  // the frame reference points past the image
         m.Check(p, l - 1, p + l - 1);
         return m.Hex();
       },
       "Ошибка в описании инициализации модема"},
      {"more adapters than the controller holds",
       [&] {
         ImageBytes m;
         m.b = good;
         // The limit of what the controller holds falls between 19 and 20 adapters (see the
         // controller test below).
         m.b[14] = 20;
         m.Check(0, 255, 255);
         return m.Hex();
       },
       "Недопустимое количество адаптеров в конфигурации"},
      {"an adapter count of 255",
       [&] {
         // The image is made long enough for 255 entries and all checks are made right, so only
         // the count itself is refused.
         ImageBytes m(768 + 32 * 255 + 1);
         m.b.replace(0, 768, good.substr(0, 768));
         m.b[14] = static_cast<char>(255);
         return m.Fix().Hex();
       },
       "Недопустимое количество адаптеров в конфигурации"},
      {"sender block past the text", [&] { return BytesToHexUpper(good.substr(0, 1500 + 40)); },
       "Ошибка в описании рассылки"},
  };
  for (const Case& c : cases) {
    TZem73002RC z;
    z.DecodeImage(BytesToHexUpper(good));
    ASSERT_EQ(z.LastResult().Code, 0) << z.LastResult().Text;
    z.Eprom()->CurrentBase = 3;
    z.DecodeImage(c.image());
    EXPECT_EQ(z.LastResult().Code, 1) << c.name;
    EXPECT_EQ(z.LastResult().Text, c.text) << c.name;
    EXPECT_EQ(z.Eprom()->SerialNumber, 0x5555) << c.name;
    EXPECT_EQ(z.Eprom()->Adapters.size(), 2u) << c.name;
    EXPECT_TRUE(z.Eprom()->SenderEnabled()) << c.name;
    EXPECT_EQ(z.Eprom()->CurrentBase, 3) << c.name;
  }
}

// An alarm text longer than its record would run into the record after it:
// the image is refused whole rather than losing that record and the rest.
TEST(RCImage, AnAlarmTextLongerThanItsRecordRefusesTheImage) {
  TZem73002RC maker;
  AddSender(*maker.Eprom(), 1000, true);
  maker.Eprom()->Sender.Alarms[7].Texts[1] = "Gate";  // between (1, 0) and (200, 3)
  ImageBytes m;
  m.b = HexToBytesLoose(Encoded(maker));
  const TZemSender& written = maker.Eprom()->Sender;
  ASSERT_EQ(written.AlarmCount, 3);
  // Records are written in code order (1, 7, 200), so the middle record starts one record size
  // past the alarm position and begins with code 7.
  const size_t middle = static_cast<size_t>(written.AlarmPosition) + kAlarmRecordSize;
  ASSERT_EQ(m.At(middle), 7);

  TZem73002RC z;
  z.DecodeImage(m.Hex());
  ASSERT_EQ(z.LastResult().Code, 0) << z.LastResult().Text;
  const TZemSender before = z.Eprom()->Sender;
  EXPECT_EQ(before.Alarms[200].Texts[3], "Door");

  // Byte 3 of the middle record is set to 61 so that its text runs past the record, and the image
  // is refused whole. The serial number set just before stays as it is, which shows nothing of the
  // image was taken.
  m.b[middle + 3] = 61;
  z.Eprom()->SerialNumber = 0x4321;
  z.DecodeImage(m.Hex());
  EXPECT_EQ(z.LastResult().Code, 1);
  EXPECT_EQ(z.LastResult().Text, "Ошибка в описании рассылки");
  EXPECT_EQ(z.Eprom()->Sender, before);
  EXPECT_EQ(z.Eprom()->SerialNumber, 0x4321);
}

// A wrong base block, a wrong routes check or a section outside its allowed range does not stop
// the decode. Each drops only its part and keeps the adapters.
TEST(RCImage, ChecksThatContinueDropOnlyTheirPart) {
  TZem73002RC maker;
  TZem73002RCEprom& e = *maker.Eprom();
  AddAdapter(e, 3, 4).RouteIndex = 1;
  AddRoutes(e, 2);
  AddBases(e);
  // A third base is added so both a middle failure (base 1) and a last failure (base 2) can be
  // tried.
  e.Bases[2] = e.Bases[0];
  e.Bases[2].PeriodCode = 4;
  const std::string good = HexToBytesLoose(Encoded(maker));

  // A wrong base block: only that base is not used.
  for (int k : {1, 2}) {
    ImageBytes m;
    m.b = good;
    // Byte 20 of block k is changed, and the header and overall checks are remade but not the
    // block's own check, so only base k fails.
    m.b[256 + 48 * k + 20] ^= 1;
    m.Check(0, 255, 255);
    m.Check(256, 431, 687);
    TZem73002RC z;
    z.DecodeImage(m.Hex());
    EXPECT_EQ(z.LastResult().Text, "Неверная контрольная сумма описателя базы №" + std::to_string(k));
    for (int j = 0; j < 3; ++j) EXPECT_EQ(z.Eprom()->Bases[j].BaseType == kBaseUnused, j == k) << k << j;
    EXPECT_EQ(z.Eprom()->Adapters.size(), 1u);
    // Written back, the bases after a failed one would move up: refused.
    std::string out;
    z.EncodeImage(out);
    // Base 1 failing would move base 2 up into slot 1 when written back, so the encode is refused.
    // Base 2 is last and nothing moves.
    if (k == 1) {
      EXPECT_TRUE(out.empty());
      EXPECT_EQ(z.LastResult().Text, "Неверная контрольная сумма описателя базы №1");
    } else {
      EXPECT_EQ(z.LastResult().Code, 0);
    }
  }

  // A wrong routes check byte: no routes, the routed adapter loses its route.
  ImageBytes m;
  m.b = good;
  // Header words 683 and 685 give the routes position and length. With one adapter the routes
  // start at 768 + 32 + 1, right after the list's check byte.
  const int p = m.At(683) + 256 * m.At(684), l = m.At(685) + 256 * m.At(686);
  EXPECT_EQ(p, 768 + 32 + 1);
  m.b[p + l - 1] ^= 1;
  TZem73002RC z;
  z.DecodeImage(m.Hex());
  EXPECT_EQ(z.LastResult().Text, "Неверная контрольная сумма описателей маршрутов");
  EXPECT_FALSE(z.Eprom()->HasRoutes());
  EXPECT_EQ(dynamic_cast<TZem73002SeriesAdapter*>(z.Eprom()->GetAdapter(0))->RouteIndex, -1);

  // Positions outside the allowed ones: the section is not there, silently.
  for (int at : {767, 18 * 1024 + 1}) {
    ImageBytes moved;
    moved.b = good;
    moved.Set(683, {at & 0xFF, at >> 8});
    // Only the overall check is remade, since the changed word lies in its range 256..686.
    moved.Check(256, 431, 687);
    TZem73002RC y;
    y.DecodeImage(moved.Hex());
    EXPECT_EQ(y.LastResult().Code, 0) << at;
    EXPECT_FALSE(y.Eprom()->HasRoutes()) << at;
  }
}

// With no adapters the routes start at 768. With three they start at 768 + 3 * 32 + 1 = 865, after
// the list's check byte. The modem start-up section follows right after the routes, and the image
// ends at SectionsEnd.
TEST(RCImage, SectionsArePlacedAfterTheAdapterList) {
  struct Case {
    int adapters;
    int routesAt;
  } cases[] = {{0, 768}, {3, 865}};
  for (const Case& c : cases) {
    TZem73002RC z;
    for (int i = 0; i < c.adapters; ++i) AddAdapter(*z.Eprom(), 2, static_cast<uint8_t>(i));
    AddRoutes(*z.Eprom(), 3);
    AddModemStartup(*z.Eprom());
    const std::string out = Encoded(z);
    EXPECT_EQ(ReadImageWord(out, 683), c.routesAt) << c.adapters;
    EXPECT_EQ(ReadImageWord(out, 710), c.routesAt + ReadImageWord(out, 685)) << c.adapters;
    EXPECT_EQ(static_cast<int>(out.size() / 2), z.Eprom()->SectionsEnd()) << c.adapters;
    if (c.adapters == 3) {
      int sum = 0;
      // Bytes 768..864 are the three entries plus their check byte, so their sum must be 255
      // modulo 256.
      for (int i = 768; i <= 864; ++i) sum += ReadImageByte(out, i);
      EXPECT_EQ(sum % 256, 255);
    }
  }
}

// Only base 3 is used, so the encoder writes it first and stores a base count of 1 in byte 9. The
// seven other blocks have a check byte of FF, so each of them sums to zero. Decoding back puts it
// in slot 0.
TEST(RCImage, UnusedBasesAreLeftOutAndTheRestMoveUp) {
  TZem73002RC z;
  AddBases(*z.Eprom());
  const TArchiveBaseDesc third = z.Eprom()->Bases[0];
  z.Eprom()->Bases[0] = z.Eprom()->Bases[1] = {};
  z.Eprom()->Bases[3] = third;
  const std::string out = Encoded(z);
  EXPECT_EQ(ReadImageByte(out, 9), 1);
  EXPECT_EQ(ReadImageByte(out, 256), kBasePeriodic);
  for (int k = 1; k < 8; ++k) EXPECT_EQ(ReadImageByte(out, 303 + 48 * k), 0xFF) << k;
  TZem73002RC back;
  back.DecodeImage(out);
  ASSERT_EQ(back.LastResult().Code, 0);
  EXPECT_EQ(back.Eprom()->Bases[0], third);
  EXPECT_EQ(back.Eprom()->Bases[3].BaseType, kBaseUnused);
}

// Each case encodes a valid image first, then spoils one field. EncodeImage must clear the output,
// which starts as "old", and set code 1.
TEST(RCImage, EncodeRefusesImagesThatWouldBeCorrupt) {
  const auto base = [](TZem73002RCEprom& e) {
    AddAdapter(e, 2, 1);
    AddRoutes(e, 2);
    AddSender(e, 2000, true);
  };
  struct Case {
    const char* name;
    void (*spoil)(TZem73002RCEprom&);
    std::string text;
  } cases[] = {
      {"sender over the header", [](TZem73002RCEprom& e) { e.Sender.BlockPosition = 0; },
       "Разделы конфигурации перекрываются или выходят за пределы образа"},
      {"sender over the routes", [](TZem73002RCEprom& e) { e.Sender.BlockPosition = 810; },
       "Разделы конфигурации перекрываются или выходят за пределы образа"},
      {"alarms past the image", [](TZem73002RCEprom& e) { e.Sender.BlockPosition = 18432 - 120; },
       "Разделы конфигурации перекрываются или выходят за пределы образа"},
      {"alarm text of 61 bytes", [](TZem73002RCEprom& e) { e.Sender.Alarms[4].Texts[1] = std::string(61, 'a'); },
       "Ошибка в описании рассылки"},
      {"programme past the image",
       [](TZem73002RCEprom& e) {
         e.Programm.ProgMode = 2;
         // 18430 + 5 runs past 18432, the 18 KB the image may fill.
         e.Programm.ProgAddress = 18430;
         e.Programm.ProgLength = 5;
       },
       "Разделы конфигурации перекрываются или выходят за пределы образа"},
      {"programme over the sender",
       [](TZem73002RCEprom& e) {
         e.Programm.ProgMode = 2;
         // A programme at 2010 overlaps the sender block placed at 2000.
         e.Programm.ProgAddress = 2010;
         e.Programm.ProgLength = 5;
       },
       "Разделы конфигурации перекрываются или выходят за пределы образа"},
      {"route naming a deleted frame", [](TZem73002RCEprom& e) { e.Routes->FrameList.GetFrame(0)->Deleted = 1; },
       "Ошибка в описании маршрутов"},
      {"start-up text of 57 bytes",
       [](TZem73002RCEprom& e) {
         e.ModemPresent = true;
         e.InitText = std::string(57, 'A');
       },
       "Слишком длинный текст инициализации модема"},
      {"20 adapters",
       [](TZem73002RCEprom& e) {
         // One adapter from `base` plus 19 makes 20.
         for (int i = 0; i < 19; ++i) AddAdapter(e, 2, static_cast<uint8_t>(i + 2));
       },
       "Недопустимое количество адаптеров в конфигурации"},
      {"sender beyond the EPROM", [](TZem73002RCEprom& e) { e.EPROMSize = 2; },
       "Разделы конфигурации перекрываются или выходят за пределы образа"},
      {"routes beyond the EPROM", [](TZem73002RCEprom& e) { e.EPROMSize = 0; },
       "Разделы конфигурации перекрываются или выходят за пределы образа"},
  };
  for (const Case& c : cases) {
    TZem73002RC z;
    base(*z.Eprom());
    Encoded(z);
    c.spoil(*z.Eprom());
    std::string out = "old";
    z.EncodeImage(out);
    EXPECT_TRUE(out.empty()) << c.name;
    EXPECT_EQ(z.LastResult().Code, 1) << c.name;
    EXPECT_EQ(z.LastResult().Text, c.text) << c.name;
  }
  // The longest start-up text that fits is 56 bytes.
  TZem73002RC z;
  z.Eprom()->ModemPresent = true;
  z.Eprom()->InitText = std::string(56, 'A');
  const std::string out = Encoded(z);
  TZem73002RC back;
  back.DecodeImage(out);
  EXPECT_EQ(back.Eprom()->InitText, std::string(56, 'A'));
}

TEST(RCImage, FilesHoldTheEncodedImage) {
  // A pid in the name keeps concurrent test runs from sharing the file.
  const std::string dir = ::testing::TempDir();
  const std::string name = dir + "/rc_image_" + std::to_string(::getpid()) + ".bin";
  TZem73002RC z;
  z.DecodeImage(Minimal().Hex());
  z.SaveImageToFile(name);
  EXPECT_EQ(z.LastResult().Code, 0);
  EXPECT_EQ(std::filesystem::file_size(name), 768u);

  struct Case {
    const char* name;
    std::string bytes;
    int code;
  } cases[] = {
      {"767 bytes", Minimal().b.substr(0, 767), 1},
      {"768 bytes", Minimal().b, 0},
      {"bytes past the sections", Minimal().b + std::string(1000, '\x5A'), 0},
      {"longer than the image", Minimal().b + std::string(20000, '\x5A'), 0},
  };
  for (const Case& c : cases) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << c.bytes;
    TZem73002RC y;
    y.LoadImageFromFile(name);
    EXPECT_EQ(y.LastResult().Code, c.code) << c.name << ": " << y.LastResult().Text;
    if (c.code == 0) {
      EXPECT_EQ(y.Eprom()->SerialNumber, 0x1234) << c.name;
    } else {
      EXPECT_EQ(y.LastResult().Text, "Неверный размер конфигурации") << c.name;
    }
  }
  // A refused image is not saved.
  AddSender(*z.Eprom(), 0, false);
  z.SaveImageToFile(name);
  EXPECT_EQ(z.LastResult().Code, 1);
  EXPECT_EQ(std::filesystem::file_size(name), 768u + 20000u);
  std::filesystem::remove(name);
}

TEST(RCImage, AssignCopiesRCFieldsOnlyFromAnRCImage) {
  TZem73002RC source;
  AddRoutes(*source.Eprom(), 2);
  AddModemStartup(*source.Eprom());
  AddSender(*source.Eprom(), 1000, true);
  source.Eprom()->RAMSize = 64;
  source.Eprom()->SerialNumber = 0x0102;
  TZem73002RCEprom copy;
  // Routes, start-up frames and sender frames are copied, not shared: changing the copy leaves the
  // source at channel 0, "41540D" and "AABB".
  copy.Assign(*source.Eprom());
  EXPECT_EQ(copy.RAMSize, 64);
  copy.Routes->Routes[0].Variants[0].Channel = 33;
  copy.ModemStartup->FrameList.Items(0).Frame.SendText = "00";
  copy.Sender.Frames[0][0].SendText = "00";
  EXPECT_EQ(source.Eprom()->Routes->Routes[0].Variants[0].Channel, 0);
  EXPECT_EQ(source.Eprom()->ModemStartup->FrameList.Items(0).Frame.SendText, "41540D");
  EXPECT_EQ(source.Eprom()->Sender.Frames[0][0].SendText, "AABB");

  TZem73002Eprom plain;
  plain.SerialNumber = 0x0909;
  // From a plain 7300.2 image only the common fields are taken. RAMSize, routes and the sender
  // keep the values from the RC image.
  copy.Assign(plain);
  EXPECT_EQ(copy.SerialNumber, 0x0909);
  EXPECT_EQ(copy.RAMSize, 64);
  EXPECT_TRUE(copy.HasRoutes());
  EXPECT_TRUE(copy.SenderEnabled());
}

TEST(RCImage, SizeConversionsAndArchiveSizes) {
  // The upper address counts 256-byte pages less one: (0x47 + 1) * 256 = 18432 = 18 KB, and (0x1FF
  // + 1) * 256 = 128 KB.
  EXPECT_EQ(TZem73002RCEprom::UpperAddressToKB(0x47), 18);
  EXPECT_EQ(TZem73002RCEprom::UpperAddressToKB(0x1FF), 128);
  EXPECT_EQ(TZem73002RCEprom::UpperAddressToKB(0xFFF), 1024);
  EXPECT_EQ(TZem73002RCEprom::KBToUpperAddress(18), 0x47);
  EXPECT_EQ(TZem73002RCEprom::KBToUpperAddress(0), 0);
  TZem73002RCEprom e;
  e.Bases[2].RecordLength = 40;
  e.Bases[2].MaxRecords = 1000;
  e.CurrentBase = 2;
  EXPECT_EQ(e.RecordLength(), 40);
  EXPECT_EQ(e.ArchiveSize(), 40000);
  // There are 8 bases, so index 8 is out of range and RecordLength throws rather than reading past
  // them.
  e.CurrentBase = 8;
  EXPECT_THROW(e.RecordLength(), std::out_of_range);
  EXPECT_EQ(RCAdapterClassByType(0), nullptr);
  // The first unknown type code depends on the build, 162 or 99.
  EXPECT_EQ(RCAdapterClassByType(static_cast<uint8_t>(kConfiguratorBuild ? 162 : 99)), nullptr);
}

// ------------------------------------------------ against the controller

using Rig = RigOf<TZem73002RC>;

// (address, count) of EPROM reads of a range split into 32-byte blocks.
void Blocks(std::vector<std::pair<int, int>>& out, int at, int count) {
  // Example: 769 bytes from 0 gives 24 reads of 32 and one of 1 at 768.
  for (int done = 0; done < count; done += 32) out.emplace_back(at + done, std::min(32, count - done));
}

std::vector<std::pair<int, int>> EpromReads(const ControllerDevice& sim) {
  std::vector<std::pair<int, int>> reads;
  for (const auto& q : sim.Requests()) {
    // Only EPROM reads (0x07) and requests of command 0xFF are expected. An EPROM read's params
    // are the address low and high bytes, then the byte count.
    EXPECT_TRUE(q.command == 0x07 || q.command == 0xFF) << int(q.command);
    if (q.command == 0x07)
      reads.emplace_back(static_cast<uint8_t>(q.params[0]) + 256 * static_cast<uint8_t>(q.params[1]),
                         static_cast<uint8_t>(q.params[2]));
  }
  return reads;
}

// The expected read order is header with one more byte, adapter list, routes, sender block, alarm
// records, programme, and then modem start-up. The alarm records are 64 * 2 bytes from word 668.
TEST(RCImageController, ReadConfigurationReadsTheHeaderAndTheSectionsItNames) {
  TZem73002RC maker;
  TZem73002RCEprom& e = *maker.Eprom();
  for (uint8_t a : {1, 2, 3}) AddAdapter(e, a, a);
  AddRoutes(e, 2);
  AddModemStartup(e);
  AddSender(e, 2000, true);
  e.Programm.ProgMode = 2;
  e.Programm.ProgAddress = 3000;
  e.Programm.ProgLength = 10;
  e.Programm.ProgText = "00112233445566778899";
  const std::string image = Encoded(maker);

  Rig r(ControllerDevice::Model::k73002RC, false);
  r.sim.WriteMemory(2, 0, HexToBytesLoose(image));
  // Bytes at 9000 lie outside every section, so no read may reach them.
  r.sim.WriteMemory(2, 9000, std::string(100, '\x77'));  // not part of the image
  r.zem.ReadConfiguration();
  ASSERT_EQ(r.zem.LastResult().Code, 0) << r.zem.LastResult().Text;
  EXPECT_EQ(Encoded(r.zem), image);

  std::vector<std::pair<int, int>> want;
  // 769 bytes: the header plus byte 768.
  Blocks(want, 0, 769);
  // Three entries of 32 bytes plus the list's check byte.
  Blocks(want, 768, 97);
  Blocks(want, ReadImageWord(image, 683), ReadImageWord(image, 685));
  Blocks(want, 2000, ReadImageWord(image, 666));
  Blocks(want, ReadImageWord(image, 668), 64 * 2);
  Blocks(want, 3000, 10);
  Blocks(want, ReadImageWord(image, 710), ReadImageWord(image, 712));
  EXPECT_EQ(EpromReads(r.sim), want);

  // Written back: exactly the encoded image, no more.
  Rig w(ControllerDevice::Model::k73002RC, false);
  w.zem.SetEprom(*r.zem.Eprom());
  w.zem.WriteConfiguration();
  ASSERT_EQ(w.zem.LastResult().Code, 0) << w.zem.LastResult().Text;
  size_t written = 0;
  for (const auto& q : w.sim.Requests()) {
    EXPECT_TRUE(q.command == 0x08 || q.command == 0xFF) << int(q.command);
    // Byte 2 of an EPROM write holds its byte count, and the counts must add up to the image
    // length exactly.
    if (q.command == 0x08) written += static_cast<uint8_t>(q.params[2]);
  }
  EXPECT_EQ(written, image.size() / 2);
  EXPECT_EQ(BytesToHexUpper(w.sim.ReadMemory(2, 0, image.size() / 2)), image);

  // A refused image writes nothing.
  w.sim.ClearRequests();
  // An overlapping sender is refused before any request is sent.
  w.zem.Eprom()->Sender.BlockPosition = 0;
  w.zem.WriteConfiguration();
  EXPECT_EQ(w.zem.LastResult().Code, 1);
  EXPECT_TRUE(w.sim.Requests().empty());

  // So does one of more adapters than the controller holds.
  w.zem.Eprom()->Sender.BlockPosition = 2000;
  while (w.zem.Eprom()->Adapters.size() <= w.zem.MaxAdapters()) AddAdapter(*w.zem.Eprom(), 3, 9);
  w.zem.WriteConfiguration();
  EXPECT_EQ(w.zem.LastResult().Text, "Недопустимое количество адаптеров в конфигурации");
  EXPECT_TRUE(w.sim.Requests().empty());
}

// A count of 19 reads 32 * 19 + 1 bytes of list and decodes 19 adapters. Counts of 20 and 255 stop
// after the header: code 1, and the serial number set before the read stays.
TEST(RCImageController, AnAdapterCountAboveWhatTheControllerHoldsEndsTheReadAfterTheHeader) {
  TZem73002RC maker;
  AddAdapter(*maker.Eprom(), 3, 4);
  maker.Eprom()->SerialNumber = 0x5555;
  ImageBytes m;
  m.b = HexToBytesLoose(Encoded(maker));
  struct Case {
    int count;
    bool listRead;
  } cases[] = {{19, true}, {20, false}, {255, false}};
  for (const Case& c : cases) {
    m.b[14] = static_cast<char>(c.count);
    m.Check(0, 255, 255);
    Rig r(ControllerDevice::Model::k73002RC, false);
    r.sim.WriteMemory(2, 0, m.b);
    r.zem.Eprom()->SerialNumber = 0x1111;
    r.zem.ReadConfiguration();
    std::vector<std::pair<int, int>> want;
    Blocks(want, 0, 769);
    if (c.listRead) {
      // The entries after the first are zero: the list's check byte holds.
      Blocks(want, 768, 32 * c.count + 1);
      EXPECT_EQ(r.zem.LastResult().Code, 0) << r.zem.LastResult().Text;
      EXPECT_EQ(r.zem.Eprom()->Adapters.size(), static_cast<size_t>(c.count));
    } else {
      EXPECT_EQ(r.zem.LastResult().Code, 1) << c.count;
      EXPECT_EQ(r.zem.LastResult().Text, "Недопустимое количество адаптеров в конфигурации") << c.count;
      EXPECT_EQ(r.zem.Eprom()->SerialNumber, 0x1111) << c.count;
    }
    EXPECT_EQ(EpromReads(r.sim), want) << c.count;
  }
}

// Reads are kept within the image's 18432 bytes and within the EPROM the header gives, (upper + 1)
// * 256 bytes (4096 for 0x0F). Routes at 65000 with length 1000 would run past 16-bit addresses,
// and there the decoder reports no error.
TEST(RCImageController, SectionsOutsideTheImageOrTheEpromAreNotRead) {
  struct Case {
    const char* name;
    int epromUpper;   // header bytes 5-6
    int routesAt, routesLength;
    std::string text;  // of the decoder, which finds the section wrong
  } cases[] = {
      {"routes past the image", 0x47, 18000, 1000, "Неверная контрольная сумма описателей маршрутов"},
      {"routes past the EPROM", 0x0F, 4000, 200, "Неверная контрольная сумма описателей маршрутов"},
      {"routes wrapping the address", 0x47, 65000, 1000, ""},
  };
  for (const Case& c : cases) {
    ImageBytes m = Minimal();
    m.Set(5, {c.epromUpper & 0xFF, c.epromUpper >> 8});
    m.Set(683, {c.routesAt & 0xFF, c.routesAt >> 8, c.routesLength & 0xFF, c.routesLength >> 8});
    m.Fix();
    Rig r(ControllerDevice::Model::k73002RC, false);
    r.sim.WriteMemory(2, 0, m.b);
    r.zem.ReadConfiguration();
    const int limit = std::min(18432, (c.epromUpper + 1) * 256);
    for (const auto& [at, count] : EpromReads(r.sim)) EXPECT_LE(at + count, limit) << c.name;
    EXPECT_EQ(r.zem.LastResult().Text, c.text.empty() ? "OK" : c.text) << c.name;
  }
  // A failed read decodes nothing.
  Rig r(ControllerDevice::Model::k73002RC, false);
  r.sim.WriteMemory(2, 0, Minimal().b);
  ControllerDevice::Faults f;
  // 100 silent answers leave the read with code 2, and the image object keeps its serial number.
  f.silent = 100;
  r.sim.SetFaults(f);
  r.zem.Eprom()->SerialNumber = 0x0A0A;
  r.zem.ReadConfiguration();
  EXPECT_EQ(r.zem.LastResult().Code, 2);
  EXPECT_EQ(r.zem.Eprom()->SerialNumber, 0x0A0A);
}

TEST(RCImageController, ProgrammeIsReadFromItsMemory) {
  Rig r(ControllerDevice::Model::k73002RC, false);
  // Mode 1 reads the programme from memory 1 at the programme address with a single 0xED request.
  // The bytes come back as hex text.
  r.sim.WriteMemory(1, 0x012345, std::string("\x01\x02\x03\x04\x05", 5));
  TProgrammDesc& p = r.zem.Eprom()->Programm;
  p.ProgMode = 1;
  p.ProgAddress = 0x012345;
  p.ProgLength = 5;
  r.zem.ReadProgramm();
  EXPECT_EQ(r.zem.LastResult().Code, 0);
  EXPECT_EQ(p.ProgText, "0102030405");
  ASSERT_EQ(r.sim.Requests().size(), 1u);
  EXPECT_EQ(r.sim.Requests()[0].command, 0xED);
  // Longer than one memory read can move: refused, nothing sent.
  p.ProgLength = 0x10000 * 5;
  r.zem.ReadProgramm();
  EXPECT_EQ(r.zem.LastResult().Code, rcBadParameters.Code);
  EXPECT_EQ(p.ProgText, "0102030405");
  EXPECT_EQ(r.sim.Requests().size(), 1u);
}

TEST(RCImageController, WriteBlockOfAnUnknownMemoryEndsWithAnError) {
  Rig r(ControllerDevice::Model::k73002RC, false);
  r.zem.SetResult(rcOK);
  // Memory 0 is not one the codec knows, so it sets bad parameters without sending a request.
  // SetResult(rcOK) first makes sure the code comes from this call.
  r.zem.WriteBlock(0, "00", 1, 3);
  EXPECT_EQ(r.zem.LastResult().Code, rcBadParameters.Code);
  EXPECT_TRUE(r.sim.Requests().empty());
}

}  // namespace
}  // namespace zem
