/*
 * Checks the ЦЭ68xx meter adapters and TPC6806. It covers default layouts and poll settings, type
 * codes in both tables, spot values of row tables, request masks and poll-time estimates. It also
 * covers the text address and password fields in the settings bytes, and the PC6806's binary
 * address and reply decoding. Several expectations differ between the configurator's and the
 * updater's builds; kConfiguratorBuild chooses between them at compile time.
 * SettingsBytes(adapter, first, count) yields two hex characters per settings byte, so eight bytes
 * compare with sixteen characters.
 */
#include "adapters/C68xxAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

// The Address byte of the ЦЭ6823 line: the updater's build keeps the base's 1.
constexpr uint8_t kC6823AddressByte = kConfiguratorBuild ? 0 : 1;
// "318264" and two zero bytes, settings bytes 8-15.
constexpr std::string_view kDefaultPasswordBytes = "3331383236340000";


// The configurator's build alone has GetPassword: called through a template
// so that the updater's build does not need it.
template <class A>
std::string PasswordOf(const A& a) {
  // In the updater's build this statement is discarded, so GetPassword is never named there. The
  // configurator's build returns here, and the empty string below is not reached.
  if constexpr (kConfiguratorBuild) return a.GetPassword();
  return {};
}

TEST(C68xxAdapters, EveryClassHasItsLayoutAndPollDefaults) {
  // One case per class. Reply size in bytes and group count go to ExpectTable. DefaultPassword
  // says whether settings bytes 8-15 carry the default password or stay zero.
  struct Case {
    TAdapterClassRef Class;
    const char* Caption;
    int Count, ReplyBytes, Groups;
    int Timeout;
    uint8_t Speed, Address;
    int32_t MeterAddress;
    bool DefaultPassword;
  };
  // TC6827M1Adapter and TPC6806 are the only rows without the default password, and both have
  // Address byte 1 in either build. TC6827M1Adapter alone starts with meter address 1.
  const Case cases[] = {
      {&AdapterFactory<TC6823Adapter>, "Эл. сч. ЦЭ6823", 16, 79, 16, 20, 0, kC6823AddressByte, 0, true},
      {&AdapterFactory<TC6850Adapter>, "Эл. сч. ЦЭ6850", 29, 205, 29, 20, 0, kC6823AddressByte, 0, true},
      {&AdapterFactory<TC6850QAdapter>, "Эл. сч. ЦЭ6850Q", 38, 159, 38, 20, 0, kC6823AddressByte, 0, true},
      {&AdapterFactory<TC6823MAdapter>, "Эл. сч. ЦЭ6823M", 21, 142, 21, 30, 8, kC6823AddressByte, 0, true},
      {&AdapterFactory<TC6827Adapter>, "Эл. сч. ЦЭ6827И", 7, 29, 1, 160, 0, kC6823AddressByte, 0, true},
      {&AdapterFactory<TC6827M1Adapter>, "Эл. сч. ЦЭ6827М1", 15, 38, 15, 16, 7, 1, 1, false},
      {&AdapterFactory<TPC6806>, "Эл. сч. ПЦ-6806", 31, 70, 31, 20, 3, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    // ExpectTable checks the reply size and group count and hands back the adapter. The adapter
    // must exist before its fields are read.
    auto a = ExpectTable({c.Class, c.ReplyBytes, c.Groups});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Attributes.Name, c.Caption);
    EXPECT_EQ(a->ParameterCount, c.Count);
    EXPECT_EQ(static_cast<int>(a->PollTimeout), c.Timeout);
    EXPECT_EQ(a->SpeedCode, c.Speed);
    EXPECT_EQ(a->PollAttempts, kBaseAttempts);
    EXPECT_EQ(a->Address, c.Address);
    EXPECT_EQ(a->LineFormat, 2);
    EXPECT_EQ(a->GetAddress(), c.MeterAddress);
    // In every class of the table, settings bytes 0-7 are the address field, 8-15 the password,
    // and 16-20 are zero.
    EXPECT_EQ(SettingsBytes(*a, 0, 8), std::string(16, '0'));
    EXPECT_EQ(SettingsBytes(*a, 8, 8), c.DefaultPassword ? kDefaultPasswordBytes : std::string(16, '0'));
    EXPECT_EQ(SettingsBytes(*a, 16, 5), std::string(10, '0'));
  }
}

// Each triple gives a type code of one table, the code of the RC table, and the class both must
// build. TC6827Adapter has no RC row.
TEST(C68xxAdapters, TypeCodesOfBothTablesNameTheseClasses) {
  // RC code 0: no row in that table.
  ExpectSpots<TTypeCodes>({
      {18, 14, typeid(TC6823Adapter)},  {23, 15, typeid(TC6850Adapter)}, {24, 16, typeid(TC6850QAdapter)},
      {32, 23, typeid(TC6823MAdapter)}, {33, 0, typeid(TC6827Adapter)},  {36, 38, typeid(TC6827M1Adapter)},
      {30, 22, typeid(TPC6806)},
  });
}

// PC6806 rows carry fractional scales and Setting 1 on measured values. The C6850Q's row 17
// caption depends on the build.
TEST(C68xxAdapters, SpotValuesOfTheRowTables) {
  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TC6823Adapter>, .Row = 2, .Caption = "Код сост.", .Code = "КС",
       .Kind = 3, .Format = 1, .Offset = 7, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TC6823Adapter>, .Row = 4, .Caption = "Ku", .Code = "Ku",
       .Kind = 3, .Format = 1, .Offset = 11, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TC6823Adapter>, .Row = 6, .Caption = "Энергия тек. месяц", .Code = "EC",
       .Kind = 1, .Format = 2, .Offset = 19, .Size = 6, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 6},
      {.Class = &AdapterFactory<TC6823Adapter>, .Row = 15, .Caption = "Энергия прошл. месяц 4", .Code = "P4",
       .Kind = 1, .Format = 2, .Offset = 73, .Size = 6, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 15},
      {.Class = &AdapterFactory<TC6850Adapter>, .Row = 3, .Caption = "Ki", .Code = "Ki",
       .Kind = 3, .Format = 1, .Offset = 9, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TC6850Adapter>, .Row = 16, .Caption = "A5-", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 101, .Size = 8, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 6},
      {.Class = &AdapterFactory<TC6850Adapter>, .Row = 17, .Caption = "R+", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 109, .Size = 8, .Setting = 0,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 1, .RequestGroup = 7},
      {.Class = &AdapterFactory<TC6850QAdapter>, .Row = 27, .Caption = "Cos", .Code = "",
       .Kind = 0, .Format = 2, .Offset = 117, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 14},
      {.Class = &AdapterFactory<TC6850QAdapter>, .Row = 36, .Caption = "E+", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 151, .Size = 4, .Setting = 0,
       .Group = 12, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 19},
      {.Class = &AdapterFactory<TC6850QAdapter>, .Row = 17, .Caption = kConfiguratorBuild ? "Qa" : "Qs", .Code = "",
       .Kind = 0, .Format = 2, .Offset = 77, .Size = 4, .Setting = 0,
       .Group = 8, .Unit = 5, .Unit2 = 5, .Display = 5, .Scale = 1, .RequestGroup = 11},
      {.Class = &AdapterFactory<TC6823MAdapter>, .Row = 2, .Caption = "Код сост.", .Code = "КС",
       .Kind = 3, .Format = 1, .Offset = 7, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TC6823MAdapter>, .Row = 11, .Caption = "Энергия суммарная E", .Code = "Es",
       .Kind = 1, .Format = 2, .Offset = 62, .Size = 8, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 6},
      {.Class = &AdapterFactory<TC6823MAdapter>, .Row = 20, .Caption = "Эл. сч. 4", .Code = "C4",
       .Kind = 1, .Format = 2, .Offset = 134, .Size = 8, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 7},
      {.Class = &AdapterFactory<TC6827Adapter>, .Row = 6, .Caption = "Мощность", .Code = "P",
       .Kind = 1, .Format = 1, .Offset = 26, .Size = 3, .Setting = 0,
       .Group = 8, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = -1},
      {.Class = &AdapterFactory<TC6827M1Adapter>, .Row = 3, .Caption = "Исполнение", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 9, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TC6827M1Adapter>, .Row = 13, .Caption = "Тариф 4", .Code = "A4",
       .Kind = 1, .Format = 0, .Offset = 32, .Size = 4, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 10},
      {.Class = &AdapterFactory<TPC6806>, .Row = 8, .Caption = "Активная мощность по фазе А", .Code = "Pa",
       .Kind = 0, .Format = 3, .Offset = 16, .Size = 2, .Setting = 1,
       .Group = 8, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TPC6806>, .Row = 19, .Caption = "Активная энергия - ", .Code = "A-",
       .Kind = 1, .Format = 1, .Offset = 40, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.001, .RequestGroup = 2},
      {.Class = &AdapterFactory<TPC6806>, .Row = 21, .Caption = "Реактивная энергия-", .Code = "R-",
       .Kind = 1, .Format = 1, .Offset = 48, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 0.001, .RequestGroup = 2},
      {.Class = &AdapterFactory<TPC6806>, .Row = 22, .Caption = "Эл. сч. 5", .Code = "CT",
       .Kind = 1, .Format = 1, .Offset = 52, .Size = 4, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TPC6806>, .Row = 24, .Caption = "Частота сети", .Code = "f",
       .Kind = 0, .Format = 1, .Offset = 60, .Size = 2, .Setting = 1,
       .Group = 13, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 2},
      {.Class = &AdapterFactory<TPC6806>, .Row = 26, .Caption = "Код ТC", .Code = "TC",
       .Kind = 3, .Format = 1, .Offset = 63, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
  };
  // clang-format on
  ExpectSpots(rows);
}

// The configurator's build names the phases of each power before the sum;
// the bytes stay where they are.
TEST(C68xxAdapters, C6850QReadsTheSumsWhereItsBuildNamesThem) {
  // Rows are searched by caption rather than index, because the two builds place these rows
  // differently. A later row with the same caption would win.
  auto a = TC6850QAdapter::Create(nullptr);
  struct Case {
    const char* Caption;
    uint32_t Offset;
  };
  const Case cases[] = {
      {"Ss", kConfiguratorBuild ? 57u : 45u},
      {"Sa", kConfiguratorBuild ? 45u : 49u},
      {"Ps", kConfiguratorBuild ? 73u : 61u},
      {"Qc", kConfiguratorBuild ? 85u : 89u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    int found = -1;
    for (int i = 0; i < a->ParameterCount; ++i) {
      if (a->Parameters[i].Caption == c.Caption) found = i;
    }
    ASSERT_GE(found, 0);
    EXPECT_EQ(a->Parameters[found].Offset, c.Offset);
  }
}

// Each mask is five bytes written as ten hex characters. TC6827Adapter row 6 yields no bits
// because its request group is -1 in the row table above. An empty selection yields none for the
// ЦЭ6823.
TEST(C68xxAdapters, RequestMasksFetchKiAndKuWithTheEnergies) {
  ExpectSpots<TMaskSpot>({
      {&AdapterFactory<TC6823Adapter>, 1u << 5, "3800000000"},
      {&AdapterFactory<TC6823Adapter>, 1u << 15, "1880000000"},
      {&AdapterFactory<TC6823Adapter>, 1u << 2, "0400000000"},
      {&AdapterFactory<TC6823Adapter>, 0, "0000000000"},
      {&AdapterFactory<TC6850Adapter>, 1u << 28, "1801000000"},
      {&AdapterFactory<TC6850QAdapter>, 1u << 15, "1804000000"},
      {&AdapterFactory<TC6850QAdapter>, 1u << 16, "0004000000"},
      {&AdapterFactory<TC6823MAdapter>, 1u << 5, "2000000000"},
      {&AdapterFactory<TC6827Adapter>, 1u << 6, "0000000000"},
      {&AdapterFactory<TC6827Adapter>, 1u << 0, "0100000000"},
      {&AdapterFactory<TC6827M1Adapter>, (1u << 2) | (1u << 3) | (1u << 14), "0408000000"},
      {&AdapterFactory<TPC6806>, (1u << 3) | (1u << 30), "0500000000"},
  });
}

TEST(C68xxAdapters, PollTimeOfTheC6823LineAdds550MsPerRequestAndAttempt) {
  struct Case {
    TAdapterClassRef Class;
    uint8_t Attempts;
    uint64_t Selection;
    uint32_t Ms;
  };
  // For the ЦЭ6823, three and four attempts differ by 1550 ms, so each attempt of one request
  // costs 1550 on top of 200: 200 + 4 × 1550 = 6400. Rows 5 and 6 take two requests: 200 + 2 ×
  // 6200 = 12600. With no rows or no attempts only the 200 remains. The ЦЭ6850 fetches rows 5 and
  // 6 in one request and stays at 6400.
  const Case cases[] = {
      {&AdapterFactory<TC6823Adapter>, 4, 1u << 5, 6400},
      {&AdapterFactory<TC6823Adapter>, 3, 1u << 5, 4850},
      {&AdapterFactory<TC6823Adapter>, 4, 0, 200},
      {&AdapterFactory<TC6823Adapter>, 0, 1u << 5, 200},
      {&AdapterFactory<TC6823Adapter>, 4, (1u << 5) | (1u << 6), 12600},
      {&AdapterFactory<TC6850Adapter>, 4, (1u << 5) | (1u << 6), 6400},  // one request
      {&AdapterFactory<TC6827Adapter>, 4, 1u << 0, 34400},
      {&AdapterFactory<TC6827Adapter>, 4, 1u << 6, 200},  // no group of its own
      // The other two meters keep the base rule.
      {&AdapterFactory<TC6827M1Adapter>, 4, 1u << 0, 3400},
      {&AdapterFactory<TPC6806>, 4, 0b111, 4200},
  };
  for (const Case& c : cases) {
    auto a = Make(c.Class);
    SCOPED_TRACE(a->Attributes.Name + " " + std::to_string(c.Selection));
    // The attempts are set on the adapter itself before estimating, because the estimate changes
    // with them.
    a->PollAttempts = c.Attempts;
    EXPECT_EQ(a->PollTimeEstimate(c.Selection), c.Ms);
  }
}

TEST(C68xxAdapters, C6823AddressIsDecimalTextInEightBytes) {
  auto a = TC6823Adapter::Create(nullptr);
  // Bytes 8-20 get distinct values, so any write past the eight-byte address field would show as a
  // change from rest.
  for (size_t b = 8; b < 21; ++b) a->SetSettingsByte(b, static_cast<uint8_t>(0xA0 + b));
  const std::string rest = SettingsBytes(*a, 8, 13);
  a->SetAddress(123);
  EXPECT_EQ(SettingsBytes(*a, 0, 8), "3132330000000000");
  EXPECT_EQ(SettingsBytes(*a, 8, 13), rest);
  EXPECT_EQ(a->GetAddress(), 123);
  // The string is built with an explicit length, since the literal alone would stop at its first
  // zero byte. The read text keeps all eight bytes, padding included.
  EXPECT_EQ(a->GetAddressText(), std::string("123\0\0\0\0\0", 8));
  EXPECT_EQ(a->Attributes.Name, "Эл. сч. ЦЭ6823 №123");
  // Setting the meter address leaves the Address byte at its build's value.
  EXPECT_EQ(a->Address, kC6823AddressByte);

  a->SetAddress(-1234567);  // eight characters: still fits
  // A minus sign and seven digits take all eight bytes, with no zero byte after them.
  EXPECT_EQ(SettingsBytes(*a, 0, 8), "2D31323334353637");
  EXPECT_EQ(a->GetAddress(), -1234567);
  // The caption already holds "№": the number after it is unsigned.
  EXPECT_EQ(a->Attributes.Name, "Эл. сч. ЦЭ6823 №4293732729");
  EXPECT_EQ(SettingsBytes(*a, 8, 13), rest);
}

// A longer address would run into the password bytes: it is refused whole.
TEST(C68xxAdapters, C6823AddressLongerThanItsFieldIsRefused) {
  auto a = TC6823Adapter::Create(nullptr);
  a->SetAddress(42);
  const std::string settings = a->SettingsText;
  const std::string caption = a->Attributes.Name;
  // Both values need nine characters. SetAddress returns nothing, so the refusal shows only in the
  // unchanged settings, caption and address checked below.
  a->SetAddress(123456789);
  a->SetAddress(-12345678);
  EXPECT_FALSE(a->SetAddressText("123456789"));
  // Nine Cyrillic letters are nine bytes on the wire, not eighteen.
  EXPECT_FALSE(a->SetAddressText("абвгдежзи"));
  EXPECT_EQ(a->SettingsText, settings);
  EXPECT_EQ(a->Attributes.Name, caption);
  EXPECT_EQ(a->GetAddress(), 42);

  // Eight letters fill the field exactly, one byte each after conversion. The password bytes after
  // them keep the default.
  EXPECT_TRUE(a->SetAddressText("абвгдежз"));
  EXPECT_EQ(SettingsBytes(*a, 0, 8), "E0E1E2E3E4E5E6E7");
  EXPECT_EQ(a->GetAddressText(), "абвгдежз");
  EXPECT_EQ(SettingsBytes(*a, 8, 8), kDefaultPasswordBytes);
}

TEST(C68xxAdapters, C6823AddressTextThatIsNoNumberReadsAsZero) {
  struct Case {
    const char* Text;
    int32_t Address;
  };
  // Only text that is wholly a number counts: an optional sign, then digits. A leading space, a
  // trailing letter, a lone sign or two signs give 0; leading zeros and a plus sign are accepted.
  // SetAddressText succeeds for each, since every text fits the eight bytes.
  const Case cases[] = {
      {"", 0},        {"7", 7},       {"+15", 15},     {"00000012", 12}, {"12a", 0},
      {"-", 0},       {" 12", 0},     {"99999999", 99999999},             {"№5", 0},
      {"+-5", 0},     {"-5", -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    auto a = TC6823Adapter::Create(nullptr);
    ASSERT_TRUE(a->SetAddressText(c.Text));
    EXPECT_EQ(a->GetAddress(), c.Address);
  }
  // The number ends at the first zero byte.
  auto a = TC6823Adapter::Create(nullptr);
  // Byte 1 stays zero, so the '9' at byte 2 is never read and the address is 4.
  a->SetSettingsByte(0, '4');
  a->SetSettingsByte(2, '9');
  EXPECT_EQ(a->GetAddress(), 4);
}

TEST(C68xxAdapters, C6823PasswordIsCutOrFilledToEightCharacters) {
  struct Case {
    const char* Text;
    const char* Bytes8To15;
    const char* Read;
  };
  // The password is cut to eight bytes after conversion, padded with zeros when shorter, and read
  // back without the padding.
  const Case cases[] = {
      {"1234567890", "3132333435363738", "12345678"},
      {"12", "3132000000000000", "12"},
      {"", "0000000000000000", ""},
      {"пароль", "EFE0F0EEEBFC0000", "пароль"},
      // Twelve Cyrillic letters: the first eight, measured after conversion.
      {"парольпароль", "EFE0F0EEEBFCEFE0", "парольпа"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    auto a = TC6823Adapter::Create(nullptr);
    // These are markers just before and just after the password field, since SetPassword may write
    // only bytes 8-15.
    a->SetSettingsByte(7, 0x5A);
    a->SetSettingsByte(16, 0xA5);
    a->SetPassword(c.Text);
    EXPECT_EQ(SettingsBytes(*a, 8, 8), c.Bytes8To15);
    EXPECT_EQ(a->SettingsByte(7), 0x5A);
    EXPECT_EQ(a->SettingsByte(16), 0xA5);
    if constexpr (kConfiguratorBuild) {
      EXPECT_EQ(PasswordOf(*a), c.Read);
    }
  }
}

TEST(C68xxAdapters, ChildrenWriteTheDefaultPasswordAgain) {
  // Both classes carry the default password in bytes 8-15, as the layout table also expects. The
  // read back through a TC6823Adapter reference gives its six characters.
  for (TAdapterClassRef cls : {&AdapterFactory<TC6823MAdapter>, &AdapterFactory<TC6827Adapter>}) {
    auto a = Make(cls);
    SCOPED_TRACE(a->Attributes.Name);
    EXPECT_EQ(SettingsBytes(*a, 8, 8), kDefaultPasswordBytes);
    if constexpr (kConfiguratorBuild) {
      // A reference dynamic_cast throws std::bad_cast when the object is not a TC6823Adapter,
      // which fails the test rather than skipping it.
      EXPECT_EQ(PasswordOf(dynamic_cast<const TC6823Adapter&>(*a)), "318264");
    }
  }
}

// In the configurator's build the password operations are virtual, for the
// RC generation's children, and bit 7 of the Address byte can be set; the
// updater's build writes the password through a plain method.
// A template over the class, so that names only one build has are looked up
// in that build alone.
template <class TLine>
void ExpectPasswordOperationsOfTheBuild() {
  if constexpr (kConfiguratorBuild) {
    // A local subclass replaces both password operations. Calling them through a TLine reference
    // reaches the overrides, and the settings keep the default password because the override
    // writes nothing there.
    struct TOwnPassword : public TLine {
      using TLine::TLine;
      void SetPassword(std::string_view AText) override { Given = std::string(AText); }
      std::string GetPassword() const override { return "own"; }
      std::string Given;
    };
    TOwnPassword own(nullptr);
    TLine& line = own;
    line.SetPassword("abc");
    EXPECT_EQ(own.Given, "abc");
    EXPECT_EQ(line.GetPassword(), "own");
    EXPECT_EQ(SettingsBytes(own, 8, 8), kDefaultPasswordBytes);

    auto a = TLine::Create(nullptr);
    a->Address = 0x05;
    // Bit 7 is set and cleared without touching the low bits, and setting it twice changes
    // nothing.
    a->SetAddressByteBit7(true);
    EXPECT_EQ(a->Address, 0x85);
    a->SetAddressByteBit7(true);
    EXPECT_EQ(a->Address, 0x85);
    a->SetAddressByteBit7(false);
    EXPECT_EQ(a->Address, 0x05);
  } else {
    // In the updater's build the plain method writes the text straight into bytes 8-15, padded
    // with zeros.
    auto a = TLine::Create(nullptr);
    a->SetPassword("abc");
    EXPECT_EQ(SettingsBytes(*a, 8, 8), "6162630000000000");
  }
}

TEST(C68xxAdapters, PasswordOperationsOfTheBuild) { ExpectPasswordOperationsOfTheBuild<TC6823Adapter>(); }

TEST(C68xxAdapters, PC6806KeepsItsAddressInFourBytes) {
  // The PC6806 starts with meter address 0 and Address byte 1, and setting the address keeps that
  // byte.
  auto a = TPC6806::Create(nullptr);
  EXPECT_EQ(a->GetAddress(), 0);
  EXPECT_EQ(a->Address, 1);
  // This marker sits in settings byte 4, just past the four-byte address field, and must survive
  // SetAddress.
  a->SetSettingsByte(4, 0x77);
  a->SetAddress(258);
  // 258 is 0x0102, stored low byte first as 02 01 00 00, with the marker 77 untouched after it.
  EXPECT_EQ(SettingsBytes(*a, 0, 5), "0201000077");
  EXPECT_EQ(a->GetAddress(), 258);
  EXPECT_EQ(a->Address, 1);
  EXPECT_EQ(a->Attributes.Name, "Эл. сч. ПЦ-6806 №258");
}

TEST(C68xxAdapters, PC6806ReplyDecodesSignedPowersAndScaledCounts) {
  auto a = TPC6806::Create(nullptr);
  // The reply is 71 bytes written as 142 hex characters, all zero. put overwrites two characters
  // per byte, starting at the given byte index.
  std::string reply(2 * 71, '0');
  auto put = [&reply](size_t byte, const std::string& hex) { reply.replace(2 * byte, hex.size(), hex); };
  // Multi-byte fields are read low byte first: D41A is 0x1AD4 = 6868. 9CFF read as a signed 16-bit
  // value is 0xFF9C - 0x10000 = -100.
  put(0, "D41A");        // model: 6868
  put(6, "563412");      // time, BCD: 123456
  put(12, "3930");       // current of phase A: 12345
  put(16, "9CFF");       // active power of phase A, signed: -100
  put(18, "6400");       // reactive power of phase A: 100
  put(52, "FFFFFFFF");   // counter 5, unsigned: 4294967295
  put(69, "A5");         // PIC status
  TResultCode result = rcOK;
  // DecodeReply reports through result and returns one value per row, 31 in all, matching the
  // PC6806's parameter count.
  auto block = a->DecodeReply(reply, result);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->Values.size(), 31u);
  EXPECT_EQ(block->Values[0].Value.AsDouble(), 6868.0);
  EXPECT_EQ(block->Values[4].Value.AsDouble(), 123456.0);
  EXPECT_EQ(block->Values[6].Value.AsDouble(), 12345.0);  // the scale is not applied
  // Row 8 at offset 16 has scale 0.1 in the row table, yet the decoded value is the raw -100.
  EXPECT_EQ(block->Values[8].Value.AsDouble(), -100.0);
  EXPECT_EQ(block->Values[9].Value.AsDouble(), 100.0);
  EXPECT_EQ(block->Values[22].Value.Type(), VarType::Integer);
  // Row 22 reads the four bytes at offset 52. FFFFFFFF would be 4294967295 unsigned, but as an
  // Integer it becomes -1.
  EXPECT_EQ(block->Values[22].Value.AsDouble(), -1.0);  // display type 3 keeps the low 32 bits, signed
  EXPECT_EQ(block->Values[30].Caption, "Статус PIC");
  // Byte 69 holds A5, which is 165.
  EXPECT_EQ(block->Values[30].Value.AsDouble(), 165.0);
}

}  // namespace
}  // namespace zem
