/*
 * Checks the TCE6827I meter class against fixed expectations: its reply layout, class defaults,
 * spot rows and request choices, its address field, and how it hides rows it inherits. Each test
 * builds the adapter with a null argument and reads its public fields directly. One test also
 * builds a TC6823Adapter to compare the rows past the meter's own count.
 */
#include "adapters/C6827IAdapters.h"

#include <gtest/gtest.h>

#include <string>

#include "AdapterSpots.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(C6827IAdapters, TableRunsOnWithOneGroupPerRow) {
  TCE6827I a(nullptr);
  ExpectSound(a);
  // The reply offsets must run on without gaps and end at 30 bytes, the same total that
  // TotalSize(false) reports in the last test.
  ExpectOffsetsRunOn(a, {}, 30);
  ExpectGroupCount(a);
}

TEST(C6827IAdapters, DefaultsRowsAndChoicesAreTheMeters) {
  // clang-format off
  const TClassSpot classes[] = {
      {.Class = &AdapterFactory<TCE6827I>, .TypeCode = 160, .Name = "Эл. сч. ЦЭ6827И", .Rows = 7,
       .SpeedCode = 10, .PollTimeout = 100, .PollAttempts = kBaseAttempts, .LineFormat = 2, .FrameFormat = 0,
       .Settings = kCEPasswordSettings, .Address = 0, .AddressByte = kC6823AddressByte},
  };
  // clang-format on
  ExpectSpots(classes);

  // clang-format off
  const TRowSpot rows[] = {
      {.Class = &AdapterFactory<TCE6827I>, .Row = 0, .Caption = "Дата", .Code = "Dt",
       .Kind = 3, .Format = 0, .Offset = 0, .Size = 4, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TCE6827I>, .Row = 2, .Caption = "Код сост.", .Code = "КС",
       .Kind = 3, .Format = 1, .Offset = 7, .Size = 1, .Setting = 0,
       .Group = 0, .Unit = 0, .Unit2 = 0, .Display = 3, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TCE6827I>, .Row = 5, .Caption = "Энергия 2", .Code = "",
       .Kind = 1, .Format = 2, .Offset = 20, .Size = 6, .Setting = 0,
       .Group = 2, .Unit = 9, .Unit2 = 9, .Display = 5, .Scale = 1, .RequestGroup = 0},
      {.Class = &AdapterFactory<TCE6827I>, .Row = 6, .Caption = "Мощность", .Code = "",
       .Kind = 0, .Format = 2, .Offset = 26, .Size = 4, .Setting = 0,
       .Group = 8, .Unit = 1, .Unit2 = 1, .Display = 5, .Scale = 1, .RequestGroup = 0},
  };
  // clang-format on
  ExpectSpots(rows);

  // The ЦЭ6823's poll time: every attempt of a request costs 550 ms more.
  const TChoiceSpot choices[] = {
      {&AdapterFactory<TCE6827I>, AllRows(7), "0100000000", 16850},
      {&AdapterFactory<TCE6827I>, Row(6), "0100000000", 16850},
      {&AdapterFactory<TCE6827I>, Row(3) | Row(4), "0100000000", 16850},
      {&AdapterFactory<TCE6827I>, 0, "0000000000", 200},
  };
  // All four spot rows carry request group 0. Every nonempty selection here gives the same mask
  // and 16850 ms, while an empty one leaves the mask zero and only the 200 ms floor.
  ExpectSpots(choices);
}

TEST(C6827IAdapters, KeepsTheAddressFieldOfTheLineAndBit7OfTheAddressByteClear) {
  TCE6827I a(nullptr);
  EXPECT_EQ(a.Address & 0x80, 0);
  // Only the configurator's build has a whole Address byte of zero. The class spot gives the
  // updater's build the line's value, so only bit 7 is checked in both builds.
  if constexpr (kConfiguratorBuild) {
    EXPECT_EQ(a.Address, 0);
  }
  a.SetAddress(12345);
  EXPECT_EQ(a.GetAddress(), 12345);
  // The number is written as decimal text into the first eight settings bytes (16 hex characters).
  // The password part after them keeps its defaults.
  EXPECT_EQ(a.SettingsText.substr(0, 16), "3132333435000000");
  EXPECT_EQ(a.SettingsText.substr(16), kCEPasswordSettings.substr(16));
  EXPECT_EQ(a.Attributes.Name, "Эл. сч. ЦЭ6827И №12345");
}

TEST(C6827IAdapters, TheLinesLaterRowsStayBehindTheCount) {
  TCE6827I a(nullptr);
  TC6823Adapter line(nullptr);
  ASSERT_EQ(a.ParameterCount, 7);
  // Rows from 7 up are the line's own, left unchanged; only the count of 7 keeps them out of the
  // meter's table.
  for (int r = 7; r < line.ParameterCount; ++r) EXPECT_EQ(a.Parameters[r], line.Parameters[r]) << r;
  EXPECT_EQ(a.TotalSize(false), 30);
}

}  // namespace
}  // namespace zem
