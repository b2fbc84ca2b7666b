// A configuration write to a radio module on a pseudo-terminal that answers
// every request after a constant delay. The module's answers carry nothing
// that ties them to their request: a write either puts every byte on the
// module or reports failure, whatever the delay.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/Port.h"
#include "devsim/PtyTransport.h"
#include "devsim/RadioModule.h"
#include "radio/rm_net_impl.h"

namespace zem {
namespace {

using devsim::RadioModule;
using std::chrono::milliseconds;

std::string SlowImage(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 29 + 3);
  return s;
}

struct SlowModuleCase {
  const char* name;
  bool packet;
  int delayMs;
  int timeOutMs;
  bool written;
};

class SlowModule : public ::testing::TestWithParam<SlowModuleCase> {};

TEST_P(SlowModule, AWriteIsWholeOrFails) {
  const SlowModuleCase& c = GetParam();
  RadioModule module(5);
  module.SetConfigImage(std::string(100, '\xEE'));
  RadioModule::Faults f;
  f.answerDelay = milliseconds(c.delayMs);
  module.SetFaults(f);
  devsim::PtyTransport line(module);
  ASSERT_TRUE(line.Start());
  TPort port;
  port.Settings().SetPortName(line.Path());
  TRM6150 rm;
  rm.SetPort(&port);
  rm.SetDeviceId(255);  // any address answers
  rm.SetTransactions(1);
  rm.PacketMode = c.packet ? 1 : 0;
  rm.SetTimeOutMs(c.timeOutMs);
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE) << port.LastOpenError();

  const std::string image = SlowImage(100);
  const bool ok = rm.WriteConfigurationImage(image, 100);
  EXPECT_EQ(ok, c.written) << rm.LastResult().Text;
  if (ok) {
    EXPECT_EQ(module.ConfigImage(), image);
  } else {
    EXPECT_EQ(rm.LastResult(), rcNoAnswer);
  }
  port.Close();
  rm.SetPort(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    RM6150, SlowModule,
    ::testing::Values(SlowModuleCase{"LaterThanTheTimeOutPackets", true, 700, 400, false},
                      SlowModuleCase{"LaterThanTheTimeOutAscii", false, 700, 400, false},
                      SlowModuleCase{"SlowButInTimePackets", true, 250, 1500, true},
                      SlowModuleCase{"SlowButInTimeAscii", false, 250, 1500, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zem
