#pragma once

// What a new archive adapter holds: the checks of ExpectClass, for classes
// whose records come from the controller's archive.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "ClassSpots.h"

namespace zem::class_spots {

inline void ExpectArchiveClass(const TClassSpot& s) {
  auto a = Make(s.Class);
  ASSERT_NE(a, nullptr);
  SCOPED_TRACE(std::string(s.Name));
  EXPECT_EQ(a->Attributes.Name, s.Name);
  EXPECT_EQ(a->ParameterCount, s.Rows);
  EXPECT_EQ(a->SpeedCode, s.SpeedCode);
  EXPECT_EQ(static_cast<int>(a->PollTimeout), s.PollTimeout);
  EXPECT_EQ(a->PollAttempts, s.PollAttempts);
  EXPECT_EQ(a->LineFormat, s.LineFormat);
  EXPECT_EQ(a->FrameFormat, s.FrameFormat);
  EXPECT_EQ(a->SettingsText, s.Settings);
  EXPECT_EQ(a->GetAddress(), s.Address);
  EXPECT_TRUE(a->IsArchive());
  const TAdapterClassRef byCode = RCAdapterClassByType(s.TypeCode);
  if (s.TypeCode <= AdapterTypeTable().size()) {
    ASSERT_NE(byCode, nullptr);
    std::unique_ptr<TCustomAdapter> fromTable = byCode(nullptr);
    EXPECT_EQ(typeid(*fromTable), typeid(*a));
  } else {
    EXPECT_EQ(byCode, nullptr);
  }
}

}  // namespace zem::class_spots
