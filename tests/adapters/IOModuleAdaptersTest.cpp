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
constexpr double kRange32 = 4294967296.0;

TEST(IOModuleAdapters, TablesRunOnWithTheirGroups) {
  ExpectSpots<TReplyTable>({
      {&AdapterFactory<TPulseCounter15ModuleAdapter>, 64},    {&AdapterFactory<TDiscreteInput256ModuleAdapter>, 33},
      {&AdapterFactory<TDiscreteInOut16RCModuleAdapter>, 7},  {&AdapterFactory<TDiscreteInOut12ModuleAdapter>, 7},
      {&AdapterFactory<TDiscreteInOut12AltModuleAdapter>, 7}, {&AdapterFactory<TPulseCounter2ModuleAdapter>, 7},
      {&AdapterFactory<TPulseCounter2ModuleArchAdapter>, 15},
  });
}

TEST(IOModuleAdapters, DefaultsRowsAndChoicesAreTheModules) {
  const TClassSpot classes[] = {
      {&AdapterFactory<TPulseCounter15ModuleAdapter>, 68, "ЗЕМ 7300.5 МИ-15", 17, 6, 18, kBaseAttempts, 2, 0, kZeroSettings,
       1},
      {&AdapterFactory<TDiscreteInput256ModuleAdapter>, 72, "ЗЕМ 7300.5 МДВ-256", 33, 4, 4, kBaseAttempts, 1, 0, kZeroSettings,
       1},
      {&AdapterFactory<TDiscreteInOut16RCModuleAdapter>, 85, "ЗЕМ 7300.2RC МДВВ-16", 4, 5, 10, kBaseAttempts, 2, 0,
       kControlWord, 1},
      {&AdapterFactory<TDiscreteInOut12ModuleAdapter>, 113, "ЗЕМ 7300.5 МДВВ-12", 4, 5, 6, kBaseAttempts, 2, 0,
       kControlWord, 1},
      {&AdapterFactory<TDiscreteInOut12AltModuleAdapter>, 133, "ЗЕМ 7300.5 МДВВ-12.2", 4, 5, 6, kBaseAttempts, 2, 0,
       kControlWord, 1},
      {&AdapterFactory<TPulseCounter2ModuleAdapter>, 98, "ЗЕМ 7300.5 МИ-2", 3, 5, 18, kBaseAttempts, 2, 0, kZeroSettings, 1},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<TPulseCounter15ModuleAdapter>, 0, "Серийный номер", "SN", 3, 0, 0, 2, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TPulseCounter15ModuleAdapter>, 16, "Код состояния", "КС", 3, 1, 62, 2, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TDiscreteInput256ModuleAdapter>, 0, "Транзакция", "", 0, 1, 0, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TDiscreteInput256ModuleAdapter>, 1, "Регистр 1", "", 0, 1, 1, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TDiscreteInput256ModuleAdapter>, 32, "Регистр 32", "", 0, 1, 32, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TDiscreteInOut16RCModuleAdapter>, 2, "Триггер 2", "", 0, 1, 4, 2, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TDiscreteInOut12AltModuleAdapter>, 3, "Транзакция", "", 0, 1, 6, 1, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TPulseCounter2ModuleArchAdapter>, 0, "Флаг", "", 0, 1, 0, 1, 0, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TPulseCounter2ModuleArchAdapter>, 4, "Год", "", 3, 0, 9, 1, 1, 0, 0, 0, 3, 1, 37},
      {&AdapterFactory<TPulseCounter2ModuleArchAdapter>, 9, "Секунды", "", 3, 0, 14, 1, 1, 0, 0, 0, 3, 1, 37},
  };
  ExpectSpots(rows);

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
  EXPECT_EQ(Make(&AdapterFactory<TPulseCounter15ModuleAdapter>)->Parameters[10].Caption, "Счетчик №10");
}

TEST(IOModuleAdapters, ArchiveFormOfTheTwoCounterModule) {
  TPulseCounter2ModuleArchAdapter arch(nullptr);
  TPulseCounter2ModuleAdapter plain(nullptr);
  EXPECT_TRUE(arch.IsArchive());
  EXPECT_FALSE(plain.IsArchive());
  EXPECT_EQ(arch.Attributes.Name, plain.Attributes.Name + " срезы");
  EXPECT_EQ(arch.SettingsText, plain.SettingsText);
  EXPECT_EQ(arch.SpeedCode, 5);
  EXPECT_EQ(static_cast<int>(arch.PollTimeout), 18);
  for (int r = 0; r < arch.ParameterCount; ++r) EXPECT_EQ(arch.Parameters[r].Selected, r == 3) << r;
  EXPECT_EQ(arch.Parameters[3].Caption, "Номер записи");
  // The record's selected fields are packed: the record number alone.
  TResultCode res = rcOK;
  auto block = arch.DecodeRecordData("3412", res);
  ASSERT_NE(block, nullptr);
  EXPECT_DOUBLE_EQ(block->Values[3].Value.AsDouble(), 0x1234);
}

TEST(IOModuleAdapters, ControlWordSetterWritesBytesTwoAndThree) {
  TDiscreteInOut16RCModuleAdapter a(nullptr);
  a.SettingsText = std::string(42, 'F');
  a.SetControlWord(0x1234);
  EXPECT_EQ(a.SettingsText, "FFFF3412" + std::string(34, 'F'));
}

}  // namespace
}  // namespace zem
