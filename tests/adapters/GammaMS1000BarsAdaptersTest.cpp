#include "adapters/GammaMS1000BarsAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(GammaMS1000BarsAdapters, TablesRunOnWithOneGroupPerRow) {
  ExpectSpots<TReplyTable>({{&AdapterFactory<TGamma3>, 135},
                            {&AdapterFactory<TGamma1>, 135},
                            {&AdapterFactory<TMS1000>, 119},
                            {&AdapterFactory<TBars>, 63},
                            {&AdapterFactory<TBars3>, 113}});
}

TEST(GammaMS1000BarsAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  const TClassSpot classes[] = {
      {&AdapterFactory<TGamma3>, 105, "Эл. сч. Гамма-3", 40, 5, 2, kBaseAttempts, 2, 2, kZeroSettings, 0},
      {&AdapterFactory<TMS1000>, 106, "Эл. сч. МС1000", 23, 5, 2, kBaseAttempts, 2, 0, kZeroSettings, 0},
      {&AdapterFactory<TBars>, 107, "Эл. сч. Барс", 17, 5, 5, kBaseAttempts, 2, 1, kZeroSettings, 0},
      {&AdapterFactory<TGamma1>, 119, "Эл. сч. Гамма-1", 40, 5, 2, kBaseAttempts, 2, 2, kZeroSettings, 0},
      {&AdapterFactory<TBars3>, 126, "Эл. сч. Барс 3", 36, 8, 10, kBaseAttempts, 2, 0, kZeroSettings, 0},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<TGamma3>, 5, "Версия платы", "", 3, 1, 11, 2, 0, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TGamma3>, 21, "Реактивная энергия 4 квд 2", "", 1, 1, 73, 4, 0, 2, 13, 13, 5, 0.01, 5},
      {&AdapterFactory<TGamma3>, 34, "Ток фазы A", "Ia", 0, 1, 117, 3, 1, 10, 0, 0, 5, 0.001, 8},
      {&AdapterFactory<TGamma1>, 39, "Полная мощность по фазе C", "Sc", 0, 1, 132, 3, 1, 8, 8, 8, 5, 0.01, 8},
      {&AdapterFactory<TMS1000>, 0, "Серийный номер", "SN", 3, 0, 0, 4, 1, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TMS1000>, 20, "Обратная энергия", "", 1, 2, 105, 6, 0, 2, 9, 9, 5, 1, 21},
      {&AdapterFactory<TMS1000>, 22, "Текущая мощность", "", 0, 2, 115, 4, 1, 8, 1, 1, 5, 1, 23},
      {&AdapterFactory<TBars>, 11, "Адрес счетчика", "", 3, 0, 21, 2, 0, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TBars>, 16, "Энергия тариф 4", "", 0, 2, 55, 8, 1, 2, 9, 9, 5, 1, 1},
      {&AdapterFactory<TBars3>, 11, "R+", "", 1, 1, 32, 4, 1, 2, 12, 12, 5, 1, 2},
      {&AdapterFactory<TBars3>, 27, "Q", "", 4, 1, 96, 4, 1, 8, 4, 4, 5, 1, 8},
      {&AdapterFactory<TBars3>, 34, "Интервал записи графика", "", 3, 1, 109, 1, 0, 14, 1, 1, 3, 1, 9},
  };
  ExpectSpots(rows);

  const TChoiceSpot choices[] = {
      {&AdapterFactory<TGamma3>, AllRows(40), "FF01000000", 2900},
      {&AdapterFactory<TMS1000>, AllRows(23), "FEFFFF0000", 7100},
      {&AdapterFactory<TMS1000>, Row(0), "0200000000", 500},
      {&AdapterFactory<TMS1000>, Row(22), "0000800000", 500},
      {&AdapterFactory<TBars>, AllRows(17), "0300000000", 1700},
      {&AdapterFactory<TBars3>, AllRows(36), "FF03000000", 15200},
      // The totals A+ and R+ come with one request.
      {&AdapterFactory<TBars3>, Row(6) | Row(11), "0400000000", 1700},
  };
  ExpectSpots(choices);
  for (TAdapterClassRef c : {&AdapterFactory<TGamma3>, &AdapterFactory<TGamma1>, &AdapterFactory<TMS1000>,
                             &AdapterFactory<TBars>, &AdapterFactory<TBars3>}) {
    EXPECT_EQ(Make(c)->BuildRequestMask(0), "0000000000");
  }
}

TEST(GammaMS1000BarsAdapters, AddressFieldsOfEachMeter) {
  struct Case {
    TAdapterClassRef Class;
    int32_t Address;
    std::string_view Bytes;  // settings bytes 0-2 afterwards
    std::string_view Name;
  };
  const Case cases[] = {
      {&AdapterFactory<TBars>, 123456, "563412", "Эл. сч. Барс №123456"},
      {&AdapterFactory<TBars3>, 123456, "40E201", "Эл. сч. Барс 3 №123456"},
      {&AdapterFactory<TGamma3>, 70000, "701101", "Эл. сч. Гамма-3 №70000"},
      {&AdapterFactory<TGamma1>, 16777215, "FFFFFF", "Эл. сч. Гамма-1 №16777215"},
  };
  for (const Case& c : cases) {
    auto a = Make(c.Class);
    a->SetAddress(c.Address);
    EXPECT_EQ(a->SettingsText, std::string(c.Bytes) + std::string(36, '0')) << c.Name;
    EXPECT_EQ(a->GetAddress(), c.Address) << c.Name;
    EXPECT_EQ(a->Attributes.Name, c.Name);
    EXPECT_EQ(a->Address, 1) << c.Name;
  }
}

// An address without six decimal digits is written as the value encoder
// writes it: the leading six digits (of its magnitude, for a negative one).
TEST(GammaMS1000BarsAdapters, BarsWritesAddressesWithoutSixDecimalDigitsAsTheEncoderDoes) {
  struct Case {
    int32_t Address;
    std::string_view Bytes;  // settings bytes 0-2 afterwards
    int32_t ReadBack;
  };
  const Case cases[] = {
      {999999, "999999", 999999},
      {1000000, "000010", 100000},
      {-1, "010000", 1},
      {2147483647, "484721", 214748},
      {-2147483647 - 1, "484721", 214748},
  };
  for (const Case& c : cases) {
    TBars a(nullptr);
    a.SetAddress(c.Address);
    EXPECT_EQ(a.SettingsText, std::string(c.Bytes) + std::string(36, '0')) << c.Address;
    EXPECT_EQ(a.GetAddress(), c.ReadBack) << c.Address;
    EXPECT_EQ(a.Attributes.Name, "Эл. сч. Барс №" + std::to_string(c.ReadBack)) << c.Address;
  }
}

TEST(GammaMS1000BarsAdapters, MS1000ReadsTwelveBcdDigitsAndChangesOnlyWithItsSettings) {
  TMS1000 a(nullptr);
  a.SetAddress(5);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. МС1000");
  EXPECT_EQ(a.SettingsText, kZeroSettings);
  EXPECT_EQ(a.Address, 1);
  a.SettingsText.replace(0, 12, "214365870900");
  EXPECT_EQ(a.GetAddress(), 987654321);
  // Ten to the power ten: its low 32 bits.
  a.SettingsText.replace(0, 12, "000000000001");
  EXPECT_EQ(a.GetAddress(), 1410065408);
}

}  // namespace
}  // namespace zem
