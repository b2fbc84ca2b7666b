#include "adapters/EMPSAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

// The password "52847396" as character codes in bytes 8-15.
const std::string kFreshSettings = std::string(16, '0') + "3532383437333936" + std::string(10, '0');

TEST(EMPSAdapters, TableGroupsAndDefaults) {
  auto a = TEMPSD210S4Adapter::Create(nullptr);
  ExpectSound(*a);
  ExpectOffsetsRunOn(*a, {}, 39);
  // The last two rows have no group character.
  ExpectGroupCount(*a, 9);
  EXPECT_EQ(a->Attributes.Name, "Эл. сч. EMPS D210S4");
  EXPECT_EQ(a->ParameterCount, 11);
  EXPECT_EQ(a->SpeedCode, 4);
  EXPECT_EQ(a->PollTimeout, 24);
  EXPECT_EQ(a->PollAttempts, 3);  // in both builds
  EXPECT_EQ(a->LineFormat, 2);
  EXPECT_EQ(a->Address, 1);
  EXPECT_EQ(a->SettingsText, kFreshSettings);
  EXPECT_EQ(a->GetAddress(), 0);

  // Cells read by hand off the meter's record table (row indexes count from
  // 0; the table numbers from 1).
  const TRowSpot rows[] = {
      {&AdapterFactory<TEMPSD210S4Adapter>, 0, "Серийный номер", "", 3, 0, 0, 4, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TEMPSD210S4Adapter>, 1, "Сетевой номер", "", 3, 0, 4, 4, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TEMPSD210S4Adapter>, 2, "Время", "Tm", 3, 0, 8, 3, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TEMPSD210S4Adapter>, 3, "Дата", "Dt", 3, 0, 11, 3, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TEMPSD210S4Adapter>, 4, "Код состояния", "", 3, 0, 14, 1, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TEMPSD210S4Adapter>, 5, "Активная +", "", 1, 0, 15, 4, 1, 0, 0, 0, 5, 0.1, 0},
      {&AdapterFactory<TEMPSD210S4Adapter>, 8, "Активная 3 +", "", 1, 0, 27, 4, 1, 0, 0, 0, 5, 0.1, 0},
      {&AdapterFactory<TEMPSD210S4Adapter>, 10, "Активная -", "", 1, 0, 35, 4, 1, 0, 0, 0, 5, 0.1, -1},
  };
  ExpectSpots(rows);
}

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
    a->SettingsText.replace(0, std::string(c.Settings).size(), c.Settings);
    EXPECT_EQ(a->GetAddress(), c.Address) << c.Settings;
  }
  // The base's SetAddress keeps Address, but the caption shows the number
  // held in the settings.
  auto a = TEMPSD210S4Adapter::Create(nullptr);
  a->SettingsText.replace(0, 8, "0512345F");
  a->SetAddress(7);
  EXPECT_EQ(a->Address, 7);
  EXPECT_EQ(a->Attributes.Name, "Эл. сч. EMPS D210S4 №12345");
}

TEST(EMPSAdapters, PasswordKeepsToBytesEightToFifteen) {
  struct Case {
    const char* Password;
    const char* Bytes;  // settings bytes 8-15
  } cases[] = {
      {"12345", "3132333435000000"},
      {"12345678", "3132333435363738"},
      {"1234567890", "3132333435363738"},  // cut: bytes 16-20 hold the request mask
      {"", "0000000000000000"},
      {"пароль", "EFE0F0EEEBFC0000"},
      {"парольпароль", "EFE0F0EEEBFCEFE0"},
  };
  for (const Case& c : cases) {
    auto a = TEMPSD210S4Adapter::Create(nullptr);
    a->SettingsText = std::string(42, 'F');
    a->SetPassword(c.Password);
    EXPECT_EQ(a->SettingsText, std::string(16, 'F') + c.Bytes + std::string(10, 'F')) << c.Password;
  }
}

TEST(EMPSAdapters, PollReplyAndMask) {
  auto a = TEMPSD210S4Adapter::Create(nullptr);
  const std::string reply = ReplyWith(39, {{0, "78563412"}, {8, "302010"}, {14, "42"}, {15, "00100000"},
                                           {35, "99999999"}});
  TResultCode r = rcOK;
  auto b = a->DecodeReply(reply, r);
  ASSERT_TRUE(b);
  struct Expected {
    int Row;
    double Value;
  } expected[] = {{1, 12345678}, {3, 102030}, {5, 42}, {6, 1000}, {10, 0}, {11, 99999999}};
  for (const Expected& e : expected) EXPECT_DOUBLE_EQ(b->Values[e.Row - 1].Value.AsDouble(), e.Value) << e.Row;
  // Rows 10 and 11 lie past the group string and ask for nothing.
  EXPECT_EQ(a->BuildRequestMask(0b11ull << 9), "0000000000");
  EXPECT_EQ(a->BuildRequestMask(0b11ull << 9 | 1), "0100000000");
}

// The password "52847396" as character codes in bytes 0-7.
const std::string kXSettings = "3532383437333936" + std::string(26, '0');

TEST(EMPSAdapters, RCClassesTablesDefaultsAndChoices) {
  ExpectSpots<TReplyTable>(
      {{&AdapterFactory<TEMPS_X_4XXX1Adapter>, 141}, {&AdapterFactory<TEMPS_X_4XXX2Adapter>, 111}});
  ExpectSound(*Make(&AdapterFactory<TEMPS_D210S4Adapter>));

  const TClassSpot classes[] = {
      {&AdapterFactory<TEMPS_D210S4Adapter>, 67, "Эл. сч. EMPS D210S4", 11, 5, 24, 3, 2, 0, kFreshSettings, 0},
      {&AdapterFactory<TEMPS_X_4XXX1Adapter>, 69, "Эл. сч. EMPS X 4XXX", 36, 5, 10, 3, 2, 0, kXSettings, 1},
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, 70, "Эл. сч. EMPS X 4XXX 2", 37, 5, 10, 3, 2, 0, kXSettings, 1},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<TEMPS_X_4XXX1Adapter>, 2, "Дата", "Dt", 3, 0, 7, 4, 0, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TEMPS_X_4XXX1Adapter>, 4, "T1", "", 1, 1, 13, 4, 1, 0, 0, 0, 5, 0.0001, 3},
      {&AdapterFactory<TEMPS_X_4XXX1Adapter>, 11, "T8", "", 1, 1, 41, 4, 1, 0, 0, 0, 5, 0.0001, 3},
      {&AdapterFactory<TEMPS_X_4XXX1Adapter>, 12, "E1", "", 1, 1, 45, 4, 1, 0, 0, 0, 5, 1e8, 4},
      {&AdapterFactory<TEMPS_X_4XXX1Adapter>, 27, "E16", "", 1, 1, 105, 4, 1, 0, 0, 0, 5, 1e8, 5},
      {&AdapterFactory<TEMPS_X_4XXX1Adapter>, 35, "E24", "", 1, 1, 137, 4, 1, 0, 0, 0, 5, 1e8, 6},
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, 3, "Код состояния", "", 3, 0, 11, 2, 1, 0, 0, 0, 3, 1, 2},
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, 8, "E1", "", 1, 1, 29, 4, 1, 0, 0, 0, 5, 0.0001, 4},
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, 19, "E12", "", 1, 1, 73, 4, 1, 0, 0, 0, 5, 0.0001, 4},
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, 20, "I1", "", 1, 1, 77, 2, 1, 0, 0, 0, 5, 0.01, 5},
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, 26, "P1", "", 1, 1, 89, 2, 1, 0, 0, 0, 5, 0.0001, 5},
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, 35, "PF", "", 1, 1, 107, 2, 1, 0, 0, 0, 5, 0.01, 6},
      {&AdapterFactory<TEMPS_X_4XXX2Adapter>, 36, "Частота", "", 1, 1, 109, 2, 1, 0, 0, 0, 5, 0.1, 5},
  };
  ExpectSpots(rows);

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
  EXPECT_EQ(a.SettingsText, parent.SettingsText);
  EXPECT_EQ(a.RequestGroups(), parent.RequestGroups());
  a.SetByte5Flag(true);
  EXPECT_EQ(a.SettingsText.substr(10, 2), "01");
  a.SetByte5Flag(false);
  EXPECT_EQ(a.SettingsText, parent.SettingsText);
}

TEST(EMPSAdapters, XPasswordKeepsToBytesZeroToSeven) {
  struct Case {
    const char* Password;
    const char* Bytes;  // settings bytes 0-7
  } cases[] = {
      {"123", "3132330000000000"},
      {"12345678", "3132333435363738"},
      {"1234567890", "3132333435363738"},  // cut to the field
      {"", "0000000000000000"},
      // Counted after conversion: eight Cyrillic letters are eight bytes.
      {"парольпароль", "EFE0F0EEEBFCEFE0"},
  };
  for (const Case& c : cases) {
    TEMPS_X_4XXX2Adapter a(nullptr);
    a.SettingsText = std::string(42, 'F');
    a.SetPassword(c.Password);
    EXPECT_EQ(a.SettingsText, c.Bytes + std::string(26, 'F')) << c.Password;
  }
}

}  // namespace
}  // namespace zem
