#pragma once

// Radio module configurations for the configurator's tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "radio/rm_net_settings.h"
#include "radio/FlexTestUtil.h"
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

namespace zem::test {

// A root whose sub-sections (id and section, made with parent 0) follow its
// header one after another, as the writer lays them out; an id may repeat.
inline std::string RootWith(const std::vector<std::pair<uint8_t, std::string>>& sections) {
  std::vector<std::string> entries;
  std::string bodies;
  const size_t header = 2 + 3 + 4 * sections.size() + 1;
  for (const auto& [id, body] : sections) {
    entries.push_back(Entry(id, feSection, static_cast<uint16_t>(header + bodies.size())));
    bodies += body;
  }
  return Header(0, entries, "") + bodies;
}

// The UART section (1) with its network address (item 2) given twice: 5,
// then 33; its UART byte is 0x25 and its serial number 1234.
inline std::string UartWithAddressTwice() {
  return Header(0, {Entry(1, feByte, 0x25), Entry(2, feByte, 5), Entry(2, feByte, 33), Entry(3, feWord, 1234)}, "");
}

}  // namespace zem::test
