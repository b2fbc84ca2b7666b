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

namespace zem {
namespace {

using devsim::ControllerDevice;

constexpr size_t kSize = 4480;

// Image bytes built by hand; Seal writes both check bytes.
struct Image {
  std::string b = std::string(kSize, '\0');

  void Set(size_t at, std::initializer_list<int> v) {
    for (int x : v) b[at++] = static_cast<char>(x);
  }
  void SetText(size_t at, std::string_view s) { b.replace(at, s.size(), s); }
  int At(size_t at) const { return static_cast<uint8_t>(b[at]); }
  static uint8_t Check(const std::string& s, size_t first, size_t last) {
    unsigned sum = 0;
    for (size_t i = first; i <= last; ++i) sum += static_cast<uint8_t>(s[i]);
    return static_cast<uint8_t>(255 - sum % 256);
  }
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
  im.Set(0, {0x34, 0x12, 5, 1, 0x02, 0x01, 0, 0, 0x15, 0x84});
  const int recordLength = 7 + n / 8 + (n % 8 ? 1 : 0);  // nothing selected
  im.Set(10, {recordLength, 0, 0xB5, 0x92, n});
  im.Set(4360, {0x03, 0x28, 0x02, 0x10, 0x31, 0x03});
  im.SetText(4353, kStoredPassword);
  im.Set(4366, {0x80, 0x99});  // 9980: a correction of -20
}

// Entry n with a type code and fields that every adapter class keeps: no
// parameter selected, so the request mask bytes are zero (byte 20 keeps
// only its flag).
void Entry(Image& im, int n, int code) {
  const size_t at = 256 + 32 * static_cast<size_t>(n);
  im.Set(at, {code, 10 + n, (n % 4) * 8 + n % 8, 0x40 | (n % 3) << 4 | n % 14, 20 + n, 1 + n % 5});
  for (int k = 0; k < 16; ++k) im.Set(at + 6 + k, {(n * 17 + k * 5) & 0xFF});
  im.Set(at + 26, {n % 2 ? 0x80 : 0});
}

Image WithEntries(std::vector<int> codes) {
  Image im;
  Header(im, static_cast<int>(codes.size()));
  for (size_t n = 0; n < codes.size(); ++n) Entry(im, static_cast<int>(n), codes[n]);
  return im;
}

std::vector<int> Codes(int first, int last) {
  std::vector<int> v;
  for (int c = first; c <= last; ++c) v.push_back(c);
  return v;
}

// The request mask bytes each entry's class writes for no selected
// parameter (zero for the series base).
void WithClassMasks(Image& im) {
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
         EXPECT_EQ(e.PollTimeCount, 1);
         EXPECT_FALSE(e.ModemPresent);
         EXPECT_EQ(e.AdapterCount, 0);
         EXPECT_EQ(e.Password, TZem73002Eprom::DecodeAccessPassword(kStoredPassword));
       }},
      {"type codes 1 to 15", [] { return WithEntries(Codes(1, 15)); }, nullptr, nullptr},
      {"type codes 16 to 30", [] { return WithEntries(Codes(16, 30)); }, nullptr, nullptr},
      {"type codes 31 to 37 and codes without a row",
       [] {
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
         EXPECT_EQ(typeid(*e.Adapters[2]), typeid(TZem73002SeriesAdapter));
         EXPECT_EQ(e.Adapters[2]->Attributes.Name, "Неизвестный адаптер №12");
         EXPECT_EQ(e.Adapters[9]->Attributes.TypeCode, 200);
         EXPECT_EQ(e.Adapters[9]->Attributes.Name, "Неизвестный адаптер №19");
         EXPECT_EQ(e.Adapters[3]->Attributes.TypeCode, 33);
       }},
      {"start-up text",
       [] {
         Image im = WithEntries({1, 200});
         im.Set(256 + 64 + 1, {9, 7, 20});
         im.SetText(256 + 64 + 4, std::string("AT&F\r\xC0\x00\xFFZ", 9));
         return im;
       },
       nullptr,
       [](const TZem73002Eprom& e) {
         EXPECT_TRUE(e.ModemPresent);
         EXPECT_EQ(e.InitParam, 7);
         EXPECT_EQ(e.InitTime, 1000);
         EXPECT_EQ(e.InitText, std::string("AT&F\r\xC0\x00\xFFZ", 9));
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
         EXPECT_EQ(a->SettingsText, "11161B20252A2F34393E43484D52575C0000000080");
       }},
      {"poll times with flags",
       [] {
         Image im;
         Header(im, 0);
         im.Set(15, {0x88, 0x30, 0x23, 0x59});
         im.Set(15 + 2 * 5, {0x80, 0x15});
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
         im.Set(15, {0x81, 0x00, 0xFF, 0xFF, 0x80, 0x00, 0x24, 0x00, 0x1A, 0x00, 0x00, 0x60});
         im.Set(15 + 2 * 60, {0x10, 0x00});
         return im;
       },
       [](Image& im) {
         im.Set(9, {0});
         im.Set(13, {0x03});
         im.Set(4360, {0x13, 0x13, 0x13});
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
    in.Seal();
    TZem73002 z;
    z.DecodeImage(in.Hex());
    ASSERT_EQ(z.LastResult().Code, 0) << z.LastResult().Text;
    if (c.check) c.check(*z.Eprom());
    Image want = in;
    if (c.normalize) c.normalize(want);
    WithClassMasks(want);
    want.Seal();
    std::string out;
    z.EncodeImage(out);
    ASSERT_EQ(z.LastResult().Code, 0);
    ASSERT_EQ(out.size(), 2 * kSize);
    const std::string got = HexToBytesLoose(out);
    for (size_t i = 0; i < kSize; ++i) ASSERT_EQ(Image{got}.At(i), want.At(i)) << "byte " << i;
  }
}

}  // namespace
}  // namespace zem
