/*
 * Checks TPSC3_4Adapter and TPSC3_4Adapter1, whose tables are identical except that the second
 * adds a fifth-byte slice row at index 7, and TPSC3AdapterNoSrez, which differs from
 * TPSC3_4Adapter only in caption and type code. The address is kept as three digit characters in
 * settings bytes 0-2 and shown in the caption. A text field after it is cut or zero-padded to five
 * bytes. Selecting the tariff sum widens the request mask to all four tariff groups. A 41-byte
 * reply decodes at the offsets given in the row table.
 */
#include "adapters/PSCAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(PSCAdapters, BothTablesHaveTheirRowsGroupsAndDefaults) {
  struct Case {
    TAdapterClassRef Class;
    const char* Caption;
    int Count;
    int ReplySize;
  } cases[] = {
      {&AdapterFactory<TPSC3_4Adapter>, "Эл. сч. ПСЧ-3/4", 7, 36},
      {&AdapterFactory<TPSC3_4Adapter1>, "Эл. сч. ПСЧ-3/4 пр. мощн.", 8, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    // The second value is the expected reply size: 36 bytes for seven rows, and 41 once row 7 adds
    // its five bytes at offset 36.
    auto a = ExpectTable({c.Class, c.ReplySize});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Attributes.Name, c.Caption);
    EXPECT_EQ(a->ParameterCount, c.Count);
    EXPECT_EQ(a->SettingsText, kPSCSettings);
    // The address lives in the settings text, so GetAddress reads 1 from the default "001" while
    // the Address field stays 0.
    EXPECT_EQ(a->GetAddress(), 1);
    EXPECT_EQ(a->Address, 0);
    EXPECT_EQ(a->SpeedCode, 5);
    EXPECT_EQ(a->PollTimeout, 40);
    EXPECT_EQ(a->PollAttempts, kConfiguratorBuild ? 3 : 4);
    EXPECT_EQ(a->FrameFormat, 0);
  }
}

// Cells read by hand off the meter's record table.
TEST(PSCAdapters, SpotValuesOfTheTable) {
  // Row indexes count from 0 (the record table numbers from 1); every row
  // is a setting shown in its own unit.
  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TPSC3_4Adapter1>, .Row = 0, .Caption = "Дата", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TPSC3_4Adapter1>, .Row = 1, .Caption = "Время", .Code = "",
       .Kind = 3, .Format = 0, .Offset = 3, .Size = 3, .Setting = 1,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 4},
      {.Class = &AdapterFactory<TPSC3_4Adapter1>, .Row = 2, .Caption = "Тариф 1", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 6, .Size = 6, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPSC3_4Adapter1>, .Row = 5, .Caption = "Тариф 4", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 24, .Size = 6, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 3},
      {.Class = &AdapterFactory<TPSC3_4Adapter1>, .Row = 6, .Caption = "Сумма по тарифам", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 30, .Size = 6, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TPSC3_4Adapter1>, .Row = 7, .Caption = "30-м. срез", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 36, .Size = 5, .Setting = 1,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 5},
  };
  // clang-format on
  auto a = TPSC3_4Adapter1::Create(nullptr);
  ExpectSpots(rows);
  // The first table is the second without its last row.
  auto first = TPSC3_4Adapter::Create(nullptr);
  // Rows compare whole, so every field of the first seven rows must match. The group string, which
  // has one entry per row, must equal the first seven entries of the longer one.
  for (int i = 0; i < first->ParameterCount; ++i) EXPECT_EQ(first->Parameters[i], a->Parameters[i]) << i;
  EXPECT_EQ(first->RequestGroups(), a->RequestGroups().substr(0, 7));
}

TEST(PSCAdapters, AddressIsThreeDigitCharactersInTheSettings) {
  struct Case {
    int32_t Address;
    const char* Bytes;  // settings bytes 0-2
    int32_t Read;
    const char* Caption;
  } cases[] = {
      {1234, "323334", 234, "Эл. сч. ПСЧ-3/4 №234"},
      {7, "303037", 7, "Эл. сч. ПСЧ-3/4 №7"},
      {0, "303030", 0, "Эл. сч. ПСЧ-3/4 №0"},
      {999, "393939", 999, "Эл. сч. ПСЧ-3/4 №999"},
      // No three-digit form: refused, the settings and caption stay.
      {-5, "303031", 1, "Эл. сч. ПСЧ-3/4"},
  };
  for (const Case& c : cases) {
    auto a = TPSC3_4Adapter::Create(nullptr);
    // SetAddress keeps three decimal digits. 1234 becomes "234" and reads back as 234, while 7 is
    // zero-padded to "007". The caption gains "№" and the number read back, and the Address field
    // stays 0 in every case.
    a->SetAddress(c.Address);
    EXPECT_EQ(a->SettingsText, c.Bytes + std::string(kPSCSettings.substr(6))) << c.Address;
    EXPECT_EQ(a->GetAddress(), c.Read) << c.Address;
    EXPECT_EQ(a->Attributes.Name, c.Caption);
    EXPECT_EQ(a->Address, 0);
  }
  // Characters that are no decimal number ("1A2", NULs, "+-5") read as
  // address 0.
  for (const char* bytes : {"314132", "000000", "2B2D35"}) {
    auto a = TPSC3_4Adapter::Create(nullptr);
    // Bytes 0-2 are overwritten directly, bypassing SetAddress, so GetAddress must cope with any
    // characters; those not forming a decimal number give 0.
    a->SettingsText.replace(0, 6, bytes);
    EXPECT_EQ(a->GetAddress(), 0) << bytes;
  }
}

TEST(PSCAdapters, SettingsTextKeepsToItsFiveBytes) {
  constexpr TTextWriter kWriteText = &WriteWith<TPSC3_4Adapter, &TPSC3_4Adapter::WriteSettingsText>;
  // Each spot writes a text and expects exactly five bytes. Shorter text is zero-padded ("12"
  // leaves three zero bytes), and longer text is cut after five characters. Cyrillic letters take
  // one byte each, so six-letter "привет" loses its last letter.
  const TPasswordSpot texts[] = {
      {&AdapterFactory<TPSC3_4Adapter>, kWriteText, 3, "83571", "3833353731"},
      {&AdapterFactory<TPSC3_4Adapter>, kWriteText, 3, "12", "3132000000"},
      {&AdapterFactory<TPSC3_4Adapter>, kWriteText, 3, "1234567", "3132333435"},
      {&AdapterFactory<TPSC3_4Adapter>, kWriteText, 3, "тест", "F2E5F1F200"},
      {&AdapterFactory<TPSC3_4Adapter>, kWriteText, 3, "привет", "EFF0E8E2E5"},
      {&AdapterFactory<TPSC3_4Adapter1>, kWriteText, 3, "1", "3100000000"},
  };
  ExpectSpots(texts);
  // A new adapter: the address "001", then the text.
  EXPECT_EQ(TPSC3_4Adapter::Create(nullptr)->SettingsText, kPSCSettings);
}

TEST(PSCAdapters, AskingForTheSumAlsoAsksForTheFourTariffs) {
  // Selection: bit i chooses row index i.
  const TMaskSpot masks[] = {
      {&AdapterFactory<TPSC3_4Adapter>, 0, "0000000000"},
      {&AdapterFactory<TPSC3_4Adapter>, 1 << 6, "0F00000000"},
      {&AdapterFactory<TPSC3_4Adapter>, 0b11, "1000000000"},
      {&AdapterFactory<TPSC3_4Adapter>, 1 << 3, "0200000000"},
      {&AdapterFactory<TPSC3_4Adapter1>, 1 << 7, "2000000000"},
      {&AdapterFactory<TPSC3_4Adapter1>, 1 << 7 | 1 << 6 | 1, "3F00000000"},
  };
  // Row 6 is the tariff sum, and choosing it sets groups 0-3, giving 0F. Rows 0 and 1 share group
  // 4 (10), row 3 alone is group 1 (02), and slice row 7 is group 5 (20). So rows 7, 6 and 0 give
  // 20 + 0F + 10 = 3F.
  ExpectSpots(masks);
  // The image's mask goes through the same rule.
  auto a = TPSC3_4Adapter::Create(nullptr);
  a->Parameters[6].Selected = true;
  // StoreRequestMask builds the mask from the rows' Selected flags. It writes the mask into the
  // settings text from hex character 32, which is byte 16.
  a->StoreRequestMask();
  EXPECT_EQ(a->SettingsText.substr(32), "0F00000000");
}

TEST(PSCAdapters, PollReplyDecodesAtTheMetersOffsets) {
  // Multi-byte fields are read low byte first: the date bytes "240615" give 150624. Rows given no
  // bytes decode to 0. Row 6, the tariff sum, stays 0 although tariffs 1 and 4 are set, so the sum
  // comes from the reply and is not added up.
  Expect(TDecodeSpot{.Class = &AdapterFactory<TPSC3_4Adapter1>,
                     .Bytes = 41,
                     .Fields = {{0, "240615"},         // date, BCD
                                {6, "452301000087"},   // tariff 1: 123.45
                                {24, "250000000088"},  // tariff 4: 2.5
                                {36, "0100000087"}},   // 30-minute value: 1
                     .Values = {{0, 150624}, {1, 0}, {2, 123.45}, {3, 0}, {5, 2.5}, {6, 0}, {7, 1}}});
}

TEST(PSCAdapters, MeterWithoutSlicesDiffersOnlyInItsCaption) {
  TPSC3AdapterNoSrez a(nullptr);
  TPSC3_4Adapter meter(nullptr);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. ПСЧ-3 без срезов");
  EXPECT_EQ(a.ParameterCount, meter.ParameterCount);
  for (int r = 0; r < a.ParameterCount; ++r) EXPECT_EQ(a.Parameters[r].Caption, meter.Parameters[r].Caption);
  EXPECT_EQ(a.RequestGroups(), meter.RequestGroups());
  EXPECT_EQ(a.SettingsText, meter.SettingsText);
  EXPECT_EQ(a.SpeedCode, meter.SpeedCode);
  EXPECT_EQ(a.PollTimeout, meter.PollTimeout);
  EXPECT_EQ(a.PollAttempts, meter.PollAttempts);
  EXPECT_EQ(a.Address, meter.Address);
  EXPECT_EQ(a.GetAddress(), meter.GetAddress());
  EXPECT_EQ(a.BuildRequestMask(1 << 6), meter.BuildRequestMask(1 << 6));
  EXPECT_FALSE(a.IsArchive());
  // Type code 84 must map to a factory for this class, checked through its caption. Unlike the
  // archive adapter, this class is not an archive.
  const TAdapterClassRef c = RCAdapterClassByType(84);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c(nullptr)->Attributes.Name, a.Attributes.Name);
}

}  // namespace
}  // namespace zem
