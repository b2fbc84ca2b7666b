/*
 * Checks the EMPS D210S4 adapter and the RC controller's EMPS classes: row tables, defaults,
 * request masks, poll estimates, network-number parsing, password packing and reply decoding. The
 * D210S4 keeps a 21-byte settings block as hex text. Bytes 0-7 hold the network number, bytes 8-15
 * the password and bytes 16-20 the request mask. The X 4XXX classes keep their password in bytes
 * 0-7 instead. Most checks compare adapters made through AdapterFactory with spot records from the
 * adapter_spots helpers. The RC D210S4 is compared directly against its parent to show that only
 * the speed code and a byte-5 flag differ.
 */
#include "adapters/EMPSAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

// The password "52847396" as character codes in bytes 8-15.
const std::string kEMPSSettings = std::string(16, '0') + "3532383437333936" + std::string(10, '0');

TEST(EMPSAdapters, TableGroupsAndDefaults) {
  auto a = TEMPSD210S4Adapter::Create(nullptr);
  ExpectSound(*a);
  // The 39-byte reply is covered by the row offsets running on from one another. The last row, at
  // offset 35 with size 4, ends exactly at 39.
  ExpectOffsetsRunOn(*a, {}, 39);
  // The last two rows have no group character.
  ExpectGroupCount(*a, 9);
  EXPECT_EQ(a->Attributes.Name, "Эл. сч. EMPS D210S4");
  EXPECT_EQ(a->ParameterCount, 11);
  EXPECT_EQ(a->SpeedCode, 4);
  EXPECT_EQ(a->PollTimeout, 24);
  EXPECT_EQ(a->PollAttempts, 3);  // in both builds
  EXPECT_EQ(a->LineFormat, 2);
  // Address is 1 while GetAddress is 0. The network number comes from the settings bytes, not from
  // the Address field, and the default settings hold no digits there.
  EXPECT_EQ(a->Address, 1);
  EXPECT_EQ(a->SettingsText, kEMPSSettings);
  EXPECT_EQ(a->GetAddress(), 0);

  // Cells read by hand off the meter's record table (row indexes count from
  // 0; the table numbers from 1).
  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TEMPSD210S4Adapter>, .Row = 0, .Caption = "Серийный номер", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TEMPSD210S4Adapter>, .Row = 1, .Caption = "Сетевой номер", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 4, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TEMPSD210S4Adapter>, .Row = 2, .Caption = "Время", .Code = "Tm",
       .Kind = 3, .Format = 0, .Offset = 8, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TEMPSD210S4Adapter>, .Row = 3, .Caption = "Дата", .Code = "Dt",
       .Kind = 3, .Format = 0, .Offset = 11, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TEMPSD210S4Adapter>, .Row = 4, .Caption = "Код состояния", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 14, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TEMPSD210S4Adapter>, .Row = 5, .Caption = "Активная +", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 15, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TEMPSD210S4Adapter>, .Row = 8, .Caption = "Активная 3 +", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 27, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TEMPSD210S4Adapter>, .Row = 10, .Caption = "Активная -", .Code = "",
       .Kind = 1, .Format = 0, .Offset = 35, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.1, .RequestGroup = -1},
  };
  // clang-format on
  ExpectSpots(rows);
}

// The low nibble of settings byte 0 is a digit count, and that many packed digits follow. For
// example, "0512345F" gives count 5 and digits 1-2-3-4-5, so 12345. If any counted nibble is above
// 9, or the count itself is above 9, the number is 0. The same holds when the text ends before the
// counted digits ("01").
TEST(EMPSAdapters, NetworkNumberIsADigitCountAndThatManyDigits) {
  struct Case {
    const char* Settings;  // from settings byte 0
    int32_t Address;
  } cases[] = {
      {"0512345F", 12345},
      {"00123456", 0},
      {"021A", 0},          // a nibble above 9
      {"0A12", 0},          // a count above 9 is no count
      {"F3123000", 123},    // only the low nibble counts
      {"09123456789F", 123456789},
      {"01", 0},
  };
  for (const Case& c : cases) {
    auto a = TEMPSD210S4Adapter::Create(nullptr);
    // Only the leading characters are overwritten, so the rest of the default settings stay in
    // place behind each case.
    a->SettingsText.replace(0, std::string(c.Settings).size(), c.Settings);
    EXPECT_EQ(a->GetAddress(), c.Address) << c.Settings;
  }
  // The base's SetAddress keeps Address, but the caption shows the number
  // held in the settings.
  auto a = TEMPSD210S4Adapter::Create(nullptr);
  a->SettingsText.replace(0, 8, "0512345F");
  // SetAddress stores 7 in Address but does not write the network number. The caption is rebuilt
  // from the settings, so it shows 12345.
  a->SetAddress(7);
  EXPECT_EQ(a->Address, 7);
  EXPECT_EQ(a->Attributes.Name, "Эл. сч. EMPS D210S4 №12345");
}

TEST(EMPSAdapters, PasswordKeepsToBytesEightToFifteen) {
  // One writer, bound to the D210S4's SetPassword, is used for both classes below. The RC subclass
  // is therefore checked through the inherited method.
  constexpr TTextWriter kSetPassword = &WriteWith<TEMPSD210S4Adapter, &TEMPSD210S4Adapter::SetPassword>;
  // Each character becomes one byte at bytes 8-15, zero-padded up to eight bytes. Longer text is
  // cut at eight bytes so it never reaches the mask in bytes 16-20. An empty password clears the
  // field to zeros. Each Cyrillic letter also takes exactly one byte, so "парольпароль" is cut
  // after its eighth letter.
  const TPasswordSpot passwords[] = {
      {&AdapterFactory<TEMPSD210S4Adapter>, kSetPassword, 8, "52847396", "3532383437333936"},
      {&AdapterFactory<TEMPSD210S4Adapter>, kSetPassword, 8, "12345", "3132333435000000"},
      {&AdapterFactory<TEMPSD210S4Adapter>, kSetPassword, 8, "12345678", "3132333435363738"},
      // Cut: bytes 16-20 hold the request mask.
      {&AdapterFactory<TEMPSD210S4Adapter>, kSetPassword, 8, "1234567890", "3132333435363738"},
      {&AdapterFactory<TEMPSD210S4Adapter>, kSetPassword, 8, "", "0000000000000000"},
      {&AdapterFactory<TEMPSD210S4Adapter>, kSetPassword, 8, "пароль", "EFE0F0EEEBFC0000"},
      {&AdapterFactory<TEMPSD210S4Adapter>, kSetPassword, 8, "парольпароль", "EFE0F0EEEBFCEFE0"},
      // The RC controller's meter keeps the field.
      {&AdapterFactory<TEMPS_D210S4Adapter>, kSetPassword, 8, "123", "3132330000000000"},
  };
  ExpectSpots(passwords);
}

TEST(EMPSAdapters, PollReplyAndMask) {
  auto a = TEMPSD210S4Adapter::Create(nullptr);
  // Fields are packed BCD, low byte first: "78563412" at offset 0 reads 12345678 and "00100000" at
  // 15 reads 1000. The value is unscaled, although the row's scale is 0.1. Row 9, which no field
  // fills, reads 0.
  Expect(TDecodeSpot{.Class = &AdapterFactory<TEMPSD210S4Adapter>,
                     .Bytes = 39,
                     .Fields = {{0, "78563412"}, {8, "302010"}, {14, "42"}, {15, "00100000"}, {35, "99999999"}},
                     .Values = {{0, 12345678}, {2, 102030}, {4, 42}, {5, 1000}, {9, 0}, {10, 99999999}}});
  // The last two rows (9 and 10) lie past the group string and ask for
  // nothing.
  EXPECT_EQ(a->BuildRequestMask(0b11ull << 9), "0000000000");
  // Adding row 0 sets only group 0's bit, "01". Rows 9 and 10 still add nothing.
  EXPECT_EQ(a->BuildRequestMask(0b11ull << 9 | 1), "0100000000");
}

// The password "52847396" as character codes in bytes 0-7.
const std::string kXSettings = "3532383437333936" + std::string(26, '0');

TEST(EMPSAdapters, RCClassesTablesDefaultsAndChoices) {
  // The numbers are reply sizes in bytes: 141 for the X 4XXX and 111 for the X 4XXX 2.
  ExpectSpots<TReplyTable>(
      {{&AdapterFactory<TEMPS_X_4XXX1Adapter>, 141}, {&AdapterFactory<TEMPS_X_4XXX2Adapter>, 111}});
  ExpectSound(*Make(&AdapterFactory<TEMPS_D210S4Adapter>));

  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TEMPS_D210S4Adapter>, .TypeCode = 67, .Name = "Эл. сч. EMPS D210S4", .Rows = 11,
       .SpeedCode = 5, .PollTimeout = 24, .PollAttempts = 3, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kEMPSSettings, .Address = 0},
      {.Class = &AdapterFactory<TEMPS_X_4XXX1Adapter>, .TypeCode = 69, .Name = "Эл. сч. EMPS X 4XXX", .Rows = 36,
       .SpeedCode = 5, .PollTimeout = 10, .PollAttempts = 3, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kXSettings, .Address = 1},
      {.Class = &AdapterFactory<TEMPS_X_4XXX2Adapter>, .TypeCode = 70, .Name = "Эл. сч. EMPS X 4XXX 2", .Rows = 37,
       .SpeedCode = 5, .PollTimeout = 10, .PollAttempts = 3, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kXSettings, .Address = 1},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TEMPS_X_4XXX1Adapter>, .Row = 2, .Caption = "Дата", .Code = "Dt",
       .Kind = 3, .Format = 0, .Offset = 7, .Size = 4, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TEMPS_X_4XXX1Adapter>, .Row = 4, .Caption = "T1", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 13, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.0001, .RequestGroup = 3},
      {.Class = &AdapterFactory<TEMPS_X_4XXX1Adapter>, .Row = 11, .Caption = "T8", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 41, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.0001, .RequestGroup = 3},
      {.Class = &AdapterFactory<TEMPS_X_4XXX1Adapter>, .Row = 12, .Caption = "E1", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 45, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1e8, .RequestGroup = 4},
      {.Class = &AdapterFactory<TEMPS_X_4XXX1Adapter>, .Row = 27, .Caption = "E16", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 105, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1e8, .RequestGroup = 5},
      {.Class = &AdapterFactory<TEMPS_X_4XXX1Adapter>, .Row = 35, .Caption = "E24", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 137, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1e8, .RequestGroup = 6},
      {.Class = &AdapterFactory<TEMPS_X_4XXX2Adapter>, .Row = 3, .Caption = "Код состояния", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 11, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TEMPS_X_4XXX2Adapter>, .Row = 8, .Caption = "E1", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 29, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.0001, .RequestGroup = 4},
      {.Class = &AdapterFactory<TEMPS_X_4XXX2Adapter>, .Row = 19, .Caption = "E12", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 73, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.0001, .RequestGroup = 4},
      {.Class = &AdapterFactory<TEMPS_X_4XXX2Adapter>, .Row = 20, .Caption = "I1", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 77, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 5},
      {.Class = &AdapterFactory<TEMPS_X_4XXX2Adapter>, .Row = 26, .Caption = "P1", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 89, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.0001, .RequestGroup = 5},
      {.Class = &AdapterFactory<TEMPS_X_4XXX2Adapter>, .Row = 35, .Caption = "PF", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 107, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 6},
      {.Class = &AdapterFactory<TEMPS_X_4XXX2Adapter>, .Row = 36, .Caption = "Частота", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 109, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.1, .RequestGroup = 5},
  };
  // clang-format on
  ExpectSpots(rows);

  // With PollTimeout 10 and 3 attempts, one group costs 10 × 3 × 50 = 1500 on top of 200, giving
  // 1700. All rows give 10700, which is seven groups, matching the seven bits of "7F". Rows 25 and
  // 36 of the X 4XXX 2 share group 5, "20". Rows 1-2 share group 1, "02". An empty choice costs
  // 200 with an all-zero mask.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TEMPS_X_4XXX1Adapter>, AllRows(36), "7F00000000", 10700},
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, AllRows(37), "7F00000000", 10700},
      {&AdapterFactory<TEMPS_X_4XXX1Adapter>, Row(0), "0100000000", 1700},
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, Row(36), "2000000000", 1700},
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, Row(25), "2000000000", 1700},
      {&AdapterFactory<TEMPS_X_4XXX1Adapter>, RowRange(1, 2), "0200000000", 1700},
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, RowRange(1, 2), "0200000000", 1700},
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, 0, "0000000000", 200},
      {&AdapterFactory<TEMPS_D210S4Adapter>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

TEST(EMPSAdapters, RCD210S4DiffersFromItsParentInSpeedAndByteFive) {
  TEMPS_D210S4Adapter a(nullptr);
  TEMPSD210S4Adapter parent(nullptr);
  EXPECT_EQ(parent.SpeedCode, 4);
  EXPECT_EQ(a.SpeedCode, 5);
  // The RC subclass keeps the parent's settings and request groups. Only SpeedCode differs: 5 here
  // against 4.
  EXPECT_EQ(a.SettingsText, parent.SettingsText);
  EXPECT_EQ(a.RequestGroups(), parent.RequestGroups());
  // Byte 5 is characters 10-11. Setting the flag writes "01", and clearing it restores the
  // parent's text exactly, so the flag writes nothing else.
  a.SetByte5Flag(true);
  EXPECT_EQ(a.SettingsText.substr(10, 2), "01");
  a.SetByte5Flag(false);
  EXPECT_EQ(a.SettingsText, parent.SettingsText);
}

TEST(EMPSAdapters, XPasswordKeepsToBytesZeroToSeven) {
  constexpr TTextWriter kSetPassword = &WriteWith<TEMPS_X_4XXX1Adapter, &TEMPS_X_4XXX1Adapter::SetPassword>;
  // The X classes pack the password the same way but at bytes 0-7, zero-padded and cut at eight
  // bytes. The writer is bound to the X 4XXX's method and also exercised on the X 4XXX 2.
  const TPasswordSpot passwords[] = {
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, kSetPassword, 0, "123", "3132330000000000"},
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, kSetPassword, 0, "12345678", "3132333435363738"},
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, kSetPassword, 0, "1234567890", "3132333435363738"},  // cut to the field
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, kSetPassword, 0, "", "0000000000000000"},
      // Counted after conversion: eight Cyrillic letters are eight bytes.
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, kSetPassword, 0, "парольпароль", "EFE0F0EEEBFCEFE0"},
      {&AdapterFactory<TEMPS_X_4XXX1Adapter>, kSetPassword, 0, "52847396", "3532383437333936"},
  };
  ExpectSpots(passwords);
}

}  // namespace
}  // namespace zem
