#pragma once

// Radio module configurations for the configurator's tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "radio/rm_net_settings.h"
#include "radio/tz_FlexEEPROM.h"

namespace zem {

// A configuration over an empty image.
inline std::shared_ptr<IRMConfig> NewConfig() { return CreateRMConfig(NewFERootSection()); }

// The image a configuration saves; a failed save fails the test.
inline std::string ImageOf(IRMConfig& c) {
  std::string image;
  EXPECT_TRUE(c.SaveToString(image));
  return image;
}

}  // namespace zem
