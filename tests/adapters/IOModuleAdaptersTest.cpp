/*
 * Checks the I/O-module adapters (pulse counters and discrete input and in/out modules) through
 * the shared spot helpers. It covers reply lengths, class defaults, chosen table rows, and the
 * request masks and poll estimates that row selections produce. Further tests reach into single
 * adapters: the 32-bit counter rows, the archive form of the two-counter module with its packed
 * record decoding, and the control-word setter that writes settings bytes 2 and 3. Each test
 * builds fresh adapters, so no state is shared between them.
 */
#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "adapters/IOModuleAdapters.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Settings bytes 2-3 = 8192, least significant first.
constexpr std::string_view kControlWord = "000000200000000000000000000000000000000000";
// 2^32 is the range every counter row must report, so a counter value wraps back to zero after
// 4294967295.
constexpr double kRange32 = 4294967296.0;

// Each entry pairs a class with the reply length its table reaches, which is where the last row
// ends. The fifteen-counter module's status code at offset 62 with size 2 gives 64. The 256-input
// module's register 32 at offset 32 with size 1 gives 33, and the MDVV-12.2 transaction byte at
// offset 6 gives 7.
TEST(IOModuleAdapters, TablesRunOnWithTheirGroups) {
  ExpectSpots<TReplyTable>({
      {&AdapterFactory<TPulseCounter15ModuleAdapter>, 64},    {&AdapterFactory<TDiscreteInput256ModuleAdapter>, 33},
      {&AdapterFactory<TDiscreteInOut16RCModuleAdapter>, 7},  {&AdapterFactory<TDiscreteInOut12ModuleAdapter>, 7},
      {&AdapterFactory<TDiscreteInOut12AltModuleAdapter>, 7}, {&AdapterFactory<TPulseCounter2ModuleAdapter>, 7},
      {&AdapterFactory<TPulseCounter2ModuleArchAdapter>, 15},
  });
}

// Six of the seven classes are covered here; the archive form of the two-counter module is
// compared with its plain form in its own test. The in/out modules default to kControlWord and the
// rest to an all-zero block.
TEST(IOModuleAdapters, DefaultsRowsAndChoicesAreTheModules) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TPulseCounter15ModuleAdapter>, .TypeCode = 68, .Name = "ЗЕМ 7300.5 МИ-15", .Rows = 17,
       .SpeedCode = 6, .PollTimeout = 18, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TDiscreteInput256ModuleAdapter>, .TypeCode = 72, .Name = "ЗЕМ 7300.5 МДВ-256",
       .Rows = 33,
       .SpeedCode = 4, .PollTimeout = 4, .PollAttempts = kBaseAttempts, .LineFormat = 1, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TDiscreteInOut16RCModuleAdapter>, .TypeCode = 85, .Name = "ЗЕМ 7300.2RC МДВВ-16",
       .Rows = 4,
       .SpeedCode = 5, .PollTimeout = 10, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kControlWord, .Address = 1},
      {.Class = &AdapterFactory<TDiscreteInOut12ModuleAdapter>, .TypeCode = 113, .Name = "ЗЕМ 7300.5 МДВВ-12",
       .Rows = 4,
       .SpeedCode = 5, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kControlWord, .Address = 1},
      {.Class = &AdapterFactory<TDiscreteInOut12AltModuleAdapter>, .TypeCode = 133, .Name = "ЗЕМ 7300.5 МДВВ-12.2",
       .Rows = 4,
       .SpeedCode = 5, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kControlWord, .Address = 1},
      {.Class = &AdapterFactory<TPulseCounter2ModuleAdapter>, .TypeCode = 98, .Name = "ЗЕМ 7300.5 МИ-2", .Rows = 3,
       .SpeedCode = 5, .PollTimeout = 18, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TPulseCounter15ModuleAdapter>, .Row = 0, .Caption = "Серийный номер", .Code = "SN",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPulseCounter15ModuleAdapter>, .Row = 16, .Caption = "Код состояния", .Code = "КС",
       .Kind = 3, .Format = 1, .Offset = 62, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TDiscreteInput256ModuleAdapter>, .Row = 0, .Caption = "Транзакция", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 0, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TDiscreteInput256ModuleAdapter>, .Row = 1, .Caption = "Регистр 1", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 1, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TDiscreteInput256ModuleAdapter>, .Row = 32, .Caption = "Регистр 32", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 32, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TDiscreteInOut16RCModuleAdapter>, .Row = 2, .Caption = "Триггер 2", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 4, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TDiscreteInOut12AltModuleAdapter>, .Row = 3, .Caption = "Транзакция", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 6, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPulseCounter2ModuleArchAdapter>, .Row = 0, .Caption = "Флаг", .Code = "",
       .Kind = 0, .Format = 1, .Offset = 0, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TPulseCounter2ModuleArchAdapter>, .Row = 4, .Caption = "Год", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 9, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
      {.Class = &AdapterFactory<TPulseCounter2ModuleArchAdapter>, .Row = 9, .Caption = "Секунды", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 14, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 37},
  };
  // clang-format on
  ExpectSpots(rows);

  // Each choice gives a class, a row selection, the expected request mask and the expected poll
  // estimate. One request costs 18 × 3 × 50 = 2700 on top of the fixed 200, and an empty selection
  // costs only the 200. All ten archive rows touch groups 0, 1 and 37. Bits 0 and 1 of byte 0 give
  // 03 and bit 5 of byte 4 gives 20, while three requests give 8300.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TPulseCounter15ModuleAdapter>, AllRows(17), "0100000000", 18 * 3 * 50 + 200},
      {&AdapterFactory<TPulseCounter2ModuleAdapter>, 0, "0000000000", 200},
      // The record number alone is group 0, the flag group 1, a stamp 37.
      {&AdapterFactory<TPulseCounter2ModuleArchAdapter>, Row(3), "0100000000", 1 * 18 * 3 * 50 + 200},
      {&AdapterFactory<TPulseCounter2ModuleArchAdapter>, Row(0), "0200000000", 1 * 18 * 3 * 50 + 200},
      {&AdapterFactory<TPulseCounter2ModuleArchAdapter>, Row(8), "0000000020", 1 * 18 * 3 * 50 + 200},
      {&AdapterFactory<TPulseCounter2ModuleArchAdapter>, AllRows(10), "0300000020", 3 * 18 * 3 * 50 + 200},
  };
  ExpectSpots(choices);
}

TEST(IOModuleAdapters, CountersWrapAtTwoToTheThirtyTwo) {
  struct Case {
    TAdapterClassRef Class;
    int Row;
    const char* Code;
    uint8_t Format;
    uint32_t Offset;
    uint8_t Size;
  };
  // The fifteen-counter module keeps two characters of "C10" to "C15".
  const Case cases[] = {
      {&AdapterFactory<TPulseCounter15ModuleAdapter>, 1, "C1", 1, 2, 4},
      {&AdapterFactory<TPulseCounter15ModuleAdapter>, 10, "C1", 1, 38, 4},
      {&AdapterFactory<TPulseCounter15ModuleAdapter>, 15, "C1", 1, 58, 4},
      {&AdapterFactory<TPulseCounter2ModuleAdapter>, 2, "C2", 0, 4, 3},
      {&AdapterFactory<TPulseCounter2ModuleArchAdapter>, 1, "C1", 0, 1, 3},
  };
  // In the fifteen-counter module, counters are 4 bytes each after the 2-byte serial number, so
  // row r sits at 2 + 4 × (r − 1): row 10 at 38 and row 15 at 58. The two-counter forms use 3-byte
  // Format-0 fields instead.
  for (const Case& c : cases) {
    auto a = Make(c.Class);
    const TAdapterParameter& p = a->Parameters[c.Row];
    SCOPED_TRACE(a->Attributes.Name + " " + p.Caption);
    EXPECT_EQ(p.Code, c.Code);
    EXPECT_EQ(p.Kind, 1);
    EXPECT_EQ(p.Format, c.Format);
    EXPECT_EQ(p.Offset, c.Offset);
    EXPECT_EQ(p.Size, c.Size);
    EXPECT_EQ(p.MeasureGroup, 1);
    EXPECT_EQ(p.DisplayFormat, 3u);  // the eight-counter parent shows 5
    EXPECT_DOUBLE_EQ(p.Range, kRange32);
  }
  // The caption keeps the full counter number even where the code is cut to two characters.
  EXPECT_EQ(Make(&AdapterFactory<TPulseCounter15ModuleAdapter>)->Parameters[10].Caption, "Счетчик №10");
}

// The archive form differs from the plain module in its name suffix and its default row selection.
// Speed, timeout and settings stay the same.
TEST(IOModuleAdapters, ArchiveFormOfTheTwoCounterModule) {
  TPulseCounter2ModuleArchAdapter arch(nullptr);
  TPulseCounter2ModuleAdapter plain(nullptr);
  EXPECT_TRUE(arch.IsArchive());
  EXPECT_FALSE(plain.IsArchive());
  EXPECT_EQ(arch.Attributes.Name, plain.Attributes.Name + " срезы");
  EXPECT_EQ(arch.SettingsText, plain.SettingsText);
  EXPECT_EQ(arch.SpeedCode, 5);
  EXPECT_EQ(static_cast<int>(arch.PollTimeout), 18);
  // A fresh archive adapter selects only row 3, the record number, and no other row.
  for (int r = 0; r < arch.ParameterCount; ++r) EXPECT_EQ(arch.Parameters[r].Selected, r == 3) << r;
  EXPECT_EQ(arch.Parameters[3].Caption, "Номер записи");
  // The record's selected fields are packed: the record number alone.
  TResultCode res = rcOK;
  // Only selected fields are present in the record data, so the 2-byte record number comes first.
  // "3412" is read least significant byte first as 0x1234, and res is passed in to receive the
  // result code.
  auto block = arch.DecodeRecordData("3412", res);
  ASSERT_NE(block, nullptr);
  // The value still lands at index 3, the row's place in the table, not at its packed position 0.
  EXPECT_DOUBLE_EQ(block->Values[3].Value.AsDouble(), 0x1234);
}

TEST(IOModuleAdapters, ControlWordSetterWritesBytesTwoAndThree) {
  TDiscreteInOut16RCModuleAdapter a(nullptr);
  // Filling every character with F shows that only the four hex characters of bytes 2 and 3
  // change.
  a.SettingsText = std::string(42, 'F');
  a.SetControlWord(0x1234);
  // 0x1234 is stored least significant byte first, 34 then 12, at characters 4 to 7. The same
  // layout puts 8192 = 0x2000 into kControlWord as 0020.
  EXPECT_EQ(a.SettingsText, "FFFF3412" + std::string(34, 'F'));
}

}  // namespace
}  // namespace zem
