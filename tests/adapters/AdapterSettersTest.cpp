// Setters of numbers in the settings block: every one writes through the
// value encoder, so a value too wide for its bytes keeps its leading
// digits instead of its low bits; the caption that shows the address; the
// CE30x line's address text and archive password.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "AdapterSpots.h"
#include "adapters/AnalogModuleAdapters.h"
#include "adapters/C68xxAdapters.h"
#include "adapters/CEAdapters.h"
#include "adapters/ControlUnitAdapters.h"
#include "adapters/IOModuleAdapters.h"
#include "adapters/MercuryAdapters.h"
#include "adapters/SettingsFields.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using adapter_spots::Make;
using adapter_spots::SettingsBytes;

TEST(AdapterSetters, OversizeValuesKeepTheirLeadingDigits) {
  struct Case {
    const char* Name;
    std::function<std::unique_ptr<TZem73002SeriesAdapter>()> Make;
    std::function<void(TZem73002SeriesAdapter&)> Set;
    size_t First, Count;
    const char* Expected;
  };
  const auto rma = [] { return std::make_unique<TRMATimer>(nullptr); };
  const auto gsm = [] { return std::make_unique<TGSMModem>(nullptr); };
  const auto iuvv = [] { return std::make_unique<TIUVV>(nullptr); };
  const auto gps = [] { return std::make_unique<TGPS_NMEA>(nullptr); };
  const auto nk33 = [] { return std::make_unique<TNK33>(nullptr); };
  const auto io16 = [] { return std::make_unique<TDiscreteInOut16RCModuleAdapter>(nullptr); };
  const auto heater = [] { return std::make_unique<THeaterRCModuleAdapter>(nullptr); };
  const Case cases[] = {
      // 70000 = 0x11170: the leading digits 1117, least significant byte first.
      {"timer address 70000", rma, [](auto& a) { a.SetAddress(70000); }, 0, 2, "1711"},
      {"timer address 513", rma, [](auto& a) { a.SetAddress(513); }, 0, 2, "0102"},
      {"timer address -1", rma, [](auto& a) { a.SetAddress(-1); }, 0, 2, "FFFF"},
      // 5000000 div 50 = 100000 = 0x186A0.
      {"modem time 5000000", gsm, [](auto& a) { static_cast<TGSMModem&>(a).SetTime(5000000); }, 1, 2, "6A18"},
      {"modem time 10000", gsm, [](auto& a) { static_cast<TGSMModem&>(a).SetTime(10000); }, 1, 2, "C800"},
      {"modem time 49", gsm, [](auto& a) { static_cast<TGSMModem&>(a).SetTime(49); }, 1, 2, "0000"},
      {"IUVV byte 0 300", iuvv, [](auto& a) { static_cast<TIUVV&>(a).SetByte0(300); }, 0, 1, "12"},
      {"IUVV byte 0 -1", iuvv, [](auto& a) { static_cast<TIUVV&>(a).SetByte0(-1); }, 0, 1, "FF"},
      {"IUVV field 1", iuvv, [](auto& a) { static_cast<TIUVV&>(a).SetField1(0x1234567); }, 1, 3, "563412"},
      {"IUVV word 4", iuvv, [](auto& a) { static_cast<TIUVV&>(a).SetWord4(0x12345); }, 4, 2, "3412"},
      {"IUVV outputs", iuvv, [](auto& a) { static_cast<TIUVV&>(a).SetOutputBytes(0xABC, 7); }, 6, 2, "AB07"},
      {"IUVV inputs", iuvv, [](auto& a) { static_cast<TIUVV&>(a).SetInputBytes(0x1234, -1, 7, 0x100); }, 8, 4,
       "12FF0710"},
      {"GPS byte 0", gps, [](auto& a) { static_cast<TGPS_NMEA&>(a).SetByte0(0x1FF); }, 0, 1, "1F"},
      {"NK33 word 4", nk33, [](auto& a) { static_cast<TNK33&>(a).SetWord4(70000); }, 4, 2, "1711"},
      {"in/out control word", io16,
       [](auto& a) { static_cast<TDiscreteInOut16RCModuleAdapter&>(a).SetControlWord(0x12345); }, 2, 2, "3412"},
      {"heater byte 1", heater, [](auto& a) { static_cast<THeaterRCModuleAdapter&>(a).SetByte1(0x1FF); }, 1, 1, "1F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto a = c.Make();
    const std::string before = a->SettingsText;
    c.Set(*a);
    EXPECT_EQ(SettingsBytes(*a, c.First, c.Count), c.Expected);
    // Nothing outside the field changes.
    EXPECT_EQ(a->SettingsText.substr(0, 2 * c.First), before.substr(0, 2 * c.First));
    EXPECT_EQ(a->SettingsText.substr(2 * (c.First + c.Count)), before.substr(2 * (c.First + c.Count)));
  }
}

TEST(AdapterSetters, AnOversizeAddressShowsTheNumberItsFieldHolds) {
  TRMATimer timer(nullptr);
  timer.SetAddress(70000);
  EXPECT_EQ(timer.GetAddress(), 0x1117);
  EXPECT_EQ(timer.Attributes.Name, "Таймер радиомодема №4375");
}

// The one rule for numbers in the block: the encoder's, or a refusal where
// a device class refuses what its field cannot hold.
TEST(AdapterSetters, FieldsWriteByTheirOverflowRule) {
  struct Case {
    TSettingsField Field;
    Extended Value;
    bool Written;
    const char* Expected;  // the field's bytes afterwards
  };
  constexpr auto kRefuse = TFieldOverflow::Refuse;
  const Case cases[] = {
      {{0, 2, kFormatUnsignedLE}, 65535, true, "FFFF"},
      {{0, 2, kFormatUnsignedLE}, 65536, true, "0010"},  // 0x10000: the leading digits 1000
      {{0, 2, kFormatUnsignedLE, kRefuse}, 65535, true, "FFFF"},
      {{0, 2, kFormatUnsignedLE, kRefuse}, 65536, false, "0000"},
      {{0, 2, kFormatUnsignedLE, kRefuse}, -1, false, "0000"},
      {{3, 3, kFormatBcdLE}, 1234567, true, "563412"},
      {{3, 3, kFormatBcdLE, kRefuse}, 999999, true, "999999"},
      {{3, 3, kFormatBcdLE, kRefuse}, 1000000, false, "000000"},
      {{3, 3, kFormatBcdLE, kRefuse}, -5, false, "000000"},
      {{1, 2, kFormatUnsignedBE}, 0x1234, true, "1234"},
      {{0, 1, kFormatSignedLE, kRefuse}, -128, true, "80"},
      {{0, 1, kFormatSignedLE, kRefuse}, 128, false, "00"},
      // A field that does not lie within the 21 bytes writes nothing.
      {{20, 2, kFormatUnsignedLE}, 1, false, "00"},
      {{21, 1, kFormatUnsignedLE}, 1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "byte " << int{c.Field.First} << " size " << int{c.Field.Size} << " format "
                                    << int{c.Field.Format} << " value " << static_cast<double>(c.Value));
    TRMATimer a(nullptr);
    EXPECT_EQ(WriteSettingsField(a, c.Field, c.Value), c.Written);
    EXPECT_EQ(SettingsBytes(a, c.Field.First, c.Field.Size), c.Expected);
    EXPECT_EQ(a.SettingsText.size(), kSettingsTextLength);
  }
}

// The integer formats write a value's 32-bit digits, zero-filled on the left
// where the field is wider; the configurator's build writes formats 0 and 1
// of 5 to 8 bytes from the whole 64-bit number, whose leading digits fill
// the field. The other formats are alike in both builds.
TEST(AdapterSetters, WideFieldsTakeTheBuildsWidthOfTheNumber) {
  struct Case {
    TSettingsField Field;
    Extended Value;
    const char* Configurator;  // the field's bytes afterwards, in each build
    const char* Updater;
  };
  const Case cases[] = {
      // -2: 64 bits FFFFFFFFFFFFFFFE, of which six bytes hold the leading
      // twelve digits; 32 bits FFFFFFFE under four zero bytes.
      {{0, 6, kFormatUnsignedLE}, -2, "FFFFFFFFFFFF", "FEFFFFFF0000"},
      {{0, 8, kFormatUnsignedLE}, -2, "FEFFFFFFFFFFFFFF", "FEFFFFFF00000000"},
      // -1000000: FFFFFFFFFFF0BDC0 and FFF0BDC0.
      {{2, 6, kFormatUnsignedLE}, -1000000, "F0FFFFFFFFFF", "C0BDF0FF0000"},
      {{0, 8, kFormatUnsignedLE}, -1000000, "C0BDF0FFFFFFFFFF", "C0BDF0FF00000000"},
      // 2^32 + 5: the updater's build keeps the low 32 bits, 5.
      {{0, 6, kFormatUnsignedLE}, 4294967301.0L, "050000000100", "050000000000"},
      // 9876543210 is 1286608618 in its low 32 bits.
      {{0, 5, kFormatBcdLE}, 9876543210.0L, "1032547698", "1886608612"},
      // Four bytes, most significant first, two's complement: one rule.
      {{0, 4, kFormatUnsignedLE}, -2, "FEFFFFFF", "FEFFFFFF"},
      {{0, 6, kFormatUnsignedBE}, -2, "0000FFFFFFFE", "0000FFFFFFFE"},
      {{0, 6, kFormatSignedLE}, -2, "FEFFFFFFFFFF", "FEFFFFFFFFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "byte " << int{c.Field.First} << " size " << int{c.Field.Size} << " format "
                                    << int{c.Field.Format} << " value " << static_cast<double>(c.Value));
    TRMATimer a(nullptr);
    EXPECT_TRUE(WriteSettingsField(a, c.Field, c.Value));
    if constexpr (kConfiguratorBuild) {
      EXPECT_EQ(SettingsBytes(a, c.Field.First, c.Field.Size), c.Configurator);
    } else {
      EXPECT_EQ(SettingsBytes(a, c.Field.First, c.Field.Size), c.Updater);
    }
  }

  // The Меркурий 200 keeps its address in six bytes, the 200M in eight; both
  // read back the low 32 bits of what was written (six bytes of -70000 in
  // the configurator's build: FFFFFFFFFFFE, read as -2).
  struct Meter {
    TAdapterClassRef Class;
    int32_t Address;
    const char* Configurator;
    int32_t ReadConfigurator;
    const char* Updater;
    int32_t ReadUpdater;
  };
  const Meter meters[] = {
      {&AdapterFactory<TMercury>, -2, "FFFFFFFFFFFF0000", -1, "FEFFFFFF00000000", -2},
      {&AdapterFactory<TMercury>, -70000, "FEFFFFFFFFFF0000", -2, "90EEFEFF00000000", -70000},
      {&AdapterFactory<TMercury200M>, -2, "FEFFFFFFFFFFFFFF", -2, "FEFFFFFF00000000", -2},
  };
  for (const Meter& m : meters) {
    auto a = Make(m.Class);
    ASSERT_NE(a, nullptr);
    SCOPED_TRACE(a->Attributes.Name + " " + std::to_string(m.Address));
    a->SetAddress(m.Address);
    if constexpr (kConfiguratorBuild) {
      EXPECT_EQ(SettingsBytes(*a, 0, 8), m.Configurator);
      EXPECT_EQ(a->GetAddress(), m.ReadConfigurator);
    } else {
      EXPECT_EQ(SettingsBytes(*a, 0, 8), m.Updater);
      EXPECT_EQ(a->GetAddress(), m.ReadUpdater);
    }
  }
}

TEST(AdapterSetters, FieldsReadAsTheLow32BitsOfTheirNumber) {
  TRMATimer a(nullptr);
  a.SettingsText.replace(0, 16, "FFFFFFFF01000000");
  EXPECT_EQ(ReadSettingsField(a, {0, 4, kFormatUnsignedLE}), -1);
  EXPECT_EQ(ReadSettingsField(a, {0, 8, kFormatUnsignedLE}), -1);
  EXPECT_EQ(ReadSettingsField(a, {4, 2, kFormatUnsignedLE}), 1);
  EXPECT_EQ(ReadSettingsField(a, {20, 2, kFormatUnsignedLE}), kValueMarker);
}

// A caption that already holds "№" shows the address as an unsigned 32-bit
// number; the first caption, built from one without it, shows it signed.
TEST(AdapterSetters, CaptionShowsTheAddressUnsignedAfterTheNumberSign) {
  struct Case {
    std::function<std::unique_ptr<TZem73002SeriesAdapter>()> Make;
    int32_t Address;
    const char* First;
    const char* Again;
  };
  const Case cases[] = {
      {[] { return std::make_unique<TPC6806>(nullptr); }, -1, "Эл. сч. ПЦ-6806 №-1", "Эл. сч. ПЦ-6806 №4294967295"},
      {[] { return std::make_unique<TPC6806>(nullptr); }, 258, "Эл. сч. ПЦ-6806 №258", "Эл. сч. ПЦ-6806 №258"},
      {[] { return std::make_unique<TCE303>(nullptr); }, -5, "Эл. сч. CE303 №-5", "Эл. сч. CE303 №4294967291"},
      {[] { return std::make_unique<TCE303>(nullptr); }, -2147483647 - 1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Address);
    auto a = c.Make();
    const std::string caption = a->Attributes.Name;
    a->SetAddress(c.Address);
    if (c.First == nullptr) {  // a text of more than eight characters: refused
      EXPECT_EQ(a->Attributes.Name, caption);
      continue;
    }
    EXPECT_EQ(a->Attributes.Name, c.First);
    a->SetAddress(c.Address);
    EXPECT_EQ(a->Attributes.Name, c.Again);
  }
}

// The minus sign is one of the eight characters of the CE30x address text.
TEST(AdapterSetters, CE30xTakesANegativeAddressThatFitsEightCharacters) {
  struct Case {
    int32_t Address;
    const char* Bytes0To7;  // nullptr: refused, nothing changes
  };
  const Case cases[] = {
      {-5, "2D35000000000000"},
      {-1, "2D31000000000000"},
      {-1234567, "2D31323334353637"},
      {-12345678, nullptr},
  };
  for (TAdapterClassRef make : {&AdapterFactory<TCE303>, &AdapterFactory<TCE304_2>, &AdapterFactory<TCE301Day>}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Address);
      auto owned = make(nullptr);
      auto& a = static_cast<TZem73002SeriesAdapter&>(*owned);
      a.SetAddress(123);
      const std::string before = a.SettingsText;
      a.SetAddress(c.Address);
      if (c.Bytes0To7 == nullptr) {
        EXPECT_EQ(a.SettingsText, before);
        EXPECT_EQ(a.GetAddress(), 123);
        continue;
      }
      EXPECT_EQ(SettingsBytes(a, 0, 8), c.Bytes0To7);
      EXPECT_EQ(a.SettingsText.substr(16), before.substr(16));  // the password stays
      EXPECT_EQ(a.GetAddress(), c.Address);
    }
  }
}

// The archives' password is all six characters of bytes 8-13, zero bytes
// included.
TEST(AdapterSetters, CE30xArchivePasswordIsAllSixCharacters) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view Text;
    std::string_view Password;
  };
  const Case cases[] = {
      {"abc", "abc\0\0\0"sv},
      {"", "\0\0\0\0\0\0"sv},
      {"318264", "318264"},
      {"12345678", "123456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TCE303HH a(nullptr);
    a.SetPassword(c.Text);
    EXPECT_EQ(a.GetPassword(), c.Password);
  }
  // A zero byte inside the field does not end it.
  TCE301Day a(nullptr);
  a.SettingsText.replace(16, 12, "410042000043");
  EXPECT_EQ(a.GetPassword(), "A\0B\0\0C"sv);
}

}  // namespace
}  // namespace zem
