/*
 * Checks TMercury, TMercury200M and TMercury200W and the TMercury230 classes: layouts and poll
 * defaults, type codes, row spots, request masks, where each class keeps its address, the
 * TMercury230ART poll estimate, password rules and decoding of a TMercury230ART2 reply. The 200
 * classes hold their address in the settings text through the virtual StoreAddress while their
 * Address field stays 0. The 230 classes default Address to 1 and take a six-byte password in
 * settings bytes 4 to 9. Tests compare adapters made through AdapterFactory, Make or Create with
 * fixed hex and numbers.
 */
#include "adapters/MercuryAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;


TEST(MercuryAdapters, EveryClassHasItsLayoutAndPollDefaults) {
  struct Case {
    TAdapterClassRef Class;
    const char* Caption;
    int Count, ReplyBytes;
    int Timeout;
    uint8_t Attempts, Address;
    const char* Settings;
  };
  // These are the expected settings texts, each 42 hex characters. One is all zero, one holds
  // address 1 in byte 0 for TMercury, and the 230 one has zero bytes 0-3 followed by the stored
  // password in bytes 4-9.
  const std::string zero(42, '0');
  const std::string mercury200 = "01" + std::string(40, '0');
  const std::string mercury230 = "00000000472638950427" + std::string(22, '0');
  // TMercury differs from the others in its 30 attempts, and only the 230 classes default their
  // Address to 1.
  const Case cases[] = {
      {&AdapterFactory<TMercury>, "Эл. сч. Меркурий 200", 7, 27, 6, 30, 0, mercury200.c_str()},
      {&AdapterFactory<TMercury200M>, "Эл. сч. Меркурий 200.02", 16, 43, 10, kBaseAttempts, 0, zero.c_str()},
      {&AdapterFactory<TMercury200W>, "Эл. сч. Меркурий 200.02W", 33, 127, 20, kBaseAttempts, 0, zero.c_str()},
      {&AdapterFactory<TMercury230>, "Эл. сч. Меркурий 230AR", 40, 128, 6, kBaseAttempts, 1, mercury230.c_str()},
      {&AdapterFactory<TMercury230ART>, "Эл. сч. Меркурий 230ART", 40, 129, 6, kBaseAttempts, 1, mercury230.c_str()},
      {&AdapterFactory<TMercury230ART2>, "Эл. сч. Меркурий 230ART(V>1.5.2)", 40, 130, 6, kBaseAttempts, 1,
       mercury230.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    // ExpectTable takes the class with its reply length and returns the adapter used below. The
    // ASSERT stops this case if it is null.
    auto a = ExpectTable({c.Class, c.ReplyBytes});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Attributes.Name, c.Caption);
    EXPECT_EQ(a->ParameterCount, c.Count);
    EXPECT_EQ(a->SpeedCode, 3);
    EXPECT_EQ(static_cast<int>(a->PollTimeout), c.Timeout);
    EXPECT_EQ(a->PollAttempts, c.Attempts);
    EXPECT_EQ(a->Address, c.Address);
    EXPECT_EQ(a->SettingsText, c.Settings);
    EXPECT_EQ(a->LineFormat, 2);
  }
  // The family base has no caption and no rows of its own.
  auto base = TMercury230Base::Create(nullptr);
  EXPECT_EQ(base->Attributes.Name, "Неизвестный адаптер");
  EXPECT_EQ(base->ParameterCount, 0);
  EXPECT_EQ(base->SettingsText, mercury230);
}

TEST(MercuryAdapters, TypeCodesNameTheseClasses) {
  // Each entry ties a type code to the class it must produce, compared by typeid.
  ExpectSpots<TTypeCodes>({
      {17, 0, typeid(TMercury)},       {21, 0, typeid(TMercury200M)},   {26, 0, typeid(TMercury230)},
      {27, 0, typeid(TMercury230ART)}, {29, 0, typeid(TMercury200W)},   {31, 0, typeid(TMercury230ART2)},
  });
}

TEST(MercuryAdapters, SpotValuesOfTheRowTables) {
  // clang-format off
  const TRowSpot cases[] = {
      {.Class = &AdapterFactory<TMercury>, .Row = 0, .Caption = "Дата", .Code = "Dt",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 4, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TMercury>, .Row = 6, .Caption = "Тариф суммарный", .Code = "TS",
       .Kind = 1, .Format = 1, .Offset = 23, .Size = 4, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 0.01, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMercury200M>, .Row = 0, .Caption = "Серийный номер", .Code = "SN",
       .Kind = 3, .Format = 1, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 9},
      {.Class = &AdapterFactory<TMercury200M>, .Row = 1, .Caption = "Версия ПО", .Code = "V",
       .Kind = 3, .Format = 0, .Offset = 4, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMercury200M>, .Row = 10, .Caption = "Мощность", .Code = "PW",
       .Kind = 0, .Format = 0, .Offset = 33, .Size = 2, .Setting = 0,
       .Group = 8, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 0.01, .RequestGroup = 3},
      {.Class = &AdapterFactory<TMercury200M>, .Row = 14, .Caption = "Флаг перехода", .Code = "Fp",
       .Kind = 3, .Format = 1, .Offset = 40, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 7},
      {.Class = &AdapterFactory<TMercury200M>, .Row = 15, .Caption = "Напряжение батареи", .Code = "Ub",
       .Kind = 3, .Format = 0, .Offset = 41, .Size = 2, .Setting = 0,
       .Group = 11, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 8},
      {.Class = &AdapterFactory<TMercury200W>, .Row = 3, .Caption = "День недели", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 10, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMercury200W>, .Row = 8, .Caption = "Суммарный", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 27, .Size = 4, .Setting = 0,
       .Group = 8, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 0.01, .RequestGroup = 2},
      {.Class = &AdapterFactory<TMercury200W>, .Row = 32, .Caption = "Тар. 2 -11 мес.", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 123, .Size = 4, .Setting = 0,
       .Group = 8, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 0.01, .RequestGroup = 14},
      {.Class = &AdapterFactory<TMercury230>, .Row = 1, .Caption = "Дата выпуска", .Code = "Dt",
       .Kind = 3, .Format = 0, .Offset = 4, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMercury230>, .Row = 2, .Caption = "Версия ПО", .Code = "V",
       .Kind = 3, .Format = 0, .Offset = 7, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 2},
      {.Class = &AdapterFactory<TMercury230>, .Row = 25, .Caption = "Полная мощность", .Code = "S",
       .Kind = 0, .Format = 1, .Offset = 83, .Size = 3, .Setting = 1,
       .Group = 8, .Unit = 8, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 14},
      {.Class = &AdapterFactory<TMercury230>, .Row = 35, .Caption = "Kоэффициент мощности", .Code = "K",
       .Kind = 0, .Format = 1, .Offset = 113, .Size = 3, .Setting = 1,
       .Group = 1, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 0.001, .RequestGroup = 17},
      {.Class = &AdapterFactory<TMercury230ART>, .Row = 2, .Caption = "Дата", .Code = "Dt",
       .Kind = 3, .Format = 0, .Offset = 7, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TMercury230ART>, .Row = 16, .Caption = "Код состояния тарификатора", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 59, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 11},
      {.Class = &AdapterFactory<TMercury230ART>, .Row = 25, .Caption = "Полная мощность", .Code = "S",
       .Kind = 0, .Format = 1, .Offset = 84, .Size = 3, .Setting = 1,
       .Group = 8, .Unit = 8, .Unit2 = 8, .Display = 5, .Scale = 0.01, .RequestGroup = 14},
      {.Class = &AdapterFactory<TMercury230ART2>, .Row = 4, .Caption = "Код состояния", .Code = "KC",
       .Kind = 3, .Format = 1, .Offset = 12, .Size = 5, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 20, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TMercury230ART2>, .Row = 21, .Caption = "Реактивная мощность", .Code = "Q",
       .Kind = 0, .Format = 3, .Offset = 73, .Size = 3, .Setting = 1,
       .Group = 8, .Unit = 4, .Unit2 = 4, .Display = 5, .Scale = 0.01, .RequestGroup = 13},
      {.Class = &AdapterFactory<TMercury230ART2>, .Row = 32, .Caption = "Ток фазы 1", .Code = "I1",
       .Kind = 0, .Format = 1, .Offset = 106, .Size = 3, .Setting = 1,
       .Group = 10, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.001, .RequestGroup = 16},
  };
  // clang-format on
  ExpectSpots(cases);
}

TEST(MercuryAdapters, RequestMasks) {
  // Bit n of a mask's little-endian bytes is request group n. TMercury's row 0 is in group 4 and
  // row 2 in group 0, and rows 0 and 1 share group 4. TMercury200M's row 0, group 9, sets bit 1 of
  // byte 1, and TMercury200W's row 32, group 14, sets bit 6 of byte 1. Row 1 is group 1 for
  // TMercury230 but group 2 for both ART classes, and TMercury230ART2's row 39 sets bit 2 of byte
  // 2, group 18.
  ExpectSpots<TMaskSpot>({
      // A chosen total fetches the four tariffs it is summed from.
      {&AdapterFactory<TMercury>, 1u << 6, "0F00000000"},
      {&AdapterFactory<TMercury>, (1u << 6) | (1u << 0), "1F00000000"},
      {&AdapterFactory<TMercury>, 1u << 2, "0100000000"},
      {&AdapterFactory<TMercury>, 0b11, "1000000000"},
      {&AdapterFactory<TMercury200M>, 1u << 0, "0002000000"},
      {&AdapterFactory<TMercury200W>, uint64_t{1} << 32, "0040000000"},
      {&AdapterFactory<TMercury230>, 1u << 1, "0200000000"},
      {&AdapterFactory<TMercury230ART>, 1u << 1, "0400000000"},
      {&AdapterFactory<TMercury230ART2>, 1u << 1, "0400000000"},
      {&AdapterFactory<TMercury230ART2>, uint64_t{1} << 39, "0000040000"},
  });
}

TEST(MercuryAdapters, Mercury200KeepsItsAddressInSixBytes) {
  auto a = TMercury::Create(nullptr);
  EXPECT_EQ(a->GetAddress(), 1);
  EXPECT_EQ(a->Address, 0);
  EXPECT_EQ(a->Attributes.Name, "Эл. сч. Меркурий 200");
  // Byte 6 is set first as a marker just past the six-byte field.
  a->SetSettingsByte(6, 0x5A);
  a->SetAddress(300);
  // 300 is 0x012C, written least significant byte first over bytes 0-5, and marker byte 6 keeps
  // 5A.
  EXPECT_EQ(SettingsBytes(*a, 0, 7), "2C01000000005A");
  EXPECT_EQ(a->GetAddress(), 300);
  EXPECT_EQ(a->Address, 0);
  // SetAddress also rewrites the caption, adding the number after №.
  EXPECT_EQ(a->Attributes.Name, "Эл. сч. Меркурий 200 №300");
  a->StoreAddress(7);
  EXPECT_EQ(a->GetAddress(), 7);
  EXPECT_EQ(a->Attributes.Name, "Эл. сч. Меркурий 200 №300") << "StoreAddress leaves the caption";
}

TEST(MercuryAdapters, Mercury200LineKeepsItsAddressInEightBytes) {
  for (TAdapterClassRef cls : {&AdapterFactory<TMercury200M>, &AdapterFactory<TMercury200W>}) {
    auto a = Make(cls);
    SCOPED_TRACE(a->Attributes.Name);
    const std::string caption = a->Attributes.Name;
    EXPECT_EQ(a->GetAddress(), 0);
    // The marker sits at byte 8, just past the eight-byte field, which SetAddress must leave
    // alone.
    a->SetSettingsByte(8, 0x5A);
    a->SetAddress(5);
    // 5 fills bytes 0-7 as 05 followed by seven zero bytes.
    EXPECT_EQ(SettingsBytes(*a, 0, 9), "05000000000000005A");
    EXPECT_EQ(a->GetAddress(), 5);
    EXPECT_EQ(a->Address, 0);
    EXPECT_EQ(a->Attributes.Name, caption + " №5");
  }
}

// A wider field than 32 bits reads as the low 32 bits of its number.
TEST(MercuryAdapters, Mercury200MAddressReadsTheLow32BitsOfItsField) {
  struct Case {
    const char* Bytes0To7;
    int32_t Address;
  };
  // Only bytes 0-3 count: a 1 in byte 4 reads as 0, bytes 0-3 all FF read as -1, and 7F or 80 in
  // byte 3 give the largest and smallest int32. The smallest is written as -2147483647 - 1 because
  // the literal 2147483648 is not an int.
  const Case cases[] = {
      {"FFFFFFFFFFFFFFFF", -1},
      {"0000000001000000", 0},
      {"0100000001000000", 1},
      {"FFFFFF7F00000000", 2147483647},
      {"0000008000000000", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bytes0To7);
    auto a = TMercury200M::Create(nullptr);
    // Overwrites bytes 0-7 of the settings text, 16 hex characters, and leaves the rest as
    // created.
    a->SettingsText.replace(0, 16, c.Bytes0To7);
    EXPECT_EQ(a->GetAddress(), c.Address);
  }
  auto a = TMercury200M::Create(nullptr);
  // A negative address round-trips through SetAddress and GetAddress.
  a->SetAddress(-1);
  EXPECT_EQ(a->GetAddress(), -1);
}

// SetAddress goes through the virtual StoreAddress, so a subclass that
// keeps the address elsewhere is reached.
TEST(MercuryAdapters, Mercury200SetAddressStoresThroughTheVirtualCall) {
  class TElsewhere : public TMercury200M {
   public:
    using TMercury200M::TMercury200M;
    void StoreAddress(int32_t AValue) override { Stored = AValue; }
    int32_t Stored = -1;
  };
  TElsewhere a(nullptr);
  a.SetAddress(42);
  EXPECT_EQ(a.Stored, 42);
  // The text stays at the 42 zeros of a fresh TMercury200M, so SetAddress puts nothing into the
  // settings text except through StoreAddress.
  EXPECT_EQ(a.SettingsText, std::string(42, '0'));
}

TEST(MercuryAdapters, Mercury230PollTimeCountsTwoMoreExchanges) {
  auto a = TMercury230ART::Create(nullptr);
  a->PollAttempts = 4;
  // With a time-out of 6 and 4 attempts, each exchange costs 6·4·50 = 1200. An empty selection
  // still pays for two exchanges: 2·1200 + 200 = 2600.
  EXPECT_EQ(a->PollTimeEstimate(0), 2600u);
  EXPECT_EQ(a->PollTimeEstimate(0b110), 3800u);          // time and date: one request
  EXPECT_EQ(a->PollTimeEstimate(0b111), 5000u);          // and the serial number
  EXPECT_EQ(a->PollTimeEstimate(uint64_t{1} << 45), 2600u);  // no such parameter
  a->PollAttempts = 0;
  // With no attempts, every exchange costs nothing and only the 200 remains.
  EXPECT_EQ(a->PollTimeEstimate(0b111), 200u);
}

TEST(MercuryAdapters, Mercury230PasswordTakesTwelveHexDigitsAndNothingElse) {
  const std::string fresh = "00000000472638950427" + std::string(22, '0');
  struct Case {
    const char* Text;
    bool Stored;
    const char* Bytes4To9;
  };
  // Bytes 3 and 10, set to 11 and 22 below, flank the six password bytes 4-9 and must survive
  // every call. A refused text leaves the fresh bytes in place.
  const Case cases[] = {
      {"0123456789AB", true, "0123456789AB"},
      {"0123456789ab", true, "0123456789AB"},       // kept in upper case
      {"0123456789ABCDEF", true, "0123456789AB"},   // cut to 12 digits
      {"0123456789A", false, "472638950427"},       // too short
      {"", false, "472638950427"},
      {"0123456789AZ", false, "472638950427"},      // not hex
      {"01 23456789AB", false, "472638950427"},
      {"пароль123456", false, "472638950427"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    auto a = TMercury230::Create(nullptr);
    ASSERT_EQ(a->SettingsText, fresh);
    a->SetSettingsByte(3, 0x11);
    a->SetSettingsByte(10, 0x22);
    EXPECT_EQ(a->SetPassword(c.Text), c.Stored);
    EXPECT_EQ(SettingsBytes(*a, 4, 6), c.Bytes4To9);
    EXPECT_EQ(a->SettingsByte(3), 0x11);
    EXPECT_EQ(a->SettingsByte(10), 0x22);
    EXPECT_EQ(a->SettingsText.size(), 42u);
  }
}

TEST(MercuryAdapters, Mercury230ART2ReplyDecodesTheFiveByteStatusAndTheFrequency) {
  auto a = TMercury230ART2::Create(nullptr);
  // 130 data bytes and the status byte; only the checked fields are set.
  std::string reply(2 * 131, '0');
  // put writes hex at a byte offset, two characters per byte, and leaves the reply's length
  // unchanged.
  auto put = [&reply](size_t byte, const std::string& hex) { reply.replace(2 * byte, hex.size(), hex); };
  put(0, "78563412");          // serial number, BCD: 12345678
  put(12, "0102030405");       // status code, 5 bytes: 0x0504030201
  put(17, "E8030000");         // active energy: 1000
  put(61, "FEFFFF");           // active power, signed: -2
  put(127, "881300");          // network frequency: 5000
  TResultCode result = rcOK;
  auto block = a->DecodeReply(reply, result);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(result.Code, 0);
  ASSERT_EQ(block->Values.size(), 40u);
  EXPECT_EQ(block->Values[0].Value.AsDouble(), 12345678.0);
  // The five-byte status value is 40 bits wide and must come back typed Int64, not just with the
  // right number.
  EXPECT_EQ(block->Values[4].Value.Type(), VarType::Int64);
  EXPECT_EQ(block->Values[4].Value.AsDouble(), static_cast<double>(0x0504030201LL));
  EXPECT_EQ(block->Values[5].Value.AsDouble(), 1000.0);
  // FE FF FF at byte 61 reads as the signed 24-bit value -2 in row 17.
  EXPECT_EQ(block->Values[17].Value.AsDouble(), -2.0);
  EXPECT_EQ(block->Values[39].Caption, "Частота сети");
  EXPECT_EQ(block->Values[39].Value.AsDouble(), 5000.0);

  put(130, "01");  // the adapter's status: no answer from the meter
  result = rcOK;
  // Status byte 130 is now 01, so no block comes back and result takes the no-answer code.
  // Resetting result to rcOK beforehand makes sure the code seen here is set by this call.
  EXPECT_EQ(a->DecodeReply(reply, result), nullptr);
  EXPECT_EQ(result.Code, rcCtlNoAdapterAnswer.Code);
}

}  // namespace
}  // namespace zem
