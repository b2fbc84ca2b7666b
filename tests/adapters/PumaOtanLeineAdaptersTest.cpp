#include "adapters/PumaOtanLeineAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"
#include "core/Zem32.h"

namespace zem {
namespace {

using namespace adapter_spots;

// Byte 0 = 1, bytes 1-6 the codes of "482059", byte 7 = F8.
constexpr std::string_view kOtanSettings = "01" "343832303539" "F8" "00000000000000000000000000";

TEST(PumaOtanLeineAdapters, TablesRunOnAndTheOtanGroupsStopShortOfItsLastRows) {
  ExpectSpots<TReplyTable>(
      {{&AdapterFactory<TPuma103>, 32, 10}, {&AdapterFactory<TOtan>, 124, 32}, {&AdapterFactory<TLeineEl>, 42, 12}});
}

TEST(PumaOtanLeineAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  const TClassSpot classes[] = {
      {&AdapterFactory<TPuma103>, 148, "Эл. сч. Пума-103", 10, 8, 10, kBaseAttempts, 2, 0, kZeroSettings, 1},
      {&AdapterFactory<TOtan>, 151, "Эл. сч. Отан", 36, 5, 4, kBaseAttempts, 2, 0, kOtanSettings, 1},
      {&AdapterFactory<TLeineEl>, 121, "Эл. сч. Лейне Электро-01М", 12, 6, 4, 3, 2, 0, kZeroSettings, 0},
  };
  ExpectSpots(classes);

  const TRowSpot rows[] = {
      {&AdapterFactory<TPuma103>, 3, "Флаги", "", 3, 1, 7, 3, 0, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TPuma103>, 5, "Сумма тарифных регистров", "", 1, 1, 11, 5, 0, 2, 9, 9, 5, 0.01, 2},
      {&AdapterFactory<TPuma103>, 9, "Тариф 4", "", 1, 1, 28, 4, 0, 2, 9, 9, 5, 0.01, 2},
      {&AdapterFactory<TOtan>, 0, "Серийный номер", "SN", 3, 0, 0, 5, 1, 0, 0, 0, 3, 1, 1},
      {&AdapterFactory<TOtan>, 5, "Ki", "", 3, 1, 15, 4, 0, 0, 2, 0, 3, 1, 4},
      {&AdapterFactory<TOtan>, 22, "R-", "", 1, 0, 83, 4, 1, 2, 13, 13, 5, 0.01, 5},
      {&AdapterFactory<TOtan>, 23, "R1-", "", 1, 0, 87, 4, 1, 2, 13, 13, 5, 0.01, 6},
      {&AdapterFactory<TOtan>, 27, "Ua", "", 0, 0, 103, 2, 0, 11, 0, 0, 5, 0.1, 6},
      {&AdapterFactory<TOtan>, 31, "Ib", "", 0, 0, 112, 3, 0, 10, 0, 0, 5, 0.001, 6},
      {&AdapterFactory<TOtan>, 32, "Ic", "", 0, 0, 115, 3, 0, 10, 0, 0, 5, 0.001, -1},
      // The code "COSc" is kept as its first two characters.
      {&AdapterFactory<TOtan>, 35, "Kоэф. мощности ф.C", "CO", 0, 0, 122, 2, 1, 1, 1, 1, 5, 0.0001, -1},
      {&AdapterFactory<TLeineEl>, 2, "День недели", "", 3, 1, 6, 1, 1, 0, 0, 0, 3, 1, 0},
      {&AdapterFactory<TLeineEl>, 7, "Энергия по 1 тарифу за месяц", "", 2, 0, 23, 4, 1, 2, 9, 9, 5, 0.01, 1},
      {&AdapterFactory<TLeineEl>, 11, "Текущая средняя мощность", "", 0, 0, 39, 3, 1, 8, 0, 0, 5, 1, 2},
  };
  ExpectSpots(rows);

  const TChoiceSpot choices[] = {
      {&AdapterFactory<TPuma103>, AllRows(10), "0700000000", 4700},
      {&AdapterFactory<TPuma103>, 0, "0000000000", 200},
      {&AdapterFactory<TOtan>, AllRows(36), "7E00000000", 3800},
      // The last current and the power factors belong to no group.
      {&AdapterFactory<TOtan>, RowRange(32, 35), "0000000000", 200},
      {&AdapterFactory<TOtan>, Row(31) | Row(35), "4000000000", 800},
      {&AdapterFactory<TOtan>, 0, "0000000000", 200},
      {&AdapterFactory<TLeineEl>, AllRows(12), "0700000000", 2000},
      {&AdapterFactory<TLeineEl>, 0, "0000000000", 200},
  };
  ExpectSpots(choices);
}

TEST(PumaOtanLeineAdapters, OtanRowsWithoutGroupStillCountInTheReply) {
  TOtan a(nullptr);
  EXPECT_EQ(a.TotalSize(false), 124);
}

TEST(PumaOtanLeineAdapters, OtanSettersKeepToTheirBytes) {
  struct Case {
    const char* What;
    void (*Apply)(TOtan&);
    std::string_view Settings;
  };
  const Case cases[] = {
      {"byte 7 = FF", [](TOtan& a) { a.SetByte7(0xFF); }, "01343832303539FE00000000000000000000000000"},
      {"byte 7 = 1", [](TOtan& a) { a.SetByte7(1); }, "0134383230353900" "00000000000000000000000000"},
      {"byte 7 = 1FE", [](TOtan& a) { a.SetByte7(0x1FE); }, "01343832303539FE00000000000000000000000000"},
      {"byte 0 = 7F", [](TOtan& a) { a.SetByte0(0x7F); }, "7F343832303539F800000000000000000000000000"},
      {"three characters", [](TOtan& a) { a.SetPassword("abc"); }, "01616263000000F800000000000000000000000000"},
      {"eight characters", [](TOtan& a) { a.SetPassword("12345678"); },
       "01313233343536F800000000000000000000000000"},
      {"empty", [](TOtan& a) { a.SetPassword(""); }, "01000000000000F800000000000000000000000000"},
      // Cyrillic letters are one byte each on the device: six of them fill
      // the field, more are cut.
      {"six Cyrillic", [](TOtan& a) { a.SetPassword("пароль"); }, "01EFE0F0EEEBFCF800000000000000000000000000"},
      {"nine Cyrillic", [](TOtan& a) { a.SetPassword("парольпар"); },
       "01EFE0F0EEEBFCF800000000000000000000000000"},
      {"two Cyrillic", [](TOtan& a) { a.SetPassword("яЯ"); }, "01FFDF00000000F800000000000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TOtan a(nullptr);
    c.Apply(a);
    EXPECT_EQ(a.SettingsText, c.Settings);
  }
  // Any byte-0 value stays in byte 0.
  for (int32_t v : {256, 100000, -1}) {
    TOtan a(nullptr);
    a.SetByte0(v);
    EXPECT_EQ(a.SettingsText.size(), kSettingsTextLength);
    EXPECT_EQ(a.SettingsText.substr(2), kOtanSettings.substr(2)) << v;
  }
}

TEST(PumaOtanLeineAdapters, LeineAddressLivesInSettingsBytes0To2) {
  TLeineEl a(nullptr);
  EXPECT_EQ(a.Attributes.Name.find("№"), std::string::npos);
  a.SetAddress(300);
  EXPECT_EQ(a.SettingsText, "2C0100" + std::string(36, '0'));
  EXPECT_EQ(a.GetAddress(), 300);
  EXPECT_EQ(a.Address, 1);
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. Лейне Электро-01М №300");
}

TEST(PumaOtanLeineAdapters, PumaReplyDecodesAtItsOffsets) {
  TPuma103 a(nullptr);
  const std::string reply = "563412" "241231" "03" "010203" "07" "6400000000" "45230100" "01000000" "00000000"
                            "FFFFFFFF" "00";
  TResultCode result{0, "OK"};
  auto block = a.DecodeReply(reply, result);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->Values.size(), 10u);
  const double expected[] = {123456, 311224, 3, 0x030201, 7, 100, 0x012345, 1, 0, 4294967295.0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(block->Values[i].Value.AsDouble(), expected[i]) << i;
}

TEST(PumaOtanLeineAdapters, CE301MIsTheCE102UnderItsOwnCaption) {
  TCE301M a(nullptr);
  TCE102 parent(nullptr);
  ExpectSound(a);
  Expect(TClassSpot{&AdapterFactory<TCE301M>, 134, "Эл. сч. CE301M", 18, 7, 12, kBaseAttempts, 2, 0, kZeroSettings, 0});
  ASSERT_EQ(a.ParameterCount, parent.ParameterCount);
  for (int r = 0; r < a.ParameterCount; ++r) EXPECT_EQ(a.Parameters[r], parent.Parameters[r]) << r;
  EXPECT_EQ(a.RequestGroups(), parent.RequestGroups());
  a.SetAddress(300);
  EXPECT_EQ(a.SettingsText.substr(0, 4), "2C01");
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. CE301M №300");
}

}  // namespace
}  // namespace zem
