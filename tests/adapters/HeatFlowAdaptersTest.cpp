/*
 * Checks the TERM-02, Multical-III 66R, US800 flow meter and Pulsar-24M radio module adapters
 * against literal defaults, row tables and request masks. It also covers details specific to each
 * class. These are captions that mix Latin and Cyrillic letters, addresses stored in the settings
 * text, and the US800 flow factor. The factor is read back with ReadValueAt as a number rather
 * than compared as hex text.
 */
#include "adapters/HeatFlowAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "core/Mathem.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(HeatFlowAdapters, TablesRunOnWithOneGroupPerRow) {
  // Each figure equals the last row's Offset plus Size. TERM row 22 ends at 105 + 3 = 108,
  // Multical row 16 at 56 + 2 = 58, US800 row 7 at 37 + 1 = 38, and Pulsar row 27 at 127 + 4 =
  // 131.
  ExpectSpots<TReplyTable>({{&AdapterFactory<TTERM02Adapter>, 108},
                            {&AdapterFactory<TMultical3_66RAdapter>, 58},
                            {&AdapterFactory<TUS800>, 38},
                            {&AdapterFactory<TPulsar24M>, 131}});
}

// Multical codes are two characters, padded with a space where one letter suffices ("C ", "H ", "E
// "). TERM rows set Unit and leave Unit2 0, while the Multical rows shown here do the reverse.
TEST(HeatFlowAdapters, DefaultsRowsAndChoicesAreTheDevices) {
  // The class table then only confirms that a fresh US800 reproduces these same settings.
  const std::string us800 = Make(&AdapterFactory<TUS800>)->SettingsText;  // the factor: own case below
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TTERM02Adapter>, .TypeCode = 71, .Name = "ТЭРМ-02.3/4/5", .Rows = 23,
       .SpeedCode = 5, .PollTimeout = 24, .PollAttempts = kBaseAttempts, .LineFormat = 1, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
      {.Class = &AdapterFactory<TMultical3_66RAdapter>, .TypeCode = 81, .Name = "Multical-III 66R", .Rows = 17,
       .SpeedCode = 0, .PollTimeout = 120, .PollAttempts = 5, .LineFormat = 3, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 1},
      {.Class = &AdapterFactory<TUS800>, .TypeCode = 117, .Name = "Расходомер US800", .Rows = 8,
       .SpeedCode = 5, .PollTimeout = 6, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = us800, .Address = 1},
      {.Class = &AdapterFactory<TPulsar24M>, .TypeCode = 120, .Name = "Радиомодуль Пульсар-24М", .Rows = 28,
       .SpeedCode = 4, .PollTimeout = 8, .PollAttempts = 3, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kZeroSettings, .Address = 0},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TTERM02Adapter>, .Row = 0, .Caption = "Код ошибки", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 0, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TTERM02Adapter>, .Row = 1, .Caption = "FM1", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 2, .Size = 5, .Setting = 1,
       .Group = 6, .Unit = 5, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TTERM02Adapter>, .Row = 5, .Caption = "P1", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 22, .Size = 5, .Setting = 1,
       .Group = 8, .Unit = 3, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TTERM02Adapter>, .Row = 11, .Caption = "p1", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 52, .Size = 5, .Setting = 1,
       .Group = 7, .Unit = 2, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TTERM02Adapter>, .Row = 22, .Caption = "Тош", .Code = "",
       .Kind = 1, .Format = 1, .Offset = 105, .Size = 3, .Setting = 1,
       .Group = 14, .Unit = 1, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMultical3_66RAdapter>, .Row = 2, .Caption = "Код конфигурации FF-GG", .Code = "C ",
       .Kind = 3, .Format = 0, .Offset = 6, .Size = 2, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMultical3_66RAdapter>, .Row = 4, .Caption = "Наработка", .Code = "H ",
       .Kind = 3, .Format = 0, .Offset = 11, .Size = 3, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical3_66RAdapter>, .Row = 5, .Caption = "Энергия", .Code = "E ",
       .Kind = 1, .Format = 0, .Offset = 14, .Size = 4, .Setting = 0,
       .Group = 2, .Unit = 0, .Unit2 = 3, .Display = 5, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical3_66RAdapter>, .Row = 9, .Caption = "Масса обр.", .Code = "M2",
       .Kind = 1, .Format = 0, .Offset = 30, .Size = 4, .Setting = 0,
       .Group = 4, .Unit = 0, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TMultical3_66RAdapter>, .Row = 14, .Caption = "Темп. под.", .Code = "t1",
       .Kind = 0, .Format = 0, .Offset = 50, .Size = 3, .Setting = 0,
       .Group = 5, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 0.01, .RequestGroup = 1},
      {.Class = &AdapterFactory<TMultical3_66RAdapter>, .Row = 16, .Caption = "Код ошибки", .Code = "Er",
       .Kind = 3, .Format = 1, .Offset = 56, .Size = 2, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TUS800>, .Row = 0, .Caption = "Расход по каналу 1", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 0, .Size = 6, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TUS800>, .Row = 3, .Caption = "Накопленный объем по каналу 2", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 18, .Size = 6, .Setting = 0,
       .Group = 1, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TUS800>, .Row = 7, .Caption = "Статус канала 2", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 37, .Size = 1, .Setting = 0,
       .Group = 1, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 7},
      {.Class = &AdapterFactory<TPulsar24M>, .Row = 2, .Caption = "Код ошибки", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 6, .Size = 1, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 1},
      {.Class = &AdapterFactory<TPulsar24M>, .Row = 3, .Caption = "Объем 1", .Code = "",
       .Kind = 2, .Format = 2, .Offset = 7, .Size = 5, .Setting = 1,
       .Group = 3, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TPulsar24M>, .Row = 26, .Caption = "Объем 24", .Code = "",
       .Kind = 2, .Format = 2, .Offset = 122, .Size = 5, .Setting = 1,
       .Group = 3, .Unit = 0, .Unit2 = 0, .Display = 5, .Scale = 1, .RequestGroup = 2},
      {.Class = &AdapterFactory<TPulsar24M>, .Row = 27, .Caption = "Качество линий связи", .Code = "",
       .Kind = 3, .Format = 1, .Offset = 127, .Size = 4, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 3},
  };
  // clang-format on
  ExpectSpots(rows);

  // Mask bits follow RequestGroup. Every TERM row is group 0, so row 7 alone costs the same as all
  // rows. Multical rows 0 to 3 need group 0 only, and reaching row 4 (group 1) sets 03. The last
  // figure is 200 plus a per-class step for each set bit. The step is 3600 for TERM, 30000 for
  // Multical, 900 for US800 (eight bits, 7400) and 1200 for Pulsar (four bits, 5000).
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TTERM02Adapter>, AllRows(23), "0100000000", 3800},
      {&AdapterFactory<TTERM02Adapter>, Row(7), "0100000000", 3800},
      {&AdapterFactory<TTERM02Adapter>, 0, "0000000000", 200},
      {&AdapterFactory<TMultical3_66RAdapter>, AllRows(17), "0300000000", 60200},
      {&AdapterFactory<TMultical3_66RAdapter>, RowRange(0, 3), "0100000000", 30200},
      {&AdapterFactory<TMultical3_66RAdapter>, RowRange(0, 4), "0300000000", 60200},
      {&AdapterFactory<TUS800>, AllRows(8), "FF00000000", 7400},
      {&AdapterFactory<TPulsar24M>, AllRows(28), "0F00000000", 5000},
      {&AdapterFactory<TPulsar24M>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

// Each literal is split where the alphabet changes, so every expectation fixes whether the first
// letter is Latin or Cyrillic.
TEST(HeatFlowAdapters, CaptionsKeepTheirLatinLetters) {
  TTERM02Adapter term(nullptr);
  EXPECT_EQ(term.Parameters[21].Caption, "T" "общ");  // Latin T
  EXPECT_EQ(term.Parameters[9].Caption, "t" "хв");   // Latin t, Cyrillic х
  EXPECT_EQ(term.Parameters[16].Caption, "М" "1");   // Cyrillic М
  EXPECT_EQ(term.Parameters[18].Caption, "E1");      // Latin E
  TMultical3_66RAdapter multical(nullptr);
  EXPECT_EQ(multical.Parameters[12].Caption, "C" "четчик А");  // Latin C, Cyrillic А
  // Unlike "Счетчик А" above, this caption is Cyrillic throughout.
  EXPECT_EQ(multical.Parameters[13].Caption, "Счетчик Б");
}

// TERM stores a binary address low byte first in settings bytes 0-1, so 300 = 0x012C becomes 2C 01
// and 7 becomes 07 00. Pulsar stores eight decimal digits two per byte, low pair first, so
// 12345678 becomes 78 56 34 12. Both set Address to 1 and gain the № suffix only once an address
// is set.
TEST(HeatFlowAdapters, AddressesInTheSettingsBlockReplaceTheCaptionNumber) {
  TTERM02Adapter term(nullptr);
  EXPECT_EQ(term.Attributes.Name, "ТЭРМ-02.3/4/5");
  term.SetAddress(300);
  EXPECT_EQ(term.SettingsText, "2C01" + std::string(38, '0'));
  EXPECT_EQ(term.GetAddress(), 300);
  EXPECT_EQ(term.Attributes.Name, "ТЭРМ-02.3/4/5 №300");
  // A second SetAddress replaces both the bytes and the suffix, leaving no trace of 300.
  term.SetAddress(7);
  EXPECT_EQ(term.SettingsText, "0700" + std::string(38, '0'));
  EXPECT_EQ(term.Attributes.Name, "ТЭРМ-02.3/4/5 №7");
  EXPECT_EQ(term.Address, 1);

  TPulsar24M pulsar(nullptr);
  EXPECT_EQ(pulsar.Attributes.Name.find("№"), std::string::npos);
  pulsar.SetAddress(12345678);
  // Eight digits plus 34 zeros fill the 42-digit settings text.
  EXPECT_EQ(pulsar.SettingsText, "78563412" + std::string(34, '0'));
  EXPECT_EQ(pulsar.GetAddress(), 12345678);
  EXPECT_EQ(pulsar.Attributes.Name, "Радиомодуль Пульсар-24М №12345678");
  EXPECT_EQ(pulsar.Address, 1);
}

// The factor occupies the first six settings bytes, twelve hex digits, and defaults to 0.001.
// SetFactor rewrites only those digits and leaves the remaining 30 at zero.
TEST(HeatFlowAdapters, FlowMeterFactorIsAFloatInSettingsBytes0To5) {
  TUS800 a(nullptr);
  EXPECT_NEAR(static_cast<double>(ReadValueAt(a.SettingsText, 0, 2, 6)), 0.001, 1e-12);
  EXPECT_EQ(a.SettingsText.substr(12), std::string(30, '0'));
  a.SetFactor(2.5L);
  EXPECT_NEAR(static_cast<double>(ReadValueAt(a.SettingsText, 0, 2, 6)), 2.5, 1e-12);
  EXPECT_EQ(a.SettingsText.substr(12), std::string(30, '0'));
  // Writing the factor leaves GetAddress returning 1.
  EXPECT_EQ(a.GetAddress(), 1);
}

}  // namespace
}  // namespace zem
