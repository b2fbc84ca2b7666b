/*
 * Checks the SET adapter classes against fixed expectations: each class's caption, row count,
 * reply size, poll defaults and settings text, and chosen cells of their row tables. It also
 * covers request groups and masks, password and variant-flag writes into the settings bytes, and
 * decoding of poll replies and record data. Wherever the configurator and updater builds differ,
 * the expectation branches on kConfiguratorBuild, so one file serves both builds. Adapters are
 * created with a null owner, and the helpers from AdapterSpots.h do the row-by-row comparison.
 */
#include "adapters/SETAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Table-driven check of every class's defaults; only row count, reply size and the variant flag
// differ between the two base and five table classes.
TEST(SETAdapters, EveryClassHasItsTableGroupsAndDefaults) {
  // In the configurator build the Q table has one more row, a 5-byte field at offset 117, so its
  // count goes from 35 to 36 and its reply from 117 to 122 bytes (117 + 5).
  const bool q36 = kConfiguratorBuild;
  struct Case {
    TAdapterClassRef Class;
    const char* Caption;
    int Count;
    int ReplySize;  // -1: a base without table
    // Picks which of the two expected settings texts the class starts with; the SET2 classes carry
    // the flag only in the configurator build, the first-line classes never.
    bool VariantFlag;
  } cases[] = {
      {&AdapterFactory<TSETBaseAdapter>, "Неизвестный адаптер", 0, -1, false},
      {&AdapterFactory<TSET2BaseAdapter>, "Неизвестный адаптер", 0, -1, kConfiguratorBuild},
      {&AdapterFactory<TSETAdapter>, "Эл. сч. СЭT-4ТМ-I", 40, 159, false},
      {&AdapterFactory<TSETAdapter1>, "Эл. сч. СЭT-4ТМ-II", 24, 71, false},
      {&AdapterFactory<TSET2Adapter>, "Эл. сч. СЭТ-4ТМ2-I", 40, 160, kConfiguratorBuild},
      {&AdapterFactory<TSET2Adapter1>, "Эл. сч. СЭТ-4ТМ2-II", 24, 72, kConfiguratorBuild},
      {&AdapterFactory<TSet2AdapterQ>, "Эл. сч. СЭТ-4ТМ2-Q", q36 ? 36 : 35, q36 ? 122 : 117, kConfiguratorBuild},
  };
  // Each case is independent; a failure in one class does not stop the others, except through the
  // ASSERT on a missing adapter.
  for (const Case& c : cases) {
    // Puts the caption into every failure message, since the assertions below are the same for all
    // seven classes.
    SCOPED_TRACE(c.Caption);
    // Hands the class and its expected reply size to the table helper; the base classes pass -1
    // because they have no table.
    auto a = ExpectTable({c.Class, c.ReplySize});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Attributes.Name, c.Caption);
    EXPECT_EQ(a->ParameterCount, c.Count);
    // The speed code and attempt count depend on the build: 5 and 3 in the configurator, 6 and 4
    // in the updater, the same attempt default the plain series adapter has.
    EXPECT_EQ(a->SpeedCode, kConfiguratorBuild ? 5 : 6);
    EXPECT_EQ(a->PollTimeout, 4);
    EXPECT_EQ(a->FrameFormat, 1);
    EXPECT_EQ(a->PollAttempts, kConfiguratorBuild ? 3 : 4);
    EXPECT_EQ(a->Address, 1);
    EXPECT_EQ(a->LineFormat, 2);
    // The variant flag is set where the class has one.
    EXPECT_EQ(a->SettingsText, c.VariantFlag ? kSETSettings : kSETSettingsNoFlag);
  }
}

// Cells read by hand off the meters' record tables.
TEST(SETAdapters, SpotValuesOfTheTables) {
  // Row indexes count from 0 (the record tables number from 1); every row is
  // a setting shown in its own unit.
  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TSETAdapter>, .Row = 0, .Caption = "Серийный номер", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 0, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TSETAdapter>, .Row = 2, .Caption = "Дата", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 7, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TSETAdapter>, .Row = 3, .Caption = "Код состояния", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 11, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 19, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TSETAdapter>, .Row = 4, .Caption = "A+", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 15, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 3, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TSETAdapter>, .Row = 10, .Caption = "R1+", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 39, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 3, .Scale = 1, .RequestGroup = 5},
      {.Class = &AdapterFactory<TSETAdapter>, .Row = 39, .Caption = "R8-", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 155, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 3, .Scale = 1, .RequestGroup = 12},
      {.Class = &AdapterFactory<TSET2Adapter>, .Row = 3, .Caption = "Код состояния", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 11, .Size = 5, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 20, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TSET2Adapter>, .Row = 4, .Caption = "A+", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 16, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 3, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TSET2Adapter>, .Row = 37, .Caption = "A8-", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 148, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 3, .Scale = 1, .RequestGroup = 12},
      {.Class = &AdapterFactory<TSET2Adapter>, .Row = 39, .Caption = "R8-", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 156, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 3, .Scale = 1, .RequestGroup = 12},
      {.Class = &AdapterFactory<TSETAdapter1>, .Row = 5, .Caption = "Длит. среза", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 17, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 5},
      {.Class = &AdapterFactory<TSETAdapter1>, .Row = 10, .Caption = "Pr+", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 26, .Size = 2, .Setting = 1,
       .Group = 8, .Unit = 5, .Unit2 = 5, .Display = 5, .Scale = 1, .RequestGroup = 7},
      {.Class = &AdapterFactory<TSETAdapter1>, .Row = 16, .Caption = "Тек. тариф", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 46, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 9},
      {.Class = &AdapterFactory<TSETAdapter1>, .Row = 17, .Caption = "Частота (Гц)", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 47, .Size = 2, .Setting = 1,
       .Group = 13, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 10},
      {.Class = &AdapterFactory<TSETAdapter1>, .Row = 18, .Caption = "P", .Code = "",
       .Kind = 0, .Format = 3, .Offset = 49, .Size = 3, .Setting = 1,
       .Group = 8, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 11},
      {.Class = &AdapterFactory<TSETAdapter1>, .Row = 23, .Caption = "R-", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 67, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 1, .RequestGroup = 12},
      {.Class = &AdapterFactory<TSET2Adapter1>, .Row = 3, .Caption = "Код состояния", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 11, .Size = 5, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 20, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TSET2Adapter1>, .Row = 4, .Caption = "Прогр. флаги", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 16, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TSET2Adapter1>, .Row = 23, .Caption = "R-", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 68, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 1, .RequestGroup = 12},
      {.Class = &AdapterFactory<TSet2AdapterQ>, .Row = 3, .Caption = "Код состояния", .Code = "K",
       .Kind = 3, .Format = 1, .Offset = 11, .Size = 5, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 20, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TSet2AdapterQ>, .Row = 4, .Caption = "P", .Code = "",
       .Kind = 0, .Format = 3, .Offset = 16, .Size = 3, .Setting = 1,
       .Group = 8, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 5},
      {.Class = &AdapterFactory<TSet2AdapterQ>, .Row = 15, .Caption = "S3", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 52, .Size = 4, .Setting = 1,
       .Group = 8, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 16},
      {.Class = &AdapterFactory<TSet2AdapterQ>, .Row = 21, .Caption = "I3", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 71, .Size = 3, .Setting = 1,
       .Group = 10, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 22},
      {.Class = &AdapterFactory<TSet2AdapterQ>, .Row = 26, .Caption = "Частота (Гц/100)", .Code = "f",
       .Kind = 0, .Format = 1, .Offset = 86, .Size = 3, .Setting = 1,
       .Group = 13, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 27},
      {.Class = &AdapterFactory<TSet2AdapterQ>, .Row = 27, .Caption = "Ku1", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 89, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 0.01, .RequestGroup = 28},
      {.Class = &AdapterFactory<TSet2AdapterQ>, .Row = 30, .Caption = "Время фикс.", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 98, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 31},
      {.Class = &AdapterFactory<TSet2AdapterQ>, .Row = 34, .Caption = "R-", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 113, .Size = 4, .Setting = 1,
       .Group = 2, .Unit = 13, .Unit2 = 13, .Display = 5, .Scale = 1, .RequestGroup = 32},
  };
  // clang-format on
  ExpectSpots(rows);
}

// The extra configurator row must sit in group 37, apart from the groups 1-32 of the rest of the
// table.
TEST(SETAdapters, TheConfiguratorsQTableAddsTheValidityFlagsInAGroupOfTheirOwn) {
  // A null owner is enough: nothing here reaches the image.
  auto a = TSet2AdapterQ::Create(nullptr);
  // The group string holds one character per parameter, so its last character is the group of the
  // last row.
  const std::string groups = a->RequestGroups();
  if constexpr (kConfiguratorBuild) {
    ASSERT_EQ(a->ParameterCount, 36);
    // Index 35 is the last row, present only in the configurator build.
    const TAdapterParameter& p = a->Parameters[35];
    EXPECT_EQ(p.Caption, "Флаги корректности принятых данных");
    EXPECT_EQ(p.Offset, 117u);
    EXPECT_EQ(p.Size, 5);
    EXPECT_EQ(p.DisplayFormat, 20u);
    // Groups 33-36 are skipped: the last ordinary row is in group 32 and the flags row jumps to
    // 37.
    EXPECT_EQ(groups.back(), 37);
  } else {
    EXPECT_EQ(a->ParameterCount, 35);
    EXPECT_EQ(groups.back(), 32);
  }
  // Neither group 0 nor group 4 is used by this table: asking for all of
  // it needs groups 1-3, 5-32 (and 37).
  EXPECT_EQ(groups.find('\x04'), std::string::npos);
  // Worked mask: byte 0 0xEE sets bits 1, 2, 3, 5, 6 and 7 (no groups 0 or 4), bytes 1-3 0xFF
  // cover groups 8-31, and byte 4 is 0x01 for group 32 or 0x21 when bit 5 (group 37) is added.
  EXPECT_EQ(a->MakeRequestMask(~0ull), kConfiguratorBuild ? "EEFFFFFF21" : "EEFFFFFF01");
}

// SetPassword owns settings bytes 4-9 exactly: longer input is cut to six bytes and shorter input
// is padded with zero bytes.
TEST(SETAdapters, SetPasswordFillsExactlyBytesFourToNine) {
  // Wraps the member function as a text writer so the spot helper can call it on any class in the
  // family.
  constexpr TTextWriter kSetPassword = &WriteWith<TSETBaseAdapter, &TSETBaseAdapter::SetPassword>;
  // Each row gives the class, the writer, the first settings byte (4), the input and the expected
  // six bytes as hex; for example "736184" becomes the ASCII codes 37 33 36 31 38 34.
  const TPasswordSpot passwords[] = {
      {&AdapterFactory<TSETAdapter>, kSetPassword, 4, "736184", "373336313834"},
      {&AdapterFactory<TSETAdapter>, kSetPassword, 4, "123456789", "313233343536"},  // cut to six
      {&AdapterFactory<TSETAdapter>, kSetPassword, 4, "12", "313200000000"},  // no byte of the older password stays
      {&AdapterFactory<TSETAdapter>, kSetPassword, 4, "", "000000000000"},
      // Windows-1251, six characters of two UTF-8 bytes each.
      {&AdapterFactory<TSETAdapter>, kSetPassword, 4, "пароль", "EFE0F0EEEBFC"},
      {&AdapterFactory<TSETAdapter>, kSetPassword, 4, "парольный", "EFE0F0EEEBFC"},
      // The second line and the Q meter keep the field where the family has it.
      {&AdapterFactory<TSET2Adapter1>, kSetPassword, 4, "654321", "363534333231"},
      {&AdapterFactory<TSet2AdapterQ>, kSetPassword, 4, "1", "310000000000"},
  };
  // The helper writes each password into a fresh adapter and compares the six bytes from the given
  // start.
  ExpectSpots(passwords);
}

// The configurator changes only bit 0 of settings byte 0, so 0x83 becomes 0x82; the updater writes
// the whole byte, so 0x83 becomes 0x00.
TEST(SETAdapters, VariantFlagIsBitZeroInTheConfiguratorsBuildAndTheWholeByteInTheUpdaters) {
  struct Case {
    uint8_t Before;
    bool Value;
    uint8_t After;
  } cases[] = {
      {0x83, false, kConfiguratorBuild ? 0x82 : 0x00},
      {0x82, true, kConfiguratorBuild ? 0x83 : 0x01},
      {0x00, true, 0x01},
      {0x01, false, 0x00},
  };
  for (const Case& c : cases) {
    // A fresh adapter per case, so one case's byte cannot leak into the next.
    auto a = TSET2Adapter1::Create(nullptr);
    // All 21 bytes are set to 0xFF, so any stray write outside byte 0 would show in the check
    // below.
    a->SettingsText = std::string(42, 'F');
    a->SetSettingsByte(0, c.Before);
    a->SetVariantFlag(c.Value);
    // Both builds agree when only bit 0 differs, as in the 0x00 and 0x01 cases.
    EXPECT_EQ(a->SettingsByte(0), c.After) << int(c.Before) << " " << c.Value;
    // Bytes 1-20 (hex digits from 2 on) must still be all F: the flag write touches byte 0 alone.
    EXPECT_EQ(a->SettingsText.substr(2), std::string(40, 'F'));
  }
}

// Decodes a second-table reply of 71 bytes, the reply size listed for TSETAdapter1.
TEST(SETAdapters, SecondTablePollReplyDecodesAtTheMetersOffsets) {
  auto a = TSETAdapter1::Create(nullptr);
  // Places each field at its byte offset; multi-byte fields are little-endian, so "78563412" reads
  // as 0x12345678 = 305419896 and "04030201" as 16909060.
  const std::string reply = ReplyWith(71, {
                                              {0, "78563412"},  // serial number
                                              {4, "563412"},    // time, BCD
                                              {11, "04030201"}, // status code
                                              {17, "1E"},       // slice length
                                              {47, "8813"},     // 50.00 Hz
                                              {49, "FEFFFF"},   // P = -2
                                              {67, "10270000"}, // R- = 10000
                                          });
  // The decoder only works when the incoming code is OK; an earlier error is passed through, as
  // the Q test shows.
  TResultCode r = rcOK;
  auto b = a->DecodeReply(reply, r);
  ASSERT_TRUE(b);
  EXPECT_EQ(r, rcOK);
  // One value per table row, 24 rows, whether or not the reply set that row.
  ASSERT_EQ(b->Values.size(), 24u);
  struct Expected {
    int Row;
    double Value;
  } expected[] = {{0, 305419896}, {1, 123456}, {3, 16909060}, {5, 30}, {17, 5000}, {18, -2}, {23, 10000}, {22, 0}};
  for (const Expected& e : expected) {
    EXPECT_DOUBLE_EQ(b->Values[e.Row].Value.AsDouble(), e.Value) << "row " << e.Row;
    // Each value carries the caption of its row.
    EXPECT_EQ(b->Values[e.Row].Caption, a->Parameters[e.Row].Caption);
  }
}

// The apparent powers travel in 4-byte fields of which the low three bytes
// hold the value.
TEST(SETAdapters, QReplyReadsApparentPowersFromThreeOfTheirFourBytes) {
  // A Q adapter's reply size follows the build: 122 bytes with the flags row, 117 without it.
  auto a = TSet2AdapterQ::Create(nullptr);
  const int bytes = kConfiguratorBuild ? 122 : 117;
  // S1 "010000FF" drops its 0xFF top byte and reads 1; S3 "FFFFFFFF" reads 0xFFFFFF = 16777215, so
  // the three bytes are unsigned.
  const std::string reply = ReplyWith(bytes, {
                                                 {0, "78563412"},
                                                 {16, "FEFFFF"},    // P = -2
                                                 {40, "0102037F"},  // S
                                                 {44, "010000FF"},  // S1
                                                 {52, "FFFFFFFF"},  // S3
                                                 {56, "102700"},    // U1
                                                 {113, "04030201"}, // R-
                                                 {117, "0100000000"},
                                             });
  TResultCode r = rcOK;
  auto b = a->DecodeReply(reply, r);
  ASSERT_TRUE(b);
  struct Expected {
    int Row;
    double Value;
  } expected[] = {{0, 305419896}, {4, -2}, {12, 3 * 65536 + 2 * 256 + 1}, {13, 1}, {14, 0}, {15, 16777215},
                  {16, 10000}, {34, 16909060}};
  for (const Expected& e : expected) {
    EXPECT_DOUBLE_EQ(b->Values[e.Row].Value.AsDouble(), e.Value) << "row " << e.Row;
    // Decoding also stores each value into the adapter's own parameter, not only into the returned
    // block.
    EXPECT_DOUBLE_EQ(a->Parameters[e.Row].Value.AsDouble(), e.Value) << "row " << e.Row;
  }
  if constexpr (kConfiguratorBuild) {
    // The 5-byte flags field "0100000000" reads as 1 only where the table has that row.
    EXPECT_DOUBLE_EQ(b->Values[35].Value.AsDouble(), 1);
  }

  // An unanswered poll or an earlier error gives no block, as for any adapter.
  TResultCode failed = rcOK;
  // A status byte of 01 means the device did not answer: no block, and the code becomes
  // rcCtlNoAdapterAnswer.
  EXPECT_FALSE(a->DecodeReply(RecordWith(bytes, {}, "01"), failed));
  EXPECT_EQ(failed, rcCtlNoAdapterAnswer);
  // An error already in the code stops decoding before the reply is read, and the code is left as
  // it was.
  TResultCode earlier = rcNoAnswer;
  EXPECT_FALSE(a->DecodeReply(reply, earlier));
  EXPECT_EQ(earlier, rcNoAnswer);
}

// Record data holds only the selected rows, back to back in row order, and an S field still takes
// four bytes there, of which the low three are read.
TEST(SETAdapters, QRecordReadsApparentPowersFromThreeBytesAndStillSkipsFour) {
  struct Case {
    const char* Name;
    std::vector<int> Selected;  // rows
    std::string Data;
    std::vector<std::pair<int, double>> Values;  // rows; all others empty
  } cases[] = {
      {"serial and S1", {0, 13}, "78563412" "0102037F", {{0, 305419896}, {13, 197121}}},
      {"S, S1 and A+", {12, 13, 31}, "010000FF" "020000FF" "03000000", {{12, 1}, {13, 2}, {31, 3}}},
      {"S3 alone", {15}, "FFFFFF01", {{15, 16777215}}},
  };
  for (const Case& c : cases) {
    // A fresh adapter per case, because selection flags would otherwise carry over.
    auto a = TSet2AdapterQ::Create(nullptr);
    for (int row : c.Selected) a->Parameters[row].Selected = true;
    TResultCode r = rcOK;
    auto b = a->DecodeRecordData(c.Data, r);
    ASSERT_TRUE(b) << c.Name;
    // The block still has one entry per parameter; unselected rows are present but empty.
    ASSERT_EQ(static_cast<int>(b->Values.size()), a->ParameterCount);
    for (int i = 0; i < a->ParameterCount; ++i) {
      const TDataValue& v = b->Values[i];
      bool expected = false;
      for (const auto& [row, value] : c.Values) {
        if (row != i) continue;
        expected = true;
        EXPECT_DOUBLE_EQ(v.Value.AsDouble(), value) << c.Name << " row " << row;
      }
      if (!expected) {
        // Unselected rows read empty, not 0, so a real zero can be told apart from an unread row.
        EXPECT_TRUE(v.Value.IsEmpty()) << c.Name << " row " << i;
      }
    }
  }
}

// Masks set one bit per distinct group of the selected rows, and the estimate adds PollTimeout ×
// PollAttempts × 50 ms per group plus 200.
TEST(SETAdapters, RequestMasksAndPollEstimatesFollowTheGroups) {
  auto set = TSETAdapter::Create(nullptr);
  // Time and date travel together; the four totals share one group.
  EXPECT_EQ(set->MakeRequestMask(0b0110), "0400000000");
  // Rows 4-7 all fall in group 4: byte 0 is 0x10.
  EXPECT_EQ(set->MakeRequestMask(0b1111ull << 4), "1000000000");
  // Row 39 is in group 12: byte 1 bit 4, shown as 0x10 in the second byte.
  EXPECT_EQ(set->MakeRequestMask(1ull << 39), "0010000000");
  // One group: 4 × PollAttempts × 50 + 200, for example 800 ms with 3 attempts.
  EXPECT_EQ(set->PollTimeEstimate(0b0110), 1u * 4 * set->PollAttempts * 50 + 200);
  // Rows 4-7 plus row 0 give two groups (4 and 1), so the per-group part is doubled.
  EXPECT_EQ(set->PollTimeEstimate(0b1111ull << 4 | 1), 2u * 4 * set->PollAttempts * 50 + 200);
}

}  // namespace
}  // namespace zem
