#include <gtest/gtest.h>

#include "platform/BuildConfig.h"

// Each test executable is compiled once per build; the flag must reach code
// as the build that CMake named.
TEST(BuildConfig, FlagMatchesTheBuild) {
  EXPECT_EQ(zem::kConfiguratorBuild, ZEM_CONFIGURATOR_BUILD == 1);
}
