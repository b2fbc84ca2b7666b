// The 7300.2 configuration image: its bytes against the decoded object in
// both directions, its checks and refusals, files, and its way to and from
// the simulated controller.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "adapters/AdapterTypes.h"
#include "adapters/SeriesAdapter.h"
#include "controller/ControllerRig.h"
#include "controller/Zem_73002.h"
#include "core/HexText.h"
#include "common/DynamicType.h"

namespace zem {
namespace {

using devsim::ControllerDevice;

// Image size in bytes. The hex text the codec reads and writes is twice as long, 8960 characters,
// which is also the size the read action reports.
constexpr size_t kSize = 4480;

// Image bytes built by hand; Seal writes both check bytes.
struct Image {
  // Every byte starts at zero, so any byte a builder leaves unset decodes as zero and still counts
  // in the sums Seal computes.
  std::string b = std::string(kSize, '\0');

  // Writes the values to consecutive bytes from at, with no bounds check. The char cast keeps only
  // the low byte, so 0xFF + 1 is written as 0.
  void Set(size_t at, std::initializer_list<int> v) {
    for (int x : v) b[at++] = static_cast<char>(x);
  }
  // Replaces exactly s.size() bytes, so the image keeps its length and any zero bytes inside s are
  // copied too.
  void SetText(size_t at, std::string_view s) { b.replace(at, s.size(), s); }
  // Reads through uint8_t, so bytes from 0x80 up come back as 128 to 255 and not as negative
  // numbers.
  int At(size_t at) const { return static_cast<uint8_t>(b[at]); }
  // Sums the bytes from first to last inclusive and returns 255 minus the sum mod 256, so a block
  // plus its check byte sums to 255 mod 256. An all-zero block gives FF.
  static uint8_t Check(const std::string& s, size_t first, size_t last) {
    unsigned sum = 0;
    for (size_t i = first; i <= last; ++i) sum += static_cast<uint8_t>(s[i]);
    return static_cast<uint8_t>(255 - sum % 256);
  }
  // Check byte 1 at 255 covers bytes 0 to 254, and check byte 2 at 4352 covers bytes 256 to 4350;
  // byte 4351 is in neither. Call it after the last change, since any later Set breaks a sum. It
  // returns *this so a builder can end with Seal().Hex().
  Image& Seal() {
    b[255] = static_cast<char>(Check(b, 0, 254));
    b[4352] = static_cast<char>(Check(b, 256, 4350));
    return *this;
  }
  std::string Hex() const { return BytesToHexUpper(b); }
};

// The seven stored password bytes used by the hand-built images.
const std::string kStoredPassword = "\x13\x57\x9B\xDF\x02\x46\x8A";

// Header fields, clock-change moments, password and correction, with n
// adapter entries and no poll times.
void Header(Image& im, int n) {
  // Serial 0x1234 and max records 0x0102 are stored low byte first. Network 5 and RAM size code 1
  // follow, then the bytes the header-only case reads back as report period 15, 4 polls per hour
  // with the flag, and the link and dealer settings.
  im.Set(0, {0x34, 0x12, 5, 1, 0x02, 0x01, 0, 0, 0x15, 0x84});
  // Seven bytes plus one per started group of eight adapters: no adapters give 7, two give 8 and
  // fifteen give 9.
  const int recordLength = 7 + n / 8 + (n % 8 ? 1 : 0);  // nothing selected
  // Byte 14 is the adapter count that the decoder and WithClassMasks loop over.
  im.Set(10, {recordLength, 0, 0xB5, 0x92, n});
  // Clock-change moments as BCD month, day and hour: 28 March 02:00 and 31 October 03:00, which
  // the first case expects in 1999.
  im.Set(4360, {0x03, 0x28, 0x02, 0x10, 0x31, 0x03});
  // The seven password bytes sit at 4353 to 4359, just after check byte 2, so neither check covers
  // them.
  im.SetText(4353, kStoredPassword);
  // Stored low byte first, so 80 99 reads as 9980.
  im.Set(4366, {0x80, 0x99});  // 9980: a correction of -20
}

// Entry n with a type code and fields that every adapter class keeps: no
// parameter selected, so the request mask bytes are zero (byte 20 keeps
// only its flag).
void Entry(Image& im, int n, int code) {
  // Entries are 32 bytes each from byte 256, so fifteen of them end at 735. The start-up text case
  // puts its block in the slot after the last entry.
  const size_t at = 256 + 32 * static_cast<size_t>(n);
  // Bytes 0 to 5 hold the type code, address 10 + n, the channel in the low three bits with the
  // group above, the speed byte, the poll timeout 20 + n and the attempts. For n = 1 this gives
  // address 11, byte 2 = 9 (channel 1, group 1), byte 3 = 0x51 and timeout 21, which the start-up
  // text case reads back.
  im.Set(at, {code, 10 + n, (n % 4) * 8 + n % 8, 0x40 | (n % 3) << 4 | n % 14, 20 + n, 1 + n % 5});
  // Sixteen settings bytes at 6 to 21, distinct for each entry: n = 1 gives 11, 16, 1B and so on.
  for (int k = 0; k < 16; ++k) im.Set(at + 6 + k, {(n * 17 + k * 5) & 0xFF});
  // Byte 26 is the flag that the last settings byte keeps. Bytes 22 to 25, the request mask, stay
  // zero.
  im.Set(at + 26, {n % 2 ? 0x80 : 0});
}

// Leaves the image unsealed, so callers can still change bytes before Seal.
Image WithEntries(std::vector<int> codes) {
  Image im;
  Header(im, static_cast<int>(codes.size()));
  for (size_t n = 0; n < codes.size(); ++n) Entry(im, static_cast<int>(n), codes[n]);
  return im;
}

// Inclusive at both ends: Codes(1, 15) holds 15 codes.
std::vector<int> Codes(int first, int last) {
  std::vector<int> v;
  for (int c = first; c <= last; ++c) v.push_back(c);
  return v;
}

// The request mask bytes each entry's class writes for no selected
// parameter (zero for the series base).
void WithClassMasks(Image& im) {
  // The expected bytes must hold what each entry's class writes as its mask when nothing is
  // selected. For every entry below the count in byte 14, the class picked by the type code loads
  // bytes 6 to 26, clears its selections and stores its mask, and those bytes go back into the
  // image.
  TZem73002Eprom owner;
  for (int n = 0; n < im.At(14); ++n) {
    const size_t at = 256 + 32 * static_cast<size_t>(n);
    auto a = CreateAdapter(AdapterClassByType(static_cast<uint8_t>(im.At(at))), &owner);
    auto* s = dynamic_cast<TZem73002SeriesAdapter*>(a.get());
    ASSERT_TRUE(s);
    s->UnselectAll();
    s->SettingsText = BytesToHexUpper(im.b.substr(at + 6, 21));
    s->StoreRequestMask();
    im.SetText(at + 6, HexToBytesLoose(s->SettingsText));
  }
}

// Decodes a hand-built image and checks its fields. It then encodes again and compares each byte
// with the input after normalize and the class masks, resealed because both change the sums.
TEST(Image, BytesDecodeAndEncodeBackAsTheyWere) {
  struct Case {
    const char* name;
    std::function<Image()> build;
    // What the encoder writes in place of what it cannot keep; none = the
    // same bytes.
    std::function<void(Image&)> normalize;
    std::function<void(const TZem73002Eprom&)> check;
  };
  const Case cases[] = {
      {"header only",
       [] { Image im; Header(im, 0); return im; }, nullptr,
       [](const TZem73002Eprom& e) {
         EXPECT_EQ(e.SerialNumber, 0x1234);
         EXPECT_EQ(e.NetworkNumber, 5);
         EXPECT_EQ(e.RAMSizeCode, 1);
         EXPECT_EQ(e.MaxRecords, 0x0102);
         EXPECT_EQ(e.ReportPeriod, 15);
         EXPECT_EQ(e.PollsPerHour, 4);
         EXPECT_EQ(e.PollsFlag, 1);
         EXPECT_EQ(e.LinkSpeed, 5);
         EXPECT_EQ(e.LinkFormat, 3);
         EXPECT_EQ(e.LinkFlag, 1);
         EXPECT_EQ(e.DealerCode, 2);
         EXPECT_EQ(e.DealerFormat, 1);
         EXPECT_EQ(e.DealerFlag, 1);
         EXPECT_EQ(e.SummerTime, EncodeDateTime(1999, 3, 28, 2, 0, 0));
         EXPECT_EQ(e.WinterTime, EncodeDateTime(1999, 10, 31, 3, 0, 0));
         EXPECT_EQ(e.ClockCorrection, -20);
         // With no poll times the count is 1. The other cases give 121 for a last entry at 119 and
         // 62 for one at 60: the index of the last entry plus two.
         EXPECT_EQ(e.PollTimeCount, 1);
         EXPECT_FALSE(e.ModemPresent);
         EXPECT_EQ(e.AdapterCount, 0);
         EXPECT_EQ(e.Password, TZem73002Eprom::DecodeAccessPassword(kStoredPassword));
       }},
      {"type codes 1 to 15", [] { return WithEntries(Codes(1, 15)); }, nullptr, nullptr},
      {"type codes 16 to 30", [] { return WithEntries(Codes(16, 30)); }, nullptr, nullptr},
      {"type codes 31 to 37 and codes without a row",
       [] {
         // Ten entries: 31, 32, 0, 33 to 37, 38 and 200. Codes 0, 38 and 200 have no row, and
         // inserting 0 moves 33 to index 3.
         auto c = Codes(31, 37);
         c.insert(c.begin() + 2, 0);
         c.push_back(38);
         c.push_back(200);
         return WithEntries(c);
       },
       nullptr,
       [](const TZem73002Eprom& e) {
         ASSERT_EQ(e.Adapters.size(), 10u);
         EXPECT_EQ(e.AdapterCount, 10);
         // A code without a row is a plain series adapter; the others keep
         // their places.
         EXPECT_EQ(testing::DynamicType(*e.Adapters[2]), typeid(TZem73002SeriesAdapter));
         // The number in the name is the entry's address, 10 + n: 12 for entry 2 and 19 for entry
         // 9.
         EXPECT_EQ(e.Adapters[2]->Attributes.Name, "Неизвестный адаптер №12");
         EXPECT_EQ(e.Adapters[9]->Attributes.TypeCode, 200);
         EXPECT_EQ(e.Adapters[9]->Attributes.Name, "Неизвестный адаптер №19");
         EXPECT_EQ(e.Adapters[3]->Attributes.TypeCode, 33);
       }},
      {"start-up text",
       [] {
         // With two entries the block at 320 is the slot after them. Its bytes 9, 7 and 20 match
         // the nine text bytes and read back as parameter 7 and time 1000.
         Image im = WithEntries({1, 200});
         im.Set(256 + 64 + 1, {9, 7, 20});
         // The text holds a carriage return, a zero byte and bytes above 0x7F. The length is given
         // explicitly because the literal would otherwise stop at the zero byte.
         im.SetText(256 + 64 + 4, std::string("AT&F\r\xC0\x00\xFFZ", 9));
         return im;
       },
       nullptr,
       [](const TZem73002Eprom& e) {
         EXPECT_TRUE(e.ModemPresent);
         EXPECT_EQ(e.InitParam, 7);
         EXPECT_EQ(e.InitTime, 1000);
         EXPECT_EQ(e.InitText, std::string("AT&F\r\xC0\x00\xFFZ", 9));
         // Entry 1 has type code 200, which has no row, so it decodes as the plain series adapter.
         const auto* a = dynamic_cast<const TZem73002SeriesAdapter*>(e.Adapters[1].get());
         ASSERT_TRUE(a);
         EXPECT_EQ(a->Address, 11);
         EXPECT_EQ(a->Channel, 1);
         EXPECT_EQ(a->ChannelGroup, 1);
         EXPECT_EQ(a->SpeedCode, 1);
         EXPECT_EQ(a->FrameFormat, 1);
         EXPECT_EQ(a->SpeedFlag, 1);
         EXPECT_EQ(a->PollTimeout, 21);
         EXPECT_EQ(a->PollAttempts, 2);
         // Sixteen settings bytes, four zero mask bytes, then 80 because n = 1 is odd.
         EXPECT_EQ(a->SettingsText, "11161B20252A2F34393E43484D52575C0000000080");
       }},
      {"poll times with flags",
       [] {
         Image im;
         Header(im, 0);
         // The poll table starts at byte 15 with two BCD bytes per entry: an hour byte whose high
         // bit is the flag, then a minute byte. So 88 30 reads as 08:30 flagged and 23 59 as 23:59
         // unflagged.
         im.Set(15, {0x88, 0x30, 0x23, 0x59});
         im.Set(15 + 2 * 5, {0x80, 0x15});
         // Entry 119 fills bytes 253 and 254, the last bytes before check byte 1, so the table
         // holds 120 entries.
         im.Set(15 + 2 * 119, {0x12, 0x00});
         return im;
       },
       nullptr,
       [](const TZem73002Eprom& e) {
         EXPECT_EQ(e.PollTimes[0], EncodeTime(8, 30, 0));
         EXPECT_TRUE(e.PollTimeFlags[0]);
         EXPECT_EQ(e.PollTimes[1], EncodeTime(23, 59, 0));
         EXPECT_FALSE(e.PollTimeFlags[1]);
         EXPECT_EQ(e.PollTimes[5], EncodeTime(0, 15, 0));
         EXPECT_TRUE(e.PollTimeFlags[5]);
         EXPECT_EQ(e.PollTimes[2], 0);
         EXPECT_EQ(e.PollTimeCount, 121);
       }},
      {"entries that do not decode, and fields the device does not keep",
       [] {
         Image im;
         Header(im, 0);
         im.Set(9, {0x80});                          // no polls per hour: the flag goes
         im.Set(13, {0x45});                         // bit 6: dealer code 3
         im.Set(4360, {0x02, 0x30, 0x02});           // 30 February: no clock change
         // Entries 0 to 5: 81 00 gives 01:00; FF FF gives -1 with the flag; 80 00 gives midnight
         // flagged; hours 24 and 1A and minute 60 each give -1.
         im.Set(15, {0x81, 0x00, 0xFF, 0xFF, 0x80, 0x00, 0x24, 0x00, 0x1A, 0x00, 0x00, 0x60});
         // Entry 60 is set so the count comes out as 62.
         im.Set(15 + 2 * 60, {0x10, 0x00});
         return im;
       },
       [](Image& im) {
         // These are the bytes the encoder writes back: byte 9 without the flag, the dealer byte
         // as 03, and 13 13 13 for the clock-change moment that decoded as 0.
         im.Set(9, {0});
         im.Set(13, {0x03});
         im.Set(4360, {0x13, 0x13, 0x13});
         // Bytes 17 to 26, entries 1 to 5, come back as zero pairs. The -1 entries and the flagged
         // midnight alike lose their bytes and flags.
         im.Set(17, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
       },
       [](const TZem73002Eprom& e) {
         EXPECT_EQ(e.PollsPerHour, 0);
         EXPECT_EQ(e.PollsFlag, 1);
         EXPECT_EQ(e.DealerCode, 3);
         EXPECT_EQ(e.DealerFormat, 0);
         EXPECT_EQ(e.DealerFlag, 0);
         EXPECT_EQ(e.SummerTime, 0);
         EXPECT_EQ(e.PollTimes[0], EncodeTime(1, 0, 0));
         EXPECT_EQ(e.PollTimes[1], -1);
         EXPECT_TRUE(e.PollTimeFlags[1]);
         EXPECT_EQ(e.PollTimes[2], 0);
         EXPECT_TRUE(e.PollTimeFlags[2]);
         EXPECT_EQ(e.PollTimes[3], -1);
         EXPECT_EQ(e.PollTimes[4], -1);  // A is no decimal digit
         EXPECT_EQ(e.PollTimes[5], -1);
         EXPECT_EQ(e.PollTimeCount, 62);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image in = c.build();
    // Sealed so check byte 1 passes; a wrong check byte would make the decode report code 1.
    in.Seal();
    TZem73002 z;
    z.DecodeImage(in.Hex());
    ASSERT_EQ(z.LastResult().Code, 0) << z.LastResult().Text;
    if (c.check) c.check(*z.Eprom());
    Image want = in;
    if (c.normalize) c.normalize(want);
    // Masks go in before sealing because they change the sum over bytes 256 to 4350.
    WithClassMasks(want);
    want.Seal();
    std::string out;
    z.EncodeImage(out);
    ASSERT_EQ(z.LastResult().Code, 0);
    ASSERT_EQ(out.size(), 2 * kSize);
    const std::string got = HexToBytesLoose(out);
    // Compares byte by byte so a failure names the first byte that differs.
    for (size_t i = 0; i < kSize; ++i) ASSERT_EQ(Image{got}.At(i), want.At(i)) << "byte " << i;
  }
}


// An image object with every field away from its default and one adapter
// of each class of the first 15 type codes.
void FillEverything(TZem73002Eprom& e) {
  e.SerialNumber = 54321;
  e.NetworkNumber = 77;
  e.RAMSizeCode = 2;
  e.MaxRecords = 4000;
  e.ReportPeriod = 31;
  e.PollsPerHour = 12;
  e.PollsFlag = 1;
  e.LinkSpeed = 9;
  e.LinkFormat = 2;
  e.LinkFlag = 1;
  e.DealerCode = 7;
  e.DealerFormat = 3;
  e.DealerFlag = 1;
  e.PollTimes[0] = EncodeTime(0, 1, 0);
  e.PollTimes[3] = EncodeTime(17, 45, 0);
  e.PollTimeFlags[3] = true;
  e.PollTimes[60] = EncodeTime(23, 0, 0);
  e.ModemPresent = true;
  e.InitParam = 200;
  e.InitTime = 12750;
  // 255 bytes is the longest start-up text the encoder takes; the encoder test shows 256 refused.
  e.InitText = std::string(255, '\xE9');
  e.Password = "31323334353637";
  e.ClockCorrection = -20;
  e.SummerTime = EncodeDateTime(1999, 4, 1, 4, 0, 0);
  // Zero is the moment value the decoder gives when there is no clock change.
  e.WinterTime = 0;
  for (uint8_t code = 1; code <= 15; ++code) {
    auto a = CreateAdapter(AdapterClassByType(code), &e);
    auto* s = dynamic_cast<TZem73002SeriesAdapter*>(a.get());
    ASSERT_TRUE(s);
    s->Attributes.TypeCode = code;
    s->Address = static_cast<uint8_t>(100 + code);
    s->Channel = code % 8;
    s->ChannelGroup = code % 3;
    s->SpeedCode = code % 14;
    s->FrameFormat = code % 3;
    s->SpeedFlag = code % 2;
    s->PollTimeout = static_cast<uint8_t>(code * 10);
    s->PollAttempts = static_cast<uint8_t>(code % 6);
    std::string settings;
    for (int k = 0; k < 16; ++k) settings += static_cast<char>(code * 16 + k);
    // Replaces the first 32 hex characters, the sixteen settings bytes, with 16 × code + k and
    // keeps the class's own remaining characters. Code 15 gives F0 to FF.
    s->SettingsText = BytesToHexUpper(settings) + s->SettingsText.substr(32);
    // Selects alternate parameters among at most the first 40, starting at index 0 for even codes
    // and at index 1 for odd ones.
    for (int i = 0; i < std::min(s->ParameterCount, 40); ++i) s->Parameters[i].Selected = (i + code) % 2 == 0;
    e.Adapters.push_back(std::move(a));
  }
  // The count is kept apart from the list, so it is set by hand to match.
  e.AdapterCount = 15;
}

// Encodes a filled object, decodes the hex into a fresh controller and compares the two field by
// field.
TEST(Image, FieldsEncodeAndDecodeBackAsTheyWere) {
  TZem73002 from;
  FillEverything(*from.Eprom());
  std::string hex;
  from.EncodeImage(hex);
  ASSERT_EQ(from.LastResult().Code, 0);
  const TZem73002Eprom& a = *from.Eprom();
  EXPECT_EQ(a.ClockCorrection, -20);  // stored as 9980, kept as it was
  EXPECT_EQ(HexToBytesLoose(hex).substr(4366, 2), "\x80\x99");

  TZem73002 to;
  to.DecodeImage(hex);
  ASSERT_EQ(to.LastResult().Code, 0) << to.LastResult().Text;
  const TZem73002Eprom& b = *to.Eprom();
  EXPECT_EQ(b.SerialNumber, a.SerialNumber);
  EXPECT_EQ(b.NetworkNumber, a.NetworkNumber);
  EXPECT_EQ(b.RAMSizeCode, a.RAMSizeCode);
  EXPECT_EQ(b.MaxRecords, a.MaxRecords);
  EXPECT_EQ(b.ReportPeriod, a.ReportPeriod);
  EXPECT_EQ(b.PollsPerHour, a.PollsPerHour);
  EXPECT_EQ(b.PollsFlag, a.PollsFlag);
  EXPECT_EQ(b.LinkSpeed, a.LinkSpeed);
  EXPECT_EQ(b.LinkFormat, a.LinkFormat);
  EXPECT_EQ(b.LinkFlag, a.LinkFlag);
  EXPECT_EQ(b.DealerCode, a.DealerCode);
  EXPECT_EQ(b.DealerFormat, a.DealerFormat);
  EXPECT_EQ(b.DealerFlag, a.DealerFlag);
  EXPECT_EQ(b.PollTimes, a.PollTimes);
  EXPECT_EQ(b.PollTimeFlags, a.PollTimeFlags);
  // 62 because the last poll time set is entry 60.
  EXPECT_EQ(b.PollTimeCount, 62);
  EXPECT_EQ(b.ModemPresent, a.ModemPresent);
  EXPECT_EQ(b.InitParam, a.InitParam);
  EXPECT_EQ(b.InitTime, 12750);
  EXPECT_EQ(b.InitText, a.InitText);
  EXPECT_EQ(b.Password, a.Password);
  EXPECT_EQ(b.ClockCorrection, -20);
  EXPECT_EQ(b.SummerTime, a.SummerTime);
  EXPECT_EQ(b.WinterTime, 0);
  EXPECT_EQ(b.AdapterCount, 15);
  ASSERT_EQ(b.Adapters.size(), a.Adapters.size());
  for (size_t n = 0; n < a.Adapters.size(); ++n) {
    SCOPED_TRACE(n);
    const auto& x = dynamic_cast<const TZem73002SeriesAdapter&>(*a.Adapters[n]);
    const auto* y = dynamic_cast<const TZem73002SeriesAdapter*>(b.Adapters[n].get());
    ASSERT_TRUE(y);
    EXPECT_EQ(testing::DynamicType(*y), typeid(x));
    // Each decoded adapter points back to the object that decoded it, not to the source.
    EXPECT_EQ(y->Owner, &b);
    EXPECT_EQ(y->Attributes.TypeCode, x.Attributes.TypeCode);
    EXPECT_EQ(y->Address, x.Address);
    EXPECT_EQ(y->Channel, x.Channel);
    EXPECT_EQ(y->ChannelGroup, x.ChannelGroup);
    EXPECT_EQ(y->SpeedCode, x.SpeedCode);
    EXPECT_EQ(y->FrameFormat, x.FrameFormat);
    EXPECT_EQ(y->SpeedFlag, x.SpeedFlag);
    EXPECT_EQ(y->PollTimeout, x.PollTimeout);
    EXPECT_EQ(y->PollAttempts, x.PollAttempts);
    EXPECT_EQ(y->SettingsText, x.SettingsText);  // the request mask as the encoder stored it
    for (int i = 0; i < x.ParameterCount; ++i) EXPECT_EQ(y->Parameters[i].Selected, x.Parameters[i].Selected) << i;
    const std::string suffix = "№" + std::to_string(y->GetAddress());
    // Decoded names end in "№" followed by the address.
    EXPECT_EQ(y->Attributes.Name.substr(y->Attributes.Name.size() - suffix.size()), suffix);
  }
  // The record length is computed from the adapters, so it must agree as well.
  EXPECT_EQ(b.RecordLength(), a.RecordLength());
}

TEST(Image, ChecksAndRefusals) {
  // Entries 1 and 2 with poll time 12:30 in entry 0, sealed once; each case works on a copy.
  Image good = WithEntries({1, 2});
  good.Set(15, {0x12, 0x30});
  good.Seal();
  struct Case {
    const char* name;
    std::function<std::string()> hex;
    std::string text;
    bool decoded;
  };
  // "FF" repeated decodes as all 0xFF bytes, whose sum fails check byte 1.
  const Case cases[] = {
      {"all FF fails check byte 1", [] { return std::string(2 * kSize, 'F'); },
       "Неверная контрольная сумма конфигурации", false},
      {"check byte 1 off by one",
       [&] { Image im = good; im.Set(255, {im.At(255) + 1}); return im.Hex(); },
       "Неверная контрольная сумма конфигурации", false},
      {"check byte 2 wrong: decoded anyway",
       [&] { Image im = good; im.Set(4352, {im.At(4352) + 1}); return im.Hex(); },
       "Неверная контрольная сумма конфигурации!", true},
      {"16 adapters", [] { Image im = WithEntries(Codes(1, 15)); im.Set(14, {16}); return im.Seal().Hex(); },
       rcImageAdapterCount.Text, false},
      {"255 adapters", [] { Image im; Header(im, 255); return im.Seal().Hex(); }, rcImageAdapterCount.Text, false},
      {"one byte short", [&] { return good.Hex().substr(0, 2 * kSize - 2); }, rcImageSize.Text, false},
      {"empty", [] { return std::string(); }, rcImageSize.Text, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TZem73002 z;
    TZem73002Eprom& e = *z.Eprom();
    // Markers that a decode would overwrite, so each case shows whether the object changed.
    e.SerialNumber = 999;
    e.InitText = "kept";
    e.PollTimes[7] = 0.5;
    e.Adapters.push_back(TZem73002SeriesAdapter::Create(&e));
    e.AdapterCount = 1;
    z.DecodeImage(c.hex());
    EXPECT_EQ(z.LastResult().Code, 1);
    EXPECT_EQ(z.LastResult().Text, c.text);
    if (c.decoded) {
      EXPECT_EQ(e.SerialNumber, 0x1234);
      EXPECT_EQ(e.Adapters.size(), 2u);
      EXPECT_EQ(e.AdapterCount, 2);
      EXPECT_EQ(e.PollTimes[0], EncodeTime(12, 30, 0));
      // The decode clears poll times the image does not set, so the marker goes.
      EXPECT_EQ(e.PollTimes[7], 0);
    } else {
      EXPECT_EQ(e.SerialNumber, 999);
      EXPECT_EQ(e.Adapters.size(), 1u);
      EXPECT_EQ(e.AdapterCount, 1);
      EXPECT_EQ(e.PollTimes[7], 0.5);
    }
    EXPECT_EQ(e.InitText, "kept");  // no start-up block: the text stays
  }
}

// Each refusal gives code 1 and empties the hex output. The same refusal stops a write to the
// controller and a save to a file.
TEST(Image, EncoderRefusesWhatDoesNotFit) {
  struct Case {
    const char* name;
    std::function<void(TZem73002Eprom&)> change;
    std::string text;  // empty: accepted
  };
  const Case cases[] = {
      {"start-up text of 255 bytes", [](TZem73002Eprom&) {}, ""},
      {"start-up text of 256 bytes", [](TZem73002Eprom& e) { e.InitText += 'x'; }, rcImageTextLength.Text},
      {"a long text with no start-up block",
       [](TZem73002Eprom& e) {
         // Without a start-up block the length of the text does not matter.
         e.InitText.assign(5000, 'x');
         e.ModemPresent = false;
       },
       ""},
      {"16 adapters",
       [](TZem73002Eprom& e) {
         e.Adapters.push_back(TZem73002SeriesAdapter::Create(&e));
         // The list holds 16 adapters and the count says 16, one more than the image takes.
         e.AdapterCount = 16;
       },
       rcImageAdapterCount.Text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TZem73002 z;
    FillEverything(*z.Eprom());
    c.change(*z.Eprom());
    // Starts out non-empty so the test sees the refusal empty it.
    std::string hex = "stale";
    z.EncodeImage(hex);
    if (c.text.empty()) {
      EXPECT_EQ(z.LastResult().Code, 0);
      EXPECT_EQ(hex.size(), 2 * kSize);
      continue;
    }
    EXPECT_EQ(z.LastResult().Code, 1);
    EXPECT_EQ(z.LastResult().Text, c.text);
    EXPECT_EQ(hex, "");

    // Nothing goes to the controller or to a file either.
    ControllerDevice sim(ControllerDevice::Model::k73002, 1);
    SimPort port(sim);
    z.SetPort(&port);
    z.SetDeviceId(1);
    z.WriteConfiguration();
    EXPECT_EQ(z.LastResult().Text, c.text);
    EXPECT_TRUE(sim.Requests().empty());
    // The port is detached before the file save.
    z.SetPort(nullptr);
    // A per-process name, so parallel runs do not share the file.
    const auto path = std::filesystem::path(::testing::TempDir()) / ("zem_refused_" + std::to_string(::getpid()));
    z.SaveImageToFile(path.string());
    EXPECT_EQ(z.LastResult().Text, c.text);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST(Image, DefaultsAndSizes) {
  TZem73002Eprom e;
  EXPECT_EQ(e.Password, "37363534333231");
  // Default clock-change moments fall in the current year: 25 March at 02:00 and 25 October at
  // 03:00.
  const int year = DecodeDate(Now()).Year;
  EXPECT_EQ(e.SummerTime, EncodeDateTime(year, 3, 25, 2, 0, 0));
  EXPECT_EQ(e.WinterTime, EncodeDateTime(year, 10, 25, 3, 0, 0));
  // Encoding and then decoding gives the default password back, and the stored form differs from
  // the plain digits.
  EXPECT_EQ(TZem73002Eprom::DecodeAccessPassword(TZem73002Eprom::EncodeAccessPassword(e.Password)), e.Password);
  EXPECT_NE(TZem73002Eprom::EncodeAccessPassword(e.Password), "7654321");
  // The archive size for the default RAM size code, and 27136 for code 0.
  EXPECT_EQ(e.ArchiveSize(), 125440);
  e.RAMSizeCode = 0;
  EXPECT_EQ(e.ArchiveSize(), 27136);
  // Nine adapters with nothing selected take 7 + 2 = 9 bytes per record, so the capacity is 27136
  // / 9 = 3015 whole records.
  for (int n = 0; n < 9; ++n) e.Adapters.push_back(TZem73002SeriesAdapter::Create(&e));
  EXPECT_EQ(e.RecordLength(), 9);
  EXPECT_EQ(e.RecordCapacity(), 27136 / 9);
}

// Files: what the file holds, from byte 0, and zeros after it.
TEST(Image, LoadImageFromFile) {
  namespace fs = std::filesystem;
  // One directory per process id, emptied first so files left from an earlier run do not count.
  const fs::path dir = fs::path(::testing::TempDir()) / ("zem_load_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto write = [&](const char* name, const std::string& bytes) {
    // Written in binary so the bytes reach the file as they are.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  Image full = WithEntries({1, 2, 3});
  full.Set(15 + 2 * 100, {0x22, 0x10});
  full.Seal();
  // 100 bytes whose sum leaves the zero check byte 1 right.
  Image head;
  head.Set(0, {0x21, 0x43, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  head.Set(15, {0x06, 0x00});
  // Bytes 21, 43, 09 and 06 sum to 115, so byte 6 becomes 140 and bytes 0 to 99 sum to 255. Bytes
  // 100 to 254 are zero, so check byte 1 must be 0, which the zeros after the file supply.
  unsigned sum = 0;
  for (size_t i = 0; i < 100; ++i) sum += static_cast<uint8_t>(head.b[i]);
  head.Set(6, {static_cast<int>((255 - sum % 256) % 256)});  // "pointer": not decoded

  TZem73002 z;
  z.LoadImageFromFile(write("full.img", full.b));
  ASSERT_EQ(z.LastResult().Code, 0);
  EXPECT_EQ(z.Eprom()->Adapters.size(), 3u);
  EXPECT_EQ(z.Eprom()->PollTimes[100], EncodeTime(22, 10, 0));

  // Only 100 bytes are in the file and the rest reads as zero. Check byte 1 passes, but check byte
  // 2 fails: bytes 256 to 4350 are zero, so it would have to be FF. The image is decoded anyway.
  z.LoadImageFromFile(write("short.img", head.b.substr(0, 100)));
  EXPECT_EQ(z.LastResult().Text, "Неверная контрольная сумма конфигурации!");  // zeros after the file
  EXPECT_EQ(z.Eprom()->SerialNumber, 0x4321);
  EXPECT_EQ(z.Eprom()->NetworkNumber, 9);
  EXPECT_EQ(z.Eprom()->PollTimes[0], EncodeTime(6, 0, 0));
  EXPECT_EQ(z.Eprom()->PollTimes[100], 0);  // nothing left of the image before
  // Byte 14 is zero, so there are no adapters.
  EXPECT_TRUE(z.Eprom()->Adapters.empty());

  // The 520 bytes after the image are ignored.
  z.LoadImageFromFile(write("long.img", full.b + std::string(520, '\x5A')));
  EXPECT_EQ(z.LastResult().Code, 0);
  EXPECT_EQ(z.Eprom()->Adapters.size(), 3u);

  // A missing file and a directory both fail to read, and the object keeps the three adapters from
  // the last load.
  for (const std::string& bad : {(dir / "missing.img").string(), dir.string()}) {
    z.LoadImageFromFile(bad);
    EXPECT_EQ(z.LastResult().Code, 1) << bad;
    EXPECT_EQ(z.LastResult().Text, "Ошибка чтения файла!") << bad;
    EXPECT_EQ(z.Eprom()->Adapters.size(), 3u) << bad;
  }
  fs::remove_all(dir);
}

// The configuration to and from the simulated controller.
class ImageTraffic : public ::testing::TestWithParam<bool> {};

TEST_P(ImageTraffic, ReadAndWriteConfiguration) {
  // Each instantiation runs over one framing, plain text or packets.
  RigOf<TZem73002> r(ControllerDevice::Model::k73002, GetParam());
  std::vector<std::string> actions;
  // Each action is logged as its text, size and type.
  r.zem.OnAction = [&](TCustomDevice*, uint8_t, const std::string& s, int32_t size, uint8_t type) {
    actions.push_back(s + "|" + std::to_string(size) + "|" + std::to_string(type));
  };
  Image im = WithEntries({4, 200});
  im.Seal();
  // The sealed image goes into simulated memory from address 0 so the reads have something to
  // decode.
  r.sim.WriteMemory(2, 0, im.b);

  struct Case {
    uint16_t block;
    size_t requests;
    int writeSize;
  } cases[] = {{32, 140, 12 * 140 + 12}, {100, 45, 12 * 45 + 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    r.zem.SetBlockSize(c.block);
    r.sim.ClearRequests();
    actions.clear();
    r.zem.ReadConfiguration();
    ASSERT_EQ(r.zem.LastResult().Code, 0) << r.zem.LastResult().Text;
    EXPECT_EQ(actions, std::vector<std::string>{"Чтение конфигурации устройства|8960|1"});
    auto q = r.sim.Requests();
    ASSERT_EQ(q.size(), c.requests);
    for (size_t k = 0; k < q.size(); ++k) {
      const size_t at = k * c.block;
      // The last block is cut to what remains: 4480 - 4400 = 80 for blocks of 100.
      const size_t count = std::min<size_t>(c.block, kSize - at);
      EXPECT_EQ(q[k].command, 0x07);
      // Read command 07 takes the start address low byte first, then the count.
      EXPECT_EQ(q[k].params, std::string({static_cast<char>(at & 0xFF), static_cast<char>(at >> 8),
                                          static_cast<char>(count)}));
    }
    EXPECT_EQ(r.zem.Eprom()->SerialNumber, 0x1234);
    ASSERT_EQ(r.zem.Eprom()->Adapters.size(), 2u);

    // Changed and written back: the controller holds what the encoder gives.
    r.zem.Eprom()->NetworkNumber = static_cast<uint8_t>(c.block);
    std::string want;
    // The expected bytes are encoded from the same object before the write.
    r.zem.EncodeImage(want);
    r.sim.ClearRequests();
    actions.clear();
    r.zem.WriteConfiguration();
    ASSERT_EQ(r.zem.LastResult().Code, 0) << r.zem.LastResult().Text;
    EXPECT_EQ(actions,
              std::vector<std::string>{"Запись конфигурации устройства|" + std::to_string(c.writeSize) + "|1"});
    q = r.sim.Requests();
    ASSERT_EQ(q.size(), c.requests);
    for (size_t k = 0; k < q.size(); ++k) {
      EXPECT_EQ(q[k].command, 0x08);
      // Write command 08 carries each block's start address, low byte first.
      EXPECT_EQ(static_cast<uint8_t>(q[k].params[0]) + 256 * static_cast<uint8_t>(q[k].params[1]), k * c.block);
    }
    EXPECT_EQ(r.sim.ReadMemory(2, 0, kSize), HexToBytesLoose(want));
    EXPECT_EQ(r.sim.ReadMemory(2, 0, kSize)[2], static_cast<char>(c.block));
  }

  // A read that fails leaves the image object as it was.
  ControllerDevice::Faults f;
  // The simulator stays silent for 100 requests. With a 50 ms timeout and one transaction the read
  // gives up with no answer.
  f.silent = 100;
  r.sim.SetFaults(f);
  r.zem.SetTimeOutMs(50);
  r.zem.SetTransactions(1);
  r.zem.Eprom()->SerialNumber = 4242;
  r.zem.ReadConfiguration();
  EXPECT_EQ(r.zem.LastResult().Code, rcNoAnswer.Code);
  // The serial set just before stays, so a failed read replaces nothing.
  EXPECT_EQ(r.zem.Eprom()->SerialNumber, 4242);
  EXPECT_EQ(r.zem.Eprom()->Adapters.size(), 2u);
}

// Names the instances Ascii and Packet after the parameter.
INSTANTIATE_TEST_SUITE_P(Framing, ImageTraffic, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "Packet" : "Ascii"; });

}  // namespace
}  // namespace zem
